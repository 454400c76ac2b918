#include "app/devicecontext.h"

#include "sim/cardcontent.h"
#include "sim/cardmemory.h"
#include "sim/virtualcard.h"

#include "app/dialogs.h"
#include "app/usbvolumes.h"
#include "link/portsettings.h"
#include "link/settingsreply.h"
#include "protocol/frames.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace dotsign {

QString nativeSaveFileName(QWidget* parent, const QString& dir, const QString& filter)
{
    QFileDialog dialog(parent, QString(), dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("Kvp"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

namespace {

// The built-in card is the open project's: its memory is the project's
// store and its screen the project's screen (the values the screen-settings
// frame carries), so that the first send plays as the sign will.
VirtualSignSetup builtInCardOf(const ProjectState& state)
{
    VirtualSignSetup setup;
    setup.options.cardClass = cardClassLetter(state.screen.cardModel);
    if (!state.projectFilePath.isEmpty())
        setup.storePath = virtualCardStorePath(state.projectFilePath);
    setup.screen = screenSettingsFrame(state.screen, state.hw);
    return setup;
}

} // namespace

DeviceContext::DeviceContext(ProjectState& s, Dialogs& d, LedPlanes* p)
    : state(s), dialogs(d), planes(p), resolvedSerial(s.serial),
      virtualSign([this] { return builtInCardOf(state); }),
      connection(std::make_unique<SignConnection>(link, [this] { return currentSign(); })),
      portNames(&portNamesWithVirtualSign), volumes([this] { return usbDiskVolumes(state.projectDir); }),
      clock([] { return QDateTime::currentDateTime(); }), saveFileName(&nativeSaveFileName),
      weekdayNames({QCoreApplication::translate("DeviceContext", "星期日"),
                    QCoreApplication::translate("DeviceContext", "星期一"),
                    QCoreApplication::translate("DeviceContext", "星期二"),
                    QCoreApplication::translate("DeviceContext", "星期三"),
                    QCoreApplication::translate("DeviceContext", "星期四"),
                    QCoreApplication::translate("DeviceContext", "星期五"),
                    QCoreApplication::translate("DeviceContext", "星期六")})
{
    // A settings reply from the card is in the screen record before anyone hears of it.
    connection->setSettingsKeeper(
        [this](const QByteArray& reply) { applySettingsReply(state.screen, reply); });
}

DeviceContext::~DeviceContext()
{
    // The connection may still be talking to the built-in card; it goes first.
    connection.reset();
}

QStringList portNamesWithVirtualSign()
{
    QStringList ports = availablePortNames();
    ports << QString::fromUtf8(kVirtualSignPort);
    return ports;
}

QString portDisplayName(const QString& port)
{
    // Any of the virtual sign's names shows in the language of the windows.
    if (isVirtualSignName(port))
        return QCoreApplication::translate("VirtualSign", kVirtualSignPort);
    return port;
}

SignEndpoint DeviceContext::currentSign() const
{
    SignEndpoint sign = projectEndpoint(state);
    sign.link = resolvedSerial.portName;
    sign.line = LineSettings{resolvedSerial.baudRate, connectTimeoutMs};
    sign.address = address;
    return sign;
}

VirtualCard* DeviceContext::ensureVirtualCard()
{
    return virtualSign.ensureCard();
}

void DeviceContext::startCommand()
{
    link.resetReceive();
    resolvePort();
}

void DeviceContext::resolvePort()
{
    resolvedSerial = state.serial;
    if (isVirtualSignName(resolvedSerial.portName)) {
        if (VirtualCard* card = ensureVirtualCard())
            resolvedSerial.portName = card->portPath();
    }
}

void DeviceContext::report(QWidget* parent, const Status& status) const
{
    if (!status.ok)
        dialogs.error(parent, status.caption, status.message);
    else if (!status.message.isEmpty())
        dialogs.information(parent, status.message);
}

void DeviceContext::statusChanged() const
{
    if (refreshStatus)
        refreshStatus();
}

} // namespace dotsign
