/*
 * Checks the text-zone renderer from end to end. It covers size-text lookup, strip-mode selection,
 * GBK encoding and byte-based line breaking, then the images renderTextZone produces for paged,
 * single-line, strip and couplet layouts. Most tests build a zone with zoneOf and an input with
 * inputOf, render it, and compare horizontal bands of the result with separate renders of shorter
 * texts. A line's placement is therefore checked by pixel equality, not by stored bitmaps. The
 * pixel helpers mask off alpha and count any non-zero RGB as lit. The last test installs the font
 * substitutions before rendering and needs the DejaVu Sans family on the machine.
 */
#include "render/fonts.h"
#include "render/textrender.h"

#include <QTransform>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

// These are three of the texts ledSizeTexts lists; kSize12 is its first entry.
const QString kSize12 = QStringLiteral("单字12个LED灯大小");
const QString kSize16 = QStringLiteral("单字16个LED灯大小");
const QString kSize32 = QStringLiteral("单字32个LED灯大小");

// This gives n copies of U+6C49, which GBK encodes in two bytes, so the result is 2n bytes. At
// size 16 each byte takes 8 columns, so fullWidth(4) exactly fills a 64-wide line.
QString fullWidth(int n)
{
    return QString(n, QChar(0x6C49)); // 汉
}

// Effect 3 is one of the effects for which stripScrollMode returns 0, so tests that want
// single-line or strip layouts change zonePlainText, zoneEffect and zoneStay afterwards.
ZoneRecord zoneOf(int width, int height)
{
    ZoneRecord z;
    z.zoneWidth = width;
    z.zoneHeight = height;
    z.zoneEffect = 3; // a vertical movement: never strip mode
    return z;
}

// The input uses the Song face at size 16 unless another size is given; colour and couplet keep
// TextInput's defaults.
TextInput inputOf(const QString& text, const QString& size = kSize16)
{
    TextInput in;
    in.text = text;
    in.fontName = kSongFont;
    in.sizeText = size;
    return in;
}

// Takes rows top to top + height - 1 across the full width, so one line or page of a render can be
// compared with a separate render.
QImage band(const QImage& image, int top, int height)
{
    return image.copy(0, top, image.width(), height);
}

// Alpha is masked off, so only RGB decides; a null image has no rows and counts as black.
bool isBlack(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0)
                return false;
    return true;
}

// Rows of `image` with at least one lit pixel: first and last, or -1.
std::pair<int, int> litRows(const QImage& image)
{
    // last is overwritten on every lit pixel, so it ends at the lowest lit row; an unlit image
    // leaves both at -1.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0) {
                if (first < 0)
                    first = y;
                last = y;
            }
    return {first, last};
}

// The list has 11 texts, yet lookup also accepts the unlisted 56 text. Points are three quarters
// of the LEDs for 12, 32, 56 and 96 (96 -> 72), but 128 gives 84. An empty or bare-number text
// falls back to 12 LEDs at 12 points.
TEST(LedSizeTable, ListsElevenSizesAndLooksUpTypedTexts)
{
    const QStringList texts = ledSizeTexts();
    ASSERT_EQ(texts.size(), 11);
    EXPECT_EQ(texts.first(), kSize12);
    EXPECT_EQ(texts.last(), QStringLiteral("单字128个LED灯大小"));
    EXPECT_FALSE(texts.contains(QStringLiteral("单字56个LED灯大小")));

    struct
    {
        QString text;
        int leds, points;
    } const cases[] = {
        {kSize12, 12, 9},
        {kSize32, 32, 24},
        {QStringLiteral("单字56个LED灯大小"), 56, 42},
        {QStringLiteral("单字96个LED灯大小"), 96, 72},
        {QStringLiteral("单字128个LED灯大小"), 128, 84},
        {QString(), 12, 12},
        {QStringLiteral("16"), 12, 12},
    };
    for (const auto& c : cases) {
        const LedSize size = ledSizeForText(c.text);
        EXPECT_EQ(size.leds, c.leds) << c.text.toStdString();
        EXPECT_EQ(size.points, c.points) << c.text.toStdString();
    }
}

