#pragma once
// The listening socket of the page. The HTTP library keeps every connection
// open for as long as the other side likes and collects a request's body of
// any size in memory, so each connection is bounded here, before the
// library sees it: how much it may send without an answer, how long it may
// stay silent, how long one request may take to arrive, and how many
// connections one address and everyone together may hold. One address over
// its share is refused; when every place in all is taken, a newcomer takes
// a place from the address holding the most, when that is more than the
// newcomer's own holds: the connection there that has waited longest with
// nothing answered (silent, trickling a request, or in its handshake). So
// clients holding connections open from many addresses cannot shut everyone
// else out, and a page with one connection open is the last to lose it.
//
// With TLS, a connection is handed to the library only once its handshake
// is done; until then it counts against the same caps, and a handshake not
// done within the idle time ends it, so clients that connect and never
// finish the handshake cannot hold places either.

#include <QHash>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QTcpServer>
#include <memory>
#include <optional>

namespace dotsign {

struct ConnectionLimits
{
    qint64 maxUnansweredBytes = 80 * 1024; // a request line, headers and a body of 64 KiB
    int idleMs = 5000;                     // silent with nothing to answer: closed
    int requestMs = 15000;                 // a request begun must be whole and answered by then
    int perAddress = 16;
    int total = 128;
};

class BoundedTcpServer : public QTcpServer
{
public:
    // `tls`: serve HTTPS with this configuration; plain HTTP without.
    explicit BoundedTcpServer(ConnectionLimits limits, std::optional<QSslConfiguration> tls = std::nullopt,
                              QObject* parent = nullptr);

    int connectionCount() const { return m_total; }

protected:
    void incomingConnection(qintptr handle) override;

private:
    void watch(QTcpSocket* socket);
    void handOverWhenEncrypted(QTcpSocket* socket);
    QTcpSocket* placeToTake(int newcomersOwn) const;
    void forget(const QHostAddress& peer);

    ConnectionLimits m_limits;
    std::optional<QSslConfiguration> m_tls;
    struct Watch; // one connection's timers and progress
    QHash<QTcpSocket*, std::shared_ptr<Watch>> m_watched;
    QHash<QString, int> m_perAddress;
    int m_total = 0;
};

} // namespace dotsign
