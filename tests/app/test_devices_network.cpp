// A sign behind a serial device server, from the windows: the port list that
// takes typed addresses, "本地串口参数设置", the hardware dialog's "通讯方式"
// group, and the display search over listed network addresses.

#include "app/discoverydialog.h"
#include "app/hardwaredialog.h"
#include "app/mainwindow.h"
#include "app/managerdialog.h"
#include "app/portaddressbox.h"
#include "app/portdialog.h"
#include "exchange/netrig.h"
#include "support_devices.h"
#include "support_translator.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace dotsign;
using namespace dotsign::test;

namespace {

QWidget& linkPage(HardwareDialog& d)
{
    d.pages()->setCurrentIndex(2);
    return *d.pages()->widget(2);
}

void typeAndEnter(QComboBox& box, const QString& text)
{
    box.lineEdit()->clear();
    QTest::keyClicks(box.lineEdit(), text);
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
}

} // namespace

// The list shows the virtual sign in the operator's language and keeps its
// stored name; typed addresses are taken in their usual spelling or refused
// with the reason.
TEST(PortAddressBox, ShowsTranslatedNamesStoresOriginalsAndReadsTypedAddresses)
{
    const RuleTranslator english("VirtualSign", {{"虚拟显示屏", "Virtual sign"}});
    const QString virtualSign = QStringLiteral("虚拟显示屏");
    PortAddressBox box;
    box.setPorts({QStringLiteral("/dev/ttyS0"), virtualSign}, virtualSign);
    EXPECT_EQ(box.currentText(), QStringLiteral("Virtual sign"));
    EXPECT_EQ(box.address(), virtualSign);
    EXPECT_EQ(box.ports(), (QStringList{QStringLiteral("/dev/ttyS0"), virtualSign}));

    QSignalSpy chosen(&box, &PortAddressBox::addressChosen);
    QSignalSpy refused(&box, &PortAddressBox::addressRefused);
    box.setCurrentIndex(0);
    emit box.activated(1);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.takeFirst().first().toString(), virtualSign) << "picked by its shown name, stored as is";

    typeAndEnter(box, QStringLiteral(" TCP://192.168.1.20:4001 "));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.takeFirst().first().toString(), QStringLiteral("tcp://192.168.1.20:4001"));

    typeAndEnter(box, QStringLiteral("rfc2217://192.168.1.20:99999"));
    EXPECT_TRUE(chosen.isEmpty());
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused.first().at(1).toString().contains(QStringLiteral("65535")));
    EXPECT_FALSE(box.lineEdit()->toolTip().isEmpty()) << "the reason is at hand on the entry";

    // The current address that is not listed comes first.
    box.setPorts({QStringLiteral("/dev/ttyS0")}, QStringLiteral("tcp://10.0.0.9:23"));
    EXPECT_EQ(box.ports(), (QStringList{QStringLiteral("tcp://10.0.0.9:23"), QStringLiteral("/dev/ttyS0")}));
    EXPECT_EQ(box.address(), QStringLiteral("tcp://10.0.0.9:23"));
}

// "本地串口参数设置" takes a network address as a port; a bad one keeps the
// dialog open with the reason and changes nothing.
TEST(PortSettingsDialog, TakesANetworkAddress)
{
    const SerialSettings current{QStringLiteral("/dev/ttyS0"), 9600};
    {
        PortSettingsDialog dialog({QStringLiteral("/dev/ttyS0"), QStringLiteral("虚拟显示屏")}, current);
        auto* port = dialog.findChildren<QComboBox*>().first();
        port->setCurrentText(QStringLiteral("rfc2217://[::1]:2217"));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.chosen().portName, QStringLiteral("rfc2217://[::1]:2217"));
    }
    {
        PortSettingsDialog dialog({QStringLiteral("/dev/ttyS0")}, current);
        dialog.findChildren<QComboBox*>().first()->setCurrentText(QStringLiteral("tcp://host"));
        dialog.show();
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << "a bad address keeps the dialog open";
        auto* problem = dialog.findChild<QLabel*>(QStringLiteral("portProblem"));
        ASSERT_NE(problem, nullptr);
        EXPECT_TRUE(problem->text().contains(QStringLiteral("tcp://host"))) << problem->text().toStdString();
        dialog.reject();
    }
}

