#pragma once
// What the device commands share for the whole run: the link state with its
// frame buffer, the serial port and the exchange over it, the device
// commands' enabled state, the LED planes and the message helper. The
// platform's answers (serial ports, mounted volumes, the clock, the save-as
// file name) are functions, so that tests can offer a pseudo-terminal, a
// temporary folder or a fixed date instead.

#include "exchange/linktransport.h"
#include "link/devicecommands.h"
#include "link/exchange.h"
#include "project/projectstate.h"
#include "project/status.h"
#include "protocol/linkstate.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

class QWidget;

namespace dotsign {

class Dialogs;
class LedPlanes;
class VirtualCard;

// The computer's serial ports and, last, the built-in virtual card "虚拟显示屏".
QStringList portNamesWithVirtualSign();
// How the port list and the dialogs show a port: the built-in virtual card in
// the operator's language, everything else as it is stored.
QString portDisplayName(const QString& port);

// A mounted volume the USB-disk export can write to.
struct UsbVolume
{
    QString name;     // what the operator sees ("数据导入到" + name + "盘。")
    QString rootPath; // where it is mounted
    bool removable = false;
};

// The save-as file dialog: the chosen file, empty when cancelled.
QString nativeSaveFileName(QWidget* parent, const QString& dir, const QString& filter);

class DeviceContext
{
public:
    DeviceContext(ProjectState& state, Dialogs& dialogs, LedPlanes* planes);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    ProjectState& state;
    Dialogs& dialogs;
    LedPlanes* planes = nullptr;
    LinkState link;
    // What the transport opens: the project's link address (a serial port
    // or a network address), or the pseudo-terminal of the built-in virtual
    // card when the project's port is "虚拟显示屏".
    SerialSettings resolvedSerial;
    // How long a network link may take to connect.
    int connectTimeoutMs = kConnectTimeoutMs;
    std::unique_ptr<VirtualCard> virtualCard;
    std::unique_ptr<LinkTransport> transport;
    std::unique_ptr<Exchange> exchange;
    DeviceCommands commands;

    std::function<QStringList()> portNames;
    std::function<QList<UsbVolume>()> volumes;
    std::function<QDateTime()> clock;
    std::function<QString(QWidget*, const QString&, const QString&)> saveFileName;
    // Called after a command changed the status panels or the port.
    std::function<void()> refreshStatus;
    QStringList weekdayNames;

    // Every command that talks to the card starts from an empty receive
    // buffer and expects the target address in the acknowledgement. It also
    // points the transport at the project's port, starting the virtual card
    // when that port is "虚拟显示屏".
    void startCommand(int replyAddressMode = ReplyToTarget);
    // Points the transport at the project's current link (the virtual card's
    // pseudo-terminal for "虚拟显示屏"); commands that switch ports call it again.
    void resolvePort();
    // The built-in virtual card, started when it is not running yet.
    VirtualCard* ensureVirtualCard();
    // Shows a failed status as an error box, a successful one with a message
    // as an information box; nothing for a plain success.
    void report(QWidget* parent, const Status& status) const;
    void statusChanged() const;
};

} // namespace dotsign
