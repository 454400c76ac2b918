// The frame exchange on its own: no project, only a line, a link state and
// what it is told of the card at the other end.
#include "exchange/frameexchange.h"
#include "exchange/transport.h"
#include "protocol/frames.h"
#include "sim/virtualcard.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

struct Line
{
    VirtualCard card;
    SerialSettings serial;
    LinkState link;
    std::unique_ptr<SerialTransport> transport;
    std::unique_ptr<FrameExchange> exchange;

    explicit Line(char cardClass, const CardLine& told) : card(options(cardClass))
    {
        EXPECT_TRUE(card.start().ok);
        serial.portName = card.portPath();
        serial.baudRate = 115200;
        transport = std::make_unique<SerialTransport>(serial);
        exchange = std::make_unique<FrameExchange>(*transport, link, told);
    }
    static CardOptions options(char cardClass)
    {
        CardOptions o;
        o.cardClass = cardClass;
        return o;
    }
};

} // namespace

TEST(FrameExchange, TheCardClassItIsToldDecidesTheWait)
{
    Line answering('B', CardLine{false, 1, 115200});
    EXPECT_TRUE(answering.exchange->send(powerFrame(1, 1), 1000).acknowledged);

    // A silent card told to be A class counts as acknowledged once the wait is out.
    Line silent('A', CardLine{true, 1, 115200});
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(silent.exchange->send(powerFrame(1, 1), 200).acknowledged);
    EXPECT_GE(t.elapsed(), 195);
    silent.exchange->setCard(CardLine{false, 1, 115200});
    EXPECT_FALSE(silent.exchange->send(powerFrame(1, 1), 100).acknowledged);
}

TEST(FrameExchange, SettingsReplyIsHandedUpForTheCardItWasToldOf)
{
    Line line('C', CardLine{false, 1, 115200});
    line.link.replyAddress = ReplyToCardAddress;
    line.link.expectSettingsReply = true;
    QList<QByteArray> handedUp;
    QObject::connect(line.exchange.get(), &FrameExchange::settingsReplyReceived, line.exchange.get(),
                     [&handedUp](const QByteArray& reply) { handedUp.append(reply); });

    EXPECT_TRUE(line.exchange->send(readSettingsRequest(1), kReadSettingsWait).acknowledged);
    ASSERT_EQ(handedUp.size(), 1);
    EXPECT_EQ(handedUp.front(), line.card.settingsReply());
    EXPECT_EQ(static_cast<uint8_t>(handedUp.front().at(settingsreply::kCardClass)), 3);

    // Told of another card, the same answer is not ours.
    line.exchange->setCard(CardLine{false, 2, 115200});
    EXPECT_FALSE(line.exchange->send(readSettingsRequest(1), 300).acknowledged);
    EXPECT_EQ(handedUp.size(), 1);
}
