// The pre-flight check's findings that need rendering, and how the check
// stands to the download: it reads what the download reads, renders what the
// download renders, and leaves the project as it found it.
#include "download/contentcheck.h"
#include "project/projectfile.h"
#include "project/projectfolder.h"
#include "project/projectjson.h"
#include "project/projectstate.h"
#include "project/zonefiles.h"
#include "protocol/programframes.h"
#include "render/fonts.h"
#include "support/freshproject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

QStringList codes(const QList<Finding>& findings)
{
    QStringList out;
    for (const Finding& f : findings)
        out << QStringLiteral("%1/%2:%3").arg(f.program).arg(f.zone).arg(f.code);
    return out;
}

// A 128 x 32 screen with one program of one full-screen text zone whose text
// fits on one page: the check finds nothing in it.
struct CleanProject
{
    QTemporaryDir dir;
    ProjectState state;

    CleanProject()
    {
        installLedFontSubstitutions();
        testsupport::makeFreshProject(state, dir.filePath(QStringLiteral("Project.kvp")), 128, 32);
        QDir().mkpath(dir.filePath(QStringLiteral("ExtFile")));
        EXPECT_TRUE(testsupport::addTextPrograms(state, 1, [](int) { return QStringLiteral("今日特价"); }));
    }

    ZoneRecord& zone() { return state.zone(1, 1); }

    void makeClock(int width, int height, int options, int digitSizeIndex)
    {
        ZoneRecord& z = zone();
        z.zoneType = ZoneClock;
        z.zoneWidth = width;
        z.zoneHeight = height;
        z.clockOptions = options;
        z.zoneFontSize = digitSizeIndex;
        z.zoneFile = zoneBitmapFilePath(state, 1, 1);
    }
};

constexpr int kTime = 8 | 4 | 2;
constexpr int kAll = 128 | 64 | 32 | 16 | kTime;

} // namespace

TEST(ContentCheck, SampleProjectIsClean)
{
    installLedFontSubstitutions();
    QTemporaryDir root;
    ProjectState state;
    ASSERT_TRUE(
        prepareProjectFolder(state, root.path(), QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project")).ok);
    ASSERT_TRUE(LoadProject(state, state.projectFilePath).ok);
    copyScreenToHardwareSettings(state);
    EXPECT_EQ(codes(checkProject(state)).join(QLatin1Char(' ')).toStdString(), "");
}

TEST(ContentCheck, CutTextOversizedTextAndStorage)
{
    installLedFontSubstitutions();
    QTemporaryDir dir;
    ProjectState state;
    state.setProjectFile(dir.filePath(QStringLiteral("Project.kvp")));
    QDir().mkpath(dir.filePath(QStringLiteral("ExtFile")));
    state.hw.screenWidth = 128;
    state.hw.screenHeight = 32;
    state.hw.colourThreshold = 127;
    setNewProjectDefaults(state);
    state.screen.storageSize = 4000;
    state.screen.programCount = 2;
    auto textZone = [&](int n, int height, int sizeIndex, const QString& text) {
        ZoneRecord& z = state.zone(n, 1);
        z.zoneHeight = height;
        z.zoneFontSize = sizeIndex;
        z.zoneText = text;
        z.zoneFile = zoneTextFilePath(state, n, 1);
        ASSERT_TRUE(writeZoneTextFile(z.zoneFile, text).ok);
    };
    // Program 1: more text than 6144 rows can hold. Program 2: 32-LED characters in a 16-row zone.
    textZone(1, 32, 1, QStringLiteral("今日特价").repeated(3000));
    textZone(2, 16, 3, QStringLiteral("特价"));
    state.zone(2, 1).zoneHeight = 16;
    const QStringList found = codes(checkProject(state));
    EXPECT_TRUE(found.contains(QStringLiteral("1/1:content-cut"))) << found.join(' ').toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("2/1:text-larger-than-zone"))) << found.join(' ').toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("0/0:storage-exceeded"))) << found.join(' ').toStdString();
}

