/*
 * Tests the LED plane layer through four pieces. ledState turns an RGB colour and a threshold into
 * red and green LED bits. CopyZoneToPlanes cuts a zone bitmap into pages and writes page k into
 * frame k of the planes. The planes read back as packed bytes, and frameCount turns a zone's
 * height into a frame count. The copy tests share a fixture whose zone fills the lower half of a
 * 128 x 32 screen, so with frames 32 rows apart page k lands on plane rows 16 + 32k to 31 + 32k.
 */
#include "render/ledplanes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace dotsign;

namespace {

// One threshold case: the colour and threshold fed to ledState, then the red and green LED bits it
// must give.
struct ThresholdCase
{
    int r, g, b, threshold;
    bool red, green;
};

class ThresholdRule : public ::testing::TestWithParam<ThresholdCase>
{
};

TEST_P(ThresholdRule, GivesTheLedState)
{
    const ThresholdCase& c = GetParam();
    const LedState led = ledState(c.r, c.g, c.b, c.threshold);
    EXPECT_EQ(led.red, c.red) << c.r << "," << c.g << "," << c.b << " T=" << c.threshold;
    EXPECT_EQ(led.green, c.green) << c.r << "," << c.g << "," << c.b << " T=" << c.threshold;
}

// The comparison is strict: 127 at T 127 stays off and 128 lights. 200,200,200 and 255,255,255
// stay dark although red and green pass T, while 200,200,100 lights both. Blue on its own never
// lights anything.
INSTANTIATE_TEST_SUITE_P(Cases, ThresholdRule,
                         ::testing::Values(ThresholdCase{200, 200, 200, 127, false, false}, // near white
                                           ThresholdCase{200, 200, 100, 127, true, true},   // yellow
                                           ThresholdCase{127, 127, 0, 127, false, false},   // at T: off
                                           ThresholdCase{128, 0, 0, 127, true, false},
                                           ThresholdCase{0, 128, 0, 127, false, true}, // the renderers' green
                                           ThresholdCase{255, 255, 0, 127, true, true},
                                           ThresholdCase{255, 0, 0, 127, true, false},
                                           ThresholdCase{180, 255, 0, 200, false, true},
                                           ThresholdCase{0, 128, 0, 128, false, false}, // T 128 drops green
                                           ThresholdCase{0, 0, 255, 127, false, false}, // blue is ignored
                                           ThresholdCase{255, 255, 255, 127, false, false},
                                           ThresholdCase{0, 0, 0, 127, false, false}),
                         [](const ::testing::TestParamInfo<ThresholdCase>& info) {
                             // Each instance is named after its colour and threshold, e.g.
                             // rgb_0_128_0_T127, so a failing case can be found by name.
                             const ThresholdCase& c = info.param;
                             return "rgb_" + std::to_string(c.r) + "_" + std::to_string(c.g) + "_" +
                                    std::to_string(c.b) + "_T" + std::to_string(c.threshold);
                         });

// A 128 x 32 screen with one 16-row zone in its lower half.
class CopyFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        planes = std::make_unique<LedPlanes>();
        zone.zoneX = 0;
        zone.zoneY = 16;
        zone.zoneWidth = 128;
        zone.zoneHeight = 16;
    }

    // Every pixel of row y is red when its page number is odd, else yellow.
    static QImage pagedBitmap(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            // Rows 0-15 are page 0 and yellow, rows 16-31 page 1 and red, and so on, so each page
            // can be told apart by its green bit.
            const QRgb colour = (y / 16) % 2 ? qRgb(255, 0, 0) : qRgb(255, 255, 0);
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, colour);
        }
        return image;
    }

    CopyResult copy(const QImage& bitmap, int rowLimit = 6144, bool report = false)
    {
        // The screen is fixed at 128 x 32 and the threshold at 127. rowLimit defaults to the full
        // plane limit of 6144 rows, and the message is built only when report is true.
        return CopyZoneToPlanes(*planes, bitmap, zone, 128, 32, 127, rowLimit, report);
    }

    std::unique_ptr<LedPlanes> planes;
    ZoneRecord zone;
};

