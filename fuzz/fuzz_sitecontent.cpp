// The signed content a site's agent receives from the broker: whatever
// arrives, it is refused with a reason or read, and what is read is exactly
// the message the central would write for it. The seeds are signed with the
// key of seed 32 x 0x01 for site "site" of fleet "fleet", against which this
// target checks, held revision 1 (so revision 1 is a replay).
#include "sites/sitecontent.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace dotsign;
    static const SigningKey key = [] {
        std::array<uint8_t, 32> seed;
        seed.fill(0x01);
        return SigningKey::fromSeed(seed);
    }();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString fleet = QStringLiteral("fleet");
    const QString site = QStringLiteral("site");
    Status error;
    SiteContentFault fault = SiteContentFault::None;
    const auto read = readSiteContent(bytes, key.publicKey(), fleet, site, 1, &error, &fault);
    if (!read) {
        if (error.message.isEmpty() || fault == SiteContentFault::None)
            std::abort();
        return 0;
    }
    if (read->revision <= 1 || fault != SiteContentFault::None)
        std::abort();
    // Ed25519 signatures are deterministic: the central writes these very bytes.
    const auto again = encodeSiteContent(fleet, site, read->revision, read->contentBytes, key, &error);
    if (!again || *again != bytes)
        std::abort();
    return 0;
}
