// dotsign-cli frame: prints the bytes of a controller command as the
// application would send them, one frame per line in upper-case hex.

#include "cli/command.h"
#include "cli/options.h"
#include "cli/projectload.h"
#include "protocol/frames.h"

#include <QDateTime>
#include <functional>
#include <map>

namespace dotsign::cli {

namespace {

// The state a builder reads: a project, either defaulted or loaded in frame, and the target
// address chosen there.
struct FrameContext
{
    ProjectDocument state;
    int address = 1; // a card address, or kBroadcastAddress for every card
};

using Builder = std::function<std::optional<QByteArray>(FrameContext&, const QStringList&, Options&)>;

// Maps a single argument "on" or "off" to the given byte values; any other word or argument count
// yields nothing, which frame reports as a usage error.
std::optional<uint8_t> onOff(const QStringList& args, uint8_t on, uint8_t off)
{
    if (args.size() != 1)
        return std::nullopt;
    if (args.first() == QLatin1String("on"))
        return on;
    if (args.first() == QLatin1String("off"))
        return off;
    return std::nullopt;
}

// Whole numbers in [0, max] for every argument, or nothing.
std::optional<std::vector<uint8_t>> bytesIn(const QStringList& args, const std::vector<int>& max)
{
    // The argument count must equal the size of max; e.g. max {23, 59, 23, 59} needs four numbers,
    // and "24" in the first place fails.
    if (args.size() != static_cast<int>(max.size()))
        return std::nullopt;
    std::vector<uint8_t> values;
    for (int i = 0; i < args.size(); ++i) {
        bool ok = false;
        // toInt reports non-numeric text through ok. With the limits this file passes, which are
        // at most 200, every accepted value fits a uint8_t.
        const int v = args.at(i).toInt(&ok);
        if (!ok || v < 0 || v > max[static_cast<size_t>(i)])
            return std::nullopt;
        values.push_back(static_cast<uint8_t>(v));
    }
    return values;
}

// Control frames go to controlAddress of the chosen address and card model, not to the raw
// address; test-unit and comm-test pass c.address directly.
uint8_t controlAddressOf(const FrameContext& c)
{
    return controlAddress(c.address, c.state.screen.cardModel);
}

std::optional<QByteArray> timer(FrameContext& c, const QStringList& args, Options& opts)
{
    // The four times and the clock are both parsed before either is checked, so a bad --at and a
    // bad time each end as a usage error.
    const auto v = bytesIn(args, {23, 59, 23, 59});
    // Without --at the clock sent is the current local time, so the output differs between runs.
    QDateTime at = QDateTime::currentDateTime();
    if (opts.has(QStringLiteral("--at")))
        at = QDateTime::fromString(opts.value(QStringLiteral("--at")), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!v || !at.isValid())
        return std::nullopt;
    return timerFrame(controlAddressOf(c), at, (*v)[0], (*v)[1], (*v)[2], (*v)[3]);
}

std::optional<QByteArray> settings(FrameContext& c, const QStringList& args, Options&)
{
    // The builder's single argument is a project path, loaded into the same context state that
    // --project fills.
    if (args.size() != 1 || !loadProjectForCli(c.state, args.first()))
        return std::nullopt;
    // The power times and brightness travel from the hardware copies, which
    // follow the screen once a program has been shown.
    const ScreenRecord& s = c.state.screen;
    HardwareSettings& hw = c.state.hw;
    hw.powerOnHour = s.powerOnHour;
    hw.powerOnMinute = s.powerOnMinute;
    hw.powerOffHour = s.powerOffHour;
    hw.powerOffMinute = s.powerOffMinute;
    hw.dayBrightness = s.dayBrightness;
    hw.nightBrightness = s.nightBrightness;
    hw.dayBrightnessHour = s.dayBrightnessHour;
    hw.dayBrightnessMinute = s.dayBrightnessMinute;
    hw.nightBrightnessHour = s.nightBrightnessHour;
    hw.nightBrightnessMinute = s.nightBrightnessMinute;
    return screenSettingsFrame(s, hw);
}

// Maps each command word to its builder; the table is built once on the first call and shared by
// every lookup.
const std::map<QString, Builder>& builders()
{
    static const std::map<QString, Builder> all = {
        {QStringLiteral("power"),
         [](FrameContext& c, const QStringList& a, Options&) -> std::optional<QByteArray> {
             // power and pause send 1 for on and 0 for off; border uses the kBorderOn and
             // kBorderOff constants instead.
             const auto state = onOff(a, 1, 0);
             return state ? std::optional(powerFrame(controlAddressOf(c), *state)) : std::nullopt;
         }},
        {QStringLiteral("pause"),
         [](FrameContext& c, const QStringList& a, Options&) -> std::optional<QByteArray> {
             const auto state = onOff(a, 1, 0);
             return state ? std::optional(pauseFrame(controlAddressOf(c), *state)) : std::nullopt;
         }},
        {QStringLiteral("border"),
         [](FrameContext& c, const QStringList& a, Options&) -> std::optional<QByteArray> {
             const auto mode = onOff(a, kBorderOn, kBorderOff);
             return mode ? std::optional(borderFrame(controlAddressOf(c), *mode)) : std::nullopt;
         }},
        {QStringLiteral("light"),
         [](FrameContext& c, const QStringList& a, Options&) -> std::optional<QByteArray> {
             // light takes day-start hour and minute, night-start hour and minute, then the day
             // and night levels, each level accepted in 0..200.
             const auto v = bytesIn(a, {23, 59, 23, 59, 200, 200});
             if (!v)
                 return std::nullopt;
             const auto& b = *v;
             return lightFrame(controlAddressOf(c), b[0], b[1], b[2], b[3], b[4], b[5]);
         }},
        {QStringLiteral("timer"), timer},
        {QStringLiteral("settings"), settings},
        {QStringLiteral("test-unit"),
         [](FrameContext& c, const QStringList& a, Options&) -> std::optional<QByteArray> {
             return a.isEmpty() ? std::optional(unitTestFrame(c.address, c.state.screen.cardModel))
                                : std::nullopt;
         }},
        {QStringLiteral("comm-test"),
         [](FrameContext& c, const QStringList& a, Options&) -> std::optional<QByteArray> {
             return a.isEmpty() ? std::optional(commTestProbe(c.address, c.state.screen.cardModel))
                                : std::nullopt;
         }},
        {QStringLiteral("read-settings"),
         [](FrameContext& c, const QStringList& a, Options&) -> std::optional<QByteArray> {
             // read-settings uses the screen's cardAddress, not c.address, and maps values above
             // 128 to broadcast; because --address also sets cardAddress, 129 gives broadcast here
             // too.
             const int address = c.state.screen.cardAddress;
             return a.isEmpty()
                        ? std::optional(readSettingsRequest(address > 128 ? kBroadcastAddress : address))
                        : std::nullopt;
         }},
        {QStringLiteral("discovery"),
         [](FrameContext&, const QStringList& a, Options&) -> std::optional<QByteArray> {
             // discovery uses neither the card model nor any address.
             return a.isEmpty() ? std::optional(discoveryProbe()) : std::nullopt;
         }},
    };
    return all;
}

const char* const kUsage =
    "usage: dotsign-cli frame power|pause|border on|off | light DH DM NH NM DAY NIGHT | "
    "timer [--at \"yyyy-MM-dd HH:mm:ss\"] ON_H ON_M OFF_H OFF_M | settings PROJECT.kvp | "
    "test-unit | comm-test | read-settings | discovery [--project P] [--address N]";

// Parses the options, picks a builder by the first positional word, prepares the context and
// prints the built frame as hex; usage errors exit with 2, a failed project load with 1.
int frame(const QStringList& args)
{
    Options opts(args, {QStringLiteral("--project"), QStringLiteral("--at"), QStringLiteral("--address")},
                 {});
    // pos is a copy, so takeFirst can remove the command word and leave only the builder's
    // arguments.
    QStringList pos = opts.positional();
    if (!opts.ok() || pos.isEmpty())
        return fail(opts.ok() ? QString::fromUtf8(kUsage) : opts.error(), 2);
    const auto it = builders().find(pos.takeFirst());
    if (it == builders().end())
        return fail(QString::fromUtf8(kUsage), 2);

    FrameContext c;
    // These defaults apply when no --project is given: the card model the help text calls a
    // B-class card, at address 1.
    c.state.screen.cardModel = QStringLiteral("B类卡");
    c.state.screen.cardAddress = 1;
    if (opts.has(QStringLiteral("--project")) &&
        !loadProjectForCli(c.state, opts.value(QStringLiteral("--project"))))
        return 1;
    if (opts.has(QStringLiteral("--address"))) {
        // e.g. --address 5 targets card 5, while --address 129 targets kBroadcastAddress and keeps
        // 129 in cardAddress for read-settings.
        const auto address = opts.number(QStringLiteral("--address"), 1, 129);
        if (!address)
            return fail(opts.error(), 2);
        // 129 stands for every card, as "群发" follows 128 in the address lists.
        c.address = *address > 128 ? kBroadcastAddress : *address;
        c.state.screen.cardAddress = *address;
    }
    // A builder that returns nothing, whether from bad arguments or a failed settings load, is
    // reported with the usage text and exit code 2.
    const auto bytes = it->second(c, pos, opts);
    if (!bytes)
        return fail(QString::fromUtf8(kUsage), 2);
    out(hexBytes(*bytes) + QLatin1Char('\n'));
    return 0;
}

const CliCommand kFrame(
    "frame", "frame COMMAND [ARGS] [--project P] [--address N]",
    "Prints the bytes the application sends to the controller card for a command, one frame per line in "
    "upper-case hex: power on|off, pause on|off, border on|off, light (day-start hour and minute, "
    "night-start hour and minute, day and night level 1..200), timer (power-on and power-off hour and "
    "minute; --at sets the clock time sent, default now), settings PROJECT.kvp (the screen-settings frame), "
    "test-unit, comm-test, read-settings, discovery.\n\n"
    "The card class and address come from --project (a Project.kvp), otherwise a B-class card at address 1. "
    "Control frames go to the target address the application uses (1, or every card for an A-class card); "
    "--address N (1..128, 129 for every card) picks another.",
    frame);

} // namespace

} // namespace dotsign::cli
