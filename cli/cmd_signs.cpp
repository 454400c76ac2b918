/*
 * Implements the signs command, which keeps a project's sign list and sends tests or control
 * commands to chosen signs, along with helpers other commands share. signs dispatches on the
 * second argument to add, list, remove, test or command. Each of these parses its own options,
 * then loads the list through loadSignsForCli, which checks the project file and reads the list
 * file whose path is derived from it. add and remove save the list back to that same path. test
 * and command pick signs with chosenSigns, build a VirtualSignHost from virtualSignFor so that a
 * sign linked to the virtual card is reachable, and report through printOutcomes, whose exit
 * status is 0 only when every sign is done.
 */
#include "cli/command.h"
#include "cli/options.h"
#include "cli/projectload.h"
#include "cli/signscli.h"
#include "protocol/frames.h"
#include "sim/cardcontent.h"
#include "sim/cardmemory.h"
#include "sim/virtualcard.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace dotsign::cli {

// Returns the project's sign list or prints why not. The project file must exist as a regular file
// first, because SignList::pathFor derives the list's path from it. Callers turn nullopt into exit
// status 1.
std::optional<SignList> loadSignsForCli(const QString& projectFile)
{
    if (!QFileInfo(projectFile).isFile()) {
        fail(QStringLiteral("cannot open project %1: no such file").arg(projectFile));
        return std::nullopt;
    }
    Status error;
    auto list = SignList::load(SignList::pathFor(projectFile), &error);
    if (!list)
        fail(error.message);
    return list;
}

// Only the first sign whose trimmed link names the virtual sign sets the simulated card's class
// and address; without one, the setup keeps its defaults. The screen settings frame is added only
// when a project document is given, as command does and test does not. The returned function hands
// out a copy of the one setup captured here.
std::function<VirtualSignSetup()> virtualSignFor(const QString& projectFile, const QList<Sign>& signs,
                                                 const ProjectDocument* state)
{
    VirtualSignSetup setup;
    for (const Sign& sign : signs)
        if (isVirtualSignName(sign.link.trimmed())) {
            setup.options.cardClass = sign.cardClass;
            setup.options.address = sign.address;
            break;
        }
    setup.storePath = virtualCardStorePath(projectFile);
    if (state)
        setup.screen = screenSettingsFrame(state->screen, state->hw);
    return [setup] { return setup; };
}

namespace {

// A cancelled sign, or one never sent, is not done: for scripts it failed.
const char* outcomeWordOf(SignOutcome::State state)
{
    // Done and Unconfirmed keep their own state word; every other state is reported with the
    // Failed outcome word.
    return state == SignOutcome::Done || state == SignOutcome::Unconfirmed ? stateWord(state)
                                                                           : outcomeWord(SendOutcome::Failed);
}

// Columns on a terminal: Chinese characters take two.
int columns(const QString& text)
{
    int n = 0;
    for (const QChar c : text)
        n += c.unicode() >= 0x2E80 && !c.isLowSurrogate() ? 2 : (c.isLowSurrogate() ? 0 : 1);
    return n;
}

QString padded(const QString& text, int width)
{
    // Pads with spaces up to width terminal columns and never shortens: text already wider than
    // width comes back unchanged.
    return text + QString(std::max(0, width - columns(text)), QLatin1Char(' '));
}

} // namespace

