/*
 * Recognises the frames a controller card receives on its serial line and splits a byte stream
 * into them. Each frame kind is described as a Layout: a length plus the bytes that have fixed
 * values at fixed offsets. judge checks the start of a buffer against one layout and says whether
 * it cannot be that frame, might be once more bytes arrive, or is complete. matchStart tries the
 * layouts shortest first and returns the first one not ruled out. CardParser::feed keeps m_buffer
 * and m_times in step byte for byte, cuts complete frames off the front, and gathers bytes that no
 * layout can start with into one Garbage frame, which flush also uses for whatever remains.
 */
#include "sim/cardparser.h"

#include "protocol/frames.h"
#include "protocol/programframes.h"

#include <array>
#include <utility>

namespace dotsign {

namespace {

using Fixed = std::pair<int, uint8_t>;

// One frame layout: its length and every byte that has a fixed value.
struct Layout
{
    // The kind reported when the layout matches.
    CardFrameKind kind;
    // The full frame length in bytes.
    int length;
    // Pairs of offset and required byte value.
    std::vector<Fixed> fixed;
};

void addText(std::vector<Fixed>& fixed, int offset, const char* text, int length)
{
    // Copies exactly length characters and does not stop at a NUL, so texts without a terminator
    // work.
    for (int i = 0; i < length; ++i)
        fixed.emplace_back(offset + i, static_cast<uint8_t>(text[i]));
}

// A tagged frame: SNDDAT, kind, address, body, SNDDEN, the kind again (0xFF
// for control frames) and the second trailer byte.
Layout tagged(CardFrameKind kind, int length, uint8_t frameKind, uint8_t trailer2,
              std::vector<Fixed> extra = {})
{
    // The extra bytes, such as border fill or settings constants, come first, and the tag bytes
    // are appended after them.
    Layout l{kind, length, std::move(extra)};
    addText(l.fixed, 0, kOpenTag, kTagLength);
    l.fixed.emplace_back(taggedframe::kKind, frameKind);
    addText(l.fixed, taggedframe::closeTagAt(length), kCloseTag, kTagLength);
    // The second-to-last byte repeats the kind and the last byte is the trailer.
    l.fixed.emplace_back(length - 2, frameKind);
    l.fixed.emplace_back(length - 1, trailer2);
    return l;
}

std::vector<Layout> makeLayouts()
{
    std::vector<Layout> all;
    Layout end{CardFrameKind::EndOfProgram, kEndOfProgramLength, {}};
    for (size_t i = 0; i < endframe::kMarker.size(); ++i)
        end.fixed.emplace_back(static_cast<int>(i), endframe::kMarker[i]);
    Layout sndr{CardFrameKind::ReadSettings, kReadSettingsLength, {}};
    addText(sndr.fixed, 0, "SNDR", 4);
    std::vector<Fixed> border;
    for (int i = 0; i < borderframe::kFillLength; ++i)
        border.emplace_back(borderframe::kFill + i, borderframe::kFillByte);
    // The settings frame goes to every card and names its card further on.
    std::vector<Fixed> settings(screenset::kFixedBytes.begin(), screenset::kFixedBytes.end());
    settings.emplace_back(taggedframe::kAddress, kBroadcastAddress);
    // Both probes share one length; a complete CON match is later refined into one of three probe
    // kinds.
    Layout con{CardFrameKind::CommTest, kProbeLength, {}};
    addText(con.fixed, 0, "CON", 3);
    Layout tes{CardFrameKind::UnitTest, kProbeLength, {}};
    addText(tes.fixed, 0, "Tes", 3);

    // Shortest first: a shorter layout is always decided before a longer one.
    all.push_back(con);
    all.push_back(tes);
    all.push_back(sndr);
    all.push_back(end);
    all.push_back(tagged(CardFrameKind::Power, kPowerLength, kKindControl, 0xFF));
    all.push_back(tagged(CardFrameKind::Pause, kPauseLength, kKindControl, 0xFF));
    all.push_back(tagged(CardFrameKind::Border, kBorderLength, kKindControl, borderframe::kTrailer, border));
    all.push_back(tagged(CardFrameKind::Light, kLightLength, kKindControl, 0xFF));
    all.push_back(tagged(CardFrameKind::Timer, kTimerLength, kKindControl, 0xFF));
    all.push_back(tagged(CardFrameKind::ScreenSettings, kScreenSettingsLength, kKindControl, 0xFF, settings));
    all.push_back(tagged(CardFrameKind::ProgramIndex, kProgramIndexLength, kKindIndex, indexframe::kTrailer));
    all.push_back(tagged(CardFrameKind::DataBlock, kDataBlockLength, kKindData, datablock::kTrailer));
    return all;
}

const std::vector<Layout>& layouts()
{
    // A function-local static, built once on first use, even when the first calls come at the same
    // time.
    static const std::vector<Layout> all = makeLayouts();
    return all;
}

uint8_t at(const QByteArray& b, int i)
{
    // Unsigned, so comparisons with fixed values above 0x7F work.
    return static_cast<uint8_t>(b.at(i));
}

// Rules beyond fixed bytes, checked on the bytes that are there.
bool plausible(const Layout& l, const QByteArray& b)
{
    const int n = static_cast<int>(b.size());
    switch (l.kind) {
    case CardFrameKind::Pause:
        // While the repeat byte has not arrived (n <= kStateAgain), the frame is still possible;
        // once it has, it must equal the state byte.
        return n <= pauseframe::kStateAgain || at(b, pauseframe::kState) == at(b, pauseframe::kStateAgain);
    case CardFrameKind::Border:
        // The mode byte, once present, must be one of the two border states.
        return n <= borderframe::kMode || at(b, borderframe::kMode) == kBorderOn ||
               at(b, borderframe::kMode) == kBorderOff;
    default:
        return true;
    }
}

// Fixed bytes beyond the end of the buffer are not tested, so a short buffer that agrees so far
// gives NeedMore; for example, "CO" against CON gives NeedMore, while "CX" gives No. A buffer
// longer than the layout is Complete, and the extra bytes are left for the next frame.
CardParser::Match judge(const Layout& l, const QByteArray& b)
{
    const int n = static_cast<int>(b.size());
    for (const auto& [offset, value] : l.fixed)
        if (offset < n && at(b, offset) != value)
            return CardParser::Match::No;
    if (!plausible(l, b))
        return CardParser::Match::No;
    return n >= l.length ? CardParser::Match::Complete : CardParser::Match::NeedMore;
}

CardFrameKind probeKind(const QByteArray& b)
{
    // The byte at kProbeAddress splits the probe: 0x00 is discovery, 'E' tests all cards, and
    // anything else tests one card.
    switch (at(b, kProbeAddress)) {
    case 0x00:
        return CardFrameKind::Discovery;
    case 'E':
        return CardFrameKind::CommTestAll;
    default:
        return CardFrameKind::CommTest;
    }
}

} // namespace

const char* cardFrameKindName(CardFrameKind kind)
{
    // The order must follow CardFrameKind's values, since the kind is the index; at() throws
    // std::out_of_range for a kind past the 15 entries.
    static constexpr std::array<const char*, 15> names = {"garbage",
                                                          "power",
                                                          "pause",
                                                          "border",
                                                          "brightness",
                                                          "clock",
                                                          "settings",
                                                          "program index",
                                                          "data block",
                                                          "end of program",
                                                          "read settings",
                                                          "communication test",
                                                          "communication test (all)",
                                                          "discovery",
                                                          "unit-board test"};
    return names.at(static_cast<size_t>(kind));
}

CardParser::Result CardParser::matchStart(const QByteArray& bytes)
{
    // The first layout not ruled out wins, so a NeedMore on a shorter layout ends the search even
    // if a longer layout could also fit.
    for (const Layout& l : layouts()) {
        const Match m = judge(l, bytes);
        if (m == Match::No)
            continue;
        Result r{m, l.kind, l.length};
        // Only a complete probe is refined, because the address byte may not have arrived before
        // that.
        if (m == Match::Complete && l.kind == CardFrameKind::CommTest)
            r.kind = probeKind(bytes);
        return r;
    }
    return Result{};
}

void CardParser::dropByte()
{
    // The first dropped byte of a run sets the garbage frame's start time.
    if (m_garbage.bytes.isEmpty())
        m_garbage.firstByteUs = m_times.front();
    m_garbage.bytes.append(m_buffer.front());
    m_garbage.lastByteUs = m_times.front();
    m_buffer.remove(0, 1);
    m_times.erase(m_times.begin());
}

// Emits the pending garbage as one frame and resets it, so a run of unrecognised bytes between two
// frames becomes a single Garbage frame.
void CardParser::takeGarbage(std::vector<CardFrame>& out)
{
    if (m_garbage.bytes.isEmpty())
        return;
    m_garbage.kind = CardFrameKind::Garbage;
    out.push_back(std::exchange(m_garbage, CardFrame{}));
}

std::vector<CardFrame> CardParser::feed(const QByteArray& bytes, qint64 at, const std::vector<qint64>& times)
{
    m_buffer.append(bytes);
    // Each byte takes its own time from times when one is given; bytes beyond the list's end all
    // take at.
    for (int i = 0; i < bytes.size(); ++i)
        m_times.push_back(static_cast<size_t>(i) < times.size() ? times[static_cast<size_t>(i)] : at);

    std::vector<CardFrame> out;
    while (!m_buffer.isEmpty()) {
        const Result r = matchStart(m_buffer);
        // A possible frame waits in the buffer for the next feed; garbage gathered so far is still
        // emitted at the end of this call.
        if (r.match == Match::NeedMore)
            break;
        if (r.match == Match::No) {
            // Bytes are dropped one at a time, so a frame that starts in the middle of garbage is
            // found at its own offset.
            dropByte();
            continue;
        }
        // Garbage before a frame is output first, so the output keeps stream order.
        takeGarbage(out);
        CardFrame f;
        f.kind = r.kind;
        f.bytes = m_buffer.left(r.length);
        f.firstByteUs = m_times.front();
        // The frame spans the arrival times of its first and last bytes.
        f.lastByteUs = m_times[static_cast<size_t>(r.length - 1)];
        m_buffer.remove(0, r.length);
        m_times.erase(m_times.begin(), m_times.begin() + r.length);
        out.push_back(std::move(f));
    }
    takeGarbage(out);
    return out;
}

// Use when the stream ends or stalls: every buffered byte, including the start of a frame that
// never completed, becomes garbage.
std::vector<CardFrame> CardParser::flush()
{
    std::vector<CardFrame> out;
    while (!m_buffer.isEmpty())
        dropByte();
    takeGarbage(out);
    return out;
}

} // namespace dotsign
