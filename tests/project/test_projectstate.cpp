/*
 * Tests project start-up and zone file handling. startNewProject resets each program to the
 * defaults of a single zone sized from the hardware settings, zeroes the program counts and
 * rebuilds the project path from its folder and file name. setNewProjectDefaults fills the screen
 * from the hardware and serial settings, copyScreenToHardwareSettings copies the other way while
 * keeping some settings, and the zone file functions build, resolve, normalise and read zone text
 * paths.
 */
#include "project/projectstate.h"
#include "project/zonefiles.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dotsign;

TEST(startNewProject, GivesProgramsTheirDefaultsAndEmptiesTheTree)
{
    ProjectState state;
    state.hw.screenWidth = 128;
    state.hw.screenHeight = 32;
    state.projectDir = QStringLiteral("/tmp/p/");
    state.projectFileName = QStringLiteral("Project.kvp");
    // Zone 2 of program 3 is not reset, because a new program uses only zone 1.
    state.zone(3, 2).zoneBackColour = 3;
    state.zone(3, 2).clockHourX = 40;
    state.screen.programCount = 5;
    state.programTotal = 5;
    startNewProject(state);

    const ProgramRecord& p = state.program(3);
    EXPECT_EQ(p.programName, QStringLiteral("节目3"));
    // The id counts from zero, so program 3 has id 2.
    EXPECT_EQ(p.programId, 2);
    EXPECT_EQ(p.zoneCount, 1);
    const ZoneRecord& z = p.zone(1);
    // The zone's size is taken from the hardware screen size, 128 by 32.
    EXPECT_EQ(z.zoneWidth, 128);
    EXPECT_EQ(z.zoneHeight, 32);
    EXPECT_EQ(z.zoneEffect, 1);
    EXPECT_EQ(z.zoneSpeed, 3);
    EXPECT_EQ(z.zoneStay, 4);
    EXPECT_EQ(z.zoneClearFirst, 1);
    EXPECT_EQ(z.clockYearFormat, 0);
    // The five time slots join up: each stop is the next slot's start, running from 00:00:00 to
    // 23:59:59.
    const char* starts[] = {"00:00:00", "05:00:00", "08:00:00", "17:30:00", "22:00:00"};
    const char* stops[] = {"05:00:00", "08:00:00", "17:30:00", "22:00:00", "23:59:59"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p.slotStart[i], QLatin1String(starts[i]));
        EXPECT_EQ(p.slotStop[i], QLatin1String(stops[i]));
    }
    // Left as they were by the previous project.
    EXPECT_EQ(state.zone(3, 2).zoneBackColour, 3);
    EXPECT_EQ(state.zone(3, 2).clockHourX, 40);
    EXPECT_EQ(state.screen.programCount, 0);
    EXPECT_EQ(state.programTotal, 0);
    // The folder already ends in a slash, and it is joined directly to the file name.
    EXPECT_EQ(state.projectFilePath, QStringLiteral("/tmp/p/Project.kvp"));
    EXPECT_EQ(state.screen.projectPath, state.projectFilePath);
}

TEST(setNewProjectDefaults, StartupHardwareTimesAndBrightness)
{
    ProjectState state;
    setNewProjectDefaults(state);
    const ScreenRecord& s = state.screen;
    EXPECT_EQ(s.powerOnHour, 7);
    EXPECT_EQ(s.powerOnMinute, 0);
    // The power-off hour defaults to 7, the same as the power-on hour.
    EXPECT_EQ(s.powerOffHour, 7);
    EXPECT_EQ(s.dayBrightnessHour, 7);
    EXPECT_EQ(s.nightBrightnessHour, 20);
    EXPECT_EQ(s.dayBrightness, 10);
    EXPECT_EQ(s.nightBrightness, 10);
}

TEST(setNewProjectDefaults, StoresOnlyStandardSpeeds)
{
    // Speeds outside the standard set, such as 56000 and 14400, are stored as 9600, while 115200
    // and 4800 are kept.
    const std::pair<int, int> cases[] = {{56000, 9600}, {14400, 9600}, {115200, 115200}, {4800, 4800}};
    for (auto [set, stored] : cases) {
        ProjectState state;
        state.serial.baudRate = set;
        setNewProjectDefaults(state);
        EXPECT_EQ(state.screen.baudRate, stored) << set;
    }
}

TEST(startNewProject, UnitBoardPanel)
{
    ProjectState state;
    state.hw.unitBoardType = 2;
    startNewProject(state);
    // Unit board type 2 sets this panel text.
    EXPECT_EQ(state.statusPanels[PanelUnitBoard], QStringLiteral("P10单元板"));
}

