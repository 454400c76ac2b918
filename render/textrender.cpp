/*
 * Renders a text zone into LED-pixel images. renderTextZone clamps the zone's size, looks up the
 * LED size, encodes the text as GBK and picks a layout. A sideways scroll without pause draws one
 * long strip and cuts it into zone-wide pages stacked downward; otherwise it draws pages of
 * upright lines or of turned couplet characters. Every layout sets truncated when the content
 * exceeds the rows or pages the sign holds.
 */
#include "render/textrender.h"

#include "render/fonts.h"
#include "render/ledpalette.h"
#include "render/textline.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QTransform>
#include <algorithm>

namespace dotsign {

namespace {

constexpr int kMaxRows = 6144; // the most rows a program's frames can hold
// No sign is wider than 1472 LEDs; a record beyond these sizes is damaged and
// is laid out as if it had them, so no arithmetic overflows and no bitmap
// outgrows memory.
constexpr int kMaxZoneWidth = 4096;
constexpr int kMaxZoneHeight = kMaxRows;

struct SizeRow
{
    const char* text;
    LedSize size;
};

// Each text maps to the cell size in LEDs and the point size, which pixelsForPoints turns into the
// font's pixel size.
const SizeRow kSizeTable[] = {
    {"单字12个LED灯大小", {12, 9}},  {"单字16个LED灯大小", {16, 12}}, {"单字24个LED灯大小", {24, 18}},
    {"单字32个LED灯大小", {32, 24}}, {"单字40个LED灯大小", {40, 30}}, {"单字48个LED灯大小", {48, 36}},
    {"单字56个LED灯大小", {56, 42}}, {"单字64个LED灯大小", {64, 48}}, {"单字72个LED灯大小", {72, 54}},
    {"单字80个LED灯大小", {80, 60}}, {"单字96个LED灯大小", {96, 72}}, {"单字128个LED灯大小", {128, 84}},
};

// Rounds up: 7 over 3 gives 3.
int ceilDiv(qint64 a, qint64 b)
{
    return int((a + b - 1) / b);
}

// 13 rounded to steps of 8 gives 16; a step of 0 or less returns the value unchanged.
int roundUpTo(qint64 value, int step)
{
    return step > 0 ? int((value + step - 1) / step * step) : int(value);
}

bool isDrawable(const QString& ch)
{
    return !ch.isEmpty() && ch.at(0).unicode() > 0x20;
}

// Characters turned a quarter turn counter-clockwise. Each glyph is drawn
// upright into a cell of its own and the cell is turned by exactly 90
// degrees, so turned text keeps the face's exact pixels.
class TurnedWriter
{
public:
    TurnedWriter(QImage& target, const QString& fontName, int points, const QColor& colour, int cell)
        : m_painter(&target), m_font(ledFont(fontName, pixelsForPoints(points))), m_colour(colour),
          m_cell(cell)
    {}

    // The character's upright top-left corner lands at (x, y): it extends to
    // the right of x and upward from y.
    void draw(const GbkCharacter& ch, int x, int y)
    {
        if (!isDrawable(ch.text))
            return;
        const QImage& glyph = turnedGlyph(ch);
        m_painter.drawImage(QPoint(x, y - glyph.height()), glyph);
    }

private:
    const QImage& turnedGlyph(const GbkCharacter& ch)
    {
        auto it = m_glyphs.find(ch.text);
        if (it != m_glyphs.end())
            return *it;
        // Half a cell per byte: with a cell of 16, a two-byte glyph is 16 wide and a one-byte
        // glyph 8. Turning swaps the sides, so the cached image is cell wide and width tall.
        const int width = std::max(1, ch.bytes * m_cell / 2);
        QImage upright(width, std::max(1, m_cell), QImage::Format_ARGB32_Premultiplied);
        upright.fill(Qt::transparent);
        {
            QPainter p(&upright);
            p.setFont(m_font);
            p.setPen(m_colour);
            p.drawText(QPoint(0, QFontMetrics(m_font).ascent()), ch.text);
        }
        return *m_glyphs.insert(ch.text, upright.transformed(QTransform().rotate(-90)));
    }

