#include "cli/projectload.h"

#include "cli/command.h"
#include "cli/options.h"
#include "project/projectfile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace dotsign::cli {

bool loadProjectForCli(ProjectState& state, const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        const QString why = !info.exists() ? QStringLiteral("no such file")
                            : info.isDir() ? QStringLiteral("it is a folder")
                                           : QStringLiteral("it is not a regular file");
        fail(QStringLiteral("cannot open project %1: %2").arg(QDir::toNativeSeparators(path), why));
        return false;
    }
    state.setProjectFile(QFileInfo(path).absoluteFilePath());
    state.defaultProjectFilePath = state.projectFilePath;
    // A file of another name keeps the screen settings of a fresh start.
    state.hw.screenWidth = 128;
    state.hw.screenHeight = 32;
    state.hw.colourThreshold = 127;
    QStringList warnings;
    const Status status = LoadProject(state, state.projectFilePath, &warnings);
    for (const QString& w : warnings)
        std::fprintf(stderr, "dotsign-cli: %s\n", w.toUtf8().constData());
    if (!status) {
        fail(status.message);
        return false;
    }
    copyScreenToHardwareSettings(state); // as when the screen is shown in the editor
    return true;
}

std::optional<ZoneChoice> zoneFromOptions(Options& opts, const ProjectState& state)
{
    const auto program = opts.number(QStringLiteral("--program"), 1, std::max(1, state.screen.programCount));
    const auto zone = opts.number(QStringLiteral("--zone"), 1, kZoneSlots);
    if (!program || !zone || state.screen.programCount < 1) {
        fail(state.screen.programCount < 1 ? QStringLiteral("the project has no programs") : opts.error(), 2);
        return std::nullopt;
    }
    return ZoneChoice{*program, *zone};
}

} // namespace dotsign::cli
