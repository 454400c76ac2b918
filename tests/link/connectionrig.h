#pragma once
// The main window's kind of connection, bound to a project as the window
// binds it: the link state of a whole run lent to the connection, the sign
// read from the screen record at every step, settings replies written back
// into it; the card a virtual one on a pseudo-terminal.

#include "exchange/linkrig.h"
#include "link/settingsreply.h"
#include "link/signconnection.h"
#include "sim/virtualcard.h"
#include "support/privateport.h"

#include <gtest/gtest.h>
#include <memory>

namespace dotsign::test {

struct ConnectionRig
{
    explicit ConnectionRig(CardOptions options = {}, const QString& cardModel = QStringLiteral("B类卡"),
                           int baud = 115200)
        : card(std::move(options)), port(LinkRig::started(card))
    {
        state.screen.cardModel = cardModel;
        state.screen.cardAddress = 1;
        state.serial.portName = port.path();
        state.serial.baudRate = baud;
        connection = std::make_unique<SignConnection>(link, [this] {
            SignEndpoint sign = projectEndpoint(state);
            sign.address = address;
            return sign;
        });
        connection->setSettingsKeeper(
            [this](const QByteArray& reply) { applySettingsReply(state.screen, reply); });
    }

    // The port vanishes for good (see PrivatePort).
    void unplug() { port.unplug(card); }

    ProjectDocument state;
    LinkState link;
    SignAddress address;
    VirtualCard card;
    PrivatePort port; // the host's name for the card's port
    std::unique_ptr<SignConnection> connection;
};

} // namespace dotsign::test
