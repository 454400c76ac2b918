/*
 * Exercises loading and saving of the project file through loadProjectForEditing and SaveProject.
 * The fixture gives each test an empty temporary folder, and load() points the state at a file
 * there before reading it. A test can therefore write a file with writeGbk, load it, change the
 * state, save, and compare the bytes on disk. Project and text files are GBK with CRLF line ends,
 * so comparisons go through fromGbk and toGbk. The cases cover a missing file, the exact layout of
 * a new file, in-place updates, a full round trip, which file names carry screen settings, how
 * numbers and stored text paths are read, a failed save and the network section.
 */
#include "project/gbk.h"
#include "project/inifile.h"
#include "project/projectfile.h"
#include "project/projectstate.h"
#include "project/zonefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the text in GBK, as the project files hold it; a failed ASSERT returns only from this
// helper.
void writeGbk(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(toGbk(text));
}

class ProjectFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    ProjectState state;

    QString path(const QString& name) const { return dir.filePath(name); }

    // Points the state at the file before loading, so a later SaveProject writes back to the same
    // path.
    Status load(const QString& name, QStringList* warnings = nullptr)
    {
        state.setProjectFile(path(name));
        return loadProjectForEditing(state, state.projectFilePath, warnings);
    }
};

} // namespace

TEST_F(ProjectFileTest, MissingFileLoadsDefaultScreenWithoutPrograms)
{
    // No file exists yet, so the load succeeds with the default screen and no programs.
    ASSERT_TRUE(load(QStringLiteral("Project.kvp")).ok);
    EXPECT_EQ(state.screen.screenWidth, 128);
    EXPECT_EQ(state.screen.screenHeight, 32);
    EXPECT_EQ(state.screen.colourType, 0);
    EXPECT_EQ(state.screen.cardModel, QStringLiteral("A类卡"));
    EXPECT_EQ(state.screen.programCount, 0);
    EXPECT_EQ(state.programTotal, 0);
    // The size panel gives height first: 32*128 for a screen 128 wide and 32 high.
    EXPECT_EQ(state.statusPanels[PanelScreenSize], QStringLiteral("显示屏大小:32*128"));
    EXPECT_EQ(state.statusPanels[PanelUser], QStringLiteral("注册用户:735"));
}

// A new file holds every key in the order the program writes them. The fixture
// was checked by hand key by key; any change of name, default or order shows here.
TEST_F(ProjectFileTest, NewFileKeyOrder)
{
    ASSERT_TRUE(load(QStringLiteral("Project.kvp")).ok); // defaults, as after start-up
    state.screen.programCount = 1;
    state.programTotal = 1;
    state.zone(1, 1).zoneText = QStringLiteral("欢迎");
    ASSERT_TRUE(SaveProject(state, state.projectFilePath).ok);
    // The expected file holds @DIR@ where the temporary folder goes, replaced here by the folder's
    // native form.
    QString expected = fromGbk(readAll(QStringLiteral(DOTSIGN_TEST_DATA "/project/new-project.kvp")));
    expected.replace(QStringLiteral("@DIR@"), QDir::toNativeSeparators(dir.path()));
    EXPECT_EQ(fromGbk(readAll(state.projectFilePath)), expected);
    // Program 1 zone 1 is saved as 0-0-1.txt, and the text gains a CRLF at its end.
    EXPECT_EQ(readAll(path(QStringLiteral("0-0-1.txt"))), toGbk(QStringLiteral("欢迎\r\n")));
}

TEST_F(ProjectFileTest, SaveUpdatesInPlaceKeepingForeignKeysAndOldSections)
{
    // A comment line, the unknown key 自定义 and the section [节目5], which lies beyond the new count
    // of 2, must all survive the save.
    writeGbk(
        path(QStringLiteral("Project.kvp")),
        QStringLiteral("; installer note\r\n[显示屏参数]\r\n显示屏宽度=64\r\n自定义=保留\r\n当前节目数=5\r\n"
                       "[节目5]\r\n节目名=旧节目\r\n"));
    ASSERT_TRUE(load(QStringLiteral("Project.kvp")).ok);
    state.screen.programCount = 2;
    ASSERT_TRUE(SaveProject(state, state.projectFilePath).ok);
    const QString text = fromGbk(readAll(state.projectFilePath));
    // The count is changed where it stands, 5 becoming 2, and nothing before it moves.
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("; installer note\r\n[显示屏参数]\r\n显示屏宽度=64\r\n自定义=保留\r\n"
                                       "当前节目数=2\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[节目5]\r\n节目名=旧节目\r\n")));
    ASSERT_TRUE(load(QStringLiteral("Project.kvp")).ok);
    EXPECT_EQ(state.screen.programCount, 2);
}

