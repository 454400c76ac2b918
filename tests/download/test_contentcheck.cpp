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

// A program plays as many frames as its last zone has pages: a zone beside a
// one-page clock shows its first page only. The check names the zone, its
// pages and the program's, whatever fills the zone.
TEST(ContentCheck, AZoneWithMorePagesThanTheProgramPlaysIsNamed)
{
    struct Case
    {
        const char* name;
        std::function<void(CleanProject&, ZoneRecord&)> fill;
        const char* message; // "" for none
    };
    const auto text = [](const char* shown) {
        return [shown](CleanProject& p, ZoneRecord& z) {
            ASSERT_TRUE(testsupport::setZoneText(p.state, 1, 1, QString::fromUtf8(shown)));
            (void)z;
        };
    };
    const Case cases[] = {
        // Eight 16-LED characters make a line of the 128-LED zone, one line a page.
        {"text on two pages", text("今日特价：鸡蛋五元一斤"),
         "节目1 分区1 有 2 页，节目只播放 1 页，第 2 页不会显示"},
        {"text on three pages", text("今日特价：鸡蛋五元一斤，牛奶三元一盒，欢迎"),
         "节目1 分区1 有 3 页，节目只播放 1 页，第 2–3 页不会显示"},
        {"text on one page", text("今日特价"), ""},
        {"data on two pages",
         [](CleanProject& p, ZoneRecord& z) {
             QFile data(p.dir.filePath(QStringLiteral("price.txt")));
             ASSERT_TRUE(data.open(QIODevice::WriteOnly));
             data.write(QStringLiteral("今日特价：鸡蛋五元一斤").toUtf8());
             data.close();
             z.binding.file = QStringLiteral("price.txt");
         },
         "节目1 分区1 有 2 页，节目只播放 1 页，第 2 页不会显示"},
        {"document on two pages",
         [](CleanProject& p, ZoneRecord& z) {
             QFile doc(p.dir.filePath(QStringLiteral("notes.rtf")));
             ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
             doc.write("{\\rtf1\\fs24 one\\par two\\par three\\par four\\par five\\par six\\par}");
             doc.close();
             z.zoneType = ZoneDocument;
             z.zoneFile = QStringLiteral("notes.rtf");
         },
         "节目1 分区1 有 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanProject p;
        ZoneRecord& top = p.zone();
        top.zoneHeight = 16;
        c.fill(p, top);
        // Zone 2, the program's last, is a one-page clock under it.
        p.state.program(1).zoneCount = 2;
        ZoneRecord& clock = p.state.zone(1, 2);
        clock = top;
        clock.binding = DataBinding{};
        clock.zoneType = ZoneClock;
        clock.zoneY = 16;
        clock.clockOptions = kTime;
        clock.zoneFontSize = 1;
        clock.zoneFile = zoneBitmapFilePath(p.state, 1, 2);

        const QList<Finding> findings = checkProject(p.state);
        QStringList cut;
        for (const Finding& f : findings)
            if (f.code == QStringLiteral("zone-pages-cut")) {
                EXPECT_EQ(f.program, 1);
                EXPECT_EQ(f.zone, 1);
                EXPECT_EQ(f.severity, Severity::Warning);
                cut << f.message;
            }
        const QString expected = QString::fromUtf8(c.message);
        if (expected.isEmpty()) {
            EXPECT_EQ(cut.join(QLatin1Char('|')), QString()) << codes(findings).join(' ').toStdString();
            continue;
        }
        ASSERT_EQ(cut.size(), 1) << codes(findings).join(' ').toStdString();
        EXPECT_TRUE(cut.first().startsWith(expected)) << cut.first().toStdString();
        EXPECT_TRUE(cut.first().contains(QStringLiteral("节目只播放 1 页"))) << cut.first().toStdString();
    }
}

// The marked zone itself sets the frames: a long text there plays every page,
// and a zone left without content has nothing to lose.
TEST(ContentCheck, TheMarkedZoneAndAnEmptyZoneAreNotCut)
{
    CleanProject p;
    p.zone().zoneHeight = 16;
    p.state.program(1).zoneCount = 2;
    ZoneRecord& below = p.state.zone(1, 2);
    below = p.zone();
    below.zoneY = 16;
    ASSERT_TRUE(
        testsupport::setZoneText(p.state, 1, 2, QStringLiteral("今日特价：鸡蛋五元一斤，牛奶三元一盒")));
    EXPECT_EQ(codes(checkProject(p.state)).join(QLatin1Char(' ')), QString());

    // Zone 1 has no file, however tall a stale content height says it is.
    p.zone().zoneFile.clear();
    p.zone().zoneInfoHeight = 160;
    EXPECT_FALSE(codes(checkProject(p.state)).contains(QStringLiteral("1/1:zone-pages-cut")));
}

// The card takes CR and LF as two blank characters of its layout. A break
// that leaves blanks inside a line (or at the start of one) is reported; one
// that falls where the layout ends a line anyway shows as the operator meant.
// The zone is 128 LEDs wide: 16 bytes a line in 16-LED characters.
TEST(ContentCheck, LineBreaksThatShowAsBlanksAreReported)
{
    struct Case
    {
        const char* name;
        const char* text;
        int effect;
        int stay;
        int singleLine;
        bool reported;
    };
    const Case cases[] = {
        {"break in the middle of a line", "今日特价\r\n鸡蛋", 1, 4, 0, true},
        {"break filling the end of a line", "欢迎光临本店！\r\n每天营业时间", 1, 4, 0, false},
        {"breaks after the text", "今日特价\r\n\r\n", 1, 4, 0, false},
        {"break at the start of a line", "欢迎光临本店特价\r\n鸡蛋", 1, 4, 0, true},
        {"no break", "今日特价鸡蛋", 1, 4, 0, false},
        {"a strip runs the break along its line", "欢迎光临本店！\r\n每天营业时间", 1, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanProject p;
        p.zone().zoneEffect = c.effect;
        p.zone().zoneStay = c.stay;
        p.zone().zonePlainText = c.singleLine;
        ASSERT_TRUE(testsupport::setZoneText(p.state, 1, 1, QString::fromUtf8(c.text)));
        const QList<Finding> findings = checkProject(p.state);
        const QStringList found = codes(findings);
        EXPECT_EQ(found.contains(QStringLiteral("1/1:text-line-break")), c.reported)
            << found.join(' ').toStdString();
        for (const Finding& f : findings)
            if (f.code == QStringLiteral("text-line-break")) {
                EXPECT_EQ(f.severity, Severity::Warning);
                EXPECT_TRUE(f.message.contains(QStringLiteral("节目1 分区1"))) << f.message.toStdString();
                EXPECT_TRUE(f.message.contains(QStringLiteral("两个空白"))) << f.message.toStdString();
            }
    }
}

// A zone fed by a data file is checked with the data it shows.
TEST(ContentCheck, LineBreaksInBoundDataAreReported)
{
    CleanProject p;
    QFile data(p.dir.filePath(QStringLiteral("price.txt")));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("\xe4\xbb\x8a\xe6\x97\xa5\xe7\x89\xb9\xe4\xbb\xb7\n5.98");
    data.close();
    p.zone().binding.file = QStringLiteral("price.txt");
    EXPECT_TRUE(codes(checkProject(p.state)).contains(QStringLiteral("1/1:text-line-break")));
}
