#include "cli/command.h"
#include "cli/options.h"
#include "cli/projectload.h"
#include "cli/signscli.h"
#include "render/fonts.h"
#include "service/access.h"
#include "service/signservice.h"
#include "service/webserver.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace dotsign::cli {

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// "ADDR:PORT", "[V6]:PORT", "ADDR" or ":PORT"; the port defaults to 8080.
bool parseListen(const QString& text, QHostAddress* address, quint16* port)
{
    QString host = text, portText = QStringLiteral("8080");
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0 || (close + 1 < text.size() && text.at(close + 1) != QLatin1Char(':')))
            return false;
        host = text.mid(1, close - 1);
        if (close + 1 < text.size())
            portText = text.mid(close + 2);
    } else if (text.count(QLatin1Char(':')) == 1) {
        host = text.section(QLatin1Char(':'), 0, 0);
        portText = text.section(QLatin1Char(':'), 1);
    }
    if (host.isEmpty() || host == QLatin1String("localhost"))
        host = QStringLiteral("127.0.0.1");
    bool ok = false;
    const int number = portText.toInt(&ok);
    if (!ok || number < 0 || number > 65535 || !address->setAddress(host))
        return false;
    *port = static_cast<quint16>(number);
    return true;
}

} // namespace

static int serve(const QStringList& args)
{
    Options opts(args, {QStringLiteral("--listen"), QStringLiteral("--interval")},
                 {QStringLiteral("--token")});
    if (!opts.ok() || opts.positional().size() != 1)
        return fail(opts.ok() ? QStringLiteral("usage: dotsign-cli serve PROJECT.kvp [--listen ADDR:PORT] "
                                               "[--interval SECONDS] [--token]")
                              : opts.error(),
                    2);
    QHostAddress address(QHostAddress::LocalHost);
    quint16 port = 8080;
    if (opts.has(QStringLiteral("--listen")) &&
        !parseListen(opts.value(QStringLiteral("--listen")), &address, &port))
        return fail(QStringLiteral("--listen wants ADDRESS:PORT, for example 127.0.0.1:8080 or 0.0.0.0:8080"),
                    2);
    bool intervalOk = true;
    const double interval =
        opts.value(QStringLiteral("--interval"), QStringLiteral("5")).toDouble(&intervalOk);
    if (!intervalOk || interval < 0 || interval > 86400)
        return fail(QStringLiteral("--interval wants seconds between 0 and 86400"), 2);

    const QString projectFile = opts.positional().first();
    installLedFontSubstitutions();
    ProjectDocument state; // the screen the built-in virtual card is built into
    if (!loadProjectForCli(state, projectFile))
        return 1;
    const auto list = loadSignsForCli(projectFile);
    if (!list)
        return 1;
    VirtualSignHost virtualSign(virtualSignFor(state.projectFilePath, list->signs(), &state));

    ServiceOptions options;
    options.projectFile = state.projectFilePath;
    options.intervalMs = static_cast<qint64>(interval * 1000);
    options.resolve = virtualSign.resolver();
    SignService service(options);

    AccessLimits limits;
    // Shorter sessions for tests (see service/webserver.h).
    if (const int seconds = qEnvironmentVariableIntValue("DOTSIGN_SESSION_SECONDS"); seconds > 0)
        limits.idleMs = limits.lifetimeMs = qint64(seconds) * 1000;
    if (const int seconds = qEnvironmentVariableIntValue("DOTSIGN_SERVICE_SESSION_IDLE_SECONDS"); seconds > 0)
        limits.idleMs = qint64(seconds) * 1000;
    AccessControl access(AccessControl::pathFor(state.projectFilePath), limits);
    if (const Status loaded = access.load(); !loaded)
        return fail(loaded.message);

    WebServer web(service, access);
    if (const Status listening = web.listen(address, port); !listening)
        return fail(listening.message);
    if (!address.isLoopback())
        std::fprintf(stderr,
                     "dotsign-cli: warning: the page is open to the network at %s:%u; anyone who can "
                     "reach it can try the password\n",
                     address.toString().toUtf8().constData(), unsigned(web.port()));
    if (const Status started = service.start(); !started)
        return fail(started.message);

    const QString host = address.isLoopback() || address.isNull() || address == QHostAddress::AnyIPv4 ||
                                 address == QHostAddress::Any
                             ? QStringLiteral("127.0.0.1")
                             : address.toString();
    out(QStringLiteral("DotSign service on http://%1:%2/\n").arg(host).arg(web.port()));
    if (opts.has(QStringLiteral("--token")))
        out(QStringLiteral("login token: %1\n").arg(QString::fromLatin1(access.makeToken())));

    // SIGINT and SIGTERM end the event loop through a pipe, so the service
    // stops between two events and its journal and files stay whole.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return fail(QStringLiteral("cannot set up the signal handler"));
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [] { QCoreApplication::quit(); });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    QCoreApplication::exec();
    return 0;
}

static const CliCommand kServe(
    "serve", "serve PROJECT.kvp [--listen ADDR:PORT] [--interval SECONDS] [--token]",
    "Runs the sign service in the foreground until SIGINT or SIGTERM. It watches the project, its zone "
    "files, the data files of its bound zones and the sign list; when what a sign shows changes, the "
    "project is rendered once and sent to the signs that hold something else, at most once per interval "
    "(default 5 seconds), after the pre-send check finds no errors. A sign that fails is tried again after "
    "5, 10, 20 ... seconds, at most 5 minutes apart. Every send is written to the journal "
    "\".dotsign-service.journal\" in the project folder (see 'status'). The page for phones is served on "
    "127.0.0.1:8080 unless --listen says otherwise (0.0.0.0:8080 opens it to the network; port 0 takes a "
    "free port); its password is set on first use from this computer. --token prints a login token for "
    "this run.",
    serve);

} // namespace dotsign::cli