// In these cases 88 comes out when zonePlainText is non-zero, the effect is 1, 2, 6 or 7, and
// zoneStay is 0. Each case in the second row breaks one of those conditions and gives 0.
TEST(Manzu, StripModeOnlyForSingleLineSidewaysMovesWithoutPause)
{
    struct
    {
        int plain, effect, stay, expected;
    } const cases[] = {
        {1, 1, 0, 88}, {1, 2, 0, 88}, {1, 6, 0, 88}, {1, 7, 0, 88}, {2, 1, 0, 88},
        {0, 1, 0, 0},  {1, 3, 0, 0},  {1, 1, 4, 0},  {1, 8, 0, 0},
    };
    for (const auto& c : cases) {
        ZoneRecord z;
        z.zonePlainText = c.plain;
        z.zoneEffect = c.effect;
        z.zoneStay = c.stay;
        EXPECT_EQ(stripScrollMode(z), c.expected) << c.plain << " " << c.effect << " " << c.stay;
    }
}

// name becomes the gtest parameter name, so it must be unique and a valid identifier; lines holds
// the expected pieces in order.
struct BreakCase
{
    const char* name;
    QString text;
    int bytesPerLine;
    std::vector<std::pair<int, int>> lines; // byte start, byte length
};

class LineBreaking : public ::testing::TestWithParam<BreakCase>
{
};

