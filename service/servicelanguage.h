#pragma once
// The two languages the service speaks to a page: Chinese, as its texts are
// written (the process's language), or English from the catalogue compiled
// into the service (translations/dotsign_en.ts). Loaded once; safe to use
// from any thread.

#include "project/messagecatalogue.h"

namespace dotsign {

const MessageCatalogue& serviceLanguage(bool english);

} // namespace dotsign
