// Renders a few typical zones and compares them with checked-in pictures.
// DOTSIGN_UPDATE_GOLDEN=1 rewrites the pictures (look at them enlarged before
// committing: every stroke must be whole and every LED fully on or off).

#include "render/fonts.h"
#include "render/zonerender.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

// Each case's picture is this folder plus the case name plus ".png", so names double as file
// names.
const QString kGoldenDir = QStringLiteral(DOTSIGN_TEST_DATA "/render/");

// One zone to render: its fields are copied into zone (1, 1) of a fresh project before rendering.
struct GoldenCase
{
    const char* name;
    ZoneType type;
    int width, height;
    QString text;
    int fontSize; // text: index into the size list; clock: 0 / 1 / 2
    int colour;
    int font;
    bool couplet;
    RenderMode mode = RenderMode::Preview;
    const char* family = nullptr; // a face from the list by name instead of `font`
};

// Each case gets its own temporary folder and project file, so no zone settings carry over from
// the case before.
class Golden : public ::testing::TestWithParam<GoldenCase>
{
protected:
    void SetUp() override
    {
        // A failed temporary folder stops the case here, before any project file path is built
        // from it.
        ASSERT_TRUE(dir.isValid());
        state.setProjectFile(dir.filePath(QStringLiteral("Project.kvp")));
    }
    QTemporaryDir dir;
    ProjectDocument state;
};

TEST_P(Golden, MatchesTheCheckedInPicture)
{
    const GoldenCase& c = GetParam();
    ZoneRecord& z = state.zone(1, 1);
    z.zoneType = c.type;
    z.zoneWidth = c.width;
    z.zoneHeight = c.height;
    z.zoneText = c.text;
    z.zoneFile = QStringLiteral("0-0-1.txt");
    z.zoneFontSize = c.fontSize;
    z.zoneFont = c.font;
    // A named family overrides `font`: the substitutions are installed first, then the face's
    // position in the family list is used, and indexOf's -1 trips the assertion instead of
    // silently rendering another face.
    if (c.family) {
        installLedFontSubstitutions();
        z.zoneFont = int(ledFontFamilies().indexOf(QString::fromUtf8(c.family)));
        ASSERT_GE(z.zoneFont, 0) << "no " << c.family
                                 << " on this machine (scripts/install-deps.sh installs its package)";
    }
    z.zoneColour = c.colour;
    z.zoneEffect = 3;
    // The couplet flag is carried in clockYearFormat, 1 for a couplet and 0 otherwise.
    z.clockYearFormat = c.couplet ? 1 : 0;
    // Clock cases set every clockOptions bit from 2 up to 128 and leave bit 1 clear.
    if (c.type == ZoneClock)
        z.clockOptions = 128 | 64 | 32 | 16 | 8 | 4 | 2;

    const ZoneRender r = renderZone(state, 1, 1, c.mode);
    ASSERT_FALSE(r.image.isNull());
    // Both sides are compared in RGB32, so a picture stored in another pixel format does not fail
    // on format alone.
    const QImage actual = r.image.convertToFormat(QImage::Format_RGB32);
    const QString path = kGoldenDir + QString::fromUtf8(c.name) + QStringLiteral(".png");
    // In update mode the picture is written, creating the folder if needed, and the case passes
    // without any comparison.
    if (qEnvironmentVariableIsSet("DOTSIGN_UPDATE_GOLDEN")) {
        QDir().mkpath(kGoldenDir);
        ASSERT_TRUE(actual.save(path));
        return;
    }
    const QImage expected(path);
    ASSERT_FALSE(expected.isNull()) << "missing " << path.toStdString();
    // On a mismatch the rendered picture is saved in the system temp folder as "<name>-actual.png"
    // and the failure names both files for comparing by eye.
    if (expected.convertToFormat(QImage::Format_RGB32) != actual) {
        const QString saved =
            QDir::temp().filePath(QString::fromUtf8(c.name) + QStringLiteral("-actual.png"));
        actual.save(saved);
        FAIL() << c.name << " differs from " << path.toStdString() << "; got " << saved.toStdString();
    }
}

// Test names come from each case's `name`, so names must be unique and usable as test names.
INSTANTIATE_TEST_SUITE_P(
    Zones, Golden,
    ::testing::Values(
        GoldenCase{"text12_red", ZoneText, 96, 24, QStringLiteral("欢迎光临 Welcome! 电话:12345\r\n"), 0, 1,
                   0, false},
        GoldenCase{"text16_green", ZoneText, 128, 32, QStringLiteral("今日特价 Price 8.5元/㎡\r\n"), 1, 2, 0,
                   false},
        GoldenCase{"text32_yellow", ZoneText, 128, 32, QStringLiteral("停车场 P2\r\n"), 3, 3, 0, false},
        GoldenCase{"text16_heiti_red", ZoneText, 128, 16, QStringLiteral("黑体字样 ABC\r\n"), 1, 1, 1, false},
        GoldenCase{"couplet16_red", ZoneText, 64, 32, QStringLiteral("春回大地 福满人间"), 1, 1, 0, true},
        GoldenCase{"clock16_red", ZoneClock, 200, 16, QString(), 1, 1, 0, false},
        GoldenCase{"clock12_green", ZoneClock, 160, 16, QString(), 0, 2, 0, false},
        GoldenCase{"clock16_mask", ZoneClock, 200, 16, QString(), 1, 3, 1, false, RenderMode::Download},
        // A proportional Latin face keeps its own advances: "iiii" is narrow, "WWW" wide.
        GoldenCase{"text16_proportional_red", ZoneText, 128, 32,
                   QStringLiteral("Welcome iiii WWW12:30 元\r\n"), 1, 1, 0, false, RenderMode::Preview,
                   "DejaVu Sans"}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

} // namespace
