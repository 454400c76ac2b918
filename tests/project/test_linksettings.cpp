// The screen's port and speed: the speed table, applying them, the port
// drop-down and what goes to the default project file.

#include "project/inifile.h"
#include "project/linksettings.h"
#include "project/projectstate.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

// Each test gets its own temporary folder with the default project file inside it, so whatever
// applyPortSettings and selectPort write lands in a file no other test sees.
struct Fixture
{
    Fixture()
    {
        state.defaultProjectFilePath = dir.filePath(QStringLiteral("Project.kvp"));
        // These starting values are what a test sees when its own call changes nothing: port
        // ttyS1, speed 19200 and link type 2.
        state.screen.serialPort = QStringLiteral("ttyS1");
        state.screen.baudRate = 19200;
        state.screen.linkType = 2;
    }
    // Reads one key back from the file on disk through a fresh IniFile on each call, so it shows
    // what the last write left; a key never written comes back as "<missing>".
    QString key(const char* section, const char* key) const
    {
        return IniFile(state.defaultProjectFilePath)
            .readString(QString::fromUtf8(section), QString::fromUtf8(key), QStringLiteral("<missing>"));
    }

    QTemporaryDir dir;
    ProjectState state;
};

} // namespace

TEST(PortSettings, SpeedTable)
{
    // Supported speeds map to themselves; 14400, 0, -1 and 2400 are not in the table and fall back
    // to 9600.
    const std::pair<int, int> cases[] = {{4800, 4800},   {9600, 9600},     {19200, 19200}, {38400, 38400},
                                         {57600, 57600}, {115200, 115200}, {14400, 9600},  {0, 9600},
                                         {-1, 9600},     {2400, 9600}};
    for (const auto& [stored, speed] : cases) {
        EXPECT_EQ(speedFromBaudRate(stored), speed) << stored;
        // Mapping the result again must give the same speed (14400 gives 9600, and 9600 gives
        // 9600), so a stored fallback reads back unchanged.
        EXPECT_EQ(speedFromBaudRate(speedFromBaudRate(stored)), speed) << stored << ": stored back as set";
    }
}

TEST(PortSettings, ApplyPortSettingsStoresWhatThePortAcceptedAndWritesTheDefaultFile)
{
    Fixture f;
    // 14400 is not a supported speed, so the port takes 9600, and that value, not 14400, must
    // reach the serial settings, the record, the 显示屏串口 section and the baud panel.
    f.state.screen.baudRate = 14400;
    ASSERT_TRUE(applyPortSettings(f.state).ok);
    EXPECT_EQ(f.state.serial.baudRate, 9600);
    EXPECT_EQ(f.state.serial.portName, QStringLiteral("ttyS1"));
    EXPECT_EQ(f.state.screen.baudRate, 9600);
    EXPECT_EQ(f.key("显示屏串口", "波特率"), QStringLiteral("9600"));
    EXPECT_EQ(f.key("显示屏串口", "串口"), QStringLiteral("ttyS1"));
    EXPECT_EQ(f.key("通讯方式", "通讯类型"), QStringLiteral("2"));
    EXPECT_EQ(f.state.statusPanels[PanelBaud], QStringLiteral("9600"));
    EXPECT_EQ(f.state.statusPanels[PanelPort], QStringLiteral("ttyS1"));
}

TEST(PortSettings, ApplyPortSettingsReportsAFileThatCannotBeWritten)
{
    Fixture f;
    // This folder does not exist, so the default file cannot be created; the call must fail while
    // the serial settings still take the fixture's 19200.
    f.state.defaultProjectFilePath = f.dir.filePath(QStringLiteral("missing/folder/Project.kvp"));
    const Status s = applyPortSettings(f.state);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(f.state.serial.baudRate, 19200) << "the port is set all the same";
}

