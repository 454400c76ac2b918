// The USB-disk download file read back as a card would read it: whatever a
// damaged or foreign "zorva.kv" holds, decoding ends with the content and a
// list of issues, and the virtual sign plays what was decoded. Play is
// bounded per input (a few dozen events within the first minutes), so a
// page count or pause a damaged file makes huge never stalls a run.
#include "sim/exportdecode.h"
#include "sim/player.h"
#include "sim/playerrender.h"

#include <QDateTime>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

constexpr int kMostEvents = 24;
constexpr qint64 kMostPlayMs = 10 * 60 * 1000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const dotsign::ExportFile decoded = dotsign::decodeExportFile(file);
    for (const dotsign::ExportIssue& issue : decoded.issues)
        check(issue.offset >= 0 && issue.offset <= file.size() && !issue.message.isEmpty());
    const dotsign::SignContent& c = decoded.content;
    check(c.screenWidth >= 0 && c.screenWidth <= 2040);
    check(c.screenHeight >= 0 && c.screenHeight <= 255);

    dotsign::Player player(c, QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
    for (int k = 0; k < c.programs.size(); ++k)
        for (const dotsign::LedImage& f : player.programFrames(k))
            check(f.width == c.screenWidth && f.height == c.screenHeight);

    // Play from event to event, remembering when each picture was shown.
    std::vector<std::pair<qint64, dotsign::LedImage>> seen;
    const auto look = [&](qint64 ms) {
        const dotsign::LedImage frame = player.frameAt(ms);
        check(frame.isNull() || (frame.width == c.screenWidth && frame.height == c.screenHeight));
        seen.emplace_back(ms, frame);
    };
    look(0);
    look(120);
    for (int i = 0; i < kMostEvents && player.elapsedMs() < kMostPlayMs; ++i) {
        const qint64 next = player.msToNextEvent();
        check(next >= 1);
        look(player.elapsedMs() + std::min(next, kMostPlayMs));
        const dotsign::PlayerStatus status = player.status();
        check(status.program >= 0 && status.program <= status.programs);
        check(status.brightness >= 1 && status.brightness <= 200);
        (void)status.line();
    }
    if (!seen.back().second.isNull() && c.screenWidth * c.screenHeight <= 64 * 64)
        (void)dotsign::renderDots(seen.back().second, 3, player.brightnessLevel());

    // The same milliseconds show the same pictures when played again.
    const std::pair<qint64, dotsign::LedImage>& middle = seen[seen.size() / 2];
    check(player.frameAt(middle.first) == middle.second);
    return 0;
}
