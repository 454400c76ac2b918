#pragma once
// The screen's link settings above the line: the link address (a serial port,
// or a serial device server on the network), applying it and the speed to the
// line settings, storing them in the default project file, and the port
// drop-down's choice. The window's versions, which also refresh the status
// panels, are in project/projectdocument.h.

#include "project/records.h"
#include "project/serialsettings.h"
#include "project/status.h"

#include <QStringList>
#include <optional>

namespace dotsign {

struct ProjectDocument;

// Where the card is reached: a serial port by its name ("/dev/ttyUSB0",
// "COM1", "虚拟显示屏"), or a serial device server by "tcp://HOST:PORT" (the
// frame bytes go out unchanged) or "rfc2217://HOST:PORT" (telnet COM-port
// control: the server's serial port is set to the screen's speed). HOST is a
// name, an IPv4 address or an IPv6 address in brackets.
struct LinkAddress
{
    enum Kind { SerialPort, RawTcp, Rfc2217 };
    Kind kind = SerialPort;
    QString portName; // SerialPort
    QString host;     // RawTcp, Rfc2217
    int port = 0;

    bool isNetwork() const { return kind != SerialPort; }
    // The address as the port list shows it and as it is typed.
    QString text() const;
    // "tcp" or "rfc2217", as the project file stores the protocol.
    QString protocolName() const;
};

// Reads an address as the operator typed it (blanks around it and the
// scheme's letter case do not matter). Anything without "://" is a serial
// port name. The failure says, in the operator's language, what is wrong.
std::optional<LinkAddress> parseLinkAddress(const QString& text, QString* error = nullptr);

// Whether the screen is reached over the network: link type "TCP通讯" with a
// host and a port. A file that stored link type 1 without them goes over its
// serial port, as every link did before network links existed.
bool usesNetworkLink(const ScreenRecord& screen);
// The screen's link address: its network address when usesNetworkLink, else
// its serial port.
QString linkAddressOf(const ScreenRecord& screen);
// Makes `address` the screen's link: a network address sets link type 1 with
// host, port and protocol; a serial port sets serialPort and turns link type
// 1 back into 0 (the local serial port; GSM and GPRS/GSM stay as they are).
// The hardware settings' copy of the link type follows.
void setLinkAddress(ProjectDocument& doc, const LinkAddress& address);

// Applies the screen's link address and baudRate to the line settings,
// stores back what the line accepts (speeds outside the speed table become
// 9600) and writes the link type, port and speed to the default project
// file. The returned Status only reports a failed file write; the settings
// are applied regardless.
Status applyPortSettings(ProjectDocument& doc);

// The port drop-down changed to `selected` (`ports` is what it lists): a
// serial port name or a network address. An operator's choice becomes the
// screen's link and is written to the default project file; a change while
// the panels are being filled is not. Then applyPortSettings runs. An address
// that cannot be read changes nothing and is reported. `applied` tells
// whether applyPortSettings ran (nothing to select, or an unreadable address,
// leave everything as it was).
Status selectPort(ProjectDocument& doc, const QStringList& ports, const QString& selected,
                  bool operatorChoice, bool* applied = nullptr);

// Writes the port and speed (and, with `withLinkType`, the link type first)
// to the default project file, and the network address when the screen has
// one.
Status storeLinkSettings(const ProjectDocument& doc, bool withLinkType);

// The addresses of the display search's network list, in order; words that
// are not network addresses are left out.
QList<LinkAddress> searchAddressList(const QString& text);

} // namespace dotsign
