/*
 * Turns the bytes arriving from the card into events. Bytes pile up in LinkState's RxBuffer and
 * RxCount until the count reaches 3 (an acknowledgement, unless a settings reply is expected) or
 * 33 (a settings reply), or goes past 33. At that point the buffer is judged and reset. An
 * accepted acknowledgement or settings reply sets ReplyFlag, and an accepted settings reply is
 * written into the screen record at once.
 */
#include "link/replyparser.h"

#include "link/frames.h"
#include "link/linklog.h"

namespace dotsign {

namespace {

uint8_t byteAt(const QByteArray& bytes, int i)
{
    return static_cast<uint8_t>(bytes.at(i));
}

bool acknowledgementValid(const LinkState& link, const ScreenRecord& screen, const QByteArray& ack)
{
    // Anything not starting with kAckByte is refused before the address is looked at.
    if (byteAt(ack, 0) != kAckByte)
        return false;
    // Acknowledgements to a broadcast come from whichever card answers first.
    if (link.targetIndex == kBroadcastIndex && link.ReplyAddressMode != ReplyToTestAddress)
        return true;
    // Otherwise the address byte must equal the one the current mode expects.
    return byteAt(ack, 1) == expectedReplyAddress(link, screen);
}

} // namespace

int expectedReplyAddress(const LinkState& link, const ScreenRecord& screen)
{
    // The card-address mode uses the stored card address as it is. The other two modes add one to
    // an index, so target index 2 expects address 3.
    switch (link.ReplyAddressMode) {
    case ReplyToCardAddress:
        return screen.cardAddress;
    case ReplyToTestAddress:
        return link.testIndex + 1;
    default:
        return link.targetIndex + 1;
    }
}

QString cardModelFromReply(uint8_t classByte)
{
    // Any byte other than 2 or 3, including 0, reads as class A.
    switch (classByte) {
    case 3:
        return QStringLiteral("C类卡");
    case 2:
        return QStringLiteral("B类卡");
    default:
        return QStringLiteral("A类卡");
    }
}

void applySettingsReply(ScreenRecord& s, const QByteArray& r)
{
    // A short reply leaves the record completely unchanged rather than partly filled.
    if (r.size() < kSettingsReplyLength)
        return;
    s.refreshRate = byteAt(r, 3);
    s.screenWidth = byteAt(r, 5) * 8;
    s.screenHeight = byteAt(r, 6);
    s.cardModel = cardModelFromReply(byteAt(r, 7));
    s.colourType = byteAt(r, 9);
    s.greyLevel = byteAt(r, 10);
    // The card counts board types from 1, so a byte of 1 gives type 0.
    s.unitBoardType = byteAt(r, 13) - 1;
    s.dataLogic = byteAt(r, 14);
    s.oeLogic = byteAt(r, 15);
    s.powerOnHour = byteAt(r, 17);
    s.powerOnMinute = byteAt(r, 18);
    s.powerOffHour = byteAt(r, 19);
    s.powerOffMinute = byteAt(r, 20);
    s.dayBrightness = byteAt(r, 21);
    s.nightBrightness = byteAt(r, 22);
    s.dayBrightnessHour = byteAt(r, 24);
    s.dayBrightnessMinute = byteAt(r, 25);
    s.nightBrightnessHour = byteAt(r, 26);
    s.nightBrightnessMinute = byteAt(r, 27);
}

RxResult ComPortRxChar(LinkState& link, ScreenRecord& screen, const QByteArray& bytes)
{
    link.RxBuffer.append(bytes);
    // RxCount counts bytes since the last reset, which is what decides how the buffer is read.
    link.RxCount += static_cast<int>(bytes.size());
    qCDebug(lcLink).noquote() << "rx" << hexBytes(bytes);

    RxResult result;
    // Everything is dropped here, including a valid reply that may sit at the front of the buffer.
    if (link.RxCount > kSettingsReplyLength) {
        qCDebug(lcLink) << "rx: more than 33 bytes, discarded";
        link.resetReceive();
        result.event = RxEvent::Overflow;
        return result;
    }
    // While the settings reply is awaited its first three bytes would
    // otherwise pass for an acknowledgement and the reply would be lost.
    if (link.RxCount == kAckLength && !link.expectSettingsReply) {
        result.reply = link.RxBuffer;
        const bool valid = acknowledgementValid(link, screen, link.RxBuffer);
        if (valid)
            link.ReplyFlag = kReplyAcknowledged;
        result.event = valid ? RxEvent::Acknowledged : RxEvent::AckRejected;
        link.resetReceive();
    } else if (link.RxCount == kSettingsReplyLength) {
        result.reply = link.RxBuffer;
        // A settings reply is judged by its byte 0 against the stored card address, not by
        // ReplyAddressMode.
        const bool ours = byteAt(link.RxBuffer, 0) == screen.cardAddress;
        if (ours) {
            link.ReplyFlag = kReplyAcknowledged;
            applySettingsReply(screen, link.RxBuffer);
        }
        result.event = ours ? RxEvent::SettingsApplied : RxEvent::SettingsRejected;
        link.resetReceive();
    }
    // Still None when the count is neither a complete message nor too long.
    return result;
}

} // namespace dotsign
