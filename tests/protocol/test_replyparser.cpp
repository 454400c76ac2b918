// The receive handler, fed bytes directly.

#include "protocol/frames.h"
#include "protocol/replyparser.h"

#include <gtest/gtest.h>

using namespace dotsign;

namespace {

// Turns spaced hex text into bytes; the spaces are skipped as invalid characters.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

struct AckCase
{
    const char* name;
    // The value stored in LinkState::replyAddress; it chooses which address byte 1 of the reply is
    // checked against.
    int mode;
    int targetAddress;
    int testAddress;
    int cardAddress;
    QByteArray reply;
    // Whether the three bytes are expected to be judged an acknowledgement.
    bool acknowledged;
};

} // namespace

TEST(ReplyParser, AcknowledgementRules)
{
    // Byte 0 must be 0x60 and byte 2 is ignored; to target a broadcast, mode 2 accepts any byte 1,
    // but mode 1 still wants the test address.
    const AckCase cases[] = {
        {"target 1, reply 1", ReplyToTarget, 1, 1, 9, hex("600100"), true},
        {"target 1, reply 2", ReplyToTarget, 1, 1, 9, hex("600200"), false},
        {"wrong first byte", ReplyToTarget, 1, 1, 9, hex("610100"), false},
        {"byte 2 is not looked at", ReplyToTarget, 1, 1, 9, hex("6001FF"), true},
        {"broadcast, mode 2", ReplyToTarget, kEveryCard, 1, 9, hex("602A00"), true},
        {"broadcast, mode 2, wrong first byte", ReplyToTarget, kEveryCard, 1, 9, hex("612A00"), false},
        {"broadcast does not free mode 1", ReplyToTestAddress, kEveryCard, 5, 9, hex("602A00"), false},
        {"mode 1 wants test address", ReplyToTestAddress, 1, 5, 9, hex("600500"), true},
        {"mode 0 wants card address", ReplyToCardAddress, 1, 1, 9, hex("600900"), true},
        {"mode 0, target address", ReplyToCardAddress, 1, 1, 9, hex("600100"), false},
        {"mode above 2 acts as 2", 5, 3, 1, 9, hex("600300"), true},
    };
    for (const AckCase& c : cases) {
        LinkState link;
        link.replyAddress = c.mode;
        link.address = SignAddress{c.targetAddress, c.testAddress};
        const RxResult r = receiveReplyBytes(link, c.cardAddress, c.reply);
        EXPECT_EQ(link.replyState == kReplyAcknowledged, c.acknowledged) << c.name;
        EXPECT_EQ(r.event, c.acknowledged ? RxEvent::Acknowledged : RxEvent::AckRejected) << c.name;
        // A judged three-byte reply empties the count and the buffer, whatever the verdict.
        EXPECT_EQ(link.receivedCount, 0) << c.name;
        EXPECT_TRUE(link.receiveBuffer.isEmpty()) << c.name;
    }
}

TEST(ReplyParser, CountsAcrossNotificationsAndDiscardsBursts)
{
    LinkState link;
    const int cardAddress = 0;
    EXPECT_EQ(receiveReplyBytes(link, cardAddress, hex("60")).event, RxEvent::None);
    // Bytes from separate calls add up: one byte and then two make three, and only then is the
    // reply judged.
    EXPECT_EQ(receiveReplyBytes(link, cardAddress, hex("0100")).event, RxEvent::Acknowledged);

    LinkState burst;
    // 34 bytes in one go are neither 3 nor 33, so they are dropped with the count reset and
    // nothing acknowledged.
    EXPECT_EQ(receiveReplyBytes(burst, cardAddress, hex("600100") + QByteArray(31, '\0')).event,
              RxEvent::Overflow);
    EXPECT_EQ(burst.replyState, 0);
    EXPECT_EQ(burst.receivedCount, 0);

    // Four bytes are kept; more make it neither 3 nor 33.
    LinkState four;
    EXPECT_EQ(receiveReplyBytes(four, cardAddress, hex("00600100")).event, RxEvent::None);
    EXPECT_EQ(four.receivedCount, 4);
    EXPECT_EQ(four.replyState, 0);
}

TEST(ReplyParser, SettingsReplyIsAcceptedOnlyForOurAddress)
{
    QByteArray reply(kSettingsReplyLength, '\0');
    // Byte 0 is the card address the reply is checked against.
    reply[0] = 5;
    reply[5] = 32; // width / 8

    LinkState link;
    link.replyAddress = ReplyToCardAddress;
    const RxResult r = receiveReplyBytes(link, 5, reply);
    EXPECT_EQ(r.event, RxEvent::SettingsAccepted);
    EXPECT_EQ(link.replyState, kReplyAcknowledged);
    EXPECT_EQ(r.reply, reply) << "handed back whole, for whoever keeps the settings";

    LinkState link2;
    // The same reply for card address 6 names another card and is rejected.
    const RxResult other = receiveReplyBytes(link2, 6, reply);
    EXPECT_EQ(other.event, RxEvent::SettingsRejected);
    EXPECT_EQ(link2.replyState, 0);
}

TEST(ReplyParser, SettingsReplyInPiecesThroughThreeBytes)
{
    QByteArray reply(kSettingsReplyLength, '\x04');
    reply[0] = 1;
    // Without the read-settings request outstanding the first three bytes are
    // judged as an acknowledgement and the rest can no longer make 33.
    {
        LinkState link;
        EXPECT_EQ(receiveReplyBytes(link, 1, reply.left(3)).event, RxEvent::AckRejected);
        EXPECT_EQ(receiveReplyBytes(link, 1, reply.mid(3)).event, RxEvent::None);
        EXPECT_EQ(link.replyState, 0);
    }
    // While it is outstanding the pieces add up to the reply.
    {
        LinkState link;
        // With the request outstanding, the first three bytes are held and not judged as an
        // acknowledgement.
        link.expectSettingsReply = true;
        link.replyAddress = ReplyToCardAddress;
        EXPECT_EQ(receiveReplyBytes(link, 1, reply.left(3)).event, RxEvent::None);
        EXPECT_EQ(receiveReplyBytes(link, 1, reply.mid(3, 10)).event, RxEvent::None);
        const RxResult r = receiveReplyBytes(link, 1, reply.mid(13));
        EXPECT_EQ(r.event, RxEvent::SettingsAccepted);
        EXPECT_EQ(r.reply, reply);
        // The width byte, 4, times 8 gives 32.
        EXPECT_EQ(static_cast<uint8_t>(r.reply.at(settingsreply::kWidth)) * 8, 32);
    }
}
