/*
 * Wraps a concrete transport chosen afresh from the target at each open. choose parses the
 * address, keeps or replaces the inner network or serial transport, and updates its speed; open
 * then delegates to it. The inner transport's readyRead and failed signals are forwarded, so
 * callers see one Transport whatever the line is. Write and drain fail, and readAll returns
 * nothing, while there is no inner transport.
 */
#include "exchange/linktransport.h"

#include "project/linksettings.h"

#include <QCoreApplication>

namespace dotsign {

LinkTransport::LinkTransport(TargetSource target, PortResolver resolve, QObject* parent)
    : Transport(parent), m_target(std::move(target)), m_resolve(std::move(resolve))
{}

LinkTransport::~LinkTransport()
{
    m_inner.reset();
}

void LinkTransport::adopt(std::unique_ptr<Transport> inner)
{
    m_inner = std::move(inner);
    // The previous inner transport was destroyed by the assignment above, and its connections went
    // with it.
    connect(m_inner.get(), &Transport::readyRead, this, &Transport::readyRead);
    connect(m_inner.get(), &Transport::failed, this, &Transport::failed);
}

Status LinkTransport::choose(const LineTarget& target)
{
    QString error;
    const std::optional<LinkAddress> address = parseLinkAddress(target.address, &error);
    // Unreadable addresses and network lines give sentences meant for the operator; serial
    // failures do not.
    m_explains = !address || address->isNetwork();
    if (!address) {
        // Dropping the inner transport makes write and drain report "not open" until a later open
        // succeeds.
        m_inner.reset();
        m_address.clear();
        return Status::failure(error);
    }
    const int baud = speedFromBaudRate(target.line.baudRate);
    if (address->isNetwork()) {
        // A new network transport is made only when the address text changed. Otherwise the
        // existing one is reused, along with any connection it keeps, and only its speed and
        // timeout are refreshed.
        if (!m_inner || m_address != address->text()) {
            m_address = address->text();
            adopt(std::make_unique<NetworkTransport>(
                address->kind == LinkAddress::Rfc2217 ? NetworkTransport::Rfc2217 : NetworkTransport::RawTcp,
                address->host, address->port));
        }
        // m_address being set guarantees that m_inner came from the branch above.
        auto* network = static_cast<NetworkTransport*>(m_inner.get());
        network->setBaudRate(baud);
        network->setConnectTimeout(target.line.connectTimeoutMs);
        return Status::success();
    }
    QString device = address->portName;
    // With a resolver, a name that maps to nothing fails here, before any open is attempted.
    if (m_resolve) {
        device = m_resolve(address->portName);
        if (device.isEmpty())
            return Status::failure(QStringLiteral("%1: not running").arg(address->portName));
    }
    // A non-empty m_address means the inner transport is a network one, so it is replaced. An
    // existing serial transport is kept and simply follows the updated m_serial.
    if (!m_inner || !m_address.isEmpty()) {
        m_address.clear(); // serial: the one SerialTransport follows m_serial
        adopt(std::make_unique<SerialTransport>(m_serial));
    }
    // Written after adopt and before open runs the inner transport, which opens with these values.
    m_serial.portName = device;
    m_serial.baudRate = baud;
    return Status::success();
}

Status LinkTransport::open()
{
    // While open, the target is not read again, so a changed address takes effect at the next open
    // after a close.
    if (isOpen())
        return Status::success();
    if (const Status chosen = choose(m_target()); !chosen)
        return chosen;
    return m_inner->open();
}

void LinkTransport::close()
{
    if (m_inner)
        m_inner->close();
}

Status LinkTransport::write(const QByteArray& bytes)
{
    if (!m_inner)
        return Status::failure(QStringLiteral("not open"));
    return m_inner->write(bytes);
}

Status LinkTransport::drain(int timeoutMs)
{
    if (!m_inner)
        return Status::failure(QStringLiteral("not open"));
    return m_inner->drain(timeoutMs);
}

QByteArray LinkTransport::readAll()
{
    return m_inner ? m_inner->readAll() : QByteArray();
}

void LinkTransport::disconnectNow()
{
    // Only a network transport keeps a connection between exchanges; a serial one has nothing to
    // end here.
    if (auto* network = qobject_cast<NetworkTransport*>(m_inner.get()))
        network->disconnectNow();
}

std::unique_ptr<Transport> createTransport(const QString& address, const LineSettings& line,
                                           PortResolver resolve)
{
    // The lambda captures copies of address and line, so every open chooses the same target.
    return std::make_unique<LinkTransport>(
        [address, line] {
            return LineTarget{address, line};
        },
        std::move(resolve));
}

} // namespace dotsign
