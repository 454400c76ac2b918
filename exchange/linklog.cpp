/*
 * Defines the link's logging category, whose debug messages are off by default.
 */
#include "exchange/linklog.h"

namespace dotsign {

Q_LOGGING_CATEGORY(lcLink, "dotsign.link", QtInfoMsg)

} // namespace dotsign
