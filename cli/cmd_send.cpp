/*
 * Downloads a project's programs to controller cards in one of two ways, chosen by the options.
 * With --port, one link is parsed, the project is loaded, and a serial device is checked to exist.
 * After confirmation, the project's port and speed are set and the download runs through
 * SignConnection, with a progress bar on stderr. With --to, signs are picked from the project's
 * sign list; the project is rendered once and FleetSend sends it to all of them, finished by
 * printOutcomes. Both ways ask for confirmation unless --yes is given, and the answer is taken as
 * no when stdin is not a terminal.
 */
#include "cli/command.h"
#include "cli/options.h"
#include "cli/projectload.h"
#include "cli/signscli.h"
#include "download/download.h"
#include "link/signconnection.h"
#include "project/linksettings.h"
#include "render/fonts.h"

#include <QEventLoop>
#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace dotsign::cli {

namespace {

// The leading newline ends a progress bar line that was drawn with a carriage return and no
// newline.
void printMessage(const Status& s)
{
    std::fprintf(stderr, "\ndotsign-cli: %s\n", s.message.toUtf8().constData());
}

// "正在下载节目2 [##########----------]  50%" on one line of stderr.
class ProgressBar
{
public:
    // m_percent is reset to -1 so the next program draws even when its first percentage matches
    // the last one drawn.
    void start(int program)
    {
        m_program = program;
        m_percent = -1;
        if (m_terminal)
            draw(0);
    }
    void update(qint64 done, qint64 total)
    {
        // Integer division rounds down: 512 of 2048 bytes gives 25. A total of 0 counts as 100.
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        // A log file gets one line per program, a terminal a moving bar.
        if (percent != m_percent && (m_terminal || percent == 100))
            draw(percent);
    }
    void finish()
    {
        if (m_terminal)
            std::fprintf(stderr, "\n");
    }

private:
    void draw(int percent)
    {
        m_percent = percent;
        // Each of the 20 cells stands for 5%, so 50% draws 10 '#' and 10 '-'.
        const int filled = percent / 5;
        const std::string bar = std::string(static_cast<size_t>(filled), '#') +
                                std::string(static_cast<size_t>(20 - filled), '-');
        // On a terminal the line starts with "\r" and has no newline, so it is redrawn in place.
        // Elsewhere each draw is its own line.
        std::fprintf(stderr, "%s%s [%s] %3d%%%s", m_terminal ? "\r" : "",
                     QStringLiteral("正在下载节目%1").arg(m_program).toUtf8().constData(), bar.c_str(),
                     percent, m_terminal ? "" : "\n");
        std::fflush(stderr);
    }
    int m_program = 0;
    int m_percent = -1;
    // Whether stderr is a terminal is decided once, when the bar is constructed.
    bool m_terminal = isatty(STDERR_FILENO) != 0;
};

// Only "y", "Y" or "yes" confirm. Any other answer, end of input, or a stdin that is not a
// terminal counts as no, so scripts must pass --yes.
bool confirmed()
{
    std::fprintf(stderr, "%s [y/N] ",
                 QStringLiteral("请确定是否发送当前这些节目到显示屏内?").toUtf8().constData());
    std::string answer;
    if (!isatty(STDIN_FILENO) || !std::getline(std::cin, answer))
        return false;
    return answer == "y" || answer == "Y" || answer == "yes";
}

// Renders the project once and sends it to every sign `selector` names in
// the project's sign list, lines in parallel.
int sendToMany(const QString& projectFile, const QString& selector, bool yes, bool json)
{
    const auto list = loadSignsForCli(projectFile);
    if (!list)
        return 1;
    // The selector names a sign, a group or "all"; a selection with no signs ends the command
    // before anything renders.
    const QList<Sign> chosen = list->select(selector);
    if (chosen.isEmpty())
        return fail(
            QStringLiteral("no sign or group named %1 in %2").arg(selector, SignList::pathFor(projectFile)));
    installLedFontSubstitutions();
    ProjectDocument state;
    if (!loadProjectForCli(state, projectFile))
        return 1;
    // The confirmation comes after both loads, so list and project errors are reported without a
    // prompt.
    if (!yes && !confirmed())
        return fail(QStringLiteral("nothing sent (answer y, or pass --yes)"));
    LedPlanes planes;
    RenderWriteBack writeBack(state, printMessage);
    // One rendered content, held as a shared const object, is sent to every chosen sign.
    auto project = std::make_shared<const ScreenContent>(
        renderScreen(state, planes, printMessage, writeBack.hook()).content);
    VirtualSignHost virtualSign(virtualSignFor(projectFile, chosen, &state));
    FleetSend send(project, chosen, virtualSign.resolver());
    const bool terminal = isatty(STDERR_FILENO) != 0;
    // The per-sign line appears only on a terminal; printOutcomes reports every sign either way.
    // The lambda captures chosen and send by reference, and both outlive the loop.
    QObject::connect(&send, &FleetSend::signFinished, &send, [&](int i) {
        if (terminal)
            std::fprintf(stderr, "%s: %s\n", chosen.at(i).name.toUtf8().constData(),
                         stateWord(send.outcomes().at(i).state));
    });
    QEventLoop loop;
    QObject::connect(&send, &FleetSend::finished, &loop, &QEventLoop::quit);
    send.start();
    loop.exec();
    return printOutcomes(chosen, send.outcomes(), json);
}

} // namespace

