#pragma once
// What the device commands share for the whole run: the link state with its
// frame buffer, the connection to the project's sign that every command
// travels through, the built-in virtual card, the device commands' enabled
// state, the LED planes and the message helper. The platform's answers
// (serial ports, mounted volumes, the clock, the save-as file name) are
// functions, so that tests can offer a pseudo-terminal, a temporary folder
// or a fixed date instead.

#include "exchange/linktransport.h"
#include "link/devicecommands.h"
#include "link/signconnection.h"
#include "project/projectstate.h"
#include "project/status.h"
#include "protocol/linkstate.h"
#include "sim/virtualsignhost.h"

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
    // The link state of the whole run: its frame buffer carries over from
    // one command to the next.
    LinkState link;
    // Which cards the window's commands are for: the target address list
    // and the hardware dialog's test address list, both at "1" until the
    // operator picks another test address.
    SignAddress address;
    // What the transport opens: the project's link address (a serial port
    // or a network address), or the pseudo-terminal of the built-in virtual
    // card when the project's port is "虚拟显示屏".
    SerialSettings resolvedSerial;
    // How long a network link may take to connect.
    int connectTimeoutMs = kConnectTimeoutMs;
    // The built-in virtual card, the open project's.
    VirtualSignHost virtualSign;
    // The project's sign as it stands at each step of a command.
    std::unique_ptr<SignConnection> connection;
    DeviceCommands commands;

    std::function<QStringList()> portNames;
    std::function<QList<UsbVolume>()> volumes;
    std::function<QDateTime()> clock;
    std::function<QString(QWidget*, const QString&, const QString&)> saveFileName;
    // Called after a command changed the status panels or the port.
    std::function<void()> refreshStatus;
    QStringList weekdayNames;

    // Every command that talks to the card starts from an empty receive
    // buffer; the connection sets the address its acknowledgement carries.
    // It also points the transport at the project's port, starting the
    // virtual card when that port is "虚拟显示屏".
    void startCommand();
    // Points the transport at the project's current link (the virtual card's
    // pseudo-terminal for "虚拟显示屏"); commands that switch ports call it again.
    void resolvePort();
    // The built-in virtual card, started when it is not running yet, with
    // the project's card class, memory file and screen.
    VirtualCard* ensureVirtualCard();
    // The built-in virtual card when it runs.
    VirtualCard* virtualCard() const { return virtualSign.card(); }
    // The project's sign as the connection reaches it now: the resolved
    // port, the screen's card class and card address, the window's addresses.
    SignEndpoint currentSign() const;
    // Shows a failed status as an error box, a successful one with a message
    // as an information box; nothing for a plain success.
    void report(QWidget* parent, const Status& status) const;
    void statusChanged() const;
};

} // namespace dotsign
