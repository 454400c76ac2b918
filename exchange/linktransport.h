#pragma once
// The line to a card named by its link address: a serial port
// ("/dev/ttyUSB0"), a serial device server ("tcp://HOST:PORT",
// "rfc2217://HOST:PORT"), or a name that stands for a device found at run
// time ("虚拟显示屏", the built-in virtual card's pseudo-terminal), which a
// PortResolver turns into the device to open.
//
// createTransport is the one way to get a Transport for an address; a fleet
// of signs makes one per line, each on the thread that runs that line's
// exchanges (a transport, like every QObject, lives on the thread that made
// it). The LinkTransport behind it reads its address and speed at every
// open(), so one transport can also follow a screen whose port the operator
// changes between commands; it makes a new connection only when the address
// changed.

#include "exchange/networktransport.h"
#include "exchange/transport.h"

#include <functional>
#include <memory>

namespace dotsign {

// What a line is set to besides its address.
struct LineSettings
{
    int baudRate = 9600;
    int connectTimeoutMs = kConnectTimeoutMs;
};

struct LineTarget
{
    QString address;
    LineSettings line;
};

// The device to open for a port name that is not one ("虚拟显示屏"), or the
// name itself; an empty result means the name stands for nothing that runs.
using PortResolver = std::function<QString(const QString& name)>;

class LinkTransport : public Transport
{
    Q_OBJECT
public:
    using TargetSource = std::function<LineTarget()>;
    explicit LinkTransport(TargetSource target, PortResolver resolve = {}, QObject* parent = nullptr);
    ~LinkTransport() override;

    Status open() override;
    bool isOpen() const override { return m_inner && m_inner->isOpen(); }
    void close() override;
    Status write(const QByteArray& bytes) override;
    Status drain(int timeoutMs) override;
    QByteArray readAll() override;
    bool explainsFailures() const override { return m_explains; }

    // The transport of the address last opened (none before the first open).
    Transport* current() const { return m_inner.get(); }
    // Ends a network connection that is kept between exchanges.
    void disconnectNow();

private:
    Status choose(const LineTarget& target);
    void adopt(std::unique_ptr<Transport> inner);

    TargetSource m_target;
    PortResolver m_resolve;
    SerialSettings m_serial; // what the serial transport opens
    QString m_address;       // the address m_inner was made for
    std::unique_ptr<Transport> m_inner;
    bool m_explains = false;
};

// A transport for `address` at `line`'s settings; `resolve` maps names such
// as "虚拟显示屏" to a device. An address that cannot be read fails at open()
// with the reason.
std::unique_ptr<Transport> createTransport(const QString& address, const LineSettings& line,
                                           PortResolver resolve = {});

} // namespace dotsign
