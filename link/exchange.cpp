#include "link/exchange.h"

#include "link/settingsreply.h"
#include "protocol/frames.h"

namespace dotsign {

CardLine cardLineOf(const ProjectState& state)
{
    return CardLine{isCardClassA(state.cur().cardModel), state.cur().cardAddress, state.serial.baudRate};
}

Exchange::Exchange(Transport& transport, LinkState& link, ProjectState& state, QObject* parent)
    : FrameExchange(transport, link, cardLineOf(state), parent), m_state(state)
{
    connect(this, &FrameExchange::settingsReplyReceived, this, [this](const QByteArray& reply) {
        applySettingsReply(m_state.cur(), reply);
        emit settingsReplyApplied(reply);
    });
}

} // namespace dotsign
