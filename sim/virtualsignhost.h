#pragma once
// The built-in virtual card that the link name "虚拟显示屏" stands for: the
// window's port list, a sign of the sign list and the command line all reach
// it by that name (or by its caption in the operator's language, or in
// English), and all of them through this one host, which starts the card on
// first use and gives it, every time it is about to be used, the class,
// address, memory file and screen it is to have.

#include "exchange/linktransport.h"
#include "sim/virtualcard.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace dotsign {

// Whether a link name stands for the built-in virtual card: "虚拟显示屏"
// as projects and sign lists store it, its caption in the operator's
// language, or its English caption "Virtual sign".
bool isVirtualSignName(const QString& name);

// What the built-in card is to be.
struct VirtualSignSetup
{
    CardOptions options; // its class and address
    QString storePath;   // where it keeps its memory; empty: in memory only
    QByteArray screen;   // the settings frame of the screen it is built into; empty: as it is
};

class VirtualSignHost
{
public:
    // `setup` is asked every time the card is about to be used.
    explicit VirtualSignHost(std::function<VirtualSignSetup()> setup);
    ~VirtualSignHost();
    VirtualSignHost(const VirtualSignHost&) = delete;
    VirtualSignHost& operator=(const VirtualSignHost&) = delete;

    // The running card; null before the first use.
    VirtualCard* card() const { return m_card.get(); }
    // The card, started when it is not running yet and brought to the setup
    // (another class or address; its store; its screen, which a card takes
    // only when it changed); null when it cannot start.
    VirtualCard* ensureCard();
    // The device a link name opens: the card's pseudo-terminal for the
    // virtual sign's names (empty when the card cannot start), any other
    // name as it is.
    QString resolve(const QString& name);
    PortResolver resolver();

private:
    std::function<VirtualSignSetup()> m_setup;
    std::unique_ptr<VirtualCard> m_card;
};

} // namespace dotsign
