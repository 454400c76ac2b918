/*
 * Runs the sign service in the foreground. It parses the listen address, the interval, the TLS
 * options and the optional broker options (turned into a site publisher config), then loads the
 * project and its sign list. Next it builds the SignService, the AccessControl over the password
 * file and the WebServer, with TLS when asked. The site publisher starts before the service, so it
 * hears of the first rendering. Then come the URL, the certificate fingerprint and the setup
 * token. SIGINT and SIGTERM are routed through a socket pair into the Qt event loop, and the
 * publisher is stopped once that loop returns.
 */
#include "cli/brokercli.h"
#include "cli/command.h"
#include "cli/options.h"
#include "cli/projectload.h"
#include "cli/signscli.h"
#include "render/fonts.h"
#include "service/access.h"
#include "service/signservice.h"
#include "service/sitepublisher.h"
#include "service/tlscredentials.h"
#include "service/webserver.h"
#include "sites/siterevisions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace dotsign::cli {

namespace {

// The socket pair behind the signal handling: end 0 is watched by a QSocketNotifier, and end 1 is
// written by the handler. Both ends are -1 until the pair is created.
int g_signalPipe[2] = {-1, -1};

// The handler only writes one byte, which is allowed inside a signal handler. Quitting happens
// later in the event loop, and a failed write is ignored.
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
    // Port 0 passes here; it asks the system for a free port.
    if (!ok || number < 0 || number > 65535 || !address->setAddress(host))
        return false;
    *port = static_cast<quint16>(number);
    return true;
}

// The token sets the first password from another computer, once, within its
// lifetime. Whatever reads this output (the system journal keeps a service's
// output for weeks) can use it until then, so the operator is told.
void printSetupToken(AccessControl& access)
{
    // Once the password is set, no token is made at all.
    if (access.passwordSet()) {
        std::fprintf(stderr, "dotsign-cli: the page's password is already set; --token makes no token\n");
        return;
    }
    // The expiry is shown as local hours and minutes only.
    const QByteArray token = access.makeToken();
    const QString until =
        QDateTime::fromMSecsSinceEpoch(access.tokenExpiresMs()).toString(QStringLiteral("HH:mm"));
    // The warning first: whoever waits for the token line has it by then.
    std::fprintf(stderr,
                 "dotsign-cli: the setup token sets the page's first password once, until %s; anyone who can "
                 "read this output (a system journal keeps it) can use it until then\n",
                 until.toUtf8().constData());
    std::fflush(stderr);
    out(QStringLiteral("setup token: %1\n").arg(QString::fromLatin1(token)));
}

// The certificate and key of --tls: the operator's (--tls-cert, --tls-key)
// or the service's own beside its password file, made on first use.
TlsCredentialsResult credentialsFor(const Options& opts, const QString& settingsFile,
                                    const QHostAddress& address, const QStringList& hostNames)
{
    if (opts.has(QStringLiteral("--tls-cert")))
        return loadTlsCredentials(opts.value(QStringLiteral("--tls-cert")),
                                  opts.value(QStringLiteral("--tls-key")));
    // The service's own certificate covers the --host names, the machine's names and the listen
    // address as text.
    QStringList names = hostNames + HostPolicy::machineNames();
    names.append(address.toString());
    return ownTlsCredentials(QFileInfo(settingsFile).absolutePath(), names);
}

// The broker options of serve: where the sites' content goes, and the key it is signed with.
std::optional<SitePublisherConfig> sitePublisherFor(const Options& opts, const QString& projectFile)
{
    QString error;
    auto broker = brokerFromOptions(opts, &error);
    const QString fleet =
        broker ? fleetFromOptions(opts, QFileInfo(projectFile).absoluteDir().dirName(), &error) : QString();
    // When the broker and the fleet parse fine, the error is empty, so the missing --signing-key
    // gets its own message. Every failure here exits with status 2.
    if (!broker || fleet.isEmpty() || !opts.has(QStringLiteral("--signing-key"))) {
        fail(error.isEmpty() ? QStringLiteral("--broker needs --signing-key") : error, 2);
        return std::nullopt;
    }
    Status status;
    auto key = SigningKey::load(opts.value(QStringLiteral("--signing-key")), &status);
    if (!key) {
        fail(status.message);
        return std::nullopt;
    }
    SitePublisherConfig config;
    config.broker = std::move(*broker);
    config.fleet = fleet;
    config.key = std::move(key);
    config.revisionsFile = siterevisions::pathFor(projectFile);
    config.homeAssistant = opts.has(QStringLiteral("--homeassistant"));
    return config;
}

} // namespace

