// A sign's state payload as the central receives it from the broker:
// whatever arrives is refused with a reason or read, and what is read writes
// back to a payload that reads as the same state.
#include "sites/signstate.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace dotsign;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Status error;
    const auto state = parseSignState(bytes, &error);
    if (!state) {
        if (error.message.isEmpty())
            std::abort();
        return 0;
    }
    const QByteArray written = encodeSignState(*state);
    const auto again = parseSignState(written, &error);
    if (!again || encodeSignState(*again) != written)
        std::abort();
    return 0;
}
