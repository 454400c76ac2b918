// The hardware configuration dialog: its pages and filling them.

#include "app/hardwaredialog.h"

#include "app/devicecontext.h"
#include "project/linksettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace dotsign {

namespace {

// Where serial device servers usually wait for the first serial port.
constexpr int kDefaultNetworkPort = 4001;

// Qt clamps any value set outside [min, max], so a stored height of 200 shows as 128 in the
// 16..128 height box; `step` only sets how far one arrow click moves.
QSpinBox* spinBox(int min, int max, int step, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(min, max);
    box->setSingleStep(step);
    return box;
}

// Each radio button's id in the returned QButtonGroup is its index in `items`, so the ids 0, 1, 2…
// are the numbers stored for unit board, card class and link type; checkedId() stays -1 until a
// button is checked, and the group is owned by the box.
QGroupBox* radioGroup(const QString& title, const QStringList& items, QButtonGroup** group, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* v = new QVBoxLayout(box);
    *group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items.at(i), box);
        (*group)->addButton(b, i);
        v->addWidget(b);
    }
    return box;
}

// Addresses 1..128 sit at indices 0..127 and `all` at index 128, so a stored address a is shown at
// index a-1 and read back as index+1.
QComboBox* addressList(const QString& all, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    for (int a = 1; a <= 128; ++a)
        box->addItem(QString::number(a));
    box->addItem(all);
    return box;
}

QPushButton* button(const QString& caption, QWidget* parent, QBoxLayout* row)
{
    auto* b = new QPushButton(caption, parent);
    row->addWidget(b);
    return b;
}

// Stored values outside a list show its nearest item.
void setIndex(QComboBox* box, int index)
{
    // A stored grey level of 7 in the five-item grey list selects index 4, and a negative value
    // selects index 0.
    box->setCurrentIndex(std::clamp(index, 0, box->count() - 1));
}

// Gives the radio id in the "卡的类型" group for the stored card model text: 0 for A, 1 for B, and 2
// for any other text.
int cardClassIndex(const QString& cardModel)
{
    if (cardModel == QStringLiteral("A类卡"))
        return 0;
    if (cardModel == QStringLiteral("B类卡"))
        return 1;
    return 2;
}

} // namespace

