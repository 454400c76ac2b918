// The hardware configuration dialog: what its buttons do.

#include "app/devicecontext.h"
#include "app/dialogs.h"
#include "app/hardwaredialog.h"
#include "app/hardwaredialog_refit.h"
#include "app/portdialog.h"
#include "project/hardwarefields.h"
#include "project/linksettings.h"
#include "project/projectfile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

namespace dotsign {

namespace {

// The value that factoryAccount writes to both the user name and the password, and that
// clearPassword writes to the user name.
const QString kFactoryAccount = QStringLiteral("735");

// Any id other than 1 or 2 gives A, including -1 from an unchecked group.
QString cardModelName(int cardClass)
{
    switch (cardClass) {
    case 2:
        return QStringLiteral("C类卡");
    case 1:
        return QStringLiteral("B类卡");
    default:
        return QStringLiteral("A类卡");
    }
}

// An empty first path never matches, so a project that was never saved is never the default file;
// any other paths are compared as absolute paths.
bool sameFile(const QString& a, const QString& b)
{
    return !a.isEmpty() && QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

void HardwareDialog::unitBoardClicked(int type)
{
    // Boards 0 and 3 turn both logic boxes on, and boards 1 and 2 turn them off; each change also
    // fires markDirty.
    const bool high = type == 0 || type == 3;
    m_dataLogic->setChecked(high);
    m_oeLogic->setChecked(high);
    settingsDirty = 200;
}

// The card class decides the line speed at once: A-class cards talk at
// 4800 bit/s and cannot be read back, B and C at 19200.
void HardwareDialog::cardClassClicked(int cardClass)
{
    ProjectState& state = m_context.state;
    ScreenRecord& s = state.screen;
    s.cardModel = cardModelName(cardClass);
    settingsDirty = 200;
    const bool classA = cardClass == 0;
    // Shows "读控制卡内设置" only for classes that can be read back.
    m_read->setVisible(!classA);
    s.baudRate = classA ? 4800 : 19200;
    state.serial.baudRate = s.baudRate;
    // The stored link type comes from hw, so the screen record's link type is reset to it before
    // the link settings are stored.
    s.linkType = state.hw.linkType;
    m_context.report(this, storeLinkSettings(state, true));
    m_context.statusChanged();
}

void HardwareDialog::readControls()
{
    HardwareSettings& hw = m_context.state.hw;
    hw.colourThreshold = m_threshold->value();
    hw.screenWidth = m_width->value();
    hw.screenHeight = m_height->value();
    hw.colourType = m_colourType->currentIndex();
    hw.greyLevel = m_grey->currentIndex();
    // Index 128 ("所有卡") gives 129, one past the last single address.
    hw.cardAddress = m_cardAddress->currentIndex() + 1;
    hw.usbDiskMode = m_usb->isChecked() ? 1 : 0;
    hw.cardModel = cardModelName(m_cardClass->checkedId());
    // An unchecked group (-1) counts as board 0.
    hw.unitBoardType = std::max(0, m_unitBoard->checkedId());
    hw.refreshRate = m_refresh->value();
    hw.dataLogic = m_dataLogic->isChecked() ? 1 : 0;
    hw.oeLogic = m_oeLogic->isChecked() ? 1 : 0;

    ProjectState& state = m_context.state;
    ScreenRecord& s = state.screen;
    s.colourThreshold = hw.colourThreshold;
    s.screenWidth = hw.screenWidth;
    s.screenHeight = hw.screenHeight;
    s.colourType = hw.colourType;
    s.greyLevel = hw.greyLevel;
    s.cardAddress = hw.cardAddress;
    s.usbDiskMode = hw.usbDiskMode;
    s.cardModel = hw.cardModel;
    s.unitBoardType = hw.unitBoardType;
    s.refreshRate = hw.refreshRate;
    s.dataLogic = hw.dataLogic;
    s.oeLogic = hw.oeLogic;
    // Besides the copied fields, the screen record gets the open project's path and a fixed screen
    // name.
    s.projectPath = state.projectFilePath;
    s.screenName = QStringLiteral("显示屏-1");
}

void HardwareDialog::showScreenPanels()
{
    showScreenStatus(m_context.state, ShowScreenSize | ShowColourType | ShowUnitBoard);
    m_context.statusChanged();
}

// The hardware settings go to the default project file, the store of the
// hardware and link settings. The re-fitted zone sizes belong to the open
// project: they are written there only when it is that same file, and
// otherwise reach the open project at its next save (writing them into the
// default file would mix them into another project's programs).
void HardwareDialog::writeSettings()
{
    const ProjectState& state = m_context.state;
    const ScreenRecord& s = state.screen;
    std::vector<ProjectField> fields = hardwareSettingsFields(s);
    if (sameFile(state.projectFilePath, state.defaultProjectFilePath)) {
        const std::vector<ProjectField> zones = refittedZoneFields(s);
        fields.insert(fields.end(), zones.begin(), zones.end());
    }
    m_context.report(this, writeDefaultProjectKeys(state, fields));
}

// readControls must come first, because refitZones uses the new screenWidth and screenHeight; the
// flag is cleared only after writeSettings has been reported.
void HardwareDialog::saveSettings()
{
    readControls();
    showScreenPanels();
    m_context.dialogs.information(this,
                                  tr("该注意显示屏的大小改变,系统对各节目做自适应调整,请\r\n"
                                     "查看一下当前节目表中的所有节目的分区大小和信息是否还符合你的要求。"));
    ScreenRecord& s = m_context.state.screen;
    refitZones(s, m_context.state.programTotal, s.screenWidth, s.screenHeight);
    writeSettings();
    settingsDirty = 0;
}

void HardwareDialog::sendToCard()
{
    // The button stays disabled while the settings are sent.
    m_context.startCommand();
    m_sendToCard->setEnabled(false);
    // Unsaved controls are saved first, so the card gets what the dialog shows.
    if (settingsDirty > 0)
        saveSettings();
    settingsDirty = 0;
    const Status sent =
        m_context.connection->sendScreenSettings(m_context.state.screen, m_context.state.hw).status;
    m_sendToCard->setEnabled(true);
    m_context.report(this, sent);
}

void HardwareDialog::readFromCard()
{
    m_context.startCommand();
    m_read->setEnabled(false);
    // The address is taken from the hidden address list, which stays at the stored card address.
    const Status read =
        m_context.connection->readSettings(addressFromListIndex(m_cardAddress->currentIndex())).status;
    m_read->setEnabled(true);
    if (!read) {
        m_context.report(this, read);
        return;
    }
    // Only a successful read goes on to saveSettings, which stores what the controls show through
    // readControls and writeSettings.
    saveSettings();
}

void HardwareDialog::commTest()
{
    m_context.startCommand();
    // Each test first stores its target address in the context.
    m_context.address.test = addressFromListIndex(m_testAddress->currentIndex());
    m_context.report(this, m_context.connection->sendCommTest().status);
}

void HardwareDialog::unitTest()
{
    m_context.startCommand();
    m_context.address.test = addressFromListIndex(m_testAddress->currentIndex());
    m_context.report(this, m_context.connection->sendUnitTest().status);
}

// The port dialog may have been given a network address: the page shows
// what the screen's link now is before it is stored.
void HardwareDialog::portSettings()
{
    // saveLink runs after fillLinkControls, so it stores whatever the port dialog left in the
    // state, read back through the refreshed controls.
    runPortSettings(m_context, this);
    fillLinkControls();
    saveLink();
}

bool HardwareDialog::readNetworkControls()
{
    LinkAddress typed;
    // The typed fields are joined into text and parsed back, so they pass the same checks as a
    // typed address. On failure the reason is shown, the host entry gets focus, and nothing in the
    // state changes.
    typed.kind = m_rfc2217->isChecked() ? LinkAddress::Rfc2217 : LinkAddress::RawTcp;
    typed.host = m_host->text().trimmed();
    typed.port = m_networkPort->value();
    QString reason;
    const std::optional<LinkAddress> address = parseLinkAddress(typed.text(), &reason);
    if (!address) {
        m_context.dialogs.error(this, QString(), reason);
        m_host->setFocus();
        return false;
    }
    setLinkAddress(m_context.state, *address);
    m_context.state.screen.baudRate = m_networkSpeed->currentData().toInt();
    return true;
}

void HardwareDialog::saveLink()
{
    ProjectState& state = m_context.state;
    ScreenRecord& s = state.screen;
    // An unchecked group (-1) counts as the local serial port.
    const int linkType = std::max(0, m_linkType->checkedId());
    if (linkType == 1) {
        if (!readNetworkControls())
            return;
    } else {
        s.linkType = linkType;
        state.hw.linkType = linkType;
    }
    // In both branches the serial settings are derived from the screen record, which the TCP
    // branch has just updated through setLinkAddress.
    state.serial.portName = linkAddressOf(s);
    state.serial.baudRate = speedFromBaudRate(s.baudRate);
    m_context.report(this, storeLinkSettings(state, true));
    m_context.statusChanged();
}

void HardwareDialog::accountChanged()
{
    showScreenStatus(m_context.state, ShowUser);
    m_context.statusChanged();
}

void HardwareDialog::saveAccount()
{
    ProjectState& state = m_context.state;
    // Both the user name and the password must match the stored account exactly, case included,
    // before it is replaced.
    if (m_oldUser->text() != state.hw.userName || m_oldPassword->text() != state.hw.password) {
        m_context.dialogs.information(this, tr("用户信息录入不正确."));
        return;
    }
    state.hw.userName = m_newUser->text();
    state.hw.password = m_newPassword->text();
    state.screen.userName = state.hw.userName;
    state.screen.password = state.hw.password;
    accountChanged();
    // The account goes to the open project, not to the default file.
    if (state.projectFilePath.isEmpty())
        return;
    const ScreenRecord& s = state.screen;
    m_context.report(this, writeProjectKeys(state.projectFilePath, s, {s.userName, s.password}));
}

void HardwareDialog::factoryAccount()
{
    // Fills all four entries and both stores with kFactoryAccount; nothing is written to a file
    // here.
    for (QLineEdit* e : {m_oldUser, m_oldPassword, m_newUser, m_newPassword})
        e->setText(kFactoryAccount);
    ProjectState& state = m_context.state;
    state.hw.userName = state.hw.password = kFactoryAccount;
    state.screen.userName = state.screen.password = kFactoryAccount;
    accountChanged();
}

void HardwareDialog::clearPassword()
{
    // User names are set to kFactoryAccount and passwords are emptied, in the entries and in both
    // stores.
    m_oldUser->setText(kFactoryAccount);
    m_newUser->setText(kFactoryAccount);
    m_oldPassword->clear();
    m_newPassword->clear();
    ProjectState& state = m_context.state;
    state.hw.userName = state.screen.userName = kFactoryAccount;
    state.hw.password.clear();
    state.screen.password.clear();
    accountChanged();
}

} // namespace dotsign
