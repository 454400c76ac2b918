#include "service/servicelanguage.h"

namespace dotsign {

const MessageCatalogue& serviceLanguage(bool english)
{
    static const MessageCatalogue chinese;
    // Without its catalogue the service still answers, in Chinese.
    static const MessageCatalogue englishCatalogue =
        MessageCatalogue::load(QStringLiteral(":/service-i18n/dotsign_en.qm")).value_or(MessageCatalogue());
    return english ? englishCatalogue : chinese;
}

} // namespace dotsign