TEST_P(LineBreaking, SplitsAtWholeCharacters)
{
    const BreakCase& c = GetParam();
    // The text is GBK-encoded first, so bytesPerLine counts GBK bytes: one per ASCII letter, two
    // per full-width character.
    const std::vector<TextLine> lines = breakTextLines(encodeGbkText(c.text), c.bytesPerLine);
    std::vector<std::pair<int, int>> got;
    for (const TextLine& line : lines)
        got.emplace_back(line.byteStart, line.byteLength);
    EXPECT_EQ(got, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineBreaking,
    ::testing::Values(BreakCase{"EightFullWidth", fullWidth(8), 8, {{0, 8}, {8, 8}}},
                      BreakCase{"EvenLettersFirst", QStringLiteral("ab") + fullWidth(7), 8, {{0, 8}, {8, 8}}},
                      BreakCase{"OddCountShortens",
                                QStringLiteral("a") + fullWidth(4) + QStringLiteral("a"),
                                8,
                                {{0, 7}, {7, 3}}},
                      // The square-metre sign is A9 4F: its second byte is not a letter O.
                      BreakCase{"SquareMetreSign", QStringLiteral("1㎡") + fullWidth(2), 4, {{0, 3}, {3, 4}}},
                      BreakCase{"HundredSquareMetres", QStringLiteral("100㎡"), 4, {{0, 3}, {3, 2}}},
                      BreakCase{"LeadingLetterO", QStringLiteral("O") + fullWidth(2), 4, {{0, 3}, {3, 2}}},
                      // GBK characters whose second byte is below 0x80 (丂 = 81 40) are never split.
                      BreakCase{"LowSecondByte", QStringLiteral("a丂丂"), 2, {{0, 1}, {1, 2}, {3, 2}}},
                      BreakCase{"LineBreaksAreTwoBytes", QStringLiteral("ab\r\ncd"), 4, {{0, 4}, {4, 2}}},
                      // A zone narrower than one character still takes one character per line.
                      BreakCase{"NarrowerThanACharacter", fullWidth(2), 1, {{0, 2}, {2, 2}}}),
    [](const ::testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

// Here each code point GBK cannot carry becomes one '?' byte and one '?' character entry, so five
// characters give five bytes. replaced lists each such character once, in order of first
// appearance, so the second emoji is not repeated. A literal '?' in the input is not reported.
TEST(TextEncoding, ReportsCharactersGbkCannotCarry)
{
    const GbkText text = encodeGbkText(QStringLiteral("a😀b한😀"));
    EXPECT_EQ(text.replaced, QStringLiteral("😀한"));
    EXPECT_EQ(text.bytes, QByteArray("a?b??"));
    ASSERT_EQ(text.characters.size(), 5u);
    EXPECT_EQ(text.characters[1].text, QStringLiteral("?"));

    // renderTextZone passes the encoder's replaced list on as replacedCharacters.
    const TextRender r = renderTextZone(zoneOf(64, 16), inputOf(QStringLiteral("价格😀")));
    EXPECT_EQ(r.replacedCharacters, QStringLiteral("😀"));
    EXPECT_TRUE(encodeGbkText(QStringLiteral("a?")).replaced.isEmpty());
}

// Eight two-byte characters are 16 bytes, and a 64-wide zone at size 16 takes 8 bytes per line.
// The two 16-row lines therefore stack into a 64x32 image, and zoneInfoHeight records the same 32.
// Comparing each band with a render of four characters pins line n at y = 16 n.
TEST(PageMode, TwoLinesOfFullWidthCharactersMakeTwoPages)
{
    const TextRender r = renderTextZone(zoneOf(64, 16), inputOf(fullWidth(8)));
    EXPECT_FALSE(r.stripMode);
    ASSERT_EQ(r.image.size(), QSize(64, 32));
    EXPECT_EQ(r.zoneInfoHeight, 32);
    EXPECT_EQ(r.previewWidth, 64);
    EXPECT_EQ(r.previewHeight, 32);
    const TextRender one = renderTextZone(zoneOf(64, 16), inputOf(fullWidth(4)));
    ASSERT_FALSE(isBlack(one.image));
    EXPECT_EQ(band(r.image, 0, 16), one.image);  // line 0 at y = 0
    EXPECT_EQ(band(r.image, 16, 16), one.image); // line 1 at y = 16
}

// The text is 10 bytes at 8 per line. "a汉字国" uses 7 bytes, and the next character would straddle
// byte 8, so it opens the second page together with the final "a".
TEST(PageMode, ShortenedLinePushesTheCharacterToTheNextPage)
{
    const QString text = QStringLiteral("a汉字国家a");
    const TextRender r = renderTextZone(zoneOf(64, 16), inputOf(text));
    ASSERT_EQ(r.image.height(), 32);
    EXPECT_EQ(band(r.image, 0, 16), renderTextZone(zoneOf(64, 16), inputOf(QStringLiteral("a汉字国"))).image);
    EXPECT_EQ(band(r.image, 16, 16), renderTextZone(zoneOf(64, 16), inputOf(QStringLiteral("家a"))).image);
}

// In paged mode an empty string, spaces and a bare CR LF each give one black page of the zone's
// size, not a zero-height image; StripMode.EmptyTextHasNoPages shows the contrast.
TEST(PageMode, BlankTextIsOneBlackPage)
{
    for (const QString& text : {QString(), QStringLiteral("   "), QStringLiteral("\r\n")}) {
        const TextRender r = renderTextZone(zoneOf(64, 16), inputOf(text));
        ASSERT_EQ(r.image.size(), QSize(64, 16));
        EXPECT_TRUE(isBlack(r.image));
        EXPECT_EQ(r.zoneInfoHeight, 16);
    }
}

// Only rows 0-29 are compared. At y = -1 row r of the shifted render holds glyph row r + 1, which
// the 34-row page centres at y = (34 - 32) / 2 = 1, putting it at row r + 2.
TEST(PageMode, Size32StartsOneRowAboveTheBitmap)
{
    // The same line, once at y = -1 and once centred in a 34-row single-line page (y = 1).
    ZoneRecord plain = zoneOf(64, 34);
    plain.zonePlainText = 1;
    const TextRender shifted = renderTextZone(zoneOf(64, 32), inputOf(QStringLiteral("汉字"), kSize32));
    const TextRender centred = renderTextZone(plain, inputOf(QStringLiteral("汉字"), kSize32));
    ASSERT_EQ(shifted.image.height(), 32);
    ASSERT_EQ(centred.image.height(), 34);
    ASSERT_FALSE(isBlack(band(shifted.image, 0, 30)));
    EXPECT_EQ(band(shifted.image, 0, 30), band(centred.image, 2, 30));
}

// A 32-wide zone takes 4 bytes per line, so the 8-byte text makes two lines. With zonePlainText
// set, each line fills a 32-row page centred at y = 32 i + (32 - 16) / 2, leaving 8 black rows
// above and below.
TEST(PageMode, SingleLineGivesEveryLineItsOwnPage)
{
    ZoneRecord z = zoneOf(32, 32);
    z.zonePlainText = 1;
    const TextRender r = renderTextZone(z, inputOf(QStringLiteral("汉字汉字")));
    ASSERT_EQ(r.image.size(), QSize(32, 64));
    const QImage line = renderTextZone(zoneOf(32, 16), inputOf(QStringLiteral("汉字"))).image;
    ASSERT_FALSE(isBlack(line));
    for (int page = 0; page < 2; ++page) {
        EXPECT_EQ(band(r.image, 32 * page + 8, 16), line) << page; // y = 32 i + 8
        EXPECT_TRUE(isBlack(band(r.image, 32 * page, 8))) << page;
        EXPECT_TRUE(isBlack(band(r.image, 32 * page + 24, 8))) << page;
    }
}

TEST(PageMode, HeightIsWholePagesOfTheZone)
{
    // Size 12 in a 16-row zone: 3 lines are 36 rows, rounded up to 48.
    const TextRender r = renderTextZone(zoneOf(24, 16), inputOf(fullWidth(6), kSize12));
    EXPECT_EQ(r.image.height(), 48);
    // Nothing lies below the third line.
    EXPECT_LE(litRows(r.image).second, 35);
}

// A 16-wide zone holds one character per 16-row line, so 7000 characters would need 112000 rows.
// The image stops at 6144 rows (384 lines) and sets truncated, while exactly 384 characters fit
// without the flag.
TEST(PageMode, TextBeyondWhatTheSignHoldsIsCutAndFlagged)
{
    const TextRender r = renderTextZone(zoneOf(16, 16), inputOf(fullWidth(7000)));
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.image.height(), 6144);
    EXPECT_EQ(r.zoneInfoHeight, 6144);
    EXPECT_FALSE(renderTextZone(zoneOf(16, 16), inputOf(fullWidth(384))).truncated);
}

// The strip is cut into 64-column pages stacked vertically, so band n of image equals strip
// columns 64 n to 64 n + 63, and zoneInfoHeight counts the stacked pages.
TEST(StripMode, TenBytesInA64WideZoneMakeTwoPages)
{
    ZoneRecord z = zoneOf(64, 16);
    z.zonePlainText = 1;
    z.zoneEffect = 1;
    z.zoneStay = 0;
    const TextRender r = renderTextZone(z, inputOf(QStringLiteral("汉字ab汉字")));
    ASSERT_TRUE(r.stripMode);
    EXPECT_EQ(r.stripImage.size(), QSize(128, 16)); // W = 80 rounded up to 128
    EXPECT_EQ(r.previewWidth, 128);
    EXPECT_EQ(r.previewHeight, 16);
    ASSERT_EQ(r.image.size(), QSize(64, 32));
    EXPECT_EQ(r.zoneInfoHeight, 32);
    EXPECT_EQ(band(r.image, 0, 16), r.stripImage.copy(0, 0, 64, 16));
    EXPECT_EQ(band(r.image, 16, 16), r.stripImage.copy(64, 0, 64, 16));
    EXPECT_FALSE(isBlack(band(r.image, 16, 16))); // "字" of the second half

    // Paused or vertical: the same text pages vertically.
    for (auto [effect, stay] : {std::pair{1, 4}, std::pair{3, 0}}) {
        // A pause (stay 4) or a vertical effect (3) turns strip mode off. The text then breaks as
        // 8 + 2 bytes into two 16-row pages, and stripImage stays null.
        z.zoneEffect = effect;
        z.zoneStay = stay;
        const TextRender paged = renderTextZone(z, inputOf(QStringLiteral("汉字ab汉字")));
        EXPECT_FALSE(paged.stripMode);
        EXPECT_TRUE(paged.stripImage.isNull());
        EXPECT_EQ(paged.image.size(), QSize(64, 32));
    }
}

// An empty text is a strip of width 0: no pages and content height 0 (so the
// program of a last zone like this one has no frames). A blank still fills
// one page.
TEST(StripMode, EmptyTextHasNoPages)
{
    ZoneRecord z = zoneOf(64, 16);
    z.zonePlainText = 1;
    z.zoneEffect = 2;
    z.zoneStay = 0;
    const TextRender r = renderTextZone(z, inputOf(QString()));
    ASSERT_TRUE(r.stripMode);
    EXPECT_TRUE(r.image.isNull());
    EXPECT_TRUE(r.stripImage.isNull());
    EXPECT_EQ(r.zoneInfoHeight, 0);
    EXPECT_EQ(r.previewWidth, 0);
    // previewHeight keeps the zone's height even though the strip has no columns.
    EXPECT_EQ(r.previewHeight, 16);

    const TextRender blank = renderTextZone(z, inputOf(QStringLiteral(" ")));
    EXPECT_EQ(blank.image.size(), QSize(64, 16));
    EXPECT_TRUE(isBlack(blank.image));
    EXPECT_EQ(blank.zoneInfoHeight, 16);
}

// rotate(-90) turns counter-clockwise on screen because Qt's y axis points down.
// QImage::transformed drops the translation, so a square image keeps its size.
QImage turnedCounterClockwise(const QImage& image)
{
    return image.transformed(QTransform().rotate(-90));
}

// turned must differ from upright. Otherwise a glyph that rotation leaves unchanged would pass
// without anything being turned.
TEST(Couplet, CharactersAreTurnedAQuarterTurnCounterClockwise)
{
    TextInput in = inputOf(QStringLiteral("汉"));
    const QImage upright = renderTextZone(zoneOf(16, 16), in).image;
    in.couplet = true;
    const TextRender turned = renderTextZone(zoneOf(16, 16), in);
    ASSERT_EQ(turned.image.size(), QSize(16, 16));
    ASSERT_FALSE(isBlack(upright));
    EXPECT_NE(turned.image, upright);
    EXPECT_EQ(turned.image, turnedCounterClockwise(upright));
}

TEST(Couplet, RowsOfCharactersAndZoneHeightZero)
{
    TextInput in = inputOf(QStringLiteral("汉字国家人民"));
    in.couplet = true;
    // 64 wide, size 16: four characters per row, two rows of 16.
    const TextRender r = renderTextZone(zoneOf(64, 16), in);
    EXPECT_EQ(r.image.size(), QSize(64, 32));
    // The second row holds only the last two characters, so only its left 32 columns are lit.
    EXPECT_FALSE(isBlack(band(r.image, 16, 16).copy(0, 0, 32, 16)));
    EXPECT_TRUE(isBlack(band(r.image, 16, 16).copy(32, 0, 32, 16)));

    // With zone height 0 the render reports a zoneHeight of 8 and pages the two 16-row rows in
    // 8-row pages.
    const TextRender zero = renderTextZone(zoneOf(64, 0), in);
    EXPECT_EQ(zero.zoneHeight, 8);
    EXPECT_EQ(zero.image.height(), 32); // 2 rows of 16, in pages of 8
}

// In couplet strip mode each character, of one byte or two, takes a 16-column cell. The strip
// width is rounded up to whole 32-column pages, and two pages stack into a 32x32 image.
TEST(Couplet, StripModeAdvancesOneCellPerCharacter)
{
    ZoneRecord z = zoneOf(32, 16);
    z.zonePlainText = 1;
    z.zoneEffect = 7;
    z.zoneStay = 0;
    TextInput in = inputOf(QStringLiteral("汉a字"));
    in.couplet = true;
    const TextRender r = renderTextZone(z, in);
    ASSERT_TRUE(r.stripMode);
    EXPECT_EQ(r.stripImage.size(), QSize(64, 16)); // 3 characters * 16, rounded up to 64
    EXPECT_EQ(r.image.size(), QSize(32, 32));
    // The one-byte character is centred: it spans the middle half of the rows.
    const auto [first, last] = litRows(r.stripImage.copy(16, 0, 16, 16));
    // Columns 16-31 are the second cell, which holds the turned "a".
    EXPECT_GE(first, 4);
    EXPECT_LE(last, 11);
}

// Without smoothing every pixel is either background or the text colour.
TEST(Rendering, EveryPixelIsFullyOnOrOff)
{
    // The loops make 2 faces x 3 sizes x 3 colours = 18 renders. Each pixel must be black or
    // exactly the colour's RGB, and requiring more than 50 lit pixels keeps a blank render from
    // passing.
    for (const QString& font : {kSongFont, kHeiFont})
        for (const QString& size : {kSize12, kSize16, kSize32})
            for (int colour : {1, 2, 3}) {
                TextInput in = inputOf(QStringLiteral("价格 Price 8.5元/㎡"), size);
                in.fontName = font;
                in.colour = textColourForZone(colour);
                const QImage image = renderTextZone(zoneOf(256, 32), in).image;
                const QRgb text = in.colour.rgb() & 0xFFFFFF;
                int lit = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) {
                        const QRgb p = image.pixel(x, y) & 0xFFFFFF;
                        ASSERT_TRUE(p == 0 || p == text) << font.toStdString() << " " << size.toStdString();
                        lit += p != 0;
                    }
                EXPECT_GT(lit, 50) << font.toStdString() << " " << size.toStdString();
            }
}

// The rightmost column with a lit pixel, or -1.
int lastLitColumn(const QImage& image)
{
    // Columns are scanned right to left, so the first hit is the rightmost lit column; a null
    // image has width 0 and gives -1.
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0)
                return x;
    return -1;
}

