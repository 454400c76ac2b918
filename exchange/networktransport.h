#pragma once
// A card behind a serial device server on the network: the server passes the
// bytes of a TCP connection to its serial port and back. Two ways of talking
// to it:
//   raw TCP  the frame bytes go out unchanged ("TCP server" mode);
//   RFC 2217 telnet with COM-port control: after connecting, the server's
//            serial port is set to the card's speed, 8N1, no flow control,
//            and 0xFF bytes are escaped both ways (exchange/telnet.h).
//
// The card still needs each frame's time on its serial wire, which the
// server cannot tell us: drain() returns when the socket has handed the
// bytes on and then the frame's wire time at the line speed has passed, as
// the serial transport does; the exchange's reply wait starts after that.
//
// One connection serves a whole command. open() and close() mark one
// exchange; close() keeps the connection for keepOpenMs so that the next
// exchange of the same command (a download is hundreds of them) does not
// pay a connection set-up, and the RFC 2217 settings are sent once per
// connection. A connection that the server dropped meanwhile is made again
// at the next open(). Failures are sentences for the operator naming the
// server, with the system's reason beside them.
//
// Like every QObject, a NetworkTransport belongs to the thread that created
// it; its waits run local event loops on that thread.

#include "exchange/telnet.h"
#include "exchange/transport.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace dotsign {

constexpr int kConnectTimeoutMs = 5000;
constexpr int kKeepConnectionMs = 2000;

class NetworkTransport : public Transport
{
    Q_OBJECT
public:
    enum Protocol { RawTcp, Rfc2217 };

    NetworkTransport(Protocol protocol, const QString& host, int port, QObject* parent = nullptr);
    ~NetworkTransport() override;

    // The card's line speed: the wire time drain() waits, and for RFC 2217
    // the speed the server's port is set to. Takes effect at the next open().
    void setBaudRate(int baudRate) { m_baudRate = baudRate > 0 ? baudRate : 9600; }
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    void setKeepOpen(int ms) { m_keepOpenMs = ms; }

    Status open() override;
    bool isOpen() const override { return m_open; }
    void close() override;
    Status write(const QByteArray& bytes) override;
    Status drain(int timeoutMs) override;
    QByteArray readAll() override;
    bool explainsFailures() const override { return true; }

    // Ends the connection now rather than after keepOpenMs.
    void disconnectNow();
    bool isConnected() const;
    // "HOST:PORT", as the messages name the server.
    QString serverName() const;
    Protocol protocol() const { return m_protocol; }
    const QString& host() const { return m_host; }
    int port() const { return m_port; }
    // Connections made so far; the speed an RFC 2217 server last confirmed.
    int connectionsMade() const { return m_connections; }
    std::optional<int> serverBaudRate() const { return m_codec.serverBaudRate(); }

signals:
    // Something happened on the socket; the waits check their condition.
    void socketEvent();

private:
    Status connectToServer();
    Status negotiateComPort();
    Status sendLineSettings();
    bool waitUntil(const std::function<bool()>& done, int timeoutMs);
    void pause(int ms);
    void onReadyRead();
    void onBytesWritten();
    void onSocketError(QAbstractSocket::SocketError error);
    void dropConnection();
    void handOver();
    Status failure(const QString& sentence) const;
    QString withReason(const QString& sentence) const;

    Protocol m_protocol;
    QString m_host;
    int m_port;
    int m_baudRate = 9600;
    int m_connectTimeoutMs = kConnectTimeoutMs;
    int m_keepOpenMs = kKeepConnectionMs;

    std::unique_ptr<QTcpSocket> m_socket;
    TelnetCodec m_codec;
    int m_settingsBaudRate = 0; // the speed the connection's server was set to
    QByteArray m_input;
    bool m_open = false;
    QString m_failure;
    QTimer m_keep;
    int m_connections = 0;

    // Wire time of bytes the socket still holds, and when the wire is done
    // with everything handed on.
    QElapsedTimer m_clock;
    qint64 m_heldWireMs = 0;
    qint64 m_wireDoneMs = 0;
};

} // namespace dotsign
