#pragma once
// Serial device servers for the network tests, in front of a virtual card:
//   Ser2Net     the real ser2net, started on a free port of 127.0.0.1 with a
//               generated configuration fronting the card's pseudo-terminal:
//               every test that a real device server can serve uses it, so a
//               misreading of RFC 2217 shared by our client and a server
//               written beside it cannot pass;
//   CardServer  a TCP server in the test process that passes bytes between
//               its clients and the card's pseudo-terminal, raw or as an
//               RFC 2217 (telnet) server. It is kept only for what ser2net
//               cannot be made to do: flood the client with noise or telnet
//               commands, and reset the connection after a chosen data block;
//   SilentServer a server that accepts connections and never reads.

#include "exchange/telnet.h"
#include "sim/virtualcard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace dotsign::test {

// Runs the event loop until `done` or `ms` have passed.
inline bool spinUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// A port of 127.0.0.1 that nothing listens on (it was free a moment ago).
inline int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The rows of /proc/net/tcp, split into their fields (1 local address, 2
// remote address, 3 state; addresses as "0100007F:PORT" in hexadecimal).
inline std::vector<QList<QByteArray>> tcpTable()
{
    std::vector<QList<QByteArray>> rows;
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return rows;
    for (const QByteArray& line : tcp.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3)
            rows.push_back(fields);
    }
    return rows;
}

inline QByteArray loopbackAddress(int port)
{
    return QByteArray("0100007F:") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
}

// The local ports of this machine's connections to 127.0.0.1:serverPort, as
// the kernel lists them (each connection a client makes has a port of its own).
inline std::set<int> clientPortsOf(int serverPort)
{
    std::set<int> ports;
    for (const QList<QByteArray>& row : tcpTable())
        if (row.at(2) == loopbackAddress(serverPort) && row.at(3) == "01") // ESTABLISHED
            ports.insert(row.at(1).split(':').value(1).toInt(nullptr, 16));
    return ports;
}

// The speed the pseudo-terminal at `path` is set to, as its termios says.
inline speed_t ptySpeed(const QString& path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return B0;
    termios t{};
    const speed_t speed = ::tcgetattr(fd, &t) == 0 ? ::cfgetospeed(&t) : B0;
    ::close(fd);
    return speed;
}

// The server side of RFC 2217, just enough for the tests: it asks for
// COM-PORT-OPTION, answers each setting with its value, and unescapes data.
struct TelnetServerSide
{
    QByteArray greeting() const
    {
        using namespace telnet;
        const char bytes[] = {char(kIac), char(kDo),   char(kComPortOption),
                              char(kIac), char(kWill), char(kBinary),
                              char(kIac), char(kDo),   char(kBinary)};
        return QByteArray(bytes, sizeof bytes);
    }

    // Data for the card; answers (settings confirmed) go to `reply`.
    QByteArray receive(const QByteArray& bytes, QByteArray& reply)
    {
        using namespace telnet;
        QByteArray data;
        for (const char c : bytes) {
            const auto b = uint8_t(c);
            switch (state) {
            case 0:
                if (b == kIac)
                    state = 1;
                else
                    data.append(c);
                break;
            case 1:
                state = 0;
                if (b == kIac)
                    data.append(c);
                else if (b >= kWill && b <= kDont)
                    state = 2;
                else if (b == kSb) {
                    sub.clear();
                    state = 3;
                }
                break;
            case 2:
                state = 0;
                break;
            case 3:
                if (b == kIac)
                    state = 4;
                else
                    sub.append(c);
                break;
            case 4:
                if (b == kSe) {
                    answer(reply);
                    state = 0;
                } else {
                    sub.append(c);
                    state = 3;
                }
                break;
            }
        }
        return data;
    }

    void answer(QByteArray& reply)
    {
        using namespace telnet;
        if (sub.size() < 2 || uint8_t(sub.at(0)) != kComPortOption)
            return;
        const auto command = uint8_t(sub.at(1));
        if (command == kSetBaudRate && sub.size() >= 6) {
            baudRate = 0;
            for (int i = 2; i < 6; ++i)
                baudRate = (baudRate << 8) | uint8_t(sub.at(i));
        }
        reply += QByteArray(1, char(kIac)) + char(kSb) + char(kComPortOption) + char(command + kServerReply) +
                 TelnetCodec::escape(sub.mid(2)) + char(kIac) + char(kSe);
    }

    int state = 0;
    QByteArray sub;
    int baudRate = 0;
};

// A TCP front for a virtual card, in the test process.
class CardServer : public QObject
{
public:
    enum Mode { Raw, Rfc2217 };

