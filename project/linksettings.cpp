#include "project/linksettings.h"

#include "project/projectfile.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace dotsign {

namespace {

const QString kTcpScheme = QStringLiteral("tcp");
const QString kRfc2217Scheme = QStringLiteral("rfc2217");

QString formatError(const QString& text)
{
    return QCoreApplication::translate(
               "LinkAddress", "“%1”不是有效的网络地址，请写成 tcp://主机:端口 或 rfc2217://主机:端口。")
        .arg(text);
}

// A host name (letters, digits, '-', '.', also non-ASCII letters of an
// internationalised name), a dotted IPv4 address, or an IPv6 address (hex
// digits, ':' and '.') that came in brackets.
bool isHexDigit(QChar c)
{
    // A character outside Latin-1 converts to 0, which falls outside all three ranges.
    const char l = c.toLatin1();
    return (l >= '0' && l <= '9') || (l >= 'a' && l <= 'f') || (l >= 'A' && l <= 'F');
}

bool isHostName(const QString& host, bool bracketed)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    for (const QChar c : host) {
        const bool ok = bracketed ? (isHexDigit(c) || c == QLatin1Char(':') || c == QLatin1Char('.'))
                                  : (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.'));
        if (!ok)
            return false;
    }
    // Checked in both modes, although the bracketed character set already excludes '-'.
    return !host.startsWith(QLatin1Char('.')) && !host.startsWith(QLatin1Char('-'));
}

std::vector<ProjectField> networkFields(const ScreenRecord& s)
{
    // Host, port and protocol are always written together, so the file never holds a new host with
    // an old port.
    return {s.networkHost, s.networkPort, s.networkProtocol};
}

} // namespace

QString LinkAddress::text() const
{
    if (!isNetwork())
        return portName;
    const QString shownHost = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1://%2:%3").arg(protocolName(), shownHost).arg(port);
}

QString LinkAddress::protocolName() const
{
    return kind == Rfc2217 ? kRfc2217Scheme : kTcpScheme;
}

std::optional<LinkAddress> parseLinkAddress(const QString& typed, QString* error)
{
    // The error text is written only when the caller passed somewhere to put it.
    const auto fail = [error](const QString& why) -> std::optional<LinkAddress> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return fail(QCoreApplication::translate("LinkAddress", "请选择一个串口或输入一个网络地址。"));
    LinkAddress a;
    const qsizetype schemeEnd = text.indexOf(QStringLiteral("://"));
    // Without "://" the whole trimmed text is taken as a serial port name, with no further checks.
    if (schemeEnd < 0) {
        a.portName = text;
        return a;
    }
    const QString scheme = text.left(schemeEnd).toLower();
    if (scheme == kTcpScheme)
        a.kind = LinkAddress::RawTcp;
    else if (scheme == kRfc2217Scheme)
        a.kind = LinkAddress::Rfc2217;
    else
        return fail(formatError(text));

    QString rest = text.mid(schemeEnd + 3);
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    QString portText;
    bool bracketed = false;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        // The ']' must be followed directly by ':', so "[::1]80" and "[::1]" are both rejected.
        if (close < 0 || rest.mid(close + 1, 1) != QLatin1String(":"))
            return fail(formatError(text));
        a.host = rest.mid(1, close - 1);
        portText = rest.mid(close + 2);
        bracketed = true;
    } else {
        // The split happens at the last ':', so "a:b:80" gives host "a:b", which isHostName then
        // rejects.
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return fail(formatError(text));
        a.host = rest.left(colon);
        portText = rest.mid(colon + 1);
    }
    if (!isHostName(a.host, bracketed))
        return fail(QCoreApplication::translate("LinkAddress", "网络地址“%1”中没有有效的主机名或 IP 地址。")
                        .arg(text));
    bool ok = false;
    const uint port = portText.toUInt(&ok, 10);
    // An empty port text fails toUInt. "0" and "65536" fail the range, and a leading '+' is
    // refused even when it converts.
    if (!ok || port < 1 || port > 65535 || portText.startsWith(QLatin1Char('+')))
        return fail(
            QCoreApplication::translate("LinkAddress", "网络地址“%1”中的端口应是 1 到 65535 之间的数。")
                .arg(text));
    a.port = static_cast<int>(port);
    return a;
}

