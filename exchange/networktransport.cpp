/*
 * Carries the card's serial bytes over TCP, either raw or through RFC 2217, which negotiates the
 * COM port option and the baud rate. open connects, or reuses a connection kept alive since the
 * last close. write escapes and sends. drain waits until the socket has handed every byte on, then
 * until their estimated time on the card's serial wire has passed. readAll returns the decoded
 * input. Every wait runs a local event loop that re-checks its condition on socketEvent, and
 * socket errors are stored in m_failure and checked after each wait.
 */
#include "exchange/networktransport.h"

#include "exchange/linklog.h"
#include "protocol/frames.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>

namespace dotsign {

namespace {

// Used to turn a byte count into its time on the card's serial wire.
constexpr int kBitsPerByte = 10; // start, 8 data, stop
// The kernel holds little of ours: a server that stops taking bytes is noticed
// within one frame's drain instead of after megabytes of buffering.
constexpr int kSendBufferBytes = 8 * 1024;
// What a flooding peer can make us hold between two reads of the exchange.
constexpr qint64 kReadBufferBytes = 64 * 1024;
// Cap on decoded input held between reads; the oldest bytes are dropped first.
constexpr qsizetype kMaxHeldInput = 4 * 1024;

} // namespace

NetworkTransport::NetworkTransport(Protocol protocol, const QString& host, int port, QObject* parent)
    : Transport(parent), m_protocol(protocol), m_host(host), m_port(port)
{
    // Started once, so m_wireDoneMs and later elapsed() readings share one time base.
    m_clock.start();
    m_keep.setSingleShot(true);
    // When the keep-open time after a close runs out, the kept connection is dropped.
    connect(&m_keep, &QTimer::timeout, this, &NetworkTransport::disconnectNow);
}

NetworkTransport::~NetworkTransport()
{
    disconnectNow();
}

QString NetworkTransport::serverName() const
{
    // Hosts containing colons are IPv6 literals and get brackets: host ::1 with port 4001 shows as
    // [::1]:4001.
    const QString shownHost = m_host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(m_host) : m_host;
    return QStringLiteral("%1:%2").arg(shownHost).arg(m_port);
}

bool NetworkTransport::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

QString NetworkTransport::withReason(const QString& sentence) const
{
    const QString reason = m_socket ? m_socket->errorString() : QString();
    // The socket's error text follows the sentence in full-width brackets, or is left out when
    // empty.
    return reason.isEmpty() ? sentence : QStringLiteral("%1（%2）").arg(sentence, reason);
}

Status NetworkTransport::failure(const QString& sentence) const
{
    qCDebug(lcLink).noquote() << "network failed:" << sentence;
    return Status::failure(sentence);
}

Status NetworkTransport::open()
{
    if (m_open)
        return Status::success();
    // Stops the keep timer so a reused connection is not dropped in the middle of the exchange.
    m_keep.stop();
    m_failure.clear();
    if (isConnected()) {
        // Whatever came in between two exchanges belongs to neither.
        readAll();
    } else {
        // Clears any socket that is no longer connected before a new one is made.
        dropConnection();
        if (const Status connected = connectToServer(); !connected) {
            // A failed connect leaves no socket behind for the next attempt.
            dropConnection();
            return connected;
        }
    }
    // connectToServer resets m_settingsBaudRate to 0, so every new RFC 2217 connection sends line
    // settings. A reused connection resends them only when the wanted speed changed.
    if (m_protocol == Rfc2217 && m_settingsBaudRate != m_baudRate) {
        if (const Status set = sendLineSettings(); !set) {
            dropConnection();
            return set;
        }
    }
    m_open = true;
    return Status::success();
}

Status NetworkTransport::connectToServer()
{
    // Each connection gets a new socket and a fresh codec, input buffer and held wire time, since
    // nothing from an earlier connection applies.
    m_socket = std::make_unique<QTcpSocket>();
    // Bounds how much Qt itself buffers before we read.
    m_socket->setReadBufferSize(kReadBufferBytes);
    connect(m_socket.get(), &QTcpSocket::readyRead, this, &NetworkTransport::onReadyRead);
    connect(m_socket.get(), &QTcpSocket::bytesWritten, this, &NetworkTransport::onBytesWritten);
    connect(m_socket.get(), &QTcpSocket::errorOccurred, this, &NetworkTransport::onSocketError);
    // Connection state changes are relayed as socketEvent so that a pending waitUntil re-checks
    // its condition.
    connect(m_socket.get(), &QTcpSocket::connected, this, &NetworkTransport::socketEvent);
    connect(m_socket.get(), &QTcpSocket::disconnected, this, &NetworkTransport::socketEvent);
    m_codec = TelnetCodec();
    m_settingsBaudRate = 0;
    m_input.clear();
    m_heldWireMs = 0;

    qCDebug(lcLink).noquote() << "connecting to" << serverName();
    m_socket->connectToHost(m_host, static_cast<quint16>(m_port));
    const bool settled = waitUntil(
        [this] { return m_socket->state() == QAbstractSocket::ConnectedState || !m_failure.isEmpty(); },
        m_connectTimeoutMs);
    if (!m_failure.isEmpty())
        return failure(m_failure);
    if (!settled)
        return failure(
            tr("连接 %1 超时：%2 秒内没有回应。").arg(serverName()).arg(m_connectTimeoutMs / 1000.0));
    // Disables Nagle's delay so short frames go out at once.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
    // Counts only connections that actually reached the connected state.
    ++m_connections;
    return m_protocol == Rfc2217 ? negotiateComPort() : Status::success();
}

// The server must agree to COM-PORT-OPTION before it takes its commands.
Status NetworkTransport::negotiateComPort()
{
    m_socket->write(m_codec.greeting());
    m_socket->flush();
    // A wait that times out with neither answer is reported as refusal below, the same as an
    // explicit refusal.
    waitUntil(
        [this] { return m_codec.comPortAccepted() || m_codec.comPortRefused() || !m_failure.isEmpty(); },
        m_connectTimeoutMs);
    if (!m_failure.isEmpty())
        return failure(m_failure);
    if (!m_codec.comPortAccepted())
        return failure(tr("%1 不支持 RFC 2217 串口控制，请改用 tcp:// 地址。").arg(serverName()));
    return Status::success();
}

Status NetworkTransport::sendLineSettings()
{
    // Asks for m_baudRate. The setting counts only if the server confirms the same rate; any other
    // rate fails with the rate it reported, shown as 0 when it gave none.
    m_socket->write(m_codec.lineSettings(m_baudRate));
    m_socket->flush();
    waitUntil([this] { return m_codec.lineSettingsConfirmed() || !m_failure.isEmpty(); }, m_connectTimeoutMs);
    if (!m_failure.isEmpty())
        return failure(m_failure);
    if (!m_codec.lineSettingsConfirmed())
        return failure(tr("%1 没有确认串口参数的设置。").arg(serverName()));
    if (m_codec.serverBaudRate() != m_baudRate)
        return failure(tr("%1 把串口设成了 %2 bit/s，而不是所要的 %3 bit/s。")
                           .arg(serverName())
                           .arg(m_codec.serverBaudRate().value_or(0))
                           .arg(m_baudRate));
    // Remembered so that the next open on this connection can skip the negotiation.
    m_settingsBaudRate = m_baudRate;
    qCDebug(lcLink).noquote() << serverName() << "serial port set to" << m_baudRate << "bit/s, 8N1";
    return Status::success();
}

void NetworkTransport::close()
{
    if (!m_open)
        return;
    m_open = false;
    // The connection is kept only if it is healthy and a positive keep time is set; otherwise it
    // is dropped at once.
    if (isConnected() && m_failure.isEmpty() && m_keepOpenMs > 0)
        m_keep.start(m_keepOpenMs);
    else
        disconnectNow();
}

void NetworkTransport::disconnectNow()
{
    m_keep.stop();
    m_open = false;
    dropConnection();
}

// The socket may be the sender of the signal being handled: it is cut off
// from us at once and deleted later.
void NetworkTransport::dropConnection()
{
    if (!m_socket)
        return;
    // Release and disconnect come before abort, so any signal abort emits reaches nothing of ours
    // and m_socket is already empty.
    QTcpSocket* socket = m_socket.release();
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

Status NetworkTransport::write(const QByteArray& bytes)
{
    if (!m_open || !m_socket)
        return failure(tr("与 %1 的连接没有打开。").arg(serverName()));
    if (!m_failure.isEmpty())
        return failure(m_failure);
    // Only RFC 2217 needs the data escaped for the telnet stream.
    const QByteArray payload = m_protocol == Rfc2217 ? TelnetCodec::escape(bytes) : bytes;
    if (m_socket->write(payload) != payload.size())
        return failure(withReason(tr("向 %1 发送数据失败。").arg(serverName())));
    // Wire time uses the unescaped size, rounded up. Example: 100 bytes at 9600 baud gives
    // (1000000 + 9599) / 9600 = 105 ms.
    m_heldWireMs += (bytes.size() * kBitsPerByte * 1000 + m_baudRate - 1) / m_baudRate;
    m_socket->flush();
    handOver();
    return Status::success();
}

// Once the socket has handed everything on, the held bytes start their time
// on the card's wire.
void NetworkTransport::handOver()
{
    if (!m_socket || m_socket->bytesToWrite() > 0 || m_heldWireMs == 0)
        return;
    // Wire time starts at the later of now and the end of earlier bytes, since the server sends
    // them one after another. Example: 105 ms held at clock 1000 on an idle wire sets the end to
    // 1105.
    m_wireDoneMs = std::max(m_wireDoneMs, m_clock.elapsed()) + m_heldWireMs;
    m_heldWireMs = 0;
}

Status NetworkTransport::drain(int timeoutMs)
{
    if (!m_open || !m_socket)
        return failure(tr("与 %1 的连接没有打开。").arg(serverName()));
    QElapsedTimer waited;
    waited.start();
    const bool handedOn = waitUntil([this] { return m_socket && m_socket->bytesToWrite() == 0; }, timeoutMs);
    if (!m_failure.isEmpty())
        return failure(m_failure);
    if (!handedOn)
        return failure(tr("%1 在 %2 秒内没有收下发给它的数据。").arg(serverName()).arg(timeoutMs / 1000.0));
    handOver();
    // The pause is limited to what is left of timeoutMs after the hand-over wait. Example: 300 ms
    // of wire time after 200 ms of a 400 ms budget pauses 200 ms.
    const qint64 wireLeft = m_wireDoneMs - m_clock.elapsed();
    if (wireLeft > 0)
        pause(
            static_cast<int>(std::min<qint64>(wireLeft, std::max<qint64>(0, timeoutMs - waited.elapsed()))));
    // A failure signalled during the pause ends it early and is reported here.
    if (!m_failure.isEmpty())
        return failure(m_failure);
    return Status::success();
}

QByteArray NetworkTransport::readAll()
{
    // Picks up bytes Qt has buffered but not yet signalled, so a caller that polls still gets
    // them.
    if (m_socket && m_socket->bytesAvailable() > 0)
        onReadyRead();
    // Hands over the held input and leaves the buffer empty.
    return std::exchange(m_input, QByteArray());
}

void NetworkTransport::onReadyRead()
{
    if (!m_socket)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    QByteArray data;
    if (m_protocol == Rfc2217) {
        // The codec answers telnet negotiation itself and returns only the card's data.
        TelnetCodec::Received r = m_codec.receive(bytes);
        if (!r.answer.isEmpty())
            m_socket->write(r.answer);
        data = std::move(r.data);
    } else {
        data = bytes;
    }
    // The reply parser drops more than a settings reply anyway; a peer that
    // floods the line between two exchanges cannot make us hold more.
    m_input.append(data);
    // Keeps only the newest 4096 bytes.
    if (m_input.size() > kMaxHeldInput)
        m_input.remove(0, m_input.size() - kMaxHeldInput);
    // Emitted even when only telnet control arrived, so the negotiation waits re-check. readyRead
    // fires only when card data arrived.
    emit socketEvent();
    if (!data.isEmpty())
        emit readyRead();
}

void NetworkTransport::onBytesWritten()
{
    // Finishing a write may be when the held bytes start their wire time.
    handOver();
    emit socketEvent();
}

void NetworkTransport::onSocketError(QAbstractSocket::SocketError error)
{
    // The first failure wins; later errors, or errors after the socket was dropped, are ignored.
    if (!m_failure.isEmpty() || !m_socket)
        return;
    if (!m_open && m_keep.isActive()) {
        // Between two exchanges of a command: the next open connects again.
        qCDebug(lcLink).noquote() << serverName() << "dropped between exchanges:" << m_socket->errorString();
        disconnectNow();
        return;
    }
    QString sentence;
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        sentence = tr("%1 拒绝了连接：那里没有等待连接的串口服务器，请检查地址和端口。").arg(serverName());
        break;
    case QAbstractSocket::HostNotFoundError:
        sentence = tr("找不到主机 %1，请检查地址。").arg(m_host);
        break;
    case QAbstractSocket::RemoteHostClosedError:
        sentence = tr("%1 断开了连接。").arg(serverName());
        break;
    default:
        // Other errors are worded by whether the exchange was open or still connecting.
        sentence =
            m_open ? tr("与 %1 的连接中断了。").arg(serverName()) : tr("无法连接 %1。").arg(serverName());
        break;
    }
    m_failure = withReason(sentence);
    qCDebug(lcLink).noquote() << "line failed:" << m_failure;
    emit socketEvent();
    // While connecting, open() reads the failure when its wait ends.
    if (m_open)
        emit failed(m_failure);
}

bool NetworkTransport::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    // A condition that already holds returns without running a loop.
    if (done())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &NetworkTransport::socketEvent, &loop, [&] {
        if (done())
            loop.quit();
    });
    // A negative timeout becomes 0, so the loop still processes pending events once before the
    // timer ends it.
    timer.start(std::max(0, timeoutMs));
    loop.exec();
    // Re-evaluated, so a condition met just as the timer fires still counts as settled.
    return done();
}

void NetworkTransport::pause(int ms)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A line failure ends the pause before its time is up.
    connect(this, &Transport::failed, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

} // namespace dotsign
