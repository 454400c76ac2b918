// dotsign-cli agent: drives the signs of one site from the content the
// central publishes on the broker (sites/siteagent.h).

#include "cli/brokercli.h"
#include "cli/command.h"
#include "cli/options.h"
#include "cli/stopsignals.h"
#include "sites/siteagent.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <cstdio>

namespace dotsign::cli {

namespace {

// Printed instead of a parse error when the options parse but a required one is missing or a
// positional argument was given.
const char* const kUsage =
    "usage: dotsign-cli agent --broker URL --site SITE --signs FILE [--state DIR] [--trust PUBLIC_KEY] "
    "[--broker-user U] [--broker-password-file F] [--broker-ca F] [--fleet ID]";

// Each line goes to stderr, prefixed with the local time in ISO 8601 without milliseconds, and is
// flushed at once.
void logLine(const QString& message)
{
    std::fprintf(stderr, "%s %s\n", QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8().constData(),
                 message.toUtf8().constData());
    std::fflush(stderr);
}

// The signs of FILE this agent drives: those of its site, and those without one.
std::optional<QList<Sign>> siteSigns(const QString& file, const QString& site, QString* error)
{
    Status status;
    const auto list = SignList::load(file, &status);
    if (!list) {
        *error = status.message;
        return std::nullopt;
    }
    // This check comes after a successful load, so a missing file is reported as missing rather
    // than as a list without signs.
    if (!QFileInfo::exists(file)) {
        *error = QStringLiteral("no sign list at %1").arg(file);
        return std::nullopt;
    }
    QList<Sign> signs;
    for (const Sign& sign : list->signs()) {
        // A sign with no site belongs to every site; for site "north", signs of "north" and signs
        // with no site are kept, and "south" is skipped.
        if (!sign.site.isEmpty() && sign.site != site)
            continue;
        // Sign names become topic levels, so one unusable name stops the agent rather than being
        // skipped silently.
        if (const QString problem = topicLevelProblem(sign.name); !problem.isEmpty()) {
            *error = QStringLiteral("%1: the sign \"%2\" cannot be part of a broker topic: %3")
                         .arg(file, sign.name, problem);
            return std::nullopt;
        }
        signs.append(sign);
    }
    if (signs.isEmpty()) {
        *error = QStringLiteral("%1 has no sign for the site %2").arg(file, site);
        return std::nullopt;
    }
    return signs;
}

int agent(const QStringList& args)
{
    Options opts(args,
                 brokerOptionNames() + QStringList{QStringLiteral("--site"), QStringLiteral("--signs"),
                                                   QStringLiteral("--state"), QStringLiteral("--trust")},
                 {});
    // Every mistake in the invocation, including the checks down to the fleet, exits 2; problems
    // with the sign list or the key use fail's default code.
    if (!opts.ok() || !opts.positional().isEmpty() || !opts.has(QStringLiteral("--site")) ||
        !opts.has(QStringLiteral("--signs")))
        return fail(opts.ok() ? QString::fromUtf8(kUsage) : opts.error(), 2);
    SiteAgentConfig config;
    config.site = opts.value(QStringLiteral("--site"));
    QString error;
    if (const QString problem = topicLevelProblem(config.site); !problem.isEmpty())
        return fail(
            QStringLiteral("the site \"%1\" cannot be part of a broker topic: %2").arg(config.site, problem),
            2);
    const auto broker = brokerFromOptions(opts, &error);
    if (!broker)
        return fail(error, 2);
    const QString signsFile = opts.value(QStringLiteral("--signs"));
    // The fallback fleet is the name of the folder holding the sign list: /srv/city/signs.list
    // gives "city".
    config.fleet = fleetFromOptions(opts, QFileInfo(signsFile).absoluteDir().dirName(), &error);
    if (config.fleet.isEmpty())
        return fail(error, 2);
    const auto signs = siteSigns(signsFile, config.site, &error);
    if (!signs)
        return fail(error);
    config.broker = *broker;
    config.signs = *signs;
    // By default this is <generic data folder>/dotsign-agent/FLEET/SITE, so agents of different
    // fleets or sites on one machine keep separate states.
    config.stateDir =
        opts.value(QStringLiteral("--state"),
                   QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                       .filePath(QStringLiteral("dotsign-agent/%1/%2").arg(config.fleet, config.site)));
    // Without --trust, the key given to this site's state folder; never none.
    const QString trust = opts.value(QStringLiteral("--trust"),
                                     QDir(config.stateDir).filePath(QLatin1String(kPublicKeyFileName)));
    Status status;
    const auto key = loadPublicKey(trust, &status);
    if (!key)
        return fail(status.message +
                    QStringLiteral(" (the agent takes content signed by the key of --trust only)"));
    config.trusted = *key;
    config.host = QSysInfo::machineHostName();
    config.pid = QCoreApplication::applicationPid();

    SiteAgent site(config);
    int exitCode = 0;
    // Using site as the context ties both connections to its lifetime.
    QObject::connect(&site, &SiteAgent::note, &site, logLine);
    // exitCode is captured by reference; this is valid because the event loop, the only place the
    // signal can be handled, returns before agent does.
    QObject::connect(&site, &SiteAgent::refused, &site, [&exitCode](const QString& message) {
        logLine(message);
        exitCode = 1;
        QCoreApplication::quit();
    });
    // Failing here returns before start, so there is nothing to stop.
    if (!catchStopSignals(&site))
        return fail(QStringLiteral("cannot catch SIGINT/SIGTERM"));
    if (const Status started = site.start(); !started)
        return fail(started.message);
    logLine(QStringLiteral("agent for site %1 of fleet %2: %3 sign(s), state in %4")
                .arg(config.site, config.fleet)
                .arg(config.signs.size())
                .arg(config.stateDir));
    // Runs until quit is called, by a refusal or a stop signal; stop is called only after the loop
    // ends, on either path.
    QCoreApplication::exec();
    site.stop();
    return exitCode;
}

const CliCommand kAgent(
    "agent",
    "agent --broker URL --site SITE --signs FILE [--state DIR] [--trust PUBLIC_KEY] [--broker-user U] "
    "[--broker-password-file F] [--broker-ca F] [--fleet ID]",
    "Runs the agent of one site until SIGINT or SIGTERM: it connects to the broker (mqtt:// or mqtts://, "
    "trying again with a growing pause while it is away), says the site is online (offline as its last "
    "will), takes the site's content that the central publishes, signed by the key of --trust (default: "
    "signing.pub in the state folder) and newer than what it holds, and sends it to each sign of FILE "
    "(a sign list; its signs of this site and those without a site) that does not hold it yet, one line "
    "at a time per link. Each sign's state (waiting, sending, done, failed) is published when a send "
    "starts and ends. Refused content changes nothing on the signs; their states say why. The state "
    "folder (--state, default under the user's data folder) keeps the content and what each card "
    "confirmed, so a restarted agent finishes what it was doing. --fleet defaults to the name of the "
    "folder of FILE. Refuses to start, exit 1, when another agent is online for the site. The password is "
    "read from --broker-password-file. See docs/sites.md.",
    agent);

} // namespace

} // namespace dotsign::cli