// Outcomes are matched to signs by index, so outcomes must follow the order of signs and be no
// longer than it. The exit status is 1 unless every outcome is Done, so an Unconfirmed sign fails
// the run even though outcomeWordOf does not call it failed.
int printOutcomes(const QList<Sign>& signs, const QList<SignOutcome>& outcomes, bool json)
{
    bool allDone = true;
    QJsonArray array;
    // Starts at 4, the width of the "sign" header, and grows to the widest sign name measured in
    // columns.
    int nameWidth = 4;
    for (const Sign& s : signs)
        nameWidth = std::max(nameWidth, columns(s.name));
    QString table =
        padded(QStringLiteral("sign"), nameWidth) + QStringLiteral("  result       seconds  message\n");
    for (int i = 0; i < outcomes.size(); ++i) {
        const SignOutcome& o = outcomes.at(i);
        allDone = allDone && o.state == SignOutcome::Done;
        // The table shows seconds to one decimal, right-justified to 8 places, e.g. 2300 ms gives
        // "2.3"; the JSON keeps the unrounded value.
        const QString seconds = QString::number(o.elapsedMs / 1000.0, 'f', 1);
        array.append(QJsonObject{{QStringLiteral("name"), o.name},
                                 {QStringLiteral("link"), signs.at(i).link},
                                 {QStringLiteral("result"), QString::fromLatin1(stateWord(o.state))},
                                 {QStringLiteral("outcome"), QString::fromLatin1(outcomeWordOf(o.state))},
                                 {QStringLiteral("unacknowledged"), o.unacknowledged()},
                                 {QStringLiteral("seconds"), o.elapsedMs / 1000.0},
                                 {QStringLiteral("message"), o.message}});
        QString message = o.message;
        // Newlines in a message would break the one-line-per-sign table, so they become spaces
        // here; the JSON keeps the original text.
        message.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // trimmed() drops the padding left at the end of a row with an empty message, and the
        // newline is added back after it.
        table += QStringLiteral("%1  %2 %3  %4\n")
                     .arg(padded(o.name, nameWidth), padded(QString::fromLatin1(stateWord(o.state)), 11),
                          seconds.rightJustified(8), message)
                     .trimmed() +
                 QLatin1Char('\n');
    }
    out(json ? QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)) : table);
    return allDone ? 0 : 1;
}

namespace {

const char* const kUsage = "usage: dotsign-cli signs PROJECT.kvp add NAME --link LINK [--class A|B|C] "
                           "[--address N] [--baud N] [--group G]... [--site SITE]\n"
                           "       dotsign-cli signs PROJECT.kvp list [--json]\n"
                           "       dotsign-cli signs PROJECT.kvp remove NAME\n"
                           "       dotsign-cli signs PROJECT.kvp test NAME|GROUP|all [--json]\n"
                           "       dotsign-cli signs PROJECT.kvp command NAME|GROUP|all --brightness N | "
                           "--power on|off | --clock now [--json]";

// Prints the given error, or the full usage text when none is given, and returns exit status 2.
int usage(const QString& error = QString())
{
    return fail(error.isEmpty() ? QString::fromUtf8(kUsage) : error, 2);
}

// "--group" may be given many times; the option reader keeps only the last
// of a repeated option, so the groups are taken out first.
QStringList takeGroups(QStringList& args)
{
    QStringList groups;
    // The index moves on only when nothing was removed, because a removal shifts the next argument
    // into place. Example: A --group east --group=west yields groups east and west and leaves only
    // A. A final --group without a value stays in args for the option reader to handle.
    for (int i = 0; i < args.size();) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--group") && i + 1 < args.size()) {
            groups.append(args.at(i + 1));
            args.remove(i, 2);
        } else if (arg.startsWith(QLatin1String("--group="))) {
            // Eight is the length of "--group=".
            groups.append(arg.mid(8));
            args.removeAt(i);
        } else {
            ++i;
        }
    }
    return groups;
}