TEST(PortSettings, DropDownChangeFollowsTheRecordWhileThePanelsLoad)
{
    const QStringList ports = {QStringLiteral("ttyS0"), QStringLiteral("ttyS1"), QStringLiteral("ttyUSB0")};
    {
        Fixture f;
        // With false, the change is ignored while the panels load: both the serial settings and
        // the record keep ttyS1 although ttyUSB0 was chosen.
        ASSERT_TRUE(selectPort(f.state, ports, QStringLiteral("ttyUSB0"), false).ok); // the panels load
        EXPECT_EQ(f.state.serial.portName, QStringLiteral("ttyS1"));
        EXPECT_EQ(f.state.screen.serialPort, QStringLiteral("ttyS1"));
    }
    {
        Fixture f;
        ASSERT_TRUE(selectPort(f.state, ports, QStringLiteral("ttyUSB0"), true).ok);
        EXPECT_EQ(f.state.serial.portName, QStringLiteral("ttyUSB0"));
        EXPECT_EQ(f.state.screen.serialPort, QStringLiteral("ttyUSB0"));
        EXPECT_EQ(f.key("显示屏串口", "串口"), QStringLiteral("ttyUSB0"));
    }
    {
        Fixture f;
        // With no ports listed, the call still reports ok, but nothing is written to the file.
        ASSERT_TRUE(selectPort(f.state, {}, QStringLiteral("ttyUSB0"), true).ok);
        EXPECT_EQ(f.key("显示屏串口", "串口"), QStringLiteral("<missing>")) << "no port: nothing happens";
    }
}

// Link addresses as the operator types them: serial ports pass as they are,
// network addresses are read into host and port, and what cannot be read is
// refused with a reason naming the part that is wrong.
TEST(LinkAddress, ReadingTypedAddresses)
{
    struct Case
    {
        const char* typed;
        LinkAddress::Kind kind;
        const char* host; // or the port name
        int port;
        const char* text; // how it is written back
    } good[] = {
        {"/dev/ttyUSB0", LinkAddress::SerialPort, "/dev/ttyUSB0", 0, "/dev/ttyUSB0"},
        {"虚拟显示屏", LinkAddress::SerialPort, "虚拟显示屏", 0, "虚拟显示屏"},
        {"tcp://192.168.1.20:4001", LinkAddress::RawTcp, "192.168.1.20", 4001, "tcp://192.168.1.20:4001"},
        {"  TCP://signs.local:23/ ", LinkAddress::RawTcp, "signs.local", 23, "tcp://signs.local:23"},
        {"rfc2217://10.0.0.7:2217", LinkAddress::Rfc2217, "10.0.0.7", 2217, "rfc2217://10.0.0.7:2217"},
        {"rfc2217://[fe80::1]:65535", LinkAddress::Rfc2217, "fe80::1", 65535, "rfc2217://[fe80::1]:65535"},
        {"tcp://门店一:4001", LinkAddress::RawTcp, "门店一", 4001, "tcp://门店一:4001"},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.typed);
        QString error;
        const std::optional<LinkAddress> a = parseLinkAddress(QString::fromUtf8(c.typed), &error);
        ASSERT_TRUE(a.has_value()) << error.toStdString();
        EXPECT_EQ(a->kind, c.kind);
        EXPECT_EQ(a->isNetwork() ? a->host : a->portName, QString::fromUtf8(c.host));
        EXPECT_EQ(a->port, c.port);
        EXPECT_EQ(a->text(), QString::fromUtf8(c.text));
        // Parsing the written-back text and writing it again must give the same string, so a saved
        // address survives a reload.
        EXPECT_EQ(parseLinkAddress(a->text())->text(), a->text()) << "written back, it reads the same";
    }

    // Each refusal message must name the part that is wrong: the host when it is empty, contains a
    // space or starts with a dash; the range 1 到 65535 for 0, 65536, a leading plus or trailing
    // letters; and a general message when the port, a known scheme or the closing bracket is
    // missing.
    const std::pair<const char*, const char*> bad[] = {
        {"", "请选择"},
        {"tcp://192.168.1.20", "不是有效的网络地址"},
        {"udp://192.168.1.20:4001", "不是有效的网络地址"},
        {"tcp://:4001", "主机名"},
        {"tcp://bad host:4001", "主机名"},
        {"tcp://-x:4001", "主机名"},
        {"rfc2217://[fe80::1:2217", "不是有效的网络地址"},
        {"tcp://host:0", "1 到 65535"},
        {"tcp://host:65536", "1 到 65535"},
        {"tcp://host:+80", "1 到 65535"},
        {"tcp://host:80x", "1 到 65535"},
    };
    for (const auto& [typed, reason] : bad) {
        SCOPED_TRACE(typed);
        QString error;
        EXPECT_FALSE(parseLinkAddress(QString::fromUtf8(typed), &error).has_value());
        EXPECT_TRUE(error.contains(QString::fromUtf8(reason))) << error.toStdString();
    }
}

