// The sign list file, as a person may have edited it: whatever it holds, the
// reader either refuses it with a message or reads it, and what it writes
// back reads again as the same list.
#include "fleet/signlist.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace dotsign;
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    Status error;
    const auto list = SignList::parse(text, QStringLiteral("signs.ini"), &error);
    if (!list) {
        if (error.message.isEmpty())
            std::abort();
        return 0;
    }
    const QByteArray written = list->toText();
    const auto again = SignList::parse(written, QStringLiteral("signs.ini"), &error);
    if (!again || again->toText() != written || again->signs().size() != list->signs().size())
        std::abort();
    return 0;
}
