// The virtual card's frame parser fed whatever a peer sends on the line.
// The same bytes are fed three ways (whole, byte by byte, and in chunks
// chosen by the first input byte), each byte stamped with its offset as its
// arrival time. Whatever comes in:
// - every byte comes out exactly once, in order, as a frame or as noise, and
//   each frame's first and last byte times are its offsets in the stream;
// - a frame that is not noise is a complete frame of the kind it claims;
// - the parser never holds back a whole frame's worth of bytes (looked at
//   after each chunk of the whole and the chunked feedings);
// - the three feedings give the same frames (noise runs may split where a
//   chunk ended, so neighbouring runs are joined before comparing).
//
// Input: one byte choosing the chunk sizes, then the bytes on the line.

#include "protocol/frames.h"
#include "sim/cardparser.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace dotsign;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Bytes the parser holds back: a copy gives them up.
qsizetype pendingBytes(const CardParser& parser)
{
    CardParser copy = parser;
    qsizetype n = 0;
    for (const CardFrame& f : copy.flush())
        n += f.bytes.size();
    return n;
}

void take(std::vector<CardFrame>& all, std::vector<CardFrame> frames)
{
    for (CardFrame& f : frames) {
        check(!f.bytes.isEmpty());
        if (f.kind == CardFrameKind::Garbage && !all.empty() && all.back().kind == CardFrameKind::Garbage &&
            all.back().lastByteUs + 1 == f.firstByteUs) {
            all.back().bytes += f.bytes;
            all.back().lastByteUs = f.lastByteUs;
        } else {
            all.push_back(std::move(f));
        }
    }
}

// `watch`: looks at what the parser holds back after every chunk (too slow
// to do after every single byte).
std::vector<CardFrame> parse(const QByteArray& stream, const std::vector<size_t>& chunks, bool watch)
{
    CardParser parser;
    std::vector<CardFrame> all;
    size_t at = 0;
    for (size_t i = 0; at < static_cast<size_t>(stream.size()); ++i) {
        const size_t n = std::min(chunks[i % chunks.size()], static_cast<size_t>(stream.size()) - at);
        std::vector<qint64> times(n);
        for (size_t k = 0; k < n; ++k)
            times[k] = static_cast<qint64>(at + k);
        take(all, parser.feed(stream.mid(static_cast<qsizetype>(at), static_cast<qsizetype>(n)), -1, times));
        at += n;
        if (watch) {
            const qsizetype pending = pendingBytes(parser);
            check(pending < kDataBlockLength);
            check(parser.hasPending() == (pending > 0));
        }
    }
    take(all, parser.flush());
    check(!parser.hasPending());

    qint64 offset = 0;
    for (const CardFrame& f : all) {
        check(f.firstByteUs == offset && f.lastByteUs == offset + f.bytes.size() - 1);
        check(f.bytes == stream.mid(offset, f.bytes.size()));
        offset += f.bytes.size();
        if (f.kind == CardFrameKind::Garbage)
            continue;
        const CardParser::Result r = CardParser::matchStart(f.bytes);
        check(r.match == CardParser::Match::Complete && r.kind == f.kind && r.length == f.bytes.size());
    }
    check(offset == stream.size());
    return all;
}

bool same(const std::vector<CardFrame>& a, const std::vector<CardFrame>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].bytes != b[i].bytes)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (stream.isEmpty())
        return 0;

    // Chunk sizes from a small generator seeded by the first byte: short
    // pieces and pieces longer than any frame.
    std::vector<size_t> chunks;
    uint32_t state = data[0] * 2654435761u + 1;
    for (int i = 0; i < 16; ++i) {
        state = state * 1103515245u + 12345u;
        const uint32_t r = state >> 16;
        chunks.push_back((r & 1) ? 1 + r % 7 : 1 + r % 700);
    }

    const auto whole = parse(stream, {static_cast<size_t>(stream.size())}, true);
    check(same(whole, parse(stream, {1}, false)));
    check(same(whole, parse(stream, chunks, true)));
    return 0;
}
