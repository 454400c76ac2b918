#pragma once
// Which names a request's Host header may give. A page in a browser can be
// made to send requests to this service under any name it likes (a site
// whose name it rebinds to 127.0.0.1 or to this machine's address), so only
// names that are truly this service's are believed: the loopback names, the
// address it listens on, this machine's own addresses and host name when it
// listens on every address, and the names the operator configured.

#include <QByteArray>
#include <QHostAddress>
#include <QStringList>

namespace dotsign {

class HostPolicy
{
public:
    HostPolicy() = default;
    // `machineNames` are this machine's addresses and names (ours() gives
    // them); they count only when `listenAddress` is every address or one of them.
    // `defaultPort` is the one a Host header may leave out: 80, or 443 for HTTPS.
    HostPolicy(const QHostAddress& listenAddress, quint16 port, const QStringList& configuredNames,
               const QStringList& machineNames, quint16 defaultPort = 80);

    // The current machine's addresses (every interface) and host name.
    static QStringList machineNames();

    // Whether a Host header value (name or address, with ":port" when the
    // port is not the default one) names this service.
    bool allows(const QByteArray& hostHeader) const;
    // Whether the Host header names this computer's loopback: 127.x.x.x,
    // [::1] or localhost, with our port.
    bool isLoopback(const QByteArray& hostHeader) const;

    // The address a person types to reach the page from this computer, e.g.
    // "127.0.0.1:8080", "127.0.0.2:8080" or "[::1]:8080".
    QString localAddressForPeople() const;

private:
    // The host part of a Host header, lower case, without brackets, when
    // its port is ours; empty otherwise.
    QString hostPart(const QByteArray& hostHeader) const;

    QHostAddress m_listen;
    quint16 m_port = 0;
    quint16 m_defaultPort = 80;
    QStringList m_names; // lower case, without brackets
};

} // namespace dotsign