TEST_F(ProjectFileTest, RoundTripKeepsEveryField)
{
    ASSERT_TRUE(load(QStringLiteral("Project.kvp")).ok);
    ScreenRecord& s = state.screen;
    s.screenWidth = 256;
    s.screenHeight = 64;
    s.colourType = 1;
    s.cardModel = QStringLiteral("B类卡");
    s.powerOnText = QStringLiteral("欢迎光临");
    s.serialPort = QStringLiteral("/dev/ttyUSB0");
    s.baudRate = 9600;
    s.programCount = 2;
    ProgramRecord& p = state.program(2);
    p.programName = QStringLiteral("特价");
    p.layoutTemplate = 4;
    p.zoneCount = 3;
    p.timedPlay = 1;
    p.weekdays = {1, 0, 1, 0, 1, 0, 1};
    p.slotStop[4] = QStringLiteral("23:00:00");
    ZoneRecord& clock = p.zone(3);
    clock.zoneType = ZoneClock;
    clock.clockHourX = 112;
    clock.zoneBackColour = 2;
    clock.clockFixedText = QStringLiteral("北京时间");
    // Text that already ends in CRLF must come back unchanged, not with a second CRLF.
    p.zone(4).zoneText = QStringLiteral("第一行\r\n第二行\r\n");
    ASSERT_TRUE(SaveProject(state, state.projectFilePath).ok);

    ProjectState again;
    again.setProjectFile(state.projectFilePath);
    ASSERT_TRUE(loadProjectForEditing(again, again.projectFilePath).ok);
    EXPECT_EQ(again.screen.screenWidth, 256);
    EXPECT_EQ(again.screen.colourType, 1);
    EXPECT_EQ(again.screen.cardModel, QStringLiteral("B类卡"));
    EXPECT_EQ(again.screen.powerOnText, QStringLiteral("欢迎光临"));
    EXPECT_EQ(again.screen.serialPort, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(again.hw.screenWidth, 256);
    const ProgramRecord& q = again.program(2);
    EXPECT_EQ(q.programName, QStringLiteral("特价"));
    EXPECT_EQ(q.layoutTemplate, 4);
    EXPECT_EQ(q.weekdays, p.weekdays);
    EXPECT_EQ(q.slotStop[4], QStringLiteral("23:00:00"));
    EXPECT_EQ(q.zone(3).zoneType, ZoneClock);
    EXPECT_EQ(q.zone(3).clockHourX, 112);
    EXPECT_EQ(q.zone(3).zoneBackColour, 2);
    EXPECT_EQ(q.zone(3).clockFixedText, QStringLiteral("北京时间"));
    EXPECT_EQ(q.zone(4).zoneText, QStringLiteral("第一行\r\n第二行\r\n"));
    // The text file name follows the program and zone: program 2, zone 4 gives 0-1-4.txt in the
    // project folder.
    EXPECT_EQ(q.zone(4).zoneFile, path(QStringLiteral("0-1-4.txt")));
}

TEST_F(ProjectFileTest, ScreenSectionsOnlyFromAFileNamedProjectKvp)
{
    const QString text = QStringLiteral("[显示屏参数]\r\n显示屏宽度=256\r\n显示屏高度=64\r\n当前节目数=1\r\n"
                                        "[节目1]\r\n节目名=店内\r\n");
    writeGbk(path(QStringLiteral("Shop.kvp")), text);
    writeGbk(path(QStringLiteral("project.KVP")), text);
    state.hw.screenWidth = 128;
    state.hw.screenHeight = 32;
    // Shop.kvp is not named Project.kvp, so its screen section is ignored and the width stays at
    // the 128 set beforehand, while its programs still load.
    ASSERT_TRUE(load(QStringLiteral("Shop.kvp")).ok);
    EXPECT_EQ(state.screen.screenWidth, 128);
    EXPECT_EQ(state.program(1).programName, QStringLiteral("店内"));
    EXPECT_EQ(state.program(1).zone(1).zoneWidth, 128); // default width follows the screen
    // project.KVP matches despite its case, so the 256 by 64 screen is taken and the zone widths
    // follow it.
    ASSERT_TRUE(load(QStringLiteral("project.KVP")).ok);
    EXPECT_EQ(state.screen.screenWidth, 256);
    EXPECT_EQ(state.statusPanels[PanelScreenSize], QStringLiteral("显示屏大小:64*256"));
    EXPECT_EQ(state.program(1).zone(1).zoneWidth, 256);
    EXPECT_EQ(state.program(1).zone(2).zoneWidth, 64);
}

TEST_F(ProjectFileTest, NumbersAsStored)
{
    writeGbk(path(QStringLiteral("Project.kvp")),
             QStringLiteral("[显示屏参数]\r\n开机时间小时=300\r\n白天亮度=-1\r\n当前节目数=20\r\n"));
    QStringList warnings;
    ASSERT_TRUE(load(QStringLiteral("Project.kvp"), &warnings).ok);
    // 300 does not fit in 8 bits, and 300 - 256 = 44; likewise -1 keeps only its low bits, 255.
    EXPECT_EQ(state.screen.powerOnHour, 44); // low 8 bits
    EXPECT_EQ(state.screen.dayBrightness, 255);
    // A count of 20 is cut to 16 and reported in exactly one warning that names 20.
    EXPECT_EQ(state.screen.programCount, 16);
    EXPECT_EQ(state.programTotal, 16);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("20")));

    writeGbk(path(QStringLiteral("Project.kvp")),
             QStringLiteral("[显示屏参数]\r\n当前节目数=-3\r\n[节目1]\r\n"));
    ASSERT_TRUE(load(QStringLiteral("Project.kvp")).ok);
    // A negative count loads as 0 programs without stopping the load.
    EXPECT_EQ(state.screen.programCount, 0);
}

