/*
 * Turns link names into device paths, starting the built-in virtual card when needed. resolve
 * passes any other name through unchanged. For the virtual sign's names, ensureCard asks the setup
 * callback on every call, starts the card only once, and then reapplies the setup's class and
 * address, memory file and screen before the card's pseudo-terminal path is handed out.
 */
#include "sim/virtualsignhost.h"

#include "sim/cardcontent.h"

#include <QCoreApplication>

namespace dotsign {

bool isVirtualSignName(const QString& name)
{
    return name == QString::fromUtf8(kVirtualSignPort) ||
           name == QCoreApplication::translate("VirtualSign", kVirtualSignPort) ||
           name == QLatin1String(kVirtualSignEnglishCaption);
}

VirtualSignHost::VirtualSignHost(std::function<VirtualSignSetup()> setup) : m_setup(std::move(setup)) {}

VirtualSignHost::~VirtualSignHost() = default;

VirtualCard* VirtualSignHost::ensureCard()
{
    const VirtualSignSetup setup = m_setup ? m_setup() : VirtualSignSetup();
    if (!m_card) {
        auto card = std::make_unique<VirtualCard>(setup.options);
        // A card that fails to start is discarded and m_card stays null, so the next call tries
        // again with a fresh card.
        if (!card->start())
            return nullptr;
        m_card = std::move(card);
    } else if (m_card->options().cardClass != setup.options.cardClass ||
               m_card->options().address != setup.options.address) {
        m_card->setOptions(setup.options); // the hardware dialog changed the card class
    }
    if (!setup.storePath.isEmpty())
        m_card->useStore(setup.storePath);
    if (!setup.screen.isEmpty())
        m_card->followScreen(setup.screen);
    return m_card.get();
}

QString VirtualSignHost::resolve(const QString& name)
{
    if (!isVirtualSignName(name))
        return name;
    VirtualCard* card = ensureCard();
    return card ? card->portPath() : QString();
}

PortResolver VirtualSignHost::resolver()
{
    return [this](const QString& name) { return resolve(name); };
}

} // namespace dotsign