// Choosing a network address makes the screen's link "TCP通讯" with host,
// port and protocol in their own section; choosing a serial port again
// returns to the local serial port and keeps the address for later.
TEST(LinkAddress, ChoosingAnAddressAndBack)
{
    Fixture f;
    f.state.screen.linkType = 0;
    const QStringList ports = {QStringLiteral("ttyS1")};
    // An rfc2217 address sets linkType 1 in the record and in state.hw, keeps the serial port in
    // the record, puts the whole address into the serial settings and the port panel, and writes
    // host, port and protocol to the 网络通讯 section.
    ASSERT_TRUE(selectPort(f.state, ports, QStringLiteral("rfc2217://10.1.2.3:2217"), true).ok);
    const ScreenRecord& s = f.state.screen;
    EXPECT_EQ(s.linkType, 1);
    EXPECT_EQ(f.state.hw.linkType, 1);
    EXPECT_EQ(s.serialPort, QStringLiteral("ttyS1")) << "the serial port is kept";
    EXPECT_EQ(f.state.serial.portName, QStringLiteral("rfc2217://10.1.2.3:2217"));
    EXPECT_EQ(f.state.statusPanels[PanelPort], QStringLiteral("rfc2217://10.1.2.3:2217"));
    EXPECT_EQ(f.key("网络通讯", "主机"), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(f.key("网络通讯", "端口"), QStringLiteral("2217"));
    EXPECT_EQ(f.key("网络通讯", "协议"), QStringLiteral("rfc2217"));
    EXPECT_EQ(f.key("通讯方式", "通讯类型"), QStringLiteral("1"));

    // Even with no serial port on the computer an address can be chosen.
    ASSERT_TRUE(selectPort(f.state, {}, QStringLiteral("tcp://10.1.2.4:4001"), true).ok);
    EXPECT_EQ(f.key("网络通讯", "协议"), QStringLiteral("tcp"));

    // This address lacks a port, so it is refused and the previous tcp address stays.
    const Status refused = selectPort(f.state, ports, QStringLiteral("tcp://10.1.2.4"), true);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(f.state.serial.portName, QStringLiteral("tcp://10.1.2.4:4001"))
        << "a bad address changes nothing";

    // Choosing the serial port again sets link type 0 but leaves networkHost as it was, so the
    // address is still there to switch back to.
    ASSERT_TRUE(selectPort(f.state, ports, QStringLiteral("ttyS1"), true).ok);
    EXPECT_EQ(s.linkType, 0);
    EXPECT_EQ(f.state.serial.portName, QStringLiteral("ttyS1"));
    EXPECT_EQ(s.networkHost, QStringLiteral("10.1.2.4"));
    EXPECT_EQ(f.key("通讯方式", "通讯类型"), QStringLiteral("0"));

    // GSM keeps its link type when a serial port is chosen; link type 1
    // without a host (files from before network links) goes over the port.
    f.state.screen.linkType = 2;
    // setLinkAddress is called on its own here; with link type 2, a serial address leaves the type
    // at 2.
    setLinkAddress(f.state, *parseLinkAddress(QStringLiteral("ttyS1")));
    EXPECT_EQ(s.linkType, 2);
    ScreenRecord old;
    old.linkType = 1;
    old.serialPort = QStringLiteral("COM1");
    EXPECT_FALSE(usesNetworkLink(old));
    EXPECT_EQ(linkAddressOf(old), QStringLiteral("COM1"));
}

TEST(LinkAddress, SearchListKeepsOnlyNetworkAddressesInOrder)
{
    const QList<LinkAddress> list = searchAddressList(
        QStringLiteral("tcp://a:1, rfc2217://b:2；/dev/ttyS0 tcp://bad\ttcp://c:3、tcp://d:4"));
    QStringList texts;
    for (const LinkAddress& a : list)
        texts << a.text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("tcp://a:1"), QStringLiteral("rfc2217://b:2"),
                                  QStringLiteral("tcp://c:3"), QStringLiteral("tcp://d:4")}));
}