// What looks wrong on the sign although it plays: each case spoils the clean
// project in one way and the check names the zone and what the sign shows,
// as a warning. The cases without a finding are the near misses.
TEST(ContentCheck, FindsWhatLooksWrongOnTheSign)
{
    struct Case
    {
        const char* name;
        std::function<void(CleanProject&)> spoil;
        const char* finding; // "" for none
        const char* shows;   // a part of the message saying what the sign shows
    };
    const QString longText = QStringLiteral("今日特价鸡蛋牛奶面包").repeated(3);
    const Case cases[] = {
        {"clock lower than its digits", [](CleanProject& p) { p.makeClock(128, 8, kTime, 1); },
         "1/1:clock-too-low", "时、分、秒只显示上面一部分"},
        {"clock as high as its digits", [](CleanProject& p) { p.makeClock(128, 16, kTime, 1); }, "", ""},
        {"date, weekday and time wider than the zone", [](CleanProject& p) { p.makeClock(128, 16, kAll, 1); },
         "1/1:clock-too-wide", "时、分、秒显示不全"},
        {"the same on two lines",
         [](CleanProject& p) {
             p.makeClock(128, 32, 128 | 64 | 32 | kTime, 1);
             p.zone().clockMultiLine = 1;
         },
         "", ""},
        {"fixed pause on two pages",
         [&](CleanProject& p) {
             p.zone().zoneText = longText;
             p.zone().zoneStay = 255;
         },
         "1/1:fixed-pause-pages", "只显示第 1 页"},
        {"fixed pause on one page", [](CleanProject& p) { p.zone().zoneStay = 255; }, "", ""},
        {"page-mode lines across pages",
         [&](CleanProject& p) {
             p.zone().zoneHeight = 24;
             p.zone().zoneText = longText;
         },
         "1/1:text-lines-cut", "被上下切开"},
        {"a whole number of lines", [&](CleanProject& p) { p.zone().zoneText = longText; }, "", ""},
        {"single-line processing pages by line",
         [&](CleanProject& p) {
             p.zone().zoneHeight = 24;
             p.zone().zonePlainText = 1;
             p.zone().zoneText = longText;
         },
         "", ""},
        {"the euro sign is shown", [](CleanProject& p) { p.zone().zoneText = QStringLiteral("9.90€"); }, "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanProject p;
        c.spoil(p);
        const QList<Finding> findings = checkProject(p.state);
        const QString expected = QString::fromUtf8(c.finding);
        EXPECT_EQ(codes(findings).join(QLatin1Char(' ')), expected);
        if (expected.isEmpty() || findings.size() != 1)
            continue;
        const Finding& f = findings.first();
        EXPECT_EQ(f.severity, Severity::Warning);
        EXPECT_TRUE(f.message.contains(QStringLiteral("节目1 分区1"))) << f.message.toStdString();
        EXPECT_TRUE(f.message.contains(QString::fromUtf8(c.shows))) << f.message.toStdString();
    }
}

TEST(ContentCheck, AScreenWithoutSizeIsAnError)
{
    CleanProject p;
    p.state.hw.screenHeight = 0;
    const QList<Finding> findings = checkProject(p.state);
    ASSERT_FALSE(findings.isEmpty());
    EXPECT_EQ(codes(findings).first(), QStringLiteral("0/0:screen-empty-size"));
    EXPECT_EQ(findings.first().severity, Severity::Error);
}

// The check renders a copy: content heights, clock positions and a clock's
// file name stay as they were, whether the operator then sends or cancels.
TEST(ContentCheck, LeavesTheProjectAsItFoundIt)
{
    CleanProject p;
    p.state.screen.programCount = 2;
    p.state.zone(1, 1).zoneInfoHeight = 96; // stale: the text now fits one page
    p.state.zone(2, 1) = p.zone();
    p.state.program(2).zoneCount = 1;
    ZoneRecord& clock = p.state.zone(2, 1);
    clock.zoneType = ZoneClock;
    clock.zoneHeight = 16;
    clock.clockOptions = kAll;
    clock.zoneFile = QStringLiteral("old-name.bmp");
    clock.clockHourX = 3;
    const QByteArray before = QJsonDocument(projectToJson(p.state)).toJson();
    const int program = p.state.currentProgram, zone = p.state.currentZone;

    checkProject(p.state);
    EXPECT_EQ(QJsonDocument(projectToJson(p.state)).toJson(), before);
    EXPECT_EQ(p.state.currentProgram, program);
    EXPECT_EQ(p.state.currentZone, zone);
    EXPECT_FALSE(QFileInfo::exists(zoneBitmapFilePath(p.state, 2, 1))) << "no bitmap is written";
}

// One reading of the schedule: whatever the check passes, the program index
// can be built from, and whatever the check calls unreadable, the download refuses.
TEST(ContentCheck, AgreesWithTheDownloadOnDatesAndTimes)
{
    const std::pair<const char*, const char*> schedules[] = {
        {"2009-05-05", "17:30:00"}, {"2009/5/5", "17:30"},   {"2009.05.05", "8:05"}, {"09-5-5", "17:30:00"},
        {"5/5/2009", "17:30:00"},   {"2009-13-01", "17:30"}, {"2009-05-05", "noon"}, {"2009-05-05", "17.30"},
        {"", "17:30:00"},           {"2009-05-05", "24:00"},
    };
    for (const auto& [date, time] : schedules) {
        CleanProject p;
        p.state.program(1).startDate = QString::fromUtf8(date);
        p.state.program(1).slotStop[4] = QString::fromUtf8(time);
        const QStringList found = codes(checkProject(p.state));
        const bool checkPasses = !found.contains(QStringLiteral("1/0:schedule-date-invalid")) &&
                                 !found.contains(QStringLiteral("1/0:schedule-time-invalid"));
        FrameBuffer buffer;
        const bool indexBuilt = programIndexFrame(buffer, p.state.screen, 0, 1).has_value();
        EXPECT_EQ(checkPasses, indexBuilt) << date << " " << time;
    }
}

// A text zone whose file the next save will write is sent from its text in
// memory, so the check finds nothing missing; one without any file is not sent.
TEST(ContentCheck, ANeverSavedTextIsSentAndNotAnError)
{
    CleanProject p;
    ASSERT_TRUE(QFile::remove(p.zone().zoneFile));
    EXPECT_EQ(codes(checkProject(p.state)).join(QLatin1Char(' ')), QString());
    p.zone().zoneFile.clear();
    EXPECT_EQ(codes(checkProject(p.state)).join(QLatin1Char(' ')), QStringLiteral("1/1:content-missing"));
}