// Zones too small for a character: the page picture keeps the zone's width
// and its height is the content height; a zone without columns lights nothing.
TEST(Rendering, DegenerateZonesDoNotCrash)
{
    TextInput in = inputOf(QStringLiteral("汉字"));
    // Each of the four zones is rendered plain and couplet, each in a paged and a strip variant,
    // 16 renders in all. picture is whichever image the result says it used.
    for (const ZoneRecord& z : {zoneOf(0, 16), zoneOf(8, 16), zoneOf(64, 0), zoneOf(-5, -5)}) {
        for (bool couplet : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << z.zoneWidth << " x " << z.zoneHeight << (couplet ? " couplet" : ""));
            in.couplet = couplet;
            ZoneRecord strip = z;
            strip.zonePlainText = 1;
            strip.zoneEffect = 1;
            strip.zoneStay = 0;
            for (const ZoneRecord& zone : {z, strip}) {
                const TextRender r = renderTextZone(zone, in);
                const QImage& picture = r.stripMode ? r.stripImage : r.image;
                if (zone.zoneWidth > 0) {
                    EXPECT_EQ(r.zoneInfoHeight, r.image.height());
                    if (!r.image.isNull()) {
                        EXPECT_EQ(r.image.width(), zone.zoneWidth) << "the zone's own width";
                    }
                } else {
                    // For widths 0 and -5 the only rule is that no column lights; a null picture
                    // also meets it.
                    EXPECT_EQ(lastLitColumn(picture), -1) << "a zone without columns lights nothing";
                }
            }
        }
    }
}

