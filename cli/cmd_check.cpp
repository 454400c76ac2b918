/*
 * Implements the check command: it loads a project, runs checkProject on it, and prints each
 * finding either as one JSON array or as one text line. The LED font substitutions are installed
 * before checking, as content rendering does. The exit code is 1 only when at least one finding is
 * an error.
 */
#include "cli/command.h"
#include "cli/options.h"
#include "cli/projectload.h"
#include "download/contentcheck.h"
#include "render/fonts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace dotsign::cli {

static int check(const QStringList& args)
{
    Options opts(args, {}, {QStringLiteral("--json")});
    if (!opts.ok() || opts.positional().size() != 1)
        return fail(
            opts.ok() ? QStringLiteral("usage: dotsign-cli check PROJECT.kvp [--json]") : opts.error(), 2);
    ProjectDocument state;
    if (!loadProjectForCli(state, opts.positional().first()))
        return 1;
    installLedFontSubstitutions();
    const QList<Finding> findings = checkProject(state);
    bool errors = false;
    QJsonArray list;
    QString text;
    for (const Finding& f : findings) {
        // A single error among any number of warnings makes the exit code 1.
        errors |= f.severity == Severity::Error;
        // The JSON array and the text are both built whatever the output mode; any severity other
        // than Error is labelled "warning".
        list.append(
            QJsonObject{{QStringLiteral("program"), f.program},
                        {QStringLiteral("zone"), f.zone},
                        {QStringLiteral("severity"),
                         f.severity == Severity::Error ? QStringLiteral("error") : QStringLiteral("warning")},
                        {QStringLiteral("code"), f.code},
                        {QStringLiteral("message"), f.message}});
        text += QStringLiteral("%1 [%2] %3\n").arg(severityCaption(f.severity), f.code, f.message);
    }
    if (opts.has(QStringLiteral("--json")))
        out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented)));
    else
        out(findings.isEmpty() ? QStringLiteral("没有发现问题。\n") : text);
    return errors ? 1 : 0;
}

static const CliCommand
    kCheck("check", "check PROJECT.kvp [--json]",
           "Lists what would go wrong on the sign before anything is sent: zones outside the "
           "screen or of size 0, overlapping zones, missing content files, texts the controller "
           "cannot show, empty texts, schedule mistakes, clocks that do not fit their zone, "
           "text lines cut across pages, pages a fixed pause never shows, pages of a zone the "
           "program never plays (it plays as many as its last zone has), line breaks the sign "
           "shows as blanks. Exits 1 when there "
           "is an error; warnings alone exit 0.",
           check);

} // namespace dotsign::cli
