#include "protocol/replyparser.h"

#include "protocol/frames.h"

namespace dotsign {

// Every card is the broadcast address on the wire and the last entry of the address lists.
static_assert(kEveryCard == kBroadcastAddress && addressListIndex(kEveryCard) == kEveryCardListIndex);
static_assert(addressFromListIndex(kEveryCardListIndex) == kEveryCard && addressFromListIndex(0) == 1);

namespace {

uint8_t byteAt(const QByteArray& bytes, int i)
{
    return static_cast<uint8_t>(bytes.at(i));
}

bool acknowledgementValid(const LinkState& link, int cardAddress, const QByteArray& ack)
{
    if (byteAt(ack, 0) != kAckByte)
        return false;
    // Acknowledgements to a broadcast come from whichever card answers first.
    if (link.address.target == kEveryCard && link.replyAddress != ReplyToTestAddress)
        return true;
    return byteAt(ack, 1) == expectedReplyAddress(link, cardAddress);
}

} // namespace

int expectedReplyAddress(const LinkState& link, int cardAddress)
{
    switch (link.replyAddress) {
    case ReplyToCardAddress:
        return cardAddress;
    case ReplyToTestAddress:
        return link.address.test;
    default:
        return link.address.target;
    }
}

RxResult receiveReplyBytes(LinkState& link, int cardAddress, const QByteArray& bytes)
{
    link.receiveBuffer.append(bytes);
    link.receivedCount += static_cast<int>(bytes.size());

    RxResult result;
    if (link.receivedCount > kSettingsReplyLength) {
        link.resetReceive();
        result.event = RxEvent::Overflow;
        return result;
    }
    // While the settings reply is awaited its first three bytes would
    // otherwise pass for an acknowledgement and the reply would be lost.
    if (link.receivedCount == kAckLength && !link.expectSettingsReply) {
        result.reply = link.receiveBuffer;
        const bool valid = acknowledgementValid(link, cardAddress, link.receiveBuffer);
        if (valid)
            link.replyState = kReplyAcknowledged;
        result.event = valid ? RxEvent::Acknowledged : RxEvent::AckRejected;
        link.resetReceive();
    } else if (link.receivedCount == kSettingsReplyLength) {
        result.reply = link.receiveBuffer;
        const bool ours = byteAt(link.receiveBuffer, settingsreply::kAddress) == cardAddress;
        if (ours)
            link.replyState = kReplyAcknowledged;
        result.event = ours ? RxEvent::SettingsAccepted : RxEvent::SettingsRejected;
        link.resetReceive();
    }
    return result;
}

} // namespace dotsign
