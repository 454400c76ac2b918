#include "app/devicecontext.h"

#include "sim/cardcontent.h"
#include "sim/virtualcard.h"

#include "app/dialogs.h"
#include "app/usbvolumes.h"
#include "app/virtualsigncommand.h"
#include "link/portsettings.h"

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

DeviceContext::DeviceContext(ProjectState& s, Dialogs& d, LedPlanes* p)
    : state(s), dialogs(d), planes(p), resolvedSerial(s.serial),
      transport(std::make_unique<LinkTransport>([this] {
          return LineTarget{resolvedSerial.portName, LineSettings{resolvedSerial.baudRate, connectTimeoutMs}};
      })),
      exchange(std::make_unique<Exchange>(*transport, link, s)), portNames(&portNamesWithVirtualSign),
      volumes([this] { return usbDiskVolumes(state.projectDir); }),
      clock([] { return QDateTime::currentDateTime(); }), saveFileName(&nativeSaveFileName),
      weekdayNames({QCoreApplication::translate("DeviceContext", "星期日"),
                    QCoreApplication::translate("DeviceContext", "星期一"),
                    QCoreApplication::translate("DeviceContext", "星期二"),
                    QCoreApplication::translate("DeviceContext", "星期三"),
                    QCoreApplication::translate("DeviceContext", "星期四"),
                    QCoreApplication::translate("DeviceContext", "星期五"),
                    QCoreApplication::translate("DeviceContext", "星期六")})
{}

DeviceContext::~DeviceContext()
{
    // The exchange listens to the transport; it goes first.
    exchange.reset();
    transport.reset();
    virtualCard.reset();
}

QStringList portNamesWithVirtualSign()
{
    QStringList ports = availablePortNames();
    ports << QString::fromUtf8(kVirtualSignPort);
    return ports;
}

QString portDisplayName(const QString& port)
{
    if (port == QString::fromUtf8(kVirtualSignPort))
        return QCoreApplication::translate("VirtualSign", kVirtualSignPort);
    return port;
}

VirtualCard* DeviceContext::ensureVirtualCard()
{
    const QString model = state.screen.cardModel;
    CardOptions options;
    options.cardClass = model.startsWith(QLatin1Char('A'))   ? 'A'
                        : model.startsWith(QLatin1Char('C')) ? 'C'
                                                             : 'B';
    if (!virtualCard) {
        auto card = std::make_unique<VirtualCard>(options);
        if (!card->start())
            return nullptr;
        virtualCard = std::move(card);
    } else if (virtualCard->options().cardClass != options.cardClass) {
        virtualCard->setOptions(options); // the hardware dialog changed the card class
    }
    followOpenProject(*virtualCard, state);
    return virtualCard.get();
}

void DeviceContext::startCommand(int replyAddressMode)
{
    link.resetReceive();
    link.ReplyAddressMode = replyAddressMode;
    resolvePort();
}

void DeviceContext::resolvePort()
{
    resolvedSerial = state.serial;
    if (resolvedSerial.portName == QString::fromUtf8(kVirtualSignPort)) {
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