    explicit CardServer(VirtualCard& card, Mode mode = Raw) : m_card(card), m_mode(mode)
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        QObject::connect(&m_card, &VirtualCard::frameReceived, this, [this](const LoggedFrame& f) {
            if (f.kind == CardFrameKind::DataBlock && ++m_blocks == resetAfterBlocks)
                QTimer::singleShot(0, this, [this] { reset(); });
        });
    }

    // The client is cut off before the line it writes to goes.
    ~CardServer() override
    {
        m_server.close();
        if (m_client) {
            m_client->disconnect(this);
            m_line.disconnect();
            m_client->abort();
            delete m_client;
            m_client = nullptr;
        }
        m_line.close();
    }
    CardServer(const CardServer&) = delete;
    CardServer& operator=(const CardServer&) = delete;

    int port() const { return m_server.serverPort(); }
    QString address() const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(m_mode == Raw ? "tcp" : "rfc2217").arg(port());
    }
    int connections() const { return m_connections; }
    qint64 bytesFromClient() const { return m_fromClient; }
    int baudRate() const { return m_telnet.baudRate; }

    // Faults: reset the connection (RST) once the card got this many data
    // blocks; send `flood` to the client every 2 ms.
    int resetAfterBlocks = 0;
    QByteArray flood;

    // Resets the client's connection: SO_LINGER 0 makes the close an RST.
    void reset()
    {
        if (!m_client)
            return;
        linger l{1, 0};
        ::setsockopt(static_cast<int>(m_client->socketDescriptor()), SOL_SOCKET, SO_LINGER, &l, sizeof l);
        m_client->disconnect(this);
        m_line.disconnect();
        m_client->abort();
        m_client->deleteLater();
        m_client = nullptr;
        m_line.close();
    }

private:
    void accept()
    {
        QTcpSocket* next = m_server.nextPendingConnection();
        if (m_client) { // one client at a time, as a device server's port
            next->abort();
            next->deleteLater();
            return;
        }
        ++m_connections;
        m_client = next;
        m_telnet = TelnetServerSide();
        m_line.setPortName(m_card.portPath());
        EXPECT_TRUE(m_line.open(QIODevice::ReadWrite)) << m_line.errorString().toStdString();
        QObject::connect(&m_line, &QSerialPort::readyRead, m_client, [this] {
            const QByteArray bytes = m_line.readAll();
            if (m_client)
                m_client->write(m_mode == Rfc2217 ? TelnetCodec::escape(bytes) : bytes);
        });
        QObject::connect(m_client, &QTcpSocket::readyRead, this, [this] {
            if (!m_client)
                return;
            const QByteArray bytes = m_client->readAll();
            m_fromClient += bytes.size();
            if (m_mode == Raw) {
                m_line.write(bytes);
                return;
            }
            QByteArray reply;
            m_line.write(m_telnet.receive(bytes, reply));
            m_client->write(reply);
        });
        QObject::connect(m_client, &QTcpSocket::disconnected, this, [this] {
            if (m_client)
                m_client->deleteLater();
            m_client = nullptr;
            m_line.close();
        });
        if (m_mode == Rfc2217)
            m_client->write(m_telnet.greeting());
        if (!flood.isEmpty()) {
            auto* timer = new QTimer(m_client);
            QObject::connect(timer, &QTimer::timeout, m_client, [this] {
                if (m_client && m_client->bytesToWrite() < 1 << 20)
                    m_client->write(flood);
            });
            timer->start(2);
        }
    }

    VirtualCard& m_card;
    Mode m_mode;
    QTcpServer m_server;
    QTcpSocket* m_client = nullptr;
    QSerialPort m_line;
    TelnetServerSide m_telnet;
    int m_connections = 0;
    int m_blocks = 0;
    qint64 m_fromClient = 0;
};

// Listens on 127.0.0.1 with a small receive buffer and never accepts: the
// kernel completes the connection, takes a few kilobytes and then nothing.
class SilentServer
{
public:
    SilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 1024;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(m_fd, 4), 0);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~SilentServer() { ::close(m_fd); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// The real ser2net fronting a pseudo-terminal, raw or with RFC 2217.
class Ser2Net
{
public:
    static QString program()
    {
        QString found = QStandardPaths::findExecutable(QStringLiteral("ser2net"));
        if (found.isEmpty())
            found = QStandardPaths::findExecutable(QStringLiteral("ser2net"),
                                                   {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        return found;
    }

    ~Ser2Net() { stop(); }

    // Starts it on a free port and waits until it listens.
    bool start(const QString& device, bool rfc2217, QString* error)
    {
        m_port = freePort();
        const QString config = m_dir.filePath(QStringLiteral("ser2net.yaml"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) {
            *error = f.errorString();
            return false;
        }
        f.write(QStringLiteral("connection: &dotsign\n"
                               "  accepter: %1tcp,127.0.0.1,%2\n"
                               "  connector: serialdev,%3,9600n81,local\n")
                    .arg(rfc2217 ? QStringLiteral("telnet(rfc2217),") : QString())
                    .arg(m_port)
                    .arg(device)
                    .toUtf8());
        f.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program(), {QStringLiteral("-n"), QStringLiteral("-c"), config, QStringLiteral("-P"),
                                    m_dir.filePath(QStringLiteral("ser2net.pid"))});
        if (!m_process.waitForStarted(5000)) {
            *error = m_process.errorString();
            return false;
        }
        if (!spinUntil([this] { return listening() || m_process.state() == QProcess::NotRunning; }, 10000) ||
            !listening()) {
            *error = QStringLiteral("ser2net did not listen on port %1: %2")
                         .arg(m_port)
                         .arg(QString::fromLocal8Bit(m_process.readAll()));
            return false;
        }
        return true;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    int port() const { return m_port; }

private:
    // A socket in state LISTEN (0A) on 127.0.0.1:port in /proc/net/tcp.
    bool listening() const
    {
        const std::vector<QList<QByteArray>> rows = tcpTable();
        return std::any_of(rows.begin(), rows.end(), [this](const QList<QByteArray>& row) {
            return row.at(1) == loopbackAddress(m_port) && row.at(3) == "0A";
        });
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

} // namespace dotsign::test