// --to without --port goes to the many-sign path. Having both or neither, or not exactly one
// project file, is a usage error with exit status 2.
static int send(const QStringList& args)
{
    Options opts(args, {QStringLiteral("--port"), QStringLiteral("--to")},
                 {QStringLiteral("--yes"), QStringLiteral("--json")});
    if (opts.ok() && opts.positional().size() == 1 && opts.has(QStringLiteral("--to")) &&
        !opts.has(QStringLiteral("--port")))
        return sendToMany(opts.positional().first(), opts.value(QStringLiteral("--to")),
                          opts.has(QStringLiteral("--yes")), opts.has(QStringLiteral("--json")));
    if (!opts.ok() || opts.positional().size() != 1 || !opts.has(QStringLiteral("--port")) ||
        opts.has(QStringLiteral("--to")))
        return fail(
            opts.ok()
                ? QStringLiteral("usage: dotsign-cli send PROJECT.kvp --port DEVICE|tcp://HOST:PORT|"
                                 "rfc2217://HOST:PORT [--yes]\n"
                                 "       dotsign-cli send PROJECT.kvp --to NAME|GROUP|all [--yes] [--json]")
                : opts.error(),
            2);
    QString invalid;
    const std::optional<LinkAddress> address =
        parseLinkAddress(opts.value(QStringLiteral("--port")), &invalid);
    if (!address)
        return fail(invalid, 2);
    installLedFontSubstitutions();
    ProjectDocument state;
    if (!loadProjectForCli(state, opts.positional().first()))
        return 1;
    if (!address->isNetwork() && !QFileInfo::exists(address->portName))
        return fail(QStringLiteral("电脑可能没有串口请检查后再操作。 (%1)").arg(address->portName));
    if (!opts.has(QStringLiteral("--yes")) && !confirmed())
        return fail(QStringLiteral("nothing sent (answer y, or pass --yes)"));

    // The link text and the project's screen speed replace the project's serial settings for this
    // send only.
    state.serial.portName = address->text();
    state.serial.baudRate = speedFromBaudRate(state.screen.baudRate);
    SignConnection connection(projectEndpoint(state));
    LedPlanes planes;
    ProgressBar bar;
    DownloadObserver observer;
    // The observer's callbacks drive the progress bar; notes and render write-backs are reported
    // on stderr.
    observer.programStarted = [&](int n, qint64) { bar.start(n); };
    observer.progress = [&](qint64 done, qint64 total) { bar.update(done, total); };
    observer.note = printMessage;
    RenderWriteBack writeBack(state, printMessage);
    observer.rendered = writeBack.hook();
    const SendResult sent = connection.download(
        [&](DownloadSink& sink) { return downloadProject(state, planes, sink, observer); }, observer.note);
    bar.finish();
    // Done means the card acknowledged every frame. A truthy result that is not Done means some
    // frames went unanswered. Anything else is a link failure, whose reason is appended when it is
    // explained and not already in the message.
    if (sent.outcome() == SendOutcome::Done)
        return 0;
    // Frames the card left unanswered: it may show the programs or not.
    if (sent)
        return fail(unansweredNote(sent.frames));
    // A network link says which server failed and how.
    const ExchangeResult& line = sent.lineFailure;
    QString message = sent.status.message;
    if (line.explained && !message.contains(line.reason))
        message += QLatin1Char('\n') + line.reason;
    return fail(message);
}

static const CliCommand
    kSend("send",
          "send PROJECT.kvp --port DEVICE|tcp://HOST:PORT|rfc2217://HOST:PORT [--yes] | "
          "--to NAME|GROUP|all [--yes] [--json]",
          "Downloads every program of the project to the controller card on DEVICE (for "
          "example /dev/ttyUSB0), or behind the serial device server at HOST:PORT (tcp:// "
          "passes the bytes unchanged; rfc2217:// also sets the server's serial port to "
          "the project's speed), at the project's speed, showing progress on stderr. "
          "With --to instead of --port, the project is rendered once and sent to a sign, "
          "every sign of a group, or all signs of the project's sign list (see 'signs'), "
          "each with its own link, class, address and speed: signs on different links at "
          "the same time, signs sharing a link one after the other. One result line per "
          "sign follows (a table, or JSON with --json, whose \"outcome\" is done, unconfirmed or "
          "failed and \"unacknowledged\" counts the frames the card left unanswered). A sign is done "
          "only when its card acknowledged every frame; the exit status is 0 only when every sign "
          "is done, 1 otherwise (2 for a usage error). Asks for confirmation unless --yes is given.",
          send);

} // namespace dotsign::cli
