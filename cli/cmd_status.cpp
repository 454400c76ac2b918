/*
 * Implements the status command, which prints the last outcome for each sign from the journal
 * beside a project. status checks that the project file exists, then asks Journal for the latest
 * local send per sign and the latest state reported by remote site agents, both from the same
 * journal path. It prints them either as one JSON array or as one table with the local rows first
 * and the remote rows after. padded aligns the columns, and localTime shows journal timestamps in
 * the PC's time zone.
 */
#include "cli/command.h"
#include "cli/options.h"
#include "service/journal.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace dotsign::cli {

// Columns on a terminal: Chinese characters take two.
static QString padded(const QString& text, int width)
{
    int n = 0;
    for (const QChar c : text)
        n += c.isLowSurrogate() ? 0 : (c.unicode() >= 0x2E80 ? 2 : 1);
    return text + QString(std::max(0, width - n), QLatin1Char(' '));
}

// The journal keeps UTC; an operator reads the time of the PC in front of
// them, with its offset so that two machines' tables still compare.
static QString localTime(const QString& stamp)
{
    // A stamp that is not ISO 8601 with milliseconds comes back unchanged, so an odd journal entry
    // still prints.
    const QDateTime utc = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    if (!utc.isValid())
        return stamp;
    const QDateTime local = utc.toLocalTime();
    const int offset = local.offsetFromUtc();
    // The offset is in seconds. Example: 28800 gives 480 minutes and "+08:00"; -12600 gives 210
    // minutes and "-03:30".
    const int minutes = std::abs(offset) / 60;
    // Date, time, space and offset together take 26 characters, the width of the table's time
    // column.
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + QLatin1Char(offset < 0 ? '-' : '+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

static int status(const QStringList& args)
{
    Options opts(args, {}, {QStringLiteral("--json")});
    if (!opts.ok() || opts.positional().size() != 1)
        return fail(
            opts.ok() ? QStringLiteral("usage: dotsign-cli status PROJECT.kvp [--json]") : opts.error(), 2);
    const QString project = opts.positional().first();
    // The journal path is derived from the project path, so a missing project is refused before
    // either journal is read.
    if (!QFileInfo(project).isFile())
        return fail(QStringLiteral("cannot open project %1: no such file").arg(project));
    const auto latest = Journal::latestPerSign(Journal::pathFor(project));
    const auto remote = Journal::latestRemotePerSign(Journal::pathFor(project));
    if (opts.has(QStringLiteral("--json"))) {
        // Local sends come first in the array. Remote rows carry site, state and revision instead
        // of outcome and trigger, and report stateTime under the key time.
        QJsonArray array;
        for (const auto& [name, line] : latest)
            array.append(QJsonObject{{QStringLiteral("sign"), name},
                                     {QStringLiteral("outcome"), line.value(QStringLiteral("outcome"))},
                                     {QStringLiteral("time"), line.value(QStringLiteral("time"))},
                                     {QStringLiteral("durationMs"), line.value(QStringLiteral("durationMs"))},
                                     {QStringLiteral("trigger"), line.value(QStringLiteral("trigger"))},
                                     {QStringLiteral("message"), line.value(QStringLiteral("message"))}});
        // Signs at sites, as their agents last reported them.
        for (const auto& [name, line] : remote)
            array.append(QJsonObject{{QStringLiteral("sign"), name},
                                     {QStringLiteral("site"), line.value(QStringLiteral("site"))},
                                     {QStringLiteral("state"), line.value(QStringLiteral("state"))},
                                     {QStringLiteral("revision"), line.value(QStringLiteral("revision"))},
                                     {QStringLiteral("time"), line.value(QStringLiteral("stateTime"))},
                                     {QStringLiteral("message"), line.value(QStringLiteral("message"))}});
        out(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)));
        return 0;
    }
    // The name column is at least 4 wide for the "sign" header and is sized over both local and
    // remote names, so both parts of the table line up.
    int width = 4;
    for (const auto& [name, line] : latest)
        width = std::max(width, static_cast<int>(padded(name, 0).size()));
    for (const auto& [name, line] : remote)
        width = std::max(width, static_cast<int>(padded(name, 0).size()));
    QString table = padded(QStringLiteral("sign"), width) +
                    QStringLiteral("  outcome     time                        seconds  trigger / message\n");
    for (const auto& [name, line] : latest) {
        QString message = line.value(QStringLiteral("message")).toString();
        message.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString trigger = line.value(QStringLiteral("trigger")).toString();
        // The duration in milliseconds becomes seconds with one decimal, right-justified to 8
        // places. The last column is the trigger alone, or trigger / message when there is a
        // message, and trimmed() drops the trailing padding.
        table +=
            QStringLiteral("%1  %2 %3 %4  %5\n")
                .arg(padded(name, width), padded(line.value(QStringLiteral("outcome")).toString(), 11),
                     padded(localTime(line.value(QStringLiteral("time")).toString()), 26),
                     QString::number(line.value(QStringLiteral("durationMs")).toDouble() / 1000.0, 'f', 1)
                         .rightJustified(8),
                     message.isEmpty() ? trigger : trigger + QStringLiteral(" / ") + message)
                .trimmed() +
            QLatin1Char('\n');
    }
    for (const auto& [name, line] : remote) {
        QString message = line.value(QStringLiteral("message")).toString();
        message.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // The first arg() fills %1 to %4 in one pass; the revision number then fills %5 and the
        // message fills %6.
        table += QStringLiteral("%1  %2 %3 site %4  revision %5  %6\n")
                     .arg(padded(name, width), padded(line.value(QStringLiteral("state")).toString(), 11),
                          padded(localTime(line.value(QStringLiteral("stateTime")).toString()), 26),
                          line.value(QStringLiteral("site")).toString())
                     .arg(line.value(QStringLiteral("revision")).toInteger())
                     .arg(message)
                     .trimmed() +
                 QLatin1Char('\n');
    }
    out(table);
    return 0;
}

static const CliCommand kStatus("status", "status PROJECT.kvp [--json]",
                                "Prints the latest outcome of the sign service's sends, one line per sign, "
                                "from the journal in the project folder (a table, or JSON with --json).",
                                status);

} // namespace dotsign::cli
