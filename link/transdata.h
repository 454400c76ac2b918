#pragma once
// The serial download moved to download/cardsink.h (downloadToCard); this
// keeps existing callers working until they call it there.
#include "download/cardsink.h"
#include "link/exchange.h"

namespace dotsign {

inline Status transdata(Exchange& ex, LedPlanes& planes, const DownloadObserver& observer)
{
    return downloadToCard(ex.state(), ex, planes, observer);
}

} // namespace dotsign
