#pragma once
// The host's side of the link to one card: what has come back since the last
// frame was sent, which address an acknowledgement must carry, and the shared
// frame buffer. The main window keeps one for its whole run; everything that
// sends or receives gets it passed in, and a sender to another sign would
// keep its own.

#include "protocol/framebuffer.h"

#include <QByteArray>

namespace dotsign {

constexpr int kReplyAcknowledged = 8;

// The address that stands for every card on the line ("群发", "所有卡"): the
// address byte such frames carry.
constexpr int kEveryCard = 0xFF;

// Which cards the host's commands are for: card addresses 1..128, or
// kEveryCard.
struct SignAddress
{
    int target = 1; // the download and the control frames
    int test = 1;   // the communication and unit-board tests
};

// The windows' address lists count from 0: addresses 1..128 are entries
// 0..127, every card is entry 128.
constexpr int kEveryCardListIndex = 128;
constexpr int addressListIndex(int address)
{
    return address == kEveryCard ? kEveryCardListIndex : address - 1;
}
constexpr int addressFromListIndex(int index)
{
    return index == kEveryCardListIndex ? kEveryCard : index + 1;
}

// Which address an acknowledgement must carry.
enum ReplyAddress {
    ReplyToCardAddress = 0, // the screen's cardAddress
    ReplyToTestAddress = 1, // SignAddress::test
    ReplyToTarget = 2       // SignAddress::target
};

struct LinkState
{
    int replyState = 0;               // kReplyAcknowledged once an acceptable reply came in
    QByteArray receiveBuffer;         // what came back since the frame was sent, not judged yet
    int receivedCount = 0;            // its length
    int replyAddress = ReplyToTarget; // a ReplyAddress
    // The cards the frame on the line is for; whoever sends sets it.
    SignAddress address;

    // Set while the read-settings request is outstanding: the card answers it
    // with 33 bytes only, so a three-byte prefix of that answer must not be
    // taken for an acknowledgement.
    bool expectSettingsReply = false;

    FrameBuffer frameBuffer;

    void resetReceive()
    {
        receiveBuffer.clear();
        receivedCount = 0;
    }
};

} // namespace dotsign