int add(const QString& project, QStringList args)
{
    // Groups are taken out before Options sees the arguments, because --group is not among the
    // options it is given.
    const QStringList groups = takeGroups(args);
    Options opts(args,
                 {QStringLiteral("--link"), QStringLiteral("--class"), QStringLiteral("--address"),
                  QStringLiteral("--baud"), QStringLiteral("--site")},
                 {});
    if (!opts.ok() || opts.positional().size() != 1 || !opts.has(QStringLiteral("--link")))
        return usage(opts.ok() ? QString() : opts.error());
    Sign sign;
    sign.name = opts.positional().first();
    sign.link = opts.value(QStringLiteral("--link")).trimmed();
    sign.site = opts.value(QStringLiteral("--site")).trimmed();
    if (opts.has(QStringLiteral("--site")) && sign.site.isEmpty())
        return usage(QStringLiteral("--site needs a site name"));
    const QString cls = opts.value(QStringLiteral("--class"), QStringLiteral("B")).toUpper();
    // The size check is needed because contains() tests for a substring and would otherwise accept
    // "AB".
    if (cls.size() != 1 || !QStringLiteral("ABC").contains(cls))
        return usage(QStringLiteral("--class must be A, B or C"));
    sign.cardClass = cls.at(0).toLatin1();
    const auto address = opts.number(QStringLiteral("--address"), 1, 128);
    const auto baud = opts.number(QStringLiteral("--baud"), 1, 4000000);
    // An out-of-range or unreadable --address or --baud is a usage error, while an absent one
    // falls back to 1 or 9600 below.
    if ((opts.has(QStringLiteral("--address")) && !address) || (opts.has(QStringLiteral("--baud")) && !baud))
        return usage(opts.error());
    sign.address = address.value_or(1);
    sign.baudRate = baud.value_or(9600);
    // Each group is trimmed, and empty names and repeats after trimming are dropped, so "east" and
    // " east " leave a single east.
    for (const QString& g : groups)
        if (!sign.groups.contains(g.trimmed()) && !g.trimmed().isEmpty())
            sign.groups.append(g.trimmed());
    // The list is read only after every option is checked, so a bad option never touches the file;
    // whatever add refuses is printed and nothing is saved.
    auto list = loadSignsForCli(project);
    if (!list)
        return 1;
    if (const Status added = list->add(sign); !added)
        return fail(added.message);
    const Status saved = list->save(SignList::pathFor(project));
    return saved ? 0 : fail(saved.message);
}

int list(const QString& project, const QStringList& args)
{
    Options opts(args, {}, {QStringLiteral("--json")});
    if (!opts.ok() || !opts.positional().isEmpty())
        return usage(opts.ok() ? QString() : opts.error());
    const auto list = loadSignsForCli(project);
    if (!list)
        return 1;
    const QList<Sign> signs = list->signs();
    if (opts.has(QStringLiteral("--json"))) {
        QJsonArray array;
        // A sign without a site gets a JSON null for site rather than an empty string.
        for (const Sign& s : signs)
            array.append(
                QJsonObject{{QStringLiteral("name"), s.name},
                            {QStringLiteral("link"), s.link},
                            {QStringLiteral("class"), QString(QLatin1Char(s.cardClass))},
                            {QStringLiteral("address"), s.address},
                            {QStringLiteral("baud"), s.baudRate},
                            {QStringLiteral("groups"), QJsonArray::fromStringList(s.groups)},
                            {QStringLiteral("site"), s.site.isEmpty() ? QJsonValue() : QJsonValue(s.site)}});
        out(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)));
        return 0;
    }
    int nameWidth = 4;
    int linkWidth = 4;
    // The site column only when a sign has a site, so a list of local signs
    // reads as it always did.
    int siteWidth = 0;
    for (const Sign& s : signs) {
        nameWidth = std::max(nameWidth, columns(s.name));
        linkWidth = std::max(linkWidth, columns(s.link));
        if (!s.site.isEmpty())
            siteWidth = std::max({siteWidth, 4, columns(s.site)});
    }
    auto siteColumn = [siteWidth](const QString& site) {
        return siteWidth ? padded(site, siteWidth) + QLatin1String("  ") : QString();
    };
    QString text = padded(QStringLiteral("name"), nameWidth) + QLatin1String("  ") +
                   siteColumn(QStringLiteral("site")) + padded(QStringLiteral("link"), linkWidth) +
                   QStringLiteral("  class  address  baud    groups\n");
    // Column widths follow the header words: 5 for class, 7 for address, 6 for baud. trimmed()
    // strips trailing spaces when a sign has no groups.
    for (const Sign& s : signs)
        text += QStringLiteral("%1  %2%3  %4  %5  %6  %7")
                    .arg(padded(s.name, nameWidth), siteColumn(s.site), padded(s.link, linkWidth),
                         padded(QString(QLatin1Char(s.cardClass)), 5), padded(QString::number(s.address), 7),
                         padded(QString::number(s.baudRate), 6), s.groups.join(QLatin1Char(',')))
                    .trimmed() +
                QLatin1Char('\n');
    out(text);
    return 0;
}