bool usesNetworkLink(const ScreenRecord& s)
{
    // All three fields must be set; link type 1 with an empty host or a port of 0 falls back to
    // the serial port.
    return s.linkType == 1 && !s.networkHost.isEmpty() && s.networkPort > 0;
}

QString linkAddressOf(const ScreenRecord& s)
{
    if (!usesNetworkLink(s))
        return s.serialPort;
    LinkAddress a;
    // Any stored protocol other than rfc2217, an empty one included, is read as raw TCP.
    a.kind = s.networkProtocol.compare(kRfc2217Scheme, Qt::CaseInsensitive) == 0 ? LinkAddress::Rfc2217
                                                                                 : LinkAddress::RawTcp;
    a.host = s.networkHost;
    a.port = s.networkPort;
    return a.text();
}

void setLinkAddress(ProjectDocument& doc, const LinkAddress& address)
{
    ScreenRecord& s = doc.screen;
    // Choosing a network address leaves serialPort as it was. Choosing a serial port leaves the
    // network fields in place; only the link type decides which one is used.
    if (address.isNetwork()) {
        s.linkType = 1;
        s.networkHost = address.host;
        s.networkPort = address.port;
        s.networkProtocol = address.protocolName();
    } else {
        s.serialPort = address.portName;
        if (s.linkType == 1)
            s.linkType = 0;
    }
    // The hardware copy of the link type is updated in both branches.
    doc.hw.linkType = s.linkType;
}

Status applyPortSettings(ProjectDocument& doc)
{
    ScreenRecord& s = doc.screen;
    doc.serial.portName = linkAddressOf(s);
    doc.serial.baudRate = speedFromBaudRate(s.baudRate);
    // Writing the accepted speed back keeps the record in line with the line settings, so the file
    // stores the speed that is actually used.
    s.baudRate = doc.serial.baudRate;
    // The network fields are not written here; selectPort and storeLinkSettings write them.
    return writeDefaultProjectKeys(doc, {s.linkType, s.serialPort, s.baudRate});
}

Status selectPort(ProjectDocument& doc, const QStringList& ports, const QString& selected,
                  bool operatorChoice, bool* applied)
{
    if (applied)
        *applied = false;
    // With an empty list and no network address there is nothing to apply, and applied stays
    // false.
    if (ports.isEmpty() && !selected.contains(QStringLiteral("://")))
        return Status::success();
    Status written;
    if (operatorChoice) {
        QString error;
        const std::optional<LinkAddress> address = parseLinkAddress(selected, &error);
        if (!address)
            return Status::failure(error);
        setLinkAddress(doc, *address);
        doc.serial.portName = linkAddressOf(doc.screen);
        const ScreenRecord& s = doc.screen;
        // The link type is not written in this step; applyPortSettings writes it next.
        written = address->isNetwork() ? writeDefaultProjectKeys(doc, networkFields(s))
                                       : writeDefaultProjectKeys(doc, {s.serialPort});
    }
    const Status stored = applyPortSettings(doc);
    if (applied)
        *applied = true;
    // A failure from the first write takes precedence; otherwise the status of applyPortSettings
    // is returned.
    return written ? stored : written;
}

Status storeLinkSettings(const ProjectDocument& doc, bool withLinkType)
{
    const ScreenRecord& s = doc.screen;
    std::vector<ProjectField> fields;
    if (withLinkType)
        fields.push_back(s.linkType);
    // The link type, when asked for, comes first, followed by the port and speed.
    fields.insert(fields.end(), {s.serialPort, s.baudRate});
    if (!s.networkHost.isEmpty()) {
        const std::vector<ProjectField> network = networkFields(s);
        fields.insert(fields.end(), network.begin(), network.end());
    }
    return writeDefaultProjectKeys(doc, fields);
}

QList<LinkAddress> searchAddressList(const QString& text)
{
    // Words may be separated by white space, ASCII or full-width commas and semicolons, or '、';
    // the expression is built once and reused.
    static const QRegularExpression separators(QStringLiteral("[\\s,;，；、]+"));
    QList<LinkAddress> list;
    for (const QString& word : text.split(separators, Qt::SkipEmptyParts)) {
        const std::optional<LinkAddress> a = parseLinkAddress(word);
        // Serial port names and unreadable words are dropped without any message.
        if (a && a->isNetwork())
            list.append(*a);
    }
    return list;
}

} // namespace dotsign