// "TCP" shows host, port, speed and the RFC 2217 choice in place of the
// serial port button; saving makes it the screen's link, stored in its own
// section; the communication test then runs through the server, which the
// link set to the chosen speed.
TEST(HardwareDialog, TcpLinkGroupStoresTheAddressAndTalksThroughTheServer)
{
    DeviceRig rig;
    rig.open();
    CardServer server(rig.card, CardServer::Rfc2217);
    withHardwareDialog(rig, [&](HardwareDialog& d) {
        QWidget& page = linkPage(d);
        auto* group = page.findChild<QWidget*>(QStringLiteral("networkGroup"));
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->isHidden()) << "a serial link shows the port button only";
        EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("linkTypeGroup"))->isHidden());

        d.linkTypeGroup()->button(1)->click();
        EXPECT_FALSE(group->isHidden());

        d.hostEntry()->setText(QStringLiteral("no such host"));
        clickButton(page, QStringLiteral("保存设置"));
        ASSERT_EQ(rig.fx.dialogs.messages.size(), 1u);
        EXPECT_TRUE(rig.fx.dialogs.messages.front().contains(QStringLiteral("主机名")));
        EXPECT_EQ(rig.fx.dialogs.takeErrors(), rig.fx.dialogs.messages) << "refused in an error box";
        EXPECT_EQ(rig.fx.state.screen.linkType, 0) << "a bad host changes nothing";
        rig.fx.dialogs.messages.clear();

        d.hostEntry()->setText(QStringLiteral("127.0.0.1"));
        d.networkPortBox()->setValue(server.port());
        d.rfc2217Box()->setChecked(true);
        d.networkSpeedBox()->setCurrentText(QStringLiteral("19200"));
        clickButton(page, QStringLiteral("保存设置"));
        EXPECT_TRUE(rig.fx.dialogs.messages.empty());

        clickButton(page, QStringLiteral("通讯测试"));
    });
    const ScreenRecord& s = rig.fx.state.screen;
    EXPECT_EQ(s.linkType, 1);
    EXPECT_EQ(rig.fx.state.serial.portName, QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.port()));
    EXPECT_EQ(rig.iniValue(QStringLiteral("通讯方式"), QStringLiteral("通讯类型")), QStringLiteral("1"));
    EXPECT_EQ(rig.iniValue(QStringLiteral("网络通讯"), QStringLiteral("主机")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(rig.iniValue(QStringLiteral("网络通讯"), QStringLiteral("端口")),
              QString::number(server.port()));
    EXPECT_EQ(rig.iniValue(QStringLiteral("网络通讯"), QStringLiteral("协议")), QStringLiteral("rfc2217"));
    EXPECT_EQ(rig.iniValue(QStringLiteral("显示屏串口"), QStringLiteral("波特率")), QStringLiteral("19200"));
    EXPECT_EQ(rig.fx.dialogs.messages, std::vector<QString>{QStringLiteral("通讯测试,通讯正常。")});
    EXPECT_GE(server.connections(), 1);
    EXPECT_EQ(server.baudRate(), 19200);
    ASSERT_FALSE(rig.card.log().empty());
    EXPECT_TRUE(rig.card.log().back().bytes.startsWith("CON"));
}

// The status bar's port list: a typed address becomes the screen's link, is
// stored in the project file and carries the next command; a bad one is
// refused with its reason and changes nothing.
TEST(MainWindowPortList, TypedAddressBecomesTheLinkAndCarriesCommands)
{
    DeviceRig rig;
    rig.open();
    CardServer server(rig.card, CardServer::Raw);
    auto* list = rig.fx.window->findChild<PortAddressBox*>(QStringLiteral("portList"));
    ASSERT_NE(list, nullptr);
    const QString before = rig.fx.state.serial.portName;

    typeAndEnter(*list, QStringLiteral("tcp://127.0.0.1:99999"));
    EXPECT_EQ(rig.fx.state.serial.portName, before) << "a bad port number changes nothing";
    EXPECT_EQ(rig.iniValue(QStringLiteral("网络通讯"), QStringLiteral("主机")), QStringLiteral("<missing>"));

    const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(server.port());
    typeAndEnter(*list, address);
    EXPECT_EQ(rig.fx.state.serial.portName, address);
    EXPECT_EQ(list->address(), address);
    EXPECT_EQ(rig.iniValue(QStringLiteral("网络通讯"), QStringLiteral("主机")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(rig.iniValue(QStringLiteral("网络通讯"), QStringLiteral("端口")),
              QString::number(server.port()));

    rig.trigger("N_PowerOff");
    EXPECT_GE(server.connections(), 1);
    ASSERT_FALSE(rig.card.log().empty());
    EXPECT_EQ(rig.card.power(), 0) << "the power frame went through the server";
    EXPECT_EQ(rig.fx.window->outcomeText(), QStringLiteral("已关机"));
}

// The display search tries the listed network addresses after the serial
// ports; the one that answers becomes the screen's link, and the list is
// kept in the project file.
TEST(Discovery, FindsTheCardBehindAListedNetworkAddress)
{
    DeviceRig rig;
    rig.open();
    CardServer server(rig.card, CardServer::Raw);
    const int closed = freePort();
    rig.context->portNames = [] { return QStringList{QStringLiteral("/dev/dotsign-no-such-port")}; };
    const QString listed = QStringLiteral("tcp://127.0.0.1:%1 %2").arg(closed).arg(server.address());

    QString label;
    bool found = false;
    rig.onDialog<DiscoveryDialog>([&](DiscoveryDialog& d) {
        QSignalSpy finished(&d, &DiscoveryDialog::scanFinished);
        d.show();
        EXPECT_TRUE(finished.wait(30000)); // the first scan, without addresses
        finished.clear();
        d.addressesEntry()->setText(listed);
        d.autoSearch();
        EXPECT_FALSE(finished.isEmpty());
        found = !finished.isEmpty() && finished.first().first().toBool();
        label = d.label()->text();
        d.hide();
        return int(QDialog::Rejected);
    });
    rig.trigger("T_Find");
    EXPECT_TRUE(found) << label.toStdString();
    EXPECT_EQ(label, QStringLiteral("已经找到显示屏在") + server.address());
    EXPECT_EQ(rig.fx.state.serial.portName, server.address());
    EXPECT_EQ(rig.fx.state.screen.linkType, 1);
    EXPECT_EQ(rig.iniValue(QStringLiteral("网络通讯"), QStringLiteral("查找地址")), listed);
    EXPECT_EQ(server.connections(), 1);
}