static int serve(const QStringList& args)
{
    Options opts(args,
                 QStringList{QStringLiteral("--listen"), QStringLiteral("--interval"),
                             QStringLiteral("--host"), QStringLiteral("--tls-cert"),
                             QStringLiteral("--tls-key"), QStringLiteral("--signing-key")} +
                     brokerOptionNames(),
                 {QStringLiteral("--token"), QStringLiteral("--tls"), QStringLiteral("--homeassistant")});
    if (!opts.ok() || opts.positional().size() != 1)
        return fail(
            opts.ok()
                ? QStringLiteral("usage: dotsign-cli serve PROJECT.kvp [--listen ADDR:PORT] "
                                 "[--host NAME[,NAME...]] [--interval SECONDS] [--token] "
                                 "[--tls [--tls-cert FILE --tls-key FILE]] [--broker URL --signing-key FILE "
                                 "[--broker-user U] [--broker-password-file F] [--broker-ca F] "
                                 "[--fleet ID] [--homeassistant]]")
                : opts.error(),
            2);
    // A certificate needs its key and the other way round; --tls-cert alone also turns TLS on.
    if (opts.has(QStringLiteral("--tls-cert")) != opts.has(QStringLiteral("--tls-key")))
        return fail(QStringLiteral("--tls-cert and --tls-key go together"), 2);
    const bool tls = opts.has(QStringLiteral("--tls")) || opts.has(QStringLiteral("--tls-cert"));
    QHostAddress address(QHostAddress::LocalHost);
    quint16 port = 8080;
    if (opts.has(QStringLiteral("--listen")) &&
        !parseListen(opts.value(QStringLiteral("--listen")), &address, &port))
        return fail(QStringLiteral("--listen wants ADDRESS:PORT, for example 127.0.0.1:8080 or 0.0.0.0:8080"),
                    2);
    bool intervalOk = true;
    // The value may be fractional: 0.5 gives 500 ms, and 0 is allowed.
    const double interval =
        opts.value(QStringLiteral("--interval"), QStringLiteral("5")).toDouble(&intervalOk);
    if (!intervalOk || interval < 0 || interval > 86400)
        return fail(QStringLiteral("--interval wants seconds between 0 and 86400"), 2);

    const QString projectFile = opts.positional().first();
    std::optional<SitePublisherConfig> sites;
    // --signing-key and --homeassistant are refused without --broker.
    if (opts.has(QStringLiteral("--broker"))) {
        auto config = sitePublisherFor(opts, projectFile);
        if (!config)
            return 2;
        sites = std::move(config);
    } else if (opts.has(QStringLiteral("--signing-key"))) {
        return fail(QStringLiteral("--signing-key goes with --broker"), 2);
    } else if (opts.has(QStringLiteral("--homeassistant"))) {
        return fail(QStringLiteral("--homeassistant goes with --broker"), 2);
    }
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
    // A password file that cannot be loaded stops the command before anything listens.
    if (const Status loaded = access.load(); !loaded)
        return fail(loaded.message);

    WebOptions webOptions;
    // The list is split on commas and empty pieces are dropped: "a, b,," gives "a" and "b" after
    // trimming.
    for (const QString& name :
         opts.value(QStringLiteral("--host")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        webOptions.hostNames.append(name.trimmed());
    std::optional<TlsCredentials> credentials;
    if (tls) {
        TlsCredentialsResult result = credentialsFor(opts, AccessControl::pathFor(state.projectFilePath),
                                                     address, webOptions.hostNames);
        if (!result.credentials)
            return fail(result.status.message);
        credentials = std::move(result.credentials);
        webOptions.tls = credentials->serverConfiguration();
    }
    WebServer web(service, access, webOptions);
    if (const Status listening = web.listen(address, port); !listening)
        return fail(listening.message);
    // Any address that is not loopback gets a warning, and without TLS the warning also names
    // plain HTTP.
    if (!address.isLoopback())
        std::fprintf(stderr,
                     tls ? "dotsign-cli: warning: the page is open to the network at %s:%u (HTTPS only); "
                           "anyone who can reach it can try the password\n"
                         : "dotsign-cli: warning: the page is open to the network at %s:%u over plain HTTP; "
                           "anyone who can reach it can try the password, and anyone on the network's way "
                           "can read it and the session cookie (--tls serves it over HTTPS)\n",
                     address.toString().toUtf8().constData(), unsigned(web.port()));
    std::unique_ptr<SitePublisher> publisher;
    if (sites) {
        // Before the first round, so that it hears of its rendering.
        publisher = std::make_unique<SitePublisher>(service, std::move(*sites));
        publisher->start();
    }
    // The publisher is already running when the service starts; a failed start ends the command.
    if (const Status started = service.start(); !started)
        return fail(started.message);

    out(QStringLiteral("DotSign service on %1\n").arg(web.localUrl()));
    if (credentials) {
        if (credentials->made)
            std::fprintf(stderr, "dotsign-cli: made the page's certificate %s and its key %s\n",
                         credentials->certificateFile.toUtf8().constData(),
                         credentials->keyFile.toUtf8().constData());
        // What the phone's browser shows as the certificate's SHA-256: the
        // same, or someone stands between the phone and this computer.
        out(QStringLiteral("certificate SHA-256 fingerprint: %1\n").arg(credentials->fingerprint()));
    }
    if (opts.has(QStringLiteral("--token")))
        printSetupToken(access);

    // SIGINT and SIGTERM end the event loop through a pipe, so the service
    // stops between two events and its journal and files stay whole.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return fail(QStringLiteral("cannot set up the signal handler"));
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [] { QCoreApplication::quit(); });
    // sa_flags stays zero, so system calls interrupted by these signals are not restarted.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    QCoreApplication::exec();
    // The publisher is stopped only after the event loop has returned.
    if (publisher)
        publisher->stop();
    return 0;
}

// Registers the command under the name "serve", with its synopsis and help text.
static const CliCommand kServe(
    "serve",
    "serve PROJECT.kvp [--listen ADDR:PORT] [--host NAME[,NAME...]] [--interval SECONDS] [--token] "
    "[--tls [--tls-cert FILE --tls-key FILE]] [--broker URL --signing-key FILE [--broker-user U] "
    "[--broker-password-file F] [--broker-ca F] [--fleet ID] [--homeassistant]]",
    "Runs the sign service in the foreground until SIGINT or SIGTERM. It watches the project, its zone "
    "files, the data files of its bound zones and the sign list; when what a sign shows changes, the "
    "project is rendered once and sent to the signs that hold something else, at most once per interval "
    "(default 5 seconds), after the pre-send check finds no errors. A sign that fails is tried again after "
    "5, 10, 20 ... seconds, at most 5 minutes apart. Every send is written to the journal "
    "\".dotsign-service.journal\" in the project folder (see 'status'). The page for phones is served on "
    "127.0.0.1:8080 unless --listen says otherwise (0.0.0.0:8080 opens it to the network; port 0 takes a "
    "free port). The page answers only to this machine's own addresses and names and to those --host "
    "lists (the names people type to reach it). Its password is set on first use from this computer; "
    "--token prints a setup token that sets it once from another computer, for an hour. --tls serves the "
    "page "
    "over HTTPS only, with the PEM certificate and key that --tls-cert and --tls-key name or else with a "
    "certificate the service makes on first use with the openssl command and keeps beside its password "
    "(\".dotsign-service.crt\" and \".dotsign-service.key\", mode 0600); the certificate's SHA-256 "
    "fingerprint is printed at start, to compare with the one the phone's browser shows. With --broker, "
    "signs "
    "the sign list puts at a site are not sent to from here: on every round whose rendering differs from "
    "what a site last got, its content is published as 'publish' does (signed with --signing-key, revisions "
    "in site-revisions.json), and what the sites' agents report of their signs shows on the page and in "
    "'status'. A broker that is down stops no local sign; the latest content goes out when it is back. "
    "The central's availability is kept on dotsign/FLEET/central/availability: 'online' while it is "
    "connected, 'offline' (its last will) once it is gone. --homeassistant also announces the central to "
    "Home Assistant by MQTT discovery (retained configs under homeassistant/): a text per zone the page may "
    "edit (sets go through the page's checks and journal, origin \"Home Assistant\"; a refused one puts "
    "the zone's real text back), a \"send now\" button and a sensor per sign with its state. A zone text "
    "longer than 255 characters shows as unavailable there (the page still edits it).",
    serve);

} // namespace dotsign::cli
