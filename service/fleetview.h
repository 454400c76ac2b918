#pragma once
// The fleet at a glance: every site's agent and signs summed up in one
// colour. Green is the only word that means "nothing to do": the agent is
// connected and every sign of the site confirmed the content the central
// publishes now. Red asks for someone: the agent is gone, or a sign failed.
// Everything in between (a send under way, a sign still on older content,
// an agent not heard of yet) is amber.

#include <QDateTime>
#include <QList>
#include <QString>

namespace dotsign {

// A site's agent as the service last heard of it.
struct SiteAvailability
{
    QString availability; // "online", "offline", or empty: not heard of
    // When the service saw it change. With `sinceBefore` the broker had kept
    // it from before the service heard of it, so it changed then or earlier.
    QDateTime since;
    bool sinceBefore = false;
};

// What the site's agent last reported of one of its signs.
struct FleetSignState
{
    QString state;  // waiting, sending, done, failed, or idle (nothing reported)
    QString digest; // the content that state concerns
};

enum class SiteHealth { Green, Amber, Red };

struct SiteSummary
{
    QString site;
    SiteAvailability agent;
    int signs = 0;
    int current = 0; // done with the content published now
    int busy = 0;    // waiting or sending
    int failed = 0;
    SiteHealth health = SiteHealth::Amber;
};

// `published`: the digest of the content the central publishes now; empty
// while nothing fit to go out has been rendered.
SiteSummary siteSummary(const QString& site, const SiteAvailability& agent,
                        const QList<FleetSignState>& signs, const QString& published);

const char* siteHealthWord(SiteHealth health); // "green", "amber", "red"

} // namespace dotsign
