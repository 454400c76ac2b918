// Zone geometry a damaged or hand-edited project can carry: sizes of 0,
// negative sizes and origins, zones past the screen's edge or far bigger
// than any screen. Every zone type renders (or is skipped) without a crash,
// in bounded memory, in both render modes and through the planes copy.
#include "project/zonefiles.h"
#include "render/fonts.h"
#include "render/zonerender.h"

#include <QTemporaryDir>
#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <memory>

using namespace dotsign;

namespace {

struct Geometry
{
    const char* name;
    int x, y, width, height;
};

const Geometry kGeometries[] = {
    {"height 0", 0, 0, 128, 0},
    {"width 0", 0, 0, 0, 32},
    {"both 0", 0, 0, 0, 0},
    {"negative size", 0, 0, -16, -16},
    {"right of the screen", 200, 0, 128, 32},
    {"below the screen", 0, 80, 128, 32},
    {"negative origin", -64, -16, 128, 32},
    {"wider and taller than the screen", 0, 0, 4000, 4000},
    {"huge", 0, 0, 1000000, 1000000},
    {"largest integers", INT_MAX, INT_MAX, INT_MAX, INT_MAX},
};

// The biggest zone bitmap any zone may lead to: text is laid out at most
// 4096 dots wide and cut at the planes' rows.
constexpr qint64 kLargestImagePixels = qint64(4096) * 8192;

} // namespace

TEST(RenderFaults, ZoneGeometryNeverCrashesAnyZoneType)
{
    installLedFontSubstitutions();
    const int types[] = {ZoneText, ZoneClock, ZoneDocument};
    for (const Geometry& g : kGeometries) {
        for (int type : types) {
            SCOPED_TRACE(testing::Message() << g.name << ", zone type " << type);
            QTemporaryDir dir;
            ProjectDocument state;
            state.setProjectFile(dir.filePath(QStringLiteral("Project.kvp")));
            state.hw.screenWidth = 128;
            state.hw.screenHeight = 32;
            state.hw.colourThreshold = 127;
            setNewProjectDefaults(state);
            ZoneRecord& z = state.zone(1, 1);
            z.zoneType = type;
            z.zoneX = g.x;
            z.zoneY = g.y;
            z.zoneWidth = g.width;
            z.zoneHeight = g.height;
            z.zoneText = QStringLiteral("今日特价\r\n第二行\r\n第三行");
            z.zoneFile = type == ZoneDocument ? QStringLiteral("0-0-1.kvf") : QStringLiteral("0-0-1.txt");

            for (RenderMode mode : {RenderMode::Preview, RenderMode::Download}) {
                const ZoneRender r = renderZone(state, 1, 1, mode);
                EXPECT_LE(qint64(r.image.width()) * r.image.height(), kLargestImagePixels);
                EXPECT_LE(qint64(r.stripImage.width()) * r.stripImage.height(), kLargestImagePixels);
            }
            auto planes = std::make_unique<LedPlanes>();
            (void)renderZoneToPlanes(state, *planes, 1, 1);
        }
    }
}

// Where the planes hold lit LEDs: the count, and the rightmost and lowest lit.
struct LitArea
{
    qint64 count = 0;
    int lastColumn = -1;
    int lastRow = -1;
};

LitArea litArea(const LedPlanes& planes)
{
    LitArea lit;
    for (int row = 0; row < LedPlanes::kRows; ++row)
        for (int column = 0; column < LedPlanes::kColumns; ++column)
            if (planes.red(row, column) || planes.green(row, column)) {
                ++lit.count;
                lit.lastColumn = std::max(lit.lastColumn, column);
                lit.lastRow = std::max(lit.lastRow, row);
            }
    return lit;
}

// The screen itself damaged: nothing to draw on, or more than the planes
// hold. A screen without LEDs gets none lit. The copy keeps a zone to its
// share of the planes (zone width x 1472 / screen width columns, zone height
// x 6144 / screen height rows), so on a screen of 100000 x 100000 the 128 x 32
// zone may light its first LED at most; on the 128 x 32 screen beside them
// the same zone lights LEDs inside its own rectangle.
TEST(RenderFaults, ScreenSizeOfZeroOrBeyondThePlanes)
{
    installLedFontSubstitutions();
    struct Screen
    {
        int width, height;
        int columns, rows; // where LEDs may be lit; 0: none at all
    };
    const Screen screens[] = {{0, 0, 0, 0},   {0, 32, 0, 0},          {128, 0, 0, 0},
                              {-8, -8, 0, 0}, {100000, 100000, 1, 1}, {128, 32, 128, 32}};
    for (const auto& [width, height, columns, rows] : screens) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        QTemporaryDir dir;
        ProjectDocument state;
        state.setProjectFile(dir.filePath(QStringLiteral("Project.kvp")));
        state.hw.screenWidth = width;
        state.hw.screenHeight = height;
        state.hw.colourThreshold = 127;
        setNewProjectDefaults(state);
        for (int type : {ZoneText, ZoneClock}) {
            ZoneRecord& z = state.zone(1, 1);
            z.zoneType = type;
            z.zoneWidth = 128;
            z.zoneHeight = 32;
            z.zoneText = QStringLiteral("今日特价");
            z.zoneFile = QStringLiteral("0-0-1.txt");
            SCOPED_TRACE(type == ZoneText ? "text" : "clock");
            auto planes = std::make_unique<LedPlanes>();
            const ZonePlanesResult r = renderZoneToPlanes(state, *planes, 1, 1);
            EXPECT_TRUE(r.ok) << r.message.toStdString();
            EXPECT_TRUE(r.rendered);
            const LitArea lit = litArea(*planes);
            if (columns == 0) {
                EXPECT_EQ(lit.count, 0) << "a screen without LEDs shows nothing";
            } else {
                EXPECT_LT(lit.lastColumn, columns);
                EXPECT_LT(lit.lastRow, rows);
            }
            // The positive control; a clock's digits are the controller's to draw.
            if (columns == 128 && type == ZoneText) {
                EXPECT_GT(lit.count, 100) << "今日特价 on a real screen";
            }
        }
    }
}
