#pragma once
// The parser for what the card sends back. The card has two messages, a
// 3-byte acknowledgement and the 33-byte settings reply, and nothing frames
// them: the parser tells them apart by the number of bytes received since the
// last frame was sent. More than 33 bytes means noise and is thrown away.

#include "protocol/linkstate.h"

#include <QByteArray>

namespace dotsign {

enum class RxEvent {
    None,             // waiting for more bytes
    Acknowledged,     // a valid acknowledgement; replyState is set
    AckRejected,      // three bytes with the wrong first byte or address
    SettingsAccepted, // a settings reply from our card; replyState is set
    SettingsRejected, // a settings reply from another address
    Overflow          // more than 33 bytes piled up and were discarded
};

struct RxResult
{
    RxEvent event = RxEvent::None;
    QByteArray reply; // the three or 33 bytes that were judged
};

// The receive handler: appends `bytes` to receiveBuffer and judges the total.
// `cardAddress` is the screen's card address: what a settings reply must
// start with, and what an acknowledgement carries under ReplyToCardAddress.
// An accepted settings reply is only handed back; whoever keeps the screen
// settings applies it.
RxResult receiveReplyBytes(LinkState& link, int cardAddress, const QByteArray& bytes);

// The address an acknowledgement must carry under the link's replyAddress.
int expectedReplyAddress(const LinkState& link, int cardAddress);

} // namespace dotsign
