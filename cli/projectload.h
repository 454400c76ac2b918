#pragma once
// Loading a project for a CLI command (loadProjectForTool) with the messages
// printed as a command prints them.

#include "project/projectdocument.h"

#include <QString>
#include <optional>

namespace dotsign::cli {

class Options;

// Loads `path` into `state`; on failure prints the message and returns false.
bool loadProjectForCli(ProjectDocument& state, const QString& path);

struct ZoneChoice
{
    int program;
    int zone;
};

// The zone the options --program and --zone name, checked against the
// project's programs and zone slots; on a fault prints why and returns
// nothing (the command then exits with 2).
std::optional<ZoneChoice> zoneFromOptions(Options& opts, const ProjectDocument& state);

} // namespace dotsign::cli
