/*
 * Decides which Host header values a request may carry, from the address the service listens on
 * and its port. The constructor gathers the accepted names once: configured names, the listen
 * address unless loopback, and the machine's own names when listening on all addresses or one of
 * them. hostPart splits a header into a lowercased host and checks its port; allows and isLoopback
 * both start from it.
 */
#include "service/hostpolicy.h"

#include <QHostInfo>
#include <QNetworkInterface>

namespace dotsign {

namespace {

bool listensEverywhere(const QHostAddress& address)
{
    return address == QHostAddress::Any || address == QHostAddress::AnyIPv4 ||
           address == QHostAddress::AnyIPv6;
}

bool isLoopbackName(const QString& host)
{
    // Only the literal name localhost and textual loopback addresses count; nothing is looked up,
    // so other names that resolve to loopback do not.
    if (host == QLatin1String("localhost"))
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

} // namespace

HostPolicy::HostPolicy(const QHostAddress& listenAddress, quint16 port, const QStringList& configuredNames,
                       const QStringList& machineNames, quint16 defaultPort)
    : m_listen(listenAddress), m_port(port), m_defaultPort(defaultPort)
{
    for (const QString& name : configuredNames)
        m_names.append(name.toLower());
    if (!listenAddress.isLoopback())
        m_names.append(listenAddress.toString().toLower());
    const bool machineWide = listensEverywhere(listenAddress) ||
                             machineNames.contains(listenAddress.toString(), Qt::CaseInsensitive);
    if (machineWide)
        for (const QString& name : machineNames)
            m_names.append(name.toLower());
}

QStringList HostPolicy::machineNames()
{
    QStringList names;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        QHostAddress plain = address;
        plain.setScopeId(QString()); // "fe80::1%eth0" never reaches us as a Host
        names.append(plain.toString());
    }
    const QString host = QHostInfo::localHostName();
    if (!host.isEmpty()) {
        names.append(host);
        names.append(host + QStringLiteral(".local"));
    }
    return names;
}

QString HostPolicy::hostPart(const QByteArray& hostHeader) const
{
    const QString header = QString::fromLatin1(hostHeader.trimmed()).toLower();
    QString host = header;
    QString port;
    // Bracketed IPv6: "[::1]:8080" gives host ::1 and port 8080; anything but a colon after the
    // bracket is rejected.
    if (header.startsWith(QLatin1Char('['))) {
        const qsizetype close = header.indexOf(QLatin1Char(']'));
        if (close < 0)
            return QString();
        host = header.mid(1, close - 1);
        const QString rest = header.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
            return QString();
        port = rest.mid(1);
    } else if (const qsizetype colon = header.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        host = header.left(colon);
        port = header.mid(colon + 1);
    }
    if (host.isEmpty() || host.contains(QLatin1Char(':')) != header.startsWith(QLatin1Char('[')))
        return QString();
    const QString ours = QString::number(m_port);
    // A header without a port passes only when the service runs on defaultPort; a given port must
    // equal ours as text, so "0080" does not match 80.
    if (port.isEmpty() ? m_port != m_defaultPort : port != ours)
        return QString();
    return host;
}

bool HostPolicy::isLoopback(const QByteArray& hostHeader) const
{
    const QString host = hostPart(hostHeader);
    return !host.isEmpty() && isLoopbackName(host);
}

bool HostPolicy::allows(const QByteArray& hostHeader) const
{
    const QString host = hostPart(hostHeader);
    if (host.isEmpty())
        return false;
    // Loopback names reach only a service that listens on loopback or everywhere.
    if (isLoopbackName(host))
        return m_listen.isLoopback() || listensEverywhere(m_listen);
    return m_names.contains(host);
}

QString HostPolicy::localAddressForPeople() const
{
    QHostAddress address = m_listen;
    if (listensEverywhere(m_listen))
        address = m_listen == QHostAddress::AnyIPv6 ? QHostAddress(QHostAddress::LocalHostIPv6)
                                                    : QHostAddress(QHostAddress::LocalHost);
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : address.toString();
    return host + QLatin1Char(':') + QString::number(m_port);
}

} // namespace dotsign
