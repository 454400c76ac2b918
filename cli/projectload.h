#pragma once
// Loading a project for a CLI command: the project folder is the file's folder,
// as after "打开"; the screen settings come from the file when it is a
// "Project.kvp", otherwise the defaults of a new installation apply.

#include "project/projectstate.h"

#include <QString>
#include <optional>

namespace dotsign::cli {

class Options;

// Loads `path` into `state`; on failure prints the message and returns false.
bool loadProjectForCli(ProjectState& state, const QString& path);

struct ZoneChoice
{
    int program;
    int zone;
};

// The zone the options --program and --zone name, checked against the
// project's programs and zone slots; on a fault prints why and returns
// nothing (the command then exits with 2).
std::optional<ZoneChoice> zoneFromOptions(Options& opts, const ProjectState& state);

} // namespace dotsign::cli