TEST_F(ProjectFileTest, BadNumberStopsTheLoadNamingTheKey)
{
    // Each case holds one number that cannot be read (letters, a value too large, a fraction), and
    // the message must name its key.
    const std::pair<const char*, const char*> cases[] = {
        {"[显示屏参数]\r\n显示屏宽度=宽\r\n", "显示屏宽度"},
        {"[显示屏参数]\r\n当前节目数=1\r\n[节目1]\r\n下分区高度=99999999999\r\n", "下分区高度"},
        {"[显示屏参数]\r\n当前节目数=1\r\n[节目1]\r\n时钟秒X坐标3=1.5\r\n", "时钟秒X坐标3"},
    };
    for (const auto& [file, key] : cases) {
        writeGbk(path(QStringLiteral("Project.kvp")), QString::fromUtf8(file));
        const Status status = load(QStringLiteral("Project.kvp"));
        EXPECT_FALSE(status.ok) << key;
        EXPECT_TRUE(status.message.contains(QString::fromUtf8(key))) << status.message.toStdString();
    }
}

TEST_F(ProjectFileTest, TextsComeFromTheProjectFolderWhateverPathIsStored)
{
    // Only the file name of a stored path counts: C:\signs\Project\0-0-1.txt is read from this
    // folder as 0-0-1.txt, and ..\..\etc\passwd becomes passwd, which is not there.
    writeGbk(path(QStringLiteral("Project.kvp")),
             QStringLiteral(
                 "[显示屏参数]\r\n当前节目数=2\r\n[节目1]\r\n上分区文件=C:\\signs\\Project\\0-0-1.txt\r\n"
                 "[节目2]\r\n上分区文件=..\\..\\etc\\passwd\r\n下分区文件=0-1-4.TXT\r\n"));
    writeGbk(path(QStringLiteral("0-0-1.txt")), QStringLiteral("今日特价\nline two"));
    ASSERT_TRUE(load(QStringLiteral("Project.kvp")).ok);
    // The text as the file holds it: no line break is added or converted.
    EXPECT_EQ(state.program(1).zone(1).zoneText, QStringLiteral("今日特价\nline two"));
    EXPECT_EQ(state.currentZone, 1);
    EXPECT_EQ(state.program(2).zone(1).zoneText, QString()); // "passwd" looked up in the project folder only
}

