#pragma once
// What the "signs" and "send --to" commands share: the project's sign list,
// the built-in virtual card for signs whose link is "虚拟显示屏", and the
// result lines, one per sign.

#include "fleet/fleetsend.h"
#include "fleet/signlist.h"

#include <memory>
#include <optional>

namespace dotsign {
class VirtualCard;
struct ProjectDocument;
} // namespace dotsign

namespace dotsign::cli {

// The sign list of the project at `projectFile`; prints the failure.
std::optional<SignList> loadSignsForCli(const QString& projectFile);

// The built-in virtual card, started the first time a sign needs it, with
// that sign's class and address, keeping its memory beside the project as
// the application's virtual sign does.
class VirtualSignHost
{
public:
    VirtualSignHost(const QString& projectFile, const QList<Sign>& signs,
                    const ProjectDocument* state = nullptr);
    ~VirtualSignHost();
    PortResolver resolver();

private:
    QString device();
    QString m_projectFile;
    QList<Sign> m_signs;
    const ProjectDocument* m_state;
    std::unique_ptr<VirtualCard> m_card;
};

// One line per sign: a table, or a JSON array with `json`. Returns 1 when
// any sign did not end well, else 0.
int printOutcomes(const QList<Sign>& signs, const QList<SignOutcome>& outcomes, bool json);

} // namespace dotsign::cli
