// dotsign-cli publish: the project's content to every site of its sign list,
// over the broker, once (sites/sitepublish.h).

#include "cli/brokercli.h"
#include "cli/command.h"
#include "cli/options.h"
#include "cli/projectload.h"
#include "cli/signscli.h"
#include "download/contentformat.h"
#include "download/programrender.h"
#include "render/fonts.h"
#include "sites/sitepublish.h"
#include "sites/siterevisions.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace dotsign::cli {

namespace {

// Returned with exit status 2 when the options parse but there is not exactly one project file or
// no --signing-key. The broker options in it come from brokerOptionNames().
const char* const kUsage =
    "usage: dotsign-cli publish PROJECT.kvp --broker URL --signing-key DIR/signing.key --yes [--wait "
    "SECONDS] "
    "[--json] [--broker-user U] [--broker-password-file F] [--broker-ca F] [--fleet ID]";

// A sign whose agent sent no report has an empty state, which reads "no report" here.
QString stateWordOf(const SitePublishResult::SignResult& sign)
{
    return sign.state ? QString::fromLatin1(signStateWord(sign.state->state)) : QStringLiteral("no report");
}

// Sites are sorted by name so the output order does not depend on hash order. JSON holds the fleet
// and a site array, plus a sign array only with --wait. The text form gives one line per site,
// then one line per sign when waiting.
void printResult(const QString& fleet, const SitePublishResult& result, bool wait, bool json, int waitSeconds)
{
    QStringList sites = result.sites.keys();
    sites.sort();
    if (json) {
        QJsonArray siteArray;
        for (const QString& site : sites) {
            const auto& s = result.sites.value(site);
            siteArray.append(QJsonObject{{QStringLiteral("site"), site},
                                         {QStringLiteral("revision"), static_cast<qint64>(s.revision)},
                                         {QStringLiteral("acknowledged"), s.acknowledged},
                                         {QStringLiteral("message"), s.message}});
        }
        QJsonObject object{{QStringLiteral("fleet"), fleet}, {QStringLiteral("sites"), siteArray}};
        if (wait) {
            QJsonArray signArray;
            for (const auto& sign : result.signs)
                signArray.append(QJsonObject{
                    {QStringLiteral("site"), sign.site},
                    {QStringLiteral("sign"), sign.sign},
                    {QStringLiteral("state"), sign.state ? stateWordOf(sign) : QStringLiteral("unknown")},
                    {QStringLiteral("revision"), static_cast<qint64>(result.sites.value(sign.site).revision)},
                    {QStringLiteral("digest"), sign.state ? sign.state->digest : QString()},
                    {QStringLiteral("message"),
                     sign.state ? sign.state->message
                                : QStringLiteral("no report within %1 s").arg(waitSeconds)}});
            object.insert(QStringLiteral("signs"), signArray);
        }
        out(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
        return;
    }
    QString table;
    for (const QString& site : sites) {
        const auto& s = result.sites.value(site);
        // For site "north", revision 7, acknowledged, with an empty message, the line is "site
        // north  revision 7  published  ". trimmed() drops the trailing spaces, then the newline
        // is added back.
        table += QStringLiteral("site %1  revision %2  %3  %4\n")
                     .arg(site)
                     .arg(s.revision)
                     .arg(s.acknowledged ? QStringLiteral("published") : QStringLiteral("not acknowledged"),
                          s.message)
                     .trimmed() +
                 QLatin1Char('\n');
    }
    // The loop stops at once without --wait, so the table then has site lines only.
    for (const auto& sign : result.signs) {
        if (!wait)
            break;
        QString message =
            sign.state ? sign.state->message : QStringLiteral("no report within %1 s").arg(waitSeconds);
        // Newlines in an agent's message become spaces, keeping each sign on one line.
        message.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // The state word is padded to 9 columns so the messages of different signs line up.
        table += QStringLiteral("%1/%2  %3  %4\n")
                     .arg(sign.site, sign.sign, stateWordOf(sign).leftJustified(9), message)
                     .trimmed() +
                 QLatin1Char('\n');
    }
    out(table);
}

// The project's content as a send renders it, in the content format.
std::optional<QByteArray> renderedContent(const QString& projectFile)
{
    // The LED font substitutions are installed before the project loads and renders. Notes from
    // rendering go to stderr with the "dotsign-cli:" prefix. A project that fails to load gives
    // nullopt.
    installLedFontSubstitutions();
    ProjectDocument state;
    if (!loadProjectForCli(state, projectFile))
        return std::nullopt;
    const auto note = [](const Status& s) {
        std::fprintf(stderr, "dotsign-cli: %s\n", s.message.toUtf8().constData());
    };
    LedPlanes planes;
    RenderWriteBack writeBack(state, note);
    return encodeContent(renderScreen(state, planes, note, writeBack.hook()).content);
}

// The checks run in a fixed order: options and the signing key's presence, the wait range, the
// broker, the fleet, loading the key, and the sign list. --yes is checked only after all of these,
// so a run without it still checks everything before refusing to publish. Rendering comes last.
int publish(const QStringList& args)
{
    Options opts(args,
                 brokerOptionNames() + QStringList{QStringLiteral("--signing-key"), QStringLiteral("--wait")},
                 {QStringLiteral("--yes"), QStringLiteral("--json")});
    if (!opts.ok() || opts.positional().size() != 1 || !opts.has(QStringLiteral("--signing-key")))
        return fail(opts.ok() ? QString::fromUtf8(kUsage) : opts.error(), 2);
    const QString projectFile = opts.positional().first();
    const bool wait = opts.has(QStringLiteral("--wait"));
    // Without --wait the value is an engaged 0, so the check below passes. With it, the value must
    // lie between 1 and 86400 seconds; for example, --wait 30 becomes waitMs 30000.
    const auto waitSeconds = wait ? opts.number(QStringLiteral("--wait"), 1, 86400) : std::optional<int>(0);
    if (!waitSeconds)
        return fail(opts.error(), 2);
    QString error;
    const auto broker = brokerFromOptions(opts, &error);
    if (!broker)
        return fail(error, 2);
    // By default the fleet is the name of the project's folder; for shop/x.kvp it is "shop".
    const QString fleet = fleetFromOptions(opts, QFileInfo(projectFile).absoluteDir().dirName(), &error);
    if (fleet.isEmpty())
        return fail(error, 2);
    Status status;
    auto key = SigningKey::load(opts.value(QStringLiteral("--signing-key")), &status);
    if (!key)
        return fail(status.message);
    const auto list = loadSignsForCli(projectFile);
    if (!list)
        return 1;
    SitePublishConfig config;
    // Groups sign names by site and skips signs whose site is empty. Signs A and B at site s1 plus
    // C with no site give {s1: [A, B]}.
    for (const Sign& sign : list->signs())
        if (!sign.site.isEmpty())
            config.signsBySite[sign.site].append(sign.name);
    if (config.signsBySite.isEmpty())
        return fail(QStringLiteral("no sign in %1 has a site: nothing to publish")
                        .arg(SignList::pathFor(projectFile)));
    if (!opts.has(QStringLiteral("--yes")))
        return fail(QStringLiteral("nothing published (pass --yes)"));
    const auto content = renderedContent(projectFile);
    if (!content)
        return 1;

    // The revisions last published from this project for this fleet go into the config as
    // lastRevisions.
    const QString revisionsFile = siterevisions::pathFor(projectFile);
    const QJsonObject revisions = siterevisions::read(revisionsFile);
    config.broker = *broker;
    config.fleet = fleet;
    config.contentBytes = *content;
    config.key = std::move(key);
    config.lastRevisions = siterevisions::ofFleet(revisions, fleet);
    config.waitForSigns = wait;
    config.waitMs = *waitSeconds * 1000;
    // The job runs inside a local event loop that ends on its finished signal; the job's notes go
    // to stderr.
    SitePublish job(config);
    QObject::connect(&job, &SitePublish::note, &job, [](const QString& message) {
        std::fprintf(stderr, "dotsign-cli: %s\n", message.toUtf8().constData());
    });
    QEventLoop loop;
    QObject::connect(&job, &SitePublish::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();

    const SitePublishResult& result = job.result();
    // Each site's revision used by the job is recorded whether or not the broker acknowledged it.
    QHash<QString, uint64_t> used;
    for (auto it = result.sites.begin(); it != result.sites.end(); ++it)
        used.insert(it.key(), it.value().revision);
    // Read again: the service may have published to this fleet while we waited.
    if (const Status saved =
            siterevisions::write(revisionsFile, siterevisions::read(revisionsFile), fleet, used);
        !saved)
        std::fprintf(stderr, "dotsign-cli: %s\n", saved.message.toUtf8().constData());
    // The result is printed before the failure check, so the site and sign lines appear even when
    // the job reports a failure.
    printResult(fleet, result, wait, opts.has(QStringLiteral("--json")), *waitSeconds);
    if (!result.failure.isEmpty())
        return fail(result.failure);
    // With --wait, exit 0 needs every sign done; without it, every site acknowledged. A non-empty
    // failure exits through fail first.
    return (wait ? result.allDone() : result.allAcknowledged()) ? 0 : 1;
}

// Registers the command under the name "publish", with its synopsis and help text.
const CliCommand kPublish(
    "publish",
    "publish PROJECT.kvp --broker URL --signing-key DIR/signing.key --yes [--wait SECONDS] [--json] "
    "[--broker-user U] [--broker-password-file F] [--broker-ca F] [--fleet ID]",
    "Renders the project once, as a send does, and publishes it over the broker (mqtt:// or mqtts://) to "
    "every site named in the project's sign list, signed with the key, retained, for the sites' agents "
    "(see 'agent'). Each site's revision is above the last one published from this project "
    "(site-revisions.json beside it) and above the one retained on the broker. Signs without a site are "
    "not touched. --fleet defaults to the project folder's name. One line per site follows (JSON with "
    "--json); exit 0 when the broker acknowledged every site's content. With --wait, also waits up to "
    "SECONDS for every sign of every site to report that revision, one line per sign; exit 1 when any "
    "failed or did not report in time. The password is read from --broker-password-file. See "
    "docs/sites.md.",
    publish);

} // namespace

} // namespace dotsign::cli
