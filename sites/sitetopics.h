#pragma once
// The broker topics of a fleet (docs/sites.md), built in one place so the
// central and the agents cannot disagree on a level.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace dotsign::sitetopics {

// dotsign/FLEET/site/SITE/content
QString content(const QString& fleet, const QString& site);
// dotsign/FLEET/site/SITE/sign/SIGN/state
QString signState(const QString& fleet, const QString& site, const QString& sign);
// dotsign/FLEET/site/SITE/sign/+/state
QString signStates(const QString& fleet, const QString& site);
// dotsign/FLEET/site/SITE/availability
QString availability(const QString& fleet, const QString& site);
// dotsign/FLEET/site/SITE/agent: who the site's agent is (JSON, retained)
QString agent(const QString& fleet, const QString& site);

// The sign's name in a state topic; empty when `topic` is no state topic of
// that site.
QString signOfStateTopic(const QString& topic, const QString& fleet, const QString& site);

// The revision in a site content message's fixed part, read without trusting
// anything else in it; 0 when the message is too short to hold one.
uint64_t peekRevision(const QByteArray& message);

// The revision a retained content message on the broker claims, as far as a
// new revision may build on it: 0 unless the message opens with the content
// message's magic and version, and 0 for a revision no sign state could
// report back (over signstate::kMostRevision), so a stray or damaged
// message can neither wrap the next revision round nor make it unreachable.
uint64_t retainedRevision(const QByteArray& message);

} // namespace dotsign::sitetopics
