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

} // namespace dotsign::sitetopics