int remove(const QString& project, const QStringList& args)
{
    // Takes exactly one argument, the sign name, with no options read; a name not in the list is
    // reported and the file is left as it was.
    if (args.size() != 1)
        return usage();
    auto list = loadSignsForCli(project);
    if (!list)
        return 1;
    if (!list->remove(args.first()))
        return fail(QStringLiteral("no sign named %1").arg(args.first()));
    const Status saved = list->save(SignList::pathFor(project));
    return saved ? 0 : fail(saved.message);
}

// The signs `selector` names in the project's list; prints why when there are none.
std::optional<QList<Sign>> chosenSigns(const QString& project, const QString& selector)
{
    const auto list = loadSignsForCli(project);
    if (!list)
        return std::nullopt;
    // The selector is a sign name, a group name or all, as the usage text has it. An empty
    // selection is an error, so a mistyped name does not pass as a run over no signs.
    QList<Sign> chosen = list->select(selector);
    if (chosen.isEmpty()) {
        fail(QStringLiteral("no sign or group named %1").arg(selector));
        return std::nullopt;
    }
    return chosen;
}

int test(const QString& project, const QStringList& args)
{
    Options opts(args, {}, {QStringLiteral("--json")});
    if (!opts.ok() || opts.positional().size() != 1)
        return usage(opts.ok() ? QString() : opts.error());
    const auto chosen = chosenSigns(project, opts.positional().first());
    if (!chosen)
        return 1;
    // No project document is passed, so the virtual card gets no screen settings frame for a test.
    VirtualSignHost virtualSign(virtualSignFor(project, *chosen));
    return printOutcomes(*chosen, testSigns(*chosen, virtualSign.resolver()),
                         opts.has(QStringLiteral("--json")));
}

// The control command the options name; on a fault prints why (exit 2).
std::optional<SignCommand> commandFromOptions(Options& opts, const ProjectDocument& state)
{
    const QString brightness = QStringLiteral("--brightness");
    const QString power = QStringLiteral("--power");
    const QString clock = QStringLiteral("--clock");
    // Exactly one of the three options must be given; adding up the three has() results counts
    // them.
    if (int(opts.has(brightness)) + int(opts.has(power)) + int(opts.has(clock)) != 1) {
        usage(QStringLiteral("give one of --brightness N, --power on|off, --clock now"));
        return std::nullopt;
    }
    if (opts.has(brightness)) {
        // Levels 1 to 200 fit the uint8_t the command takes. The command also gets the project's
        // screen settings.
        const auto level = opts.number(brightness, 1, 200);
        if (!level) {
            usage(opts.error());
            return std::nullopt;
        }
        return brightnessCommand(state.screen, static_cast<uint8_t>(*level));
    }
    if (opts.has(power)) {
        const QString value = opts.value(power);
        if (value != QLatin1String("on") && value != QLatin1String("off")) {
            usage(QStringLiteral("--power must be on or off"));
            return std::nullopt;
        }
        return powerCommand(value == QLatin1String("on"));
    }
    // --clock accepts only the word now. clockCommand is given a function that reads the
    // computer's clock rather than a fixed time, together with the project's screen settings.
    if (opts.value(clock) != QLatin1String("now")) {
        usage(QStringLiteral("--clock must be now"));
        return std::nullopt;
    }
    return clockCommand([] { return QDateTime::currentDateTime(); }, state.screen);
}

