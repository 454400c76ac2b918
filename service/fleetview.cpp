/*
 * Counts a site's signs by reported state and derives one health colour from those counts and the
 * agent's availability.
 */
#include "service/fleetview.h"

namespace dotsign {

SiteSummary siteSummary(const QString& site, const SiteAvailability& agent,
                        const QList<FleetSignState>& signs, const QString& published)
{
    SiteSummary summary;
    summary.site = site;
    summary.agent = agent;
    summary.signs = static_cast<int>(signs.size());
    for (const FleetSignState& s : signs) {
        // Done counts as current only against a non-empty published digest equal to the sign's
        // own; done on older content, idle and any other state fall into no count.
        if (s.state == QLatin1String("done") && !published.isEmpty() && s.digest == published)
            ++summary.current;
        else if (s.state == QLatin1String("waiting") || s.state == QLatin1String("sending"))
            ++summary.busy;
        else if (s.state == QLatin1String("failed") || s.state == QLatin1String("unconfirmed"))
            ++summary.failed;
    }
    const bool online = agent.availability == QLatin1String("online");
    // Red wins first: offline or any failure. Green needs the agent online, at least one sign and
    // every sign current, so a site with no signs stays amber.
    if (agent.availability == QLatin1String("offline") || summary.failed > 0)
        summary.health = SiteHealth::Red;
    else if (online && summary.signs > 0 && summary.current == summary.signs)
        summary.health = SiteHealth::Green;
    else
        summary.health = SiteHealth::Amber;
    return summary;
}

const char* siteHealthWord(SiteHealth health)
{
    switch (health) {
    case SiteHealth::Green:
        return "green";
    case SiteHealth::Red:
        return "red";
    case SiteHealth::Amber:
        break;
    }
    return "amber";
}

} // namespace dotsign
