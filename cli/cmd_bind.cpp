/*
 * Implements the bind command, which attaches a text zone of a saved project to a data file, or
 * only sets whether the sign service's page may edit the zone, then saves the project and reports
 * what the zone would show. Options are checked before anything is loaded; loadProjectForCli reads
 * the project, zoneFromOptions picks the program and zone, and bindZone makes the binding. The
 * editable flag and the binding are written together in a single save.
 */
#include "cli/command.h"
#include "cli/options.h"
#include "cli/projectload.h"
#include "project/databinding.h"
#include "project/projectfile.h"

#include <QDir>

namespace dotsign::cli {

static const char kBindUsage[] = "usage: dotsign-cli bind PROJECT.kvp --program N --zone Z "
                                 "(--file DATA [--field NAME] [--template TEXT] | --editable yes|no) "
                                 "[--editable yes|no]";

static int bind(const QStringList& args)
{
    const QString file = QStringLiteral("--file");
    const QString editable = QStringLiteral("--editable");
    Options opts(args,
                 {QStringLiteral("--program"), QStringLiteral("--zone"), file, QStringLiteral("--field"),
                  QStringLiteral("--template"), editable},
                 {});
    // One positional project file is required, with at least one of --file or --editable; --file
    // '' counts as given.
    if (!opts.ok() || opts.positional().size() != 1 || (!opts.has(file) && !opts.has(editable)))
        return fail(opts.ok() ? QString::fromLatin1(kBindUsage) : opts.error(), 2);
    const QString editableValue = opts.value(editable);
    // Only the exact lowercase words are accepted, so "Yes" or "true" exit 2.
    if (opts.has(editable) && editableValue != QLatin1String("yes") && editableValue != QLatin1String("no"))
        return fail(QStringLiteral("--editable takes yes or no"), 2);
    // A field or template without a file has nothing to apply to.
    if (!opts.has(file) && (opts.has(QStringLiteral("--field")) || opts.has(QStringLiteral("--template"))))
        return fail(QStringLiteral("--field and --template need --file"), 2);

    ProjectDocument state;
    if (!loadProjectForCli(state, opts.positional().first()))
        return 1;
    const std::optional<ZoneChoice> chosen = zoneFromOptions(opts, state);
    if (!chosen)
        return 2;
    const auto [program, zone] = *chosen;

    ZoneRecord& z = state.zone(program, zone);
    if (opts.has(file)) {
        const DataBinding binding{opts.value(file), opts.value(QStringLiteral("--field")),
                                  opts.value(QStringLiteral("--template"))};
        if (const Status bound = bindZone(state, program, zone, binding); !bound)
            return fail(bound.message);
    } else if (zone > state.program(program).zoneCount || z.zoneType != ZoneText) {
        return fail(QStringLiteral("program %1 has no text zone %2").arg(program).arg(zone));
    }
    if (opts.has(editable))
        z.webEditable = editableValue == QLatin1String("yes");
    if (const Status saved = SaveProject(state, state.projectFilePath); !saved)
        return fail(saved.message);

    // Reached after unbinding with --file '', or when only --editable was set on an unbound zone.
    if (!z.binding.isBound()) {
        out(QStringLiteral("program %1 zone %2: its own text%3\n")
                .arg(program)
                .arg(zone)
                .arg(z.webEditable ? QStringLiteral(", editable on the service's page") : QString()));
        return 0;
    }
    // The binding is kept even when its data cannot be read yet: the file may
    // appear later. What the zone would show now is said either way.
    const BoundText now = resolveBoundText(state, z);
    out(QStringLiteral("program %1 zone %2 <- %3\n")
            .arg(program)
            .arg(zone)
            .arg(QDir::toNativeSeparators(now.path)));
    // The message is printed but the exit code is 0, because the binding has already been saved.
    if (!now.ok)
        return fail(QStringLiteral("bound, but not shown yet: %1").arg(now.error), 0);
    // CRLF breaks are joined as " / " so the result fits one line: "a\r\nb" prints "a / b"; the
    // copy keeps now.text unchanged.
    out(QStringLiteral("shows: %1\n")
            .arg(QString(now.text).replace(QLatin1String("\r\n"), QLatin1String(" / "))));
    return 0;
}

static const CliCommand kBind(
    "bind",
    "bind PROJECT.kvp --program N --zone Z --file DATA [--field NAME] [--template TEXT] [--editable yes|no]",
    "Binds a text zone to a data file: the zone then shows what the file holds when it is rendered or "
    "sent (UTF-8, or GBK when not valid UTF-8; with --field, one field of a JSON or CSV file). A "
    "template fills {NAME} with the field NAME and {} with the bound value, e.g. "
    "\"今日金价 {gold} 元/克\". --file '' unbinds. --editable yes lets the sign service's page change "
    "the zone's own text. Nothing is ever run: data comes from files only.",
    bind);

} // namespace dotsign::cli
