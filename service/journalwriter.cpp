/*
 * Turns the service's event signals into journal lines. Each handler builds a JSON object in the
 * journal's line format and appends it, and Journal::append adds the time. The connections use
 * `events` as their context, so they end when it is destroyed. The lambdas hold a plain pointer to
 * the journal, which is why the journal has to outlive `events`. A line that cannot be written
 * stays queued inside the journal; the handlers do not look at the status.
 */
#include "service/journalwriter.h"

#include "service/journal.h"
#include "service/serviceevents.h"

#include <QJsonObject>

namespace dotsign {

namespace {

QJsonObject sendLine(const SignSendEnded& ended)
{
    // The digest goes in as Latin-1 text; SignSendEnded leaves it empty unless the send was done.
    return {{QStringLiteral("kind"), QStringLiteral("send")},
            {QStringLiteral("sign"), ended.sign},
            {QStringLiteral("outcome"), QString::fromLatin1(outcomeWord(ended.outcome))},
            {QStringLiteral("message"), ended.message},
            {QStringLiteral("durationMs"), ended.durationMs},
            {QStringLiteral("trigger"), ended.trigger},
            {QStringLiteral("digest"), QString::fromLatin1(ended.digest)}};
}

// A skip line has no "digest" field and a zero duration; the round's reason goes in "message".
QJsonObject skipLine(const QString& sign, const QString& reason, const QString& trigger)
{
    return {{QStringLiteral("kind"), QStringLiteral("send")},
            {QStringLiteral("sign"), sign},
            {QStringLiteral("outcome"), QStringLiteral("skipped")},
            {QStringLiteral("message"), reason},
            {QStringLiteral("durationMs"), 0},
            {QStringLiteral("trigger"), trigger}};
}

QJsonObject changeLine(const ZoneEdited& edit)
{
    return {
        {QStringLiteral("kind"), QStringLiteral("change")}, {QStringLiteral("origin"), edit.origin},
        {QStringLiteral("program"), edit.program},          {QStringLiteral("zone"), edit.zone},
        {QStringLiteral("oldLength"), edit.oldLength},      {QStringLiteral("newLength"), edit.newLength}};
}

} // namespace

void subscribeJournal(ServiceEvents& events, Journal& journal)
{
    Journal* j = &journal;
    QObject::connect(&events, &ServiceEvents::signFinished, &events,
                     [j](const SignSendEnded& ended) { j->append(sendLine(ended)); });
    // Writes one skip line per sign in the plan, each with the round's reason and that sign's own
    // trigger; a plan with no signs writes nothing.
    QObject::connect(&events, &ServiceEvents::roundSkipped, &events, [j](const RoundPlan& plan) {
        for (const SignDecision& d : plan.signs)
            j->append(skipLine(d.sign, plan.skipReason, d.trigger));
    });
    QObject::connect(&events, &ServiceEvents::zoneEdited, &events,
                     [j](const ZoneEdited& edit) { j->append(changeLine(edit)); });
    // Adapter lines are journalled as given; append adds only a missing "time".
    QObject::connect(&events, &ServiceEvents::adapterLine, &events,
                     [j](const QJsonObject& line) { j->append(line); });
    QObject::connect(&events, &ServiceEvents::note, &events, [j](const QString& message) {
        j->append({{QStringLiteral("kind"), QStringLiteral("note")}, {QStringLiteral("message"), message}});
    });
}

} // namespace dotsign
