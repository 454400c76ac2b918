#pragma once
// What the "signs" and "send --to" commands share: the project's sign list,
// the built-in virtual card for signs whose link is "虚拟显示屏", and the
// result lines, one per sign.

#include "fleet/fleetsend.h"
#include "fleet/signlist.h"
#include "sim/virtualsignhost.h"

#include <functional>
#include <optional>

namespace dotsign {
struct ProjectDocument;
} // namespace dotsign

namespace dotsign::cli {

// The sign list of the project at `projectFile`; prints the failure.
std::optional<SignList> loadSignsForCli(const QString& projectFile);

// What the built-in virtual card is for the command line: the class and
// address of the first sign whose link names it, its memory kept beside the
// project as the application's virtual sign keeps it, and, with `state`, the
// screen of that project.
std::function<VirtualSignSetup()> virtualSignFor(const QString& projectFile, const QList<Sign>& signs,
                                                 const ProjectDocument* state = nullptr);

// One line per sign: a table, or a JSON array with `json`. Returns 1 when
// any sign did not end well, else 0.
int printOutcomes(const QList<Sign>& signs, const QList<SignOutcome>& outcomes, bool json);

} // namespace dotsign::cli