int command(const QString& project, const QStringList& args)
{
    Options opts(args, {QStringLiteral("--brightness"), QStringLiteral("--power"), QStringLiteral("--clock")},
                 {QStringLiteral("--json")});
    if (!opts.ok() || opts.positional().size() != 1)
        return usage(opts.ok() ? QString() : opts.error());
    // The selection is checked before the project is loaded, and the project is loaded before the
    // command is built, because brightness and clock commands take the project's screen settings.
    const auto chosen = chosenSigns(project, opts.positional().first());
    if (!chosen)
        return 1;
    ProjectDocument state;
    if (!loadProjectForCli(state, project))
        return 1;
    const std::optional<SignCommand> sent = commandFromOptions(opts, state);
    if (!sent)
        return 2;
    // Unlike test, the project document is passed here, so the virtual card also gets the screen
    // settings frame.
    VirtualSignHost virtualSign(virtualSignFor(project, *chosen, &state));
    return printOutcomes(*chosen, commandSigns(*chosen, *sent, virtualSign.resolver()),
                         opts.has(QStringLiteral("--json")));
}

int signs(const QStringList& args)
{
    // The project path comes before the subcommand: args[0] is the project, args[1] the
    // subcommand, and the rest goes to that subcommand.
    if (args.size() < 2)
        return usage();
    const QString project = args.at(0);
    const QString sub = args.at(1);
    const QStringList rest = args.mid(2);
    if (sub == QLatin1String("add"))
        return add(project, rest);
    if (sub == QLatin1String("list"))
        return list(project, rest);
    if (sub == QLatin1String("remove"))
        return remove(project, rest);
    if (sub == QLatin1String("test"))
        return test(project, rest);
    if (sub == QLatin1String("command"))
        return command(project, rest);
    return usage(QStringLiteral("unknown signs command %1").arg(sub));
}

} // namespace

static const CliCommand
    kSigns("signs",
           "signs PROJECT.kvp add NAME --link LINK [--class A|B|C] [--address N] [--baud N] [--group G]... "
           "[--site SITE] | "
           "list [--json] | remove NAME | test NAME|GROUP|all [--json] | "
           "command NAME|GROUP|all --brightness N|--power on|off|--clock now [--json]",
           "Keeps the project's list of signs in signs.ini beside the project file (UTF-8, one [NAME] "
           "section per sign; comments and unknown keys are kept). LINK is a serial device such as "
           "/dev/ttyUSB0, tcp://HOST:PORT or rfc2217://HOST:PORT for a serial device server, or "
           "虚拟显示屏 for the built-in virtual card. --class defaults to B, --address (1-128) to 1, "
           "--baud to 9600; --group may be repeated. --site names the site whose agent drives the sign "
           "(a site's name, and the name of a sign at a site, cannot be empty or hold '/', '+' or '#': "
           "they are parts of the broker's topics). 'list' prints the signs (a table, or JSON with "
           "--json); 'remove' takes a sign out; 'test' sends the communication test to a sign, every "
           "sign of a group, or all, and prints one result line per sign (exit status 1 when any "
           "sign did not answer). 'command' sends one control command to a sign, a group or all: "
           "--brightness N sets the day and night brightness to level N (1 darkest .. 200 brightest; "
           "the day and night start times are the project's); --power on|off switches the signs on or "
           "off; --clock now sets each card's clock to the computer's time and its power timer to "
           "the project's times. Signs on different links are reached at the same time, signs "
           "sharing a link one after the other; one result line per sign follows (a table, or JSON "
           "with --json), and the exit status is 1 when any sign failed.",
           signs);

} // namespace dotsign::cli
