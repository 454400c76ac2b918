// The telnet / RFC 2217 option parser of the network transport fed what a
// server (or anything pretending to be one) might send, in arbitrary chunks.
// Whatever comes in: the data out is never more than the bytes in, the parser
// holds no more than one short subnegotiation, its answers stay bounded for
// the whole connection, and data escaped by the client comes back unchanged.
//
// Input: chunks, each a length byte and that many bytes (the last chunk takes
// what is left).

#include "exchange/telnet.h"

#include <cstddef>
#include <cstdint>

using namespace dotsign;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// A refusal per option and direction, and kMaxOptionChanges changes per option.
constexpr qint64 kMostAnswerBytes = 256 * 3 * (2 + telnet::kMaxOptionChanges);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TelnetCodec server;
    TelnetCodec plain;
    server.greeting();
    QByteArray fed;
    QByteArray unescaped;
    size_t at = 0;
    while (at < size) {
        const size_t want = data[at++];
        const size_t n = (want == 0 || at + want > size) ? size - at : want;
        const QByteArray chunk(reinterpret_cast<const char*>(data + at), static_cast<int>(n));
        at += n;

        const TelnetCodec::Received r = server.receive(chunk);
        check(r.data.size() <= chunk.size());
        check(server.subnegotiationSize() <= telnet::kMaxSubnegotiation);
        check(server.answeredBytes() <= kMostAnswerBytes);
        check(!(server.comPortAccepted() && server.comPortRefused()));
        if (const auto speed = server.serverBaudRate())
            check(*speed >= 0);

        // The same bytes as data, escaped as the client sends them.
        fed += chunk;
        const TelnetCodec::Received back = plain.receive(TelnetCodec::escape(chunk));
        check(back.answer.isEmpty());
        unescaped += back.data;
    }
    check(unescaped == fed);
    return 0;
}
