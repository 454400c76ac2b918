#pragma once
// A host and a virtual card joined by a pseudo-terminal: the real exchange
// over a real QSerialPort against the card on the pty's master side.

#include "exchange/transport.h"
#include "link/exchange.h"
#include "sim/virtualcard.h"
#include "support/privateport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace dotsign::test {

struct LinkRig
{
    explicit LinkRig(CardOptions options = {}, const QString& cardModel = QStringLiteral("B类卡"),
                     int baud = 115200)
        : card(std::move(options)), port(started(card))
    {
        state.cur().cardModel = cardModel;
        state.cur().cardAddress = 1;
        state.serial.portName = port.path();
        state.serial.baudRate = baud;
        transport = std::make_unique<SerialTransport>(state.serial);
        exchange = std::make_unique<Exchange>(*transport, link, state);
    }

    // The port vanishes for good (see PrivatePort).
    void unplug() { port.unplug(card); }

    static VirtualCard& started(VirtualCard& card)
    {
        const Status status = card.start();
        EXPECT_TRUE(status.ok) << status.message.toStdString();
        return card;
    }

    ProjectState state;
    LinkState link;
    VirtualCard card;
    PrivatePort port; // the host's name for the card's port
    std::unique_ptr<SerialTransport> transport;
    std::unique_ptr<Exchange> exchange;
};

// Lets the event loop run for `ms` (late replies, timers of the card).
inline void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

} // namespace dotsign::test
