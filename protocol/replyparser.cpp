#include "protocol/replyparser.h"

#include "protocol/frames.h"

namespace dotsign {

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
    if (link.targetIndex == kBroadcastIndex && link.ReplyAddressMode != ReplyToTestAddress)
        return true;
    return byteAt(ack, 1) == expectedReplyAddress(link, cardAddress);
}

} // namespace

int expectedReplyAddress(const LinkState& link, int cardAddress)
{
    switch (link.ReplyAddressMode) {
    case ReplyToCardAddress:
        return cardAddress;
    case ReplyToTestAddress:
        return link.testIndex + 1;
    default:
        return link.targetIndex + 1;
    }
}

RxResult receiveReplyBytes(LinkState& link, int cardAddress, const QByteArray& bytes)
{
    link.RxBuffer.append(bytes);
    link.RxCount += static_cast<int>(bytes.size());

    RxResult result;
    if (link.RxCount > kSettingsReplyLength) {
        link.resetReceive();
        result.event = RxEvent::Overflow;
        return result;
    }
    // While the settings reply is awaited its first three bytes would
    // otherwise pass for an acknowledgement and the reply would be lost.
    if (link.RxCount == kAckLength && !link.expectSettingsReply) {
        result.reply = link.RxBuffer;
        const bool valid = acknowledgementValid(link, cardAddress, link.RxBuffer);
        if (valid)
            link.ReplyFlag = kReplyAcknowledged;
        result.event = valid ? RxEvent::Acknowledged : RxEvent::AckRejected;
        link.resetReceive();
    } else if (link.RxCount == kSettingsReplyLength) {
        result.reply = link.RxBuffer;
        const bool ours = byteAt(link.RxBuffer, settingsreply::kAddress) == cardAddress;
        if (ours)
            link.ReplyFlag = kReplyAcknowledged;
        result.event = ours ? RxEvent::SettingsAccepted : RxEvent::SettingsRejected;
        link.resetReceive();
    }
    return result;
}

} // namespace dotsign
