/*
 * Ties the frame exchange to the open project. The card line is rebuilt from the screen record and
 * the serial settings each time, and every settings reply the base class reports is written into
 * the screen record first.
 */
#include "link/exchange.h"

#include "link/settingsreply.h"
#include "protocol/frames.h"

namespace dotsign {

CardLine cardLineOf(const ProjectDocument& state)
{
    return CardLine{isCardClassA(state.screen.cardModel), state.screen.cardAddress, state.serial.baudRate};
}

Exchange::Exchange(Transport& transport, LinkState& link, ProjectDocument& state, QObject* parent)
    : FrameExchange(transport, link, cardLineOf(state), parent), m_state(state)
{
    // The record is updated before the signal, so listeners already read the new values.
    connect(this, &FrameExchange::settingsReplyReceived, this, [this](const QByteArray& reply) {
        applySettingsReply(m_state.screen, reply);
        emit settingsReplyApplied(reply);
    });
}

} // namespace dotsign
