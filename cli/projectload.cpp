/*
 * Loads a project file for a command and reads the --program/--zone choice, printing every fault
 * in the CLI's own "dotsign-cli:" style so that callers only check the result.
 */
#include "cli/projectload.h"

#include "cli/command.h"
#include "cli/options.h"
#include "project/projectfile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace dotsign::cli {

bool loadProjectForCli(ProjectDocument& state, const QString& path)
{
    const QFileInfo info(path);
    // Checked here first so the message says why the path cannot be opened (missing, a folder, or
    // not a regular file) before the loader is ever called.
    if (!info.isFile()) {
        const QString why = !info.exists() ? QStringLiteral("no such file")
                            : info.isDir() ? QStringLiteral("it is a folder")
                                           : QStringLiteral("it is not a regular file");
        fail(QStringLiteral("cannot open project %1: %2").arg(QDir::toNativeSeparators(path), why));
        return false;
    }
    QStringList warnings;
    // Warnings are printed whether or not the load succeeds.
    const Status status = loadProjectForTool(state, path, &warnings);
    for (const QString& w : warnings)
        std::fprintf(stderr, "dotsign-cli: %s\n", w.toUtf8().constData());
    if (!status) {
        fail(status.message);
        return false;
    }
    return true;
}

std::optional<ZoneChoice> zoneFromOptions(Options& opts, const ProjectDocument& state)
{
    // max(1, …) keeps the range valid when there are no programs; that case is then reported by
    // its own message.
    const auto program = opts.number(QStringLiteral("--program"), 1, std::max(1, state.screen.programCount));
    const auto zone = opts.number(QStringLiteral("--zone"), 1, kZoneSlots);
    // Both numbers are read before this check, so if both are bad the error printed is the --zone
    // one, which number() set last.
    if (!program || !zone || state.screen.programCount < 1) {
        fail(state.screen.programCount < 1 ? QStringLiteral("the project has no programs") : opts.error(), 2);
        return std::nullopt;
    }
    return ZoneChoice{*program, *zone};
}

} // namespace dotsign::cli