TEST_F(ProjectFileTest, FailedSaveLeavesThePreviousProjectWhole)
{
    ASSERT_TRUE(load(QStringLiteral("Project.kvp")).ok);
    state.screen.programCount = 1;
    ASSERT_TRUE(SaveProject(state, state.projectFilePath).ok);
    // The bytes of the last good save, compared after the failed one.
    const QByteArray before = readAll(state.projectFilePath);

    state.program(1).programName = QStringLiteral("改过的");
    state.zone(1, 1).zoneText = QStringLiteral("new");
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("0-0-1.txt"))));
    // A folder standing where the text file should be makes its write fail; the project file must
    // still hold the earlier bytes.
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("0-0-1.txt")))); // the text file cannot be written
    const Status status = SaveProject(state, state.projectFilePath);
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(readAll(state.projectFilePath), before);
}

// The network link is stored in a section of its own, after the original
// sections; a file without it loads and saves as it always did.
TEST_F(ProjectFileTest, NetworkLinkHasItsOwnSection)
{
    // An older file with link type 1 and no 网络通讯 section; the serial port COM3 is used.
    const QString old =
        QStringLiteral("[显示屏参数]\r\n显示屏宽度=64\r\n当前节目数=0\r\n"
                       "[显示屏串口]\r\n串口=COM3\r\n波特率=9600\r\n[通讯方式]\r\n通讯类型=1\r\n");
    writeGbk(path(QStringLiteral("Project.kvp")), old);
    ASSERT_TRUE(load(QStringLiteral("Project.kvp")).ok);
    EXPECT_EQ(state.screen.linkType, 1);
    EXPECT_TRUE(state.screen.networkHost.isEmpty());
    EXPECT_EQ(state.serial.portName, QStringLiteral("COM3"))
        << "link type 1 without an address: the serial port";
    ASSERT_TRUE(SaveProject(state, state.projectFilePath).ok);
    const QString saved = fromGbk(readAll(state.projectFilePath));
    // Without a host, saving adds no 网络通讯 section.
    EXPECT_FALSE(saved.contains(QStringLiteral("网络通讯")));

    state.screen.networkHost = QStringLiteral("192.168.1.20");
    state.screen.networkPort = 4001;
    state.screen.networkProtocol = QStringLiteral("rfc2217");
    state.screen.searchAddresses = QStringLiteral("tcp://192.168.1.21:4001 tcp://192.168.1.22:4001");
    ASSERT_TRUE(SaveProject(state, state.projectFilePath).ok);
    const QString withNetwork = fromGbk(readAll(state.projectFilePath));
    // The new section is appended at the end, so the earlier save is an exact prefix of this one.
    EXPECT_TRUE(withNetwork.startsWith(saved)) << "the original sections keep their place and order";
    EXPECT_TRUE(
        withNetwork.contains(QStringLiteral("[网络通讯]\r\n主机=192.168.1.20\r\n端口=4001\r\n协议=rfc2217\r\n"
                                            "查找地址=tcp://192.168.1.21:4001 tcp://192.168.1.22:4001\r\n")))
        << withNetwork.toStdString();

    ProjectState again;
    again.setProjectFile(state.projectFilePath);
    ASSERT_TRUE(loadProjectForEditing(again, again.projectFilePath).ok);
    EXPECT_EQ(again.screen.networkHost, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(again.screen.networkPort, 4001);
    EXPECT_EQ(again.screen.networkProtocol, QStringLiteral("rfc2217"));
    EXPECT_EQ(again.screen.searchAddresses, state.screen.searchAddresses);
    EXPECT_EQ(again.serial.portName, QStringLiteral("rfc2217://192.168.1.20:4001"));
    EXPECT_EQ(again.statusPanels[PanelPort], QStringLiteral("rfc2217://192.168.1.20:4001"));
}