TEST_F(CopyFixture, PlacesPageKInFrameK)
{
    copy(pagedBitmap(128, 48));
    // 48 bitmap rows are three 16-row pages, and the copy writes that height back onto the zone.
    EXPECT_EQ(zone.zoneInfoHeight, 48);
    struct
    {
        int firstRow, lastRow;
        bool green;
    } const pages[] = {{16, 31, true}, {48, 63, false}, {80, 95, true}};
    // Page 0 (yellow) goes to rows 16-31, page 1 (red, no green) to 48-63 and page 2 to 80-95.
    // Columns 0 and 127 check both ends of each row.
    for (const auto& page : pages) {
        for (int row = page.firstRow; row <= page.lastRow; ++row) {
            EXPECT_EQ(planes->red(row, 0), 1) << row;
            EXPECT_EQ(planes->green(row, 127), page.green ? 1 : 0) << row;
        }
    }
    // The upper half of every frame belongs to another zone and stays untouched.
    for (int row : {0, 15, 32, 47, 64, 79, 96})
        EXPECT_EQ(planes->red(row, 0), 0) << row;
}

TEST_F(CopyFixture, HeightLimitCutsOneRowBelowTheLimit)
{
    // L = 16 * 6144 / 32 = 3072 rows: a bitmap of exactly L rows is used whole,
    // one row more is cut to L - 1.
    copy(pagedBitmap(8, 3072));
    EXPECT_EQ(zone.zoneInfoHeight, 3072);
    // Bitmap row 3071 is row 15 of page 191, which lands on plane row 16 + 191 * 32 + 15 = 6143,
    // the last row under the limit.
    EXPECT_EQ(planes->red(16 + 191 * 32 + 15, 0), 1); // last row of page 191

    planes->Clear();
    copy(pagedBitmap(8, 3073));
    // The 3071 kept rows still round up to 192 pages, so the info height stays 3072 while the last
    // row of page 191 stays dark.
    EXPECT_EQ(zone.zoneInfoHeight, 3072); // 3071 rows, in whole pages
    EXPECT_EQ(planes->red(16 + 191 * 32 + 14, 0), 1);
    EXPECT_EQ(planes->red(16 + 191 * 32 + 15, 0), 0);
}

TEST_F(CopyFixture, ColumnsFrom1472AreDropped)
{
    // The zone now spans columns 1400-1527, of which only 1400-1471 get written.
    zone.zoneX = 1400;
    copy(pagedBitmap(128, 16));
    EXPECT_EQ(planes->red(16, 1400), 1);
    EXPECT_EQ(planes->red(16, 1471), 1);
    EXPECT_EQ(planes->red(16, 1472), 0);
    // Byte 183 packs columns 1464-1471, all lit; byte 184 starts at column 1472.
    EXPECT_EQ(planes->redByte(16, 183), 0xFF);
    EXPECT_EQ(planes->redByte(16, 184), 0x00);
}

TEST_F(CopyFixture, OverflowStopsAtTheRowLimitAndIsReportedOnlyWhenAsked)
{
    // Page 0 covers rows 6136-6151, so rows 6136-6143 are written and the rest are dropped.
    zone.zoneY = 6136; // the zone's first page runs 8 rows past row 6143
    zone.zoneHeight = 16;
    CopyResult quiet = copy(pagedBitmap(16, 16));
    EXPECT_TRUE(quiet.overflowed);
    // Without report the overflow flag is still set, but no message is built.
    EXPECT_TRUE(quiet.message.isEmpty());
    EXPECT_EQ(planes->red(6143, 0), 1);
    EXPECT_EQ(planes->red(6144, 0), 0);

    CopyResult loud = copy(pagedBitmap(16, 16), 6144, true);
    EXPECT_TRUE(loud.overflowed);
    EXPECT_EQ(loud.message, QStringLiteral("文件大小超出了该节目的编辑区域。"));
    EXPECT_EQ(loud.caption, QStringLiteral("错误"));
    // The zone's info height is still one whole page even though part of that page was cut.
    EXPECT_EQ(zone.zoneInfoHeight, 16);

    // A document zone's limit is row 4096.
    zone.zoneY = 4090;
    planes->Clear();
    CopyResult doc = copy(pagedBitmap(16, 16), 4096, true);
    EXPECT_TRUE(doc.overflowed);
    EXPECT_EQ(planes->red(4095, 0), 1);
    EXPECT_EQ(planes->red(4096, 0), 0);
}

