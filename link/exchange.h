#pragma once
// The exchange of the open project with its card: a FrameExchange that reads
// the card's class and address and the line speed from the project each time
// it needs them, and writes a settings reply from the card into the screen
// record before it tells anyone.

#include "exchange/frameexchange.h"
#include "project/projectdocument.h"

namespace dotsign {

// What the exchange needs of the project: the screen's card class and
// address, and the speed the port is set to.
CardLine cardLineOf(const ProjectDocument& state);

class Exchange : public FrameExchange
{
    Q_OBJECT
public:
    Exchange(Transport& transport, LinkState& link, ProjectDocument& state, QObject* parent = nullptr);

    ProjectDocument& state() { return m_state; }
    CardLine card() const override { return cardLineOf(m_state); }

signals:
    // A settings reply for our card arrived and is already in the screen
    // record; the hardware dialog, when open, fills its controls from it.
    void settingsReplyApplied(const QByteArray& reply);

private:
    ProjectDocument& m_state;
};

} // namespace dotsign