// The pages must exist before fillFromSettings, which touches every control. While the dialog
// lives, each settings reply the connection applies refills the first page through fillFromReply.
HardwareDialog::HardwareDialog(DeviceContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("HardwareDialog"));
    setWindowTitle(tr("硬件配置"));
    m_pages = new QTabWidget(this);
    m_pages->addTab(createSettingsPage(), tr("参数设置"));
    m_pages->addTab(createAccountPage(), tr("用户密码修改"));
    m_pages->addTab(createLinkPage(), tr("通讯设置"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(m_pages);
    fillFromSettings();
    connect(m_context.connection.get(), &SignConnection::settingsReplyApplied, this,
            &HardwareDialog::fillFromReply);
}

// Every first-page control is connected to markDirty, so any change made by hand or by code sets
// settingsDirty to 200 until the next save.
QWidget* HardwareDialog::createSettingsPage()
{
    auto* page = new QWidget(this);
    QGroupBox* board = radioGroup(
        tr("单元板类型"),
        {tr("08接口1/16扫F5,F3.75"), tr("12接口P16,08接口背驱P10"), tr("08接口(P10)"), tr("12接口（P10）")},
        &m_unitBoard, page);
    auto* refresh = new QGroupBox(tr("屏刷新频率"), page);
    // Refresh rate runs from 20 to 255 Hz in steps of 5.
    m_refresh = spinBox(20, 255, 5, refresh);
    auto* refreshRow = new QHBoxLayout(refresh);
    refreshRow->addWidget(m_refresh);
    refreshRow->addWidget(new QLabel(QStringLiteral("HZ"), refresh));
    m_dataLogic = new QCheckBox(tr("数据逻辑电平"), page);
    m_oeLogic = new QCheckBox(tr("OE逻辑电平"), page);

    auto* size = new QGroupBox(tr("LED显示屏大小尺寸设置"), page);
    // Height runs from 16 to 128 in steps of 8, and width from 16 to 2048 in steps of 16.
    m_height = spinBox(16, 128, 8, size);
    m_width = spinBox(16, 2048, 16, size);
    auto* sizeGrid = new QGridLayout(size);
    sizeGrid->addWidget(new QLabel(tr("显示屏高度"), size), 0, 0);
    sizeGrid->addWidget(m_height, 0, 1);
    sizeGrid->addWidget(new QLabel(tr("显示屏宽度"), size), 1, 0);
    sizeGrid->addWidget(m_width, 1, 1);

    auto* colour = new QGroupBox(tr("显示屏色彩设置"), page);
    m_colourType = new QComboBox(colour);
    m_colourType->addItems({tr("单色"), tr("双色"), tr("全彩")});
    m_grey = new QComboBox(colour);
    m_grey->addItems(
        {tr("无灰度"), tr("16等级灰度"), tr("256等级灰度"), tr("4096等级灰度"), tr("65536等级灰度")});
    auto* colourGrid = new QGridLayout(colour);
    colourGrid->addWidget(new QLabel(tr("类型"), colour), 0, 0);
    colourGrid->addWidget(m_colourType, 0, 1);
    colourGrid->addWidget(new QLabel(tr("灰度"), colour), 1, 0);
    colourGrid->addWidget(m_grey, 1, 1);
    m_threshold = spinBox(10, 255, 1, page);

    QGroupBox* card = radioGroup(tr("卡的类型"), {tr("A类卡"), tr("B类卡"), tr("C类卡")}, &m_cardClass, page);
    auto* address = new QGroupBox(tr("卡地址"), page);
    m_cardAddress = addressList(tr("所有卡"), address);
    (new QHBoxLayout(address))->addWidget(m_cardAddress);
    address->hide(); // one card per line: it stays at "1"
    m_usb = new QCheckBox(tr("选择U盘传输带亮度调节，定时开关机及高级设置功能"), page);

    auto* buttons = new QHBoxLayout;
    m_read = button(tr("读控制卡内设置"), page, buttons);
    QPushButton* save = button(tr("保存设置"), page, buttons);
    m_sendToCard = button(tr("发送到控制卡"), page, buttons);
    QPushButton* close = button(tr("关闭"), page, buttons);
    // Stays hidden while the card class is A; cardClassClicked shows it for classes B and C.
    m_read->hide();

    auto* grid = new QGridLayout(page);
    grid->addWidget(board, 0, 0, 2, 1);
    grid->addWidget(refresh, 0, 1);
    grid->addWidget(m_dataLogic, 1, 1);
    grid->addWidget(m_oeLogic, 2, 1);
    grid->addWidget(size, 2, 0, 2, 1);
    grid->addWidget(colour, 4, 0);
    auto* threshold = new QHBoxLayout;
    threshold->addWidget(new QLabel(tr("颜色阀值"), page));
    threshold->addWidget(m_threshold);
    grid->addLayout(threshold, 3, 1);
    grid->addWidget(card, 4, 1);
    grid->addWidget(address, 5, 1);
    grid->addWidget(m_usb, 6, 0, 1, 2);
    grid->addLayout(buttons, 7, 0, 1, 2);

    // A unit board click also sets both logic level boxes through unitBoardClicked.
    connect(m_unitBoard, &QButtonGroup::idClicked, this, &HardwareDialog::unitBoardClicked);
    connect(m_cardClass, &QButtonGroup::idClicked, this, &HardwareDialog::cardClassClicked);
    for (QSpinBox* b : {m_refresh, m_height, m_width, m_threshold})
        connect(b, &QSpinBox::valueChanged, this, &HardwareDialog::markDirty);
    for (QComboBox* b : {m_colourType, m_grey, m_cardAddress})
        connect(b, &QComboBox::currentIndexChanged, this, &HardwareDialog::markDirty);
    for (QCheckBox* b : {m_dataLogic, m_oeLogic, m_usb})
        connect(b, &QCheckBox::toggled, this, &HardwareDialog::markDirty);
    connect(m_read, &QPushButton::clicked, this, &HardwareDialog::readFromCard);
    connect(save, &QPushButton::clicked, this, &HardwareDialog::saveSettings);
    connect(m_sendToCard, &QPushButton::clicked, this, &HardwareDialog::sendToCard);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

// The fields start empty: saveAccount compares what is typed in the two "原" fields with the stored
// account before replacing it.
QWidget* HardwareDialog::createAccountPage()
{
    auto* page = new QWidget(this);
    m_oldUser = new QLineEdit(page);
    m_oldPassword = new QLineEdit(page);
    m_newUser = new QLineEdit(page);
    m_newPassword = new QLineEdit(page);
    for (QLineEdit* e : {m_oldPassword, m_newPassword})
        e->setEchoMode(QLineEdit::Password);
    auto* grid = new QGridLayout(page);
    const QString labels[4] = {tr("原用户名"), tr("原密码"), tr("新用户名"), tr("新密码")};
    QLineEdit* entries[4] = {m_oldUser, m_oldPassword, m_newUser, m_newPassword};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(labels[i], page), i, 0);
        grid->addWidget(entries[i], i, 1);
    }
    auto* buttons = new QHBoxLayout;
    QPushButton* factory = button(tr("恢复出厂密码"), page, buttons);
    QPushButton* clear = button(tr("取消密码"), page, buttons);
    QPushButton* save = button(tr("保存设置"), page, buttons);
    QPushButton* close = button(tr("关闭"), page, buttons);
    grid->addLayout(buttons, 4, 0, 1, 2);
    // The stretch below the buttons keeps the fields and buttons at the top of the page.
    grid->setRowStretch(5, 1);
    connect(factory, &QPushButton::clicked, this, &HardwareDialog::factoryAccount);
    connect(clear, &QPushButton::clicked, this, &HardwareDialog::clearPassword);
    connect(save, &QPushButton::clicked, this, &HardwareDialog::saveAccount);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

QWidget* HardwareDialog::createLinkPage()
{
    auto* page = new QWidget(this);
    // GSM and GPRS/GSM are stored and shown; their exchanges use the local
    // serial port, as they always did.
    QGroupBox* link =
        radioGroup(tr("通讯方式"),
                   {tr("本地串口"), QStringLiteral("TCP"), QStringLiteral("GSM"), QStringLiteral("GPRS/GSM")},
                   &m_linkType, page);
    link->setObjectName(QStringLiteral("linkTypeGroup"));
    auto* portRow = new QHBoxLayout;
    m_portButton = button(tr("本地串口参数设置"), page, portRow);
    portRow->addStretch();
    QWidget* network = createNetworkGroup(page);

    auto* test = new QGroupBox(tr("检测屏地址"), page);
    auto* testRow = new QHBoxLayout(test);
    m_testAddress = addressList(tr("所有卡"), test);
    // Hidden, it keeps the index fillFromSettings gives it, and the two tests read their address
    // from it.
    m_testAddress->hide();
    testRow->addWidget(m_testAddress);
    QPushButton* comm = button(tr("通讯测试"), test, testRow);
    QPushButton* unit = button(tr("单元板检测"), test, testRow);
    testRow->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* save = button(tr("保存设置"), page, buttons);
    QPushButton* close = button(tr("关闭"), page, buttons);
    auto* v = new QVBoxLayout(page);
    v->addWidget(link);
    v->addLayout(portRow);
    v->addWidget(network);
    v->addWidget(test);
    v->addStretch();
    v->addLayout(buttons);
    connect(m_portButton, &QPushButton::clicked, this, &HardwareDialog::portSettings);
    // A click only switches which controls are visible; the link type is stored by saveLink.
    connect(m_linkType, &QButtonGroup::idClicked, this, &HardwareDialog::linkTypeClicked);
    connect(comm, &QPushButton::clicked, this, &HardwareDialog::commTest);
    connect(unit, &QPushButton::clicked, this, &HardwareDialog::unitTest);
    connect(save, &QPushButton::clicked, this, &HardwareDialog::saveLink);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

// A serial device server on the network: host, TCP port, and whether it
// speaks RFC 2217, which lets DotSign set the server's serial port to the
// card's speed.
QWidget* HardwareDialog::createNetworkGroup(QWidget* page)
{
    auto* box = new QGroupBox(tr("网络串口服务器"), page);
    box->setObjectName(QStringLiteral("networkGroup"));
    m_host = new QLineEdit(box);
    m_host->setObjectName(QStringLiteral("networkHost"));
    m_host->setPlaceholderText(QStringLiteral("192.168.1.20"));
    // Any TCP port from 1 to 65535 can be entered.
    m_networkPort = spinBox(1, 65535, 1, box);
    m_networkPort->setObjectName(QStringLiteral("networkPort"));
    m_rfc2217 = new QCheckBox(tr("RFC 2217（由本软件设置服务器串口的波特率）"), box);
    m_networkSpeed = new QComboBox(box);
    // Each item carries its rate as item data, so fillLinkControls finds the stored rate with
    // findData and readNetworkControls reads it back with currentData.
    for (int speed : kBaudRates)
        m_networkSpeed->addItem(QString::number(speed), speed);
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(tr("主机"), box), 0, 0);
    grid->addWidget(m_host, 0, 1);
    grid->addWidget(new QLabel(tr("端口"), box), 1, 0);
    grid->addWidget(m_networkPort, 1, 1);
    grid->addWidget(new QLabel(tr("波特率"), box), 2, 0);
    grid->addWidget(m_networkSpeed, 2, 1);
    grid->addWidget(m_rfc2217, 3, 0, 1, 2);
    // Kept so linkTypeClicked can show or hide the whole group.
    m_network = box;
    return box;
}

void HardwareDialog::fillFromSettings()
{
    const HardwareSettings& hw = m_context.state.hw;
    // Checking button 0 first gives each group a checked id, so setUnitBoard and setCardClass run
    // their click handlers only when the stored value differs from 0.
    m_unitBoard->button(0)->setChecked(true);
    m_cardClass->button(0)->setChecked(true);
    // The unit board is set before the logic boxes below, so the stored logic levels replace the
    // defaults unitBoardClicked puts in.
    setUnitBoard(hw.unitBoardType);
    m_refresh->setValue(hw.refreshRate);
    m_height->setValue(hw.screenHeight);
    m_threshold->setValue(hw.colourThreshold);
    m_width->setValue(hw.screenWidth);
    setIndex(m_colourType, hw.colourType);
    setIndex(m_grey, hw.greyLevel);
    // Stored addresses are 1-based; address 5 selects index 4, and address 0 or less selects index
    // 0.
    setIndex(m_cardAddress, hw.cardAddress - 1);
    m_usb->setChecked(hw.usbDiskMode > 0);
    // A stored class B or C runs cardClassClicked, which sets the line speed and stores the link
    // settings as soon as the dialog opens.
    setCardClass(cardClassIndex(hw.cardModel));
    m_dataLogic->setChecked(hw.dataLogic > 0);
    m_oeLogic->setChecked(hw.oeLogic > 0);
    fillLinkControls();
    m_testAddress->setCurrentIndex(addressListIndex(m_context.address.test));
    // Filling fires valueChanged, currentIndexChanged and toggled, which all call markDirty, so
    // the flag is cleared only after every control is set.
    settingsDirty = 0;
}

void HardwareDialog::fillLinkControls()
{
    const ScreenRecord& s = m_context.state.screen;
    // An unknown stored link type has no button and leaves the earlier check unchanged.
    if (QAbstractButton* b = m_linkType->button(s.linkType))
        b->setChecked(true);
    m_host->setText(s.networkHost);
    // A port of 0 or less counts as unset and shows kDefaultNetworkPort.
    m_networkPort->setValue(s.networkPort > 0 ? s.networkPort : kDefaultNetworkPort);
    // Any spelling of "rfc2217" in any case ticks the box; any other protocol text leaves it
    // clear.
    m_rfc2217->setChecked(s.networkProtocol.compare(QStringLiteral("rfc2217"), Qt::CaseInsensitive) == 0);
    // A rate that is not in kBaudRates gives index -1, and the box then shows no item.
    m_networkSpeed->setCurrentIndex(m_networkSpeed->findData(speedFromBaudRate(s.baudRate)));
    // Called with -1 when no link type is checked, which hides the network group and shows the
    // port button.
    linkTypeClicked(m_linkType->checkedId());
}

void HardwareDialog::linkTypeClicked(int linkType)
{
    // Only id 1, "TCP", counts as a network link; local serial, GSM and GPRS/GSM all use the
    // serial port button.
    const bool network = linkType == 1;
    m_network->setVisible(network);
    m_portButton->setVisible(!network);
}

// The card's answer to "读控制卡内设置" is already in the screen record.
void HardwareDialog::fillFromReply()
{
    // Only the fields the reply carries are refilled; the threshold and the USB box keep their
    // values. Each setter marks the dialog dirty, so the refilled values count as unsaved.
    const ScreenRecord& s = m_context.state.screen;
    setIndex(m_cardAddress, s.cardAddress - 1);
    m_refresh->setValue(s.refreshRate);
    m_height->setValue(s.screenHeight);
    m_width->setValue(s.screenWidth);
    setIndex(m_colourType, s.colourType);
    setIndex(m_grey, s.greyLevel);
    setUnitBoard(s.unitBoardType);
    m_dataLogic->setChecked(s.dataLogic > 0);
    m_oeLogic->setChecked(s.oeLogic > 0);
    setCardClass(cardClassIndex(s.cardModel));
}

// Choosing from code acts like a click when the choice changes.
void HardwareDialog::setCardClass(int cardClass)
{
    // Nothing happens when the class is already checked or when the id has no button, such as -1
    // or 3.
    if (m_cardClass->checkedId() == cardClass || !m_cardClass->button(cardClass))
        return;
    m_cardClass->button(cardClass)->setChecked(true);
    cardClassClicked(cardClass);
}

void HardwareDialog::setUnitBoard(int type)
{
    // Nothing happens when the board is already checked or when the id has no button.
    if (m_unitBoard->checkedId() == type || !m_unitBoard->button(type))
        return;
    m_unitBoard->button(type)->setChecked(true);
    unitBoardClicked(type);
}

void HardwareDialog::markDirty()
{
    // Any value above 0 makes sendToCard run saveSettings before sending.
    settingsDirty = 200;
}

} // namespace dotsign
