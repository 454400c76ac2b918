#include "service/boundedtcpserver.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace dotsign {

namespace {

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
}

const QByteArray kTooLarge =
    "HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\n"
    "Connection: close\r\nContent-Length: 30\r\n\r\n{\"error\":\"request too large\"}\n";
const QByteArray kBusy =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
    "Connection: close\r\nContent-Length: 34\r\n\r\n{\"error\":\"too many connections\"}\n";

} // namespace

BoundedTcpServer::BoundedTcpServer(ConnectionLimits limits, QObject* parent)
    : QTcpServer(parent), m_limits(limits)
{}

void BoundedTcpServer::incomingConnection(qintptr handle)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    int& mine = m_perAddress[peer.toString()];
    if (mine >= m_limits.perAddress || m_total >= m_limits.total) {
        if (mine == 0)
            m_perAddress.remove(peer.toString());
        cutOff(socket, kBusy);
        socket->deleteLater();
        return;
    }
    ++mine;
    ++m_total;
    connect(socket, &QObject::destroyed, this, [this, peer] { forget(peer); });
    watch(socket);
    addPendingConnection(socket);
}

void BoundedTcpServer::forget(const QHostAddress& peer)
{
    --m_total;
    if (--m_perAddress[peer.toString()] <= 0)
        m_perAddress.remove(peer.toString());
}

void BoundedTcpServer::watch(QTcpSocket* socket)
{
    struct State
    {
        qint64 unanswered = 0; // bytes since the last answer
        QTimer idle;           // silence with nothing outstanding
        QTimer request;        // from a request's first byte to its answer
    };
    auto state = std::make_shared<State>();
    state->idle.setSingleShot(true);
    state->request.setSingleShot(true);
    connect(&state->idle, &QTimer::timeout, socket, [socket] { cutOff(socket); });
    connect(&state->request, &QTimer::timeout, socket, [socket] { cutOff(socket); });
    state->idle.start(m_limits.idleMs);
    const ConnectionLimits limits = m_limits;
    // Connected before the HTTP library's own slot, so this runs first.
    connect(socket, &QTcpSocket::readyRead, socket, [socket, state, limits] {
        if (state->unanswered == 0)
            state->request.start(limits.requestMs);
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
        state->idle.start(limits.idleMs);
    });
}

} // namespace dotsign