TEST(TextColours, FollowTheZoneColour)
{
    // Colour 1 is red, 2 is green at half intensity and 3 is yellow; 0, outside that set, gives
    // red.
    EXPECT_EQ(textColourForZone(1), QColor(255, 0, 0));
    EXPECT_EQ(textColourForZone(2), QColor(0, 128, 0));
    EXPECT_EQ(textColourForZone(3), QColor(255, 255, 0));
    EXPECT_EQ(textColourForZone(0), QColor(255, 0, 0));
}

} // namespace

// A line is drawn in one piece with the face's own advances: in a
// proportional face eight narrow letters take far less than eight half
// cells, in strips as on pages. The faces named from Windows keep half an em
// per byte, as those faces do, whatever their stand-ins' own Latin advances.
TEST(TextDrawing, LinesFollowTheFacesOwnAdvances)
{
    installLedFontSubstitutions();
    const QString proportional = QStringLiteral("DejaVu Sans");
    ASSERT_TRUE(ledFontFamilies().contains(proportional))
        << "no DejaVu Sans on this machine (scripts/install-deps.sh installs fonts-dejavu-core)";
    ZoneRecord strip = zoneOf(128, 16);
    strip.zonePlainText = 1;
    strip.zoneEffect = 6;
    strip.zoneStay = 0;
    // Both a paged 128-wide zone and a strip with effect 6 are checked. Eight letters are 8 bytes,
    // and with 8-column half cells the eighth would start at column 7 x 8 = 56. The proportional
    // face must end left of that column; the Song and Hei faces must reach it.
    for (const ZoneRecord& z : {zoneOf(128, 16), strip}) {
        TextInput in = inputOf(QStringLiteral("iiiiiiii"));
        in.fontName = proportional;
        const TextRender r = renderTextZone(z, in);
        const QImage& line = r.stripMode ? r.stripImage : r.image;
        const int right = lastLitColumn(line);
        EXPECT_GT(right, 0);
        EXPECT_LT(right, 7 * 8) << "the eighth i drawn at its own advance, not at column 56";

        for (const QString& windowsFace : {kSongFont, kHeiFont}) {
            in.fontName = windowsFace;
            const TextRender cells = renderTextZone(z, in);
            EXPECT_GE(lastLitColumn(cells.stripMode ? cells.stripImage : cells.image), 7 * 8)
                << windowsFace.toStdString() << ": the eighth i starts its eighth half cell";
        }
    }
}
