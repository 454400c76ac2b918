#pragma once
// A host and a virtual card joined by a pseudo-terminal: the real exchange
// over a real serial port against the card on the pty's master side, told
// of the card as the project's screen describes it.

#include "exchange/frameexchange.h"
#include "exchange/transport.h"
#include "project/projectdocument.h"
#include "protocol/frames.h"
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
        state.screen.cardModel = cardModel;
        state.screen.cardAddress = 1;
        state.serial.portName = port.path();
        state.serial.baudRate = baud;
        transport = std::make_unique<SerialTransport>(state.serial);
        exchange =
            std::make_unique<FrameExchange>(*transport, link, CardLine{isCardClassA(cardModel), 1, baud});
    }

    // The port vanishes for good (see PrivatePort).
    void unplug() { port.unplug(card); }

    static VirtualCard& started(VirtualCard& card)
    {
        const Status status = card.start();
        EXPECT_TRUE(status.ok) << status.message.toStdString();
        return card;
    }

    ProjectDocument state;
    LinkState link;
    VirtualCard card;
    PrivatePort port; // the host's name for the card's port
    std::unique_ptr<SerialTransport> transport;
    std::unique_ptr<FrameExchange> exchange;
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

inline CardOptions cardClass(char c, int address = 1)
{
    CardOptions o;
    o.cardClass = c;
    o.address = address;
    return o;
}

} // namespace dotsign::test