TEST_F(CopyFixture, LaterZoneOverwritesWithZerosToo)
{
    copy(pagedBitmap(128, 16));
    QImage black(128, 16, QImage::Format_RGB32);
    black.fill(Qt::black);
    // The second copy clears the bits the first one lit, so a copy overwrites rather than only
    // adding lit LEDs.
    copy(black);
    EXPECT_EQ(planes->red(20, 5), 0);
    EXPECT_EQ(planes->green(20, 5), 0);
}

TEST_F(CopyFixture, DegenerateInputWritesNothing)
{
    zone.zoneInfoHeight = 77;
    // A null image has no rows and leaves the info height as it was.
    copy(QImage());
    EXPECT_EQ(zone.zoneInfoHeight, 77); // no rows: unchanged

    zone.zoneHeight = 0; // no pages to place
    copy(pagedBitmap(16, 16));
    EXPECT_EQ(zone.zoneInfoHeight, 77);
    zone.zoneHeight = 16;
    // With a screen height of 0 and report on, no overflow is reported.
    EXPECT_FALSE(CopyZoneToPlanes(*planes, pagedBitmap(16, 16), zone, 128, 0, 127, 6144, true).overflowed);

    // A zone placed left of or above the sign writes only what lies on it.
    zone.zoneX = -4;
    // Bitmap pixel (x, y) lands on sign column x - 4 and row y - 8. So bitmap rows 8-15 and
    // columns 4-15 fill sign rows 0-7 and columns 0-11, and the rest falls off the sign.
    zone.zoneY = -8;
    copy(pagedBitmap(16, 16));
    EXPECT_EQ(planes->red(0, 0), 1);
    EXPECT_EQ(planes->red(7, 11), 1);
    EXPECT_EQ(planes->red(8, 12), 0);
}

TEST(Transdata, PacksEightLedsMostSignificantFirst)
{
    LedPlanes planes;
    const uint8_t red[8] = {1, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 8; ++i)
        planes.setRed(3, 8 + i, red[i]);
    planes.setGreen(3, 8, 7); // any non-zero byte is on
    // Columns 8 and 15 are the first and last bit of byte 1, giving 0x80 | 0x01 = 0x81.
    EXPECT_EQ(planes.redByte(3, 1), 0x81);
    EXPECT_EQ(planes.greenByte(3, 1), 0x80);
    EXPECT_EQ(planes.redByte(3, 0), 0x00);
    // Outside the planes every LED reads as off.
    EXPECT_EQ(planes.redByte(-1, 0), 0);
    EXPECT_EQ(planes.redByte(LedPlanes::kRows, 0), 0);
    EXPECT_EQ(planes.greenByte(0, 10000), 0);

    // The planes hold row 6144 and column 1472, one past what the copy tests write; column 1472 is
    // the top bit of byte 184.
    planes.setRed(6144, 1472, 1); // the last row and column exist
    EXPECT_EQ(planes.redByte(6144, 184), 0x80);
    planes.Clear();
    for (int row : {3, 6144})
        for (int b = 0; b <= 184; ++b)
            ASSERT_EQ(planes.redByte(row, b) | planes.greenByte(row, b), 0);
}

TEST(FrameCount, FollowsTheLastZone)
{
    ZoneRecord z;
    z.zoneHeight = 16;
    z.zoneInfoHeight = 48;
    // The frame count is the info height divided by the zone height, rounded up: 48 / 16 = 3, 17
    // gives 2 and 0 gives 0.
    EXPECT_EQ(frameCount(z), 3);
    z.zoneInfoHeight = 0;
    EXPECT_EQ(frameCount(z), 0);
    z.zoneInfoHeight = 17;
    EXPECT_EQ(frameCount(z), 2);
}

} // namespace