    QPainter m_painter;
    QFont m_font;
    QColor m_colour;
    int m_cell;
    QHash<QString, QImage> m_glyphs;
};

QImage blackImage(int width, int height)
{
    // Returns a null image for a non-positive size or when allocation fails.
    if (width <= 0 || height <= 0)
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    if (!image.isNull())
        image.fill(Qt::black);
    return image;
}

// Cuts a strip into zone-wide pages stacked from the top.
QImage cutStrip(const QImage& strip, int zoneWidth, int zoneHeight, int stripWidth)
{
    // Strip widths are whole zone widths: 256 over 128 gives 2 pages, and a width of 0 gives no
    // pages and a null image.
    const int pages = (stripWidth + 1) / zoneWidth;
    QImage pagesImage = blackImage(zoneWidth, pages * zoneHeight);
    if (pagesImage.isNull() || strip.isNull())
        return pagesImage;
    QPainter p(&pagesImage);
    for (int x0 = 0, k = 0; x0 <= stripWidth && k < pages; x0 += zoneWidth, ++k)
        p.drawImage(QPoint(0, k * zoneHeight), strip, QRect(x0, 0, zoneWidth, zoneHeight));
    return pagesImage;
}

// The most pages a strip may have: whole zone heights within the sign's rows.
int maxStripPages(int zoneHeight)
{
    // A zone 32 rows high allows 6144 / 32 = 192 pages.
    return std::max(1, kMaxRows / zoneHeight);
}

void pageUpright(const ZoneRecord& zone, const TextInput& in, const GbkText& text, LedSize size,
                 TextRender& out)
{
    const int S = size.leds;
    // Lines break by GBK bytes; a blank text gives one empty page.
    const int B = bytesPerLine(zone.zoneWidth, S);
    const bool blank = text.isBlank();
    const std::vector<TextLine> lines = blank ? std::vector<TextLine>{} : breakTextLines(text, B);
    const int L = blank ? 1 : int(lines.size());
    const bool plain = zone.zonePlainText == 1;

    // A single-line zone gives each line a whole page; otherwise lines are S rows apart, rounded
    // up to whole pages. Five 16-LED lines in a 32-row zone need 80 rows, rounded to 96.
    qint64 H = qint64(L) * (plain ? zone.zoneHeight : S);
    if (zone.zoneHeight > 0)
        H = roundUpTo(H, zone.zoneHeight);
    H = std::max<qint64>(H, zone.zoneHeight);
    // The cap holds whole pages within the 6144 rows, at least one page.
    const int cap = zone.zoneHeight > 0
                        ? std::max(zone.zoneHeight, kMaxRows / zone.zoneHeight * zone.zoneHeight)
                        : kMaxRows;
    if (H > cap) {
        H = cap;
        out.truncated = true;
    }
    out.image = blackImage(zone.zoneWidth, int(H));
    out.zoneInfoHeight = int(H);
    out.previewHeight = int(H);
    out.previewWidth = zone.zoneWidth;
    if (blank || out.image.isNull())
        return;

    LedLineWriter writer(out.image, in.fontName, pixelsForPoints(size.points), in.colour);
    for (int i = 0; i < L; ++i) {
        // A single-line zone centres the line in its page: rows 32, S 16 give y = i * 32 + 8.
        // Otherwise lines sit S apart, and the 32-LED size is raised one row.
        const qint64 y = plain ? qint64(i) * zone.zoneHeight + (zone.zoneHeight - S) / 2
                               : qint64(i) * S - (S == 32 ? 1 : 0);
        if (y >= H)
            break;
        const TextLine& line = lines[size_t(i)];
        writer.drawLine(&text.characters[size_t(line.firstCharacter)], line.characterCount, 0, int(y));
    }
}

void pageCouplet(const ZoneRecord& zone, const TextInput& in, const GbkText& text, LedSize size,
                 TextRender& out)
{
    const int S = size.leds;
    const int N = int(text.characters.size());
    // A zone narrower than one cell still gets one character per row (clipped).
    const int C = std::max(1, zone.zoneWidth / S);
    out.previewWidth = zone.zoneWidth;
    // A zone of height 0 is laid out as 8 rows and reported so.
    if (zone.zoneHeight == 0)
        out.zoneHeight = 8;
    const int Z = zone.zoneHeight == 0 ? 8 : zone.zoneHeight;
    const bool plain = zone.zonePlainText == 1;

    const int R0 = ceilDiv(N, C);
    qint64 H = plain ? qint64(R0) * Z : roundUpTo(qint64(R0) * S, Z);
    int R = plain ? R0 : int(H / S);
    if (H < Z) {
        H = Z;
        R = 1;
    }
    if (H > kMaxRows) {
        // Rows that still fit in the 6144 rows: whole pages in the single-line
        // layout, character rows otherwise.
        H = kMaxRows;
        R = plain ? kMaxRows / Z : kMaxRows / S;
        out.truncated = true;
    }
    out.image = blackImage(zone.zoneWidth, int(H));
    out.zoneInfoHeight = int(H);
    out.previewHeight = int(H);
    if (out.image.isNull())
        return;

    TurnedWriter writer(out.image, in.fontName, size.points, in.colour, S);
    for (int r = 0, c = 0; r < R && c < N; ++r) {
        // A single-line zone centres each character row in its page; otherwise the row's bottom is
        // its baseline. One-byte characters sit S / 4 higher.
        const int baseline = plain ? (r + 1) * Z - (Z - S) / 2 : (r + 1) * S;
        for (int x = 0, i = 0; i < C && c < N; ++i, ++c, x += S) {
            const GbkCharacter& ch = text.characters[size_t(c)];
            writer.draw(ch, x, ch.bytes == 2 ? baseline : baseline - S / 4);
        }
    }
}

// Strip width: rounded up to whole zone widths (none for an empty text), at
// most the pages the sign can hold.
int stripWidth(qint64 contentWidth, const ZoneRecord& zone, bool& truncated)
{
    // Content 300 wide in a 128-wide zone rounds to 384.
    qint64 W = roundUpTo(contentWidth, zone.zoneWidth);
    const qint64 limit = qint64(maxStripPages(zone.zoneHeight)) * zone.zoneWidth;
    if (W > limit) {
        W = limit;
        truncated = true;
    }
    return int(W);
}

void strip(const ZoneRecord& zone, const TextInput& in, const GbkText& text, LedSize size, TextRender& out)
{
    const int S = size.leds;
    out.stripMode = true;
    if (zone.zoneWidth <= 0 || zone.zoneHeight <= 0)
        return;
    // Couplet characters take a whole cell each; upright text takes half a cell per unit of
    // text.size().
    const qint64 content = in.couplet ? qint64(text.characters.size()) * S : qint64(text.size()) * S / 2;
    // An empty text is a strip of width 0: no pages, and zoneInfoHeight 0.
    const int W = stripWidth(content, zone, out.truncated);
    out.previewHeight = zone.zoneHeight;
    out.previewWidth = W;
    // The number of pages times the zone height.
    out.zoneInfoHeight = (W + 1) / zone.zoneWidth * zone.zoneHeight;
    out.stripImage = blackImage(W, zone.zoneHeight);
    if (!out.stripImage.isNull()) {
        if (in.couplet) {
            drawTurnedCentred(out.stripImage, text, S, in.colour, size.points, in.fontName, zone.zoneHeight);
        } else {
            LedLineWriter writer(out.stripImage, in.fontName, pixelsForPoints(size.points), in.colour);
            // The line is centred vertically and raised one row.
            writer.drawLine(text, 0, (zone.zoneHeight - S) / 2 - 1);
        }
    }
    out.image = cutStrip(out.stripImage, zone.zoneWidth, zone.zoneHeight, W);
}

} // namespace

QStringList ledSizeTexts()
{
    QStringList texts;
    for (const SizeRow& row : kSizeTable) {
        // The 56 row is left out, giving eleven texts.
        if (row.size.leds != 56)
            texts << QString::fromUtf8(row.text);
    }
    return texts;
}

LedSize ledSizeForText(const QString& sizeText)
{
    for (const SizeRow& row : kSizeTable) {
        if (sizeText == QString::fromUtf8(row.text))
            return row.size;
    }
    return LedSize{};
}

int stripScrollMode(const ZoneRecord& zone)
{
    const int e = zone.zoneEffect;
    const bool sideways = e == 1 || e == 2 || e == 6 || e == 7;
    // Needs zonePlainText above 0, where the page modes test for exactly 1.
    return zone.zonePlainText > 0 && sideways && zone.zoneStay == 0 ? 88 : 0;
}

QColor textColourForZone(int zoneColour)
{
    return ledTextColour(zoneColour);
}

int bytesPerLine(int zoneWidth, int leds)
{
    // 128 LEDs at 16 per cell give 16 bytes, eight full-width characters.
    return leds > 0 ? std::max(1, zoneWidth / leds * 2) : 1;
}

TextRender renderTextZone(const ZoneRecord& zone, const TextInput& input)
{
    // Font substitutions are installed before any font is made. out.zoneHeight reports the
    // record's unclamped height, while every layout uses the clamped copy.
    installLedFontSubstitutions();
    TextRender out;
    out.zoneHeight = zone.zoneHeight;
    ZoneRecord z = zone;
    z.zoneWidth = std::clamp(zone.zoneWidth, 0, kMaxZoneWidth);
    z.zoneHeight = std::clamp(zone.zoneHeight, 0, kMaxZoneHeight);
    const LedSize size = ledSizeForText(input.sizeText);
    const GbkText text = encodeGbkText(input.text);
    out.replacedCharacters = text.replaced;

    if (stripScrollMode(z) != 0)
        strip(z, input, text, size, out);
    else if (input.couplet)
        pageCouplet(z, input, text, size, out);
    else
        pageUpright(z, input, text, size, out);
    return out;
}

void drawTurnedCentred(QImage& target, const GbkText& text, int cell, const QColor& colour, int points,
                       const QString& fontName, int zoneHeight)
{
    const int Z = zoneHeight;
    TurnedWriter writer(target, fontName, points, colour, cell);
    int x = 0;
    for (const GbkCharacter& ch : text.characters) {
        // With Z 32 and cell 16, a two-byte character sits at y 24 and a one-byte one at 20.
        writer.draw(ch, x, ch.bytes == 2 ? Z - (Z - cell) / 2 : Z - (Z - cell / 2) / 2);
        x += cell;
        // Stops once the next cell would start past the image's width.
        if (x >= target.width())
            break;
    }
}

void drawTurnedOnBaseline(QImage& target, const GbkText& text, int cell, const QColor& colour, int points,
                          const QString& fontName, int baseline)
{
    TurnedWriter writer(target, fontName, points, colour, cell);
    int x = 0;
    // No width check here; the painter clips characters past the edge.
    for (const GbkCharacter& ch : text.characters) {
        writer.draw(ch, x, ch.bytes == 2 ? baseline : baseline - cell / 4);
        x += cell;
    }
}

} // namespace dotsign