namespace {

// Every shared hardware field, in one line, so that a comparison names the
// field that differs.
QString describe(const ScreenHardware& h)
{
    // int() gives every element the same type, which a braced list in a range-for needs in order
    // to deduce its element type.
    QStringList parts;
    for (int v : {h.screenWidth,
                  h.screenHeight,
                  h.colourType,
                  h.greyLevel,
                  h.refreshRate,
                  h.dataLogic,
                  h.oeLogic,
                  h.cardAddress,
                  h.usbDiskMode,
                  h.colourThreshold,
                  h.linkType,
                  h.unitBoardType,
                  int(h.powerOnHour),
                  int(h.powerOnMinute),
                  int(h.powerOffHour),
                  int(h.powerOffMinute),
                  int(h.dayBrightnessHour),
                  int(h.dayBrightnessMinute),
                  int(h.nightBrightnessHour),
                  int(h.nightBrightnessMinute),
                  int(h.dayBrightness),
                  int(h.nightBrightness)})
        parts << QString::number(v);
    // The text fields follow the numbers, and all parts are joined with '|' so that the two
    // strings compare field by field.
    parts << h.powerOnText << h.userName << h.password << h.cardModel;
    return parts.join(QLatin1Char('|'));
}

// A screen whose every hardware field differs from the start-up settings.
ScreenHardware unusualHardware()
{
    ScreenHardware h;
    h.screenWidth = 256;
    h.screenHeight = 48;
    h.colourType = 1;
    h.greyLevel = 2;
    h.refreshRate = 120;
    h.dataLogic = 1;
    h.oeLogic = 1;
    h.cardAddress = 5;
    h.usbDiskMode = 1;
    h.colourThreshold = 99;
    h.linkType = 3;
    h.unitBoardType = 2;
    h.powerOnHour = 6;
    h.powerOnMinute = 15;
    h.powerOffHour = 23;
    h.powerOffMinute = 45;
    h.dayBrightnessHour = 8;
    h.dayBrightnessMinute = 30;
    h.nightBrightnessHour = 19;
    h.nightBrightnessMinute = 5;
    h.dayBrightness = 180;
    h.nightBrightness = 40;
    h.powerOnText = QStringLiteral("欢迎光临");
    h.userName = QStringLiteral("screen-user");
    h.password = QStringLiteral("screen-password");
    h.cardModel = QStringLiteral("C类卡");
    return h;
}

} // namespace

// Showing a screen copies its hardware into the settings, all but the
// account and the unit-board interface; a new project takes them all.
TEST(HardwareCopies, ShowingAScreenKeepsTheAccountAndUnitBoardNewTakesEverything)
{
    ProjectState state;
    // Assigning through the base reference replaces only the hardware part of the screen record.
    static_cast<ScreenHardware&>(state.screen) = unusualHardware();
    state.hw.userName = QStringLiteral("settings-user");
    state.hw.password = QStringLiteral("settings-password");
    state.hw.unitBoardType = 1;
    copyScreenToHardwareSettings(state);

    // The expected result is the screen's hardware with the settings' own account and unit-board
    // type kept.
    ScreenHardware expected = unusualHardware();
    expected.userName = QStringLiteral("settings-user");
    expected.password = QStringLiteral("settings-password");
    expected.unitBoardType = 1;
    EXPECT_EQ(describe(state.hw), describe(expected));

    // A new project takes every hardware field from the settings, the account and unit-board type
    // included.
    setNewProjectDefaults(state);
    EXPECT_EQ(describe(state.screen), describe(expected));
}

TEST(ZoneFiles, NamesAndResolution)
{
    ProjectState state;
    state.setProjectFile(QStringLiteral("/signs/shop/Shop.kvp"));
    // The program number is lowered by one and the zone number is kept, so program 12 zone 3
    // becomes 0-11-3.
    EXPECT_EQ(zoneKey(0, 12, 3), QStringLiteral("0-11-3"));
    EXPECT_EQ(zoneTextFilePath(state, 12, 3), QStringLiteral("/signs/shop/0-11-3.txt"));
    // Bitmaps go into the project's ExtFile folder, while text files sit beside the project file.
    EXPECT_EQ(zoneBitmapFilePath(state, 12, 3), QStringLiteral("/signs/shop/ExtFile/0-11-3.bmp"));
    // Only the file name of a stored path is kept, even a path with backslashes, and it is looked
    // up in the project folder.
    EXPECT_EQ(resolveZoneFile(state, QStringLiteral("C:\\signs\\Project\\0-0-1.txt")),
              QStringLiteral("/signs/shop/0-0-1.txt"));
    // Parent steps are dropped along with the rest of the path, so the file stays inside the
    // project folder.
    EXPECT_EQ(resolveZoneFile(state, QStringLiteral("..\\..\\etc\\passwd")),
              QStringLiteral("/signs/shop/passwd"));
    // A path that ends in a parent step has no file name, so it resolves to nothing.
    EXPECT_EQ(resolveZoneFile(state, QStringLiteral("a/..")), QString());
}

TEST(ZoneFiles, TextNormalisedToCrLf)
{
    // Single LF and lone CR both become CR LF, and a final line break is added.
    EXPECT_EQ(normaliseZoneText(QStringLiteral("a\nb")), QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(normaliseZoneText(QStringLiteral("a\r\nb\r\n")), QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(normaliseZoneText(QStringLiteral("a\rb")), QStringLiteral("a\r\nb\r\n"));
    // Empty text stays empty, with no line break added.
    EXPECT_EQ(normaliseZoneText(QString()), QString());
}

// Reading keeps the file's text as it is: a file another program wrote
// without a final line break must not gain two bytes (and maybe a page).
TEST(ZoneFiles, TextReadAsTheFileHoldsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0-0-1.txt"));
    // Each case writes raw bytes and expects exactly the paired text back, line ends included.
    const std::pair<QByteArray, QString> cases[] = {
        {"\xbd\xf1\xc8\xd5\xcc\xd8\xbc\xdb", QStringLiteral("今日特价")}, // no final CR LF
        {"a\nb", QStringLiteral("a\nb")},
        {"a\r\nb\r\n", QStringLiteral("a\r\nb\r\n")},
        {"a\rb\r\n\r\n", QStringLiteral("a\rb\r\n\r\n")},
    };
    for (const auto& [bytes, text] : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        bool exists = false;
        EXPECT_EQ(readZoneTextFile(path, &exists), text) << bytes.toHex().toStdString();
        EXPECT_TRUE(exists);
    }
    // The flag starts as true so that the test sees a missing file clear it.
    bool exists = true;
    EXPECT_EQ(readZoneTextFile(dir.filePath(QStringLiteral("none.txt")), &exists), QString());
    EXPECT_FALSE(exists);
}
