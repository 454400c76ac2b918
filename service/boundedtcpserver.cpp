#include "service/boundedtcpserver.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace dotsign {

namespace {

// Set on a TLS connection until its handshake is done: until then it is
// ours to delete, afterwards the HTTP library's.
const char* const kHandshaking = "dotsignHandshaking";

// Ends a connection without letting anything else read from it first: the
// HTTP library's handler would otherwise try to read from a closed socket.
void cutOff(QTcpSocket* socket, const QByteArray& answer = QByteArray())
{
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    if (!answer.isEmpty()) {
        socket->write(answer);
        socket->flush();
    }
    socket->abort();
    if (socket->property(kHandshaking).toBool())
        socket->deleteLater();
}

const QByteArray kTooLarge =
    "HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\n"
    "Connection: close\r\nContent-Length: 30\r\n\r\n{\"error\":\"request too large\"}\n";
const QByteArray kBusy =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
    "Connection: close\r\nContent-Length: 34\r\n\r\n{\"error\":\"too many connections\"}\n";

} // namespace

BoundedTcpServer::BoundedTcpServer(ConnectionLimits limits, std::optional<QSslConfiguration> tls,
                                   QObject* parent)
    : QTcpServer(parent), m_limits(limits), m_tls(std::move(tls))
{}

void BoundedTcpServer::incomingConnection(qintptr handle)
{
    QTcpSocket* socket = m_tls ? new QSslSocket(this) : new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    int& mine = m_perAddress[peer.toString()];
    QTcpSocket* victim =
        mine < m_limits.perAddress && m_total >= m_limits.total ? placeToTake(mine) : nullptr;
    if (mine >= m_limits.perAddress || (m_total >= m_limits.total && !victim)) {
        if (mine == 0)
            m_perAddress.remove(peer.toString());
        // Over TLS a plain answer would only read as a broken handshake.
        cutOff(socket, m_tls ? QByteArray() : kBusy);
        socket->deleteLater();
        return;
    }
    if (victim) {
        // Its place counts until it is gone, a moment later; its descriptor is closed now.
        m_watched.remove(victim);
        cutOff(victim);
    }
    ++mine;
    ++m_total;
    connect(socket, &QObject::destroyed, this, [this, peer, socket] {
        m_watched.remove(socket);
        forget(peer);
    });
    watch(socket);
    if (m_tls)
        handOverWhenEncrypted(socket);
    else
        addPendingConnection(socket);
}

void BoundedTcpServer::handOverWhenEncrypted(QTcpSocket* connection)
{
    auto* socket = static_cast<QSslSocket*>(connection);
    socket->setProperty(kHandshaking, true);
    socket->setSslConfiguration(*m_tls);
    connect(socket, &QSslSocket::encrypted, this, [this, socket] {
        socket->setProperty(kHandshaking, false);
        addPendingConnection(socket);
    });
    // A failed handshake (plain HTTP, an old protocol, a client that gave
    // up on the certificate) ends the connection here.
    connect(socket, &QAbstractSocket::errorOccurred, socket, [socket] {
        if (socket->property(kHandshaking).toBool())
            cutOff(socket);
    });
    connect(socket, &QAbstractSocket::disconnected, socket, [socket] {
        if (socket->property(kHandshaking).toBool())
            socket->deleteLater();
    });
    socket->startServerEncryption();
}

void BoundedTcpServer::forget(const QHostAddress& peer)
{
    --m_total;
    if (--m_perAddress[peer.toString()] <= 0)
        m_perAddress.remove(peer.toString());
}

struct BoundedTcpServer::Watch
{
    qint64 unanswered = 0; // bytes since the last answer
    QTimer idle;           // silence with nothing outstanding
    QTimer request;        // from a request's first byte to its answer
    QElapsedTimer waiting; // since the connection, its request's first byte or its last answer
};

QTcpSocket* BoundedTcpServer::placeToTake(int newcomersOwn) const
{
    QTcpSocket* taken = nullptr;
    int takenHolds = newcomersOwn;
    qint64 takenWaitedNs = -1;
    for (auto it = m_watched.cbegin(); it != m_watched.cend(); ++it) {
        const int holds = m_perAddress.value(it.key()->peerAddress().toString());
        const qint64 waitedNs = it.value()->waiting.nsecsElapsed();
        if (holds > takenHolds || (holds == takenHolds && taken && waitedNs > takenWaitedNs)) {
            taken = it.key();
            takenHolds = holds;
            takenWaitedNs = waitedNs;
        }
    }
    return taken;
}

void BoundedTcpServer::watch(QTcpSocket* socket)
{
    auto state = std::make_shared<Watch>();
    m_watched.insert(socket, state);
    state->waiting.start();
    state->idle.setSingleShot(true);
    state->request.setSingleShot(true);
    // Also the bound of a TLS handshake: it brings no readyRead to restart it.
    connect(&state->idle, &QTimer::timeout, socket, [socket] { cutOff(socket); });
    connect(&state->request, &QTimer::timeout, socket, [socket] { cutOff(socket); });
    state->idle.start(m_limits.idleMs);
    const ConnectionLimits limits = m_limits;
    // Connected before the HTTP library's own slot, so this runs first.
    connect(socket, &QTcpSocket::readyRead, socket, [socket, state, limits] {
        if (state->unanswered == 0) {
            state->request.start(limits.requestMs);
            state->waiting.restart();
        }
        state->unanswered += socket->bytesAvailable();
        state->idle.start(limits.idleMs);
        if (state->unanswered > limits.maxUnansweredBytes)
            cutOff(socket, kTooLarge);
    });
    connect(socket, &QTcpSocket::bytesWritten, socket, [socket, state, limits] {
        if (socket->bytesToWrite() > 0)
            return;
        state->unanswered = 0;
        state->request.stop();
        state->waiting.restart();
        state->idle.start(limits.idleMs);
    });
}

} // namespace dotsign
