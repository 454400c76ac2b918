/*
 * Implements the pure round planner. planRound first decides each sign on its own with decide,
 * then lets the content fault override those decisions, and last works out when the service must
 * look again. Backoff gives the doubling wait used both for whole rounds and for single signs.
 * afterSend turns a send's outcome into the digest the sign holds and its next retry. roundWaitMs
 * spaces rounds started by changes, and PendingTriggers is filled between rounds and handed whole
 * to the next plan.
 */
#include "service/roundplanner.h"

#include <algorithm>

namespace dotsign {

// With the defaults, failures 1, 2 and 3 give 5 s, 10 s and 20 s. From the seventh on, 320 s is
// cut to the 300 s cap. A count of 0 or 1 gives firstMs.
qint64 Backoff::delayAfter(int failures) const
{
    qint64 delay = firstMs;
    // Doubling stops at the cap, so a long outage cannot overflow it.
    for (int i = 1; i < failures && delay < maxMs; ++i)
        delay *= 2;
    return std::min(delay, maxMs);
}

void PendingTriggers::noteChange(const QString& trigger)
{
    // Only the first trigger of a burst is kept: "file a.txt" followed by "file b.txt" is one
    // change named "file a.txt".
    if (!changed)
        changeTrigger = trigger;
    changed = true;
}

void PendingTriggers::force(const QList<QString>& signs, const QString& trigger)
{
    for (const QString& name : signs)
        forced.insert(name);
    // The sets of forced signs add up, but a later force renames the trigger for every sign forced
    // so far.
    forcedTrigger = trigger;
}

namespace {

// The order of the tests is the precedence. A forced sign goes out even when it holds the
// rendering, and a due retry goes out even when nothing changed. A sign waiting for its retry is
// not sent for a change; it is reported with its retry time.
SignDecision decide(const SignState& sign, const RoundInput& in, const QString& changeTrigger)
{
    SignDecision d;
    d.sign = sign.name;
    if (in.triggers.forced.contains(sign.name)) {
        d.action = SignAction::Send;
        d.reason = SignReason::Forced;
        d.trigger = in.triggers.forcedTrigger;
    } else if (sign.retryDue) {
        d.action = SignAction::Send;
        d.reason = SignReason::RetryDue;
        d.trigger = QStringLiteral("retry");
    } else if (sign.heldDigest == in.digest) {
        d.reason = SignReason::HoldsThis;
    } else if (sign.retryAtMs) {
        d.reason = SignReason::WaitsForRetry;
        d.retryAtMs = sign.retryAtMs;
    } else {
        d.action = SignAction::Send;
        d.reason = SignReason::Differs;
        d.trigger = changeTrigger;
    }
    return d;
}

// Every sign is journalled as skipped, those that would have been left alone too.
void skipAll(RoundPlan& plan, const QString& reason, const QString& trigger)
{
    // Clearing each sign's reason and retry time means a sign's own pending retry no longer moves
    // nextLookAtMs; only the round's retry does.
    plan.skipped = true;
    plan.skipReason = reason;
    for (SignDecision& d : plan.signs) {
        d.action = SignAction::Skip;
        d.reason = SignReason::RoundSkipped;
        d.trigger = trigger;
        d.retryAtMs.reset();
    }
}

void retryRoundLater(RoundPlan& plan, const RoundInput& in)
{
    // The count grows once per faulted round, so with the defaults the third such round in a row
    // waits 20 s.
    plan.roundFailures = in.roundFailures + 1;
    plan.roundRetryInMs = in.backoff.delayAfter(plan.roundFailures);
}

std::optional<qint64> earliest(std::optional<qint64> a, std::optional<qint64> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

} // namespace

RoundPlan planRound(const RoundInput& in)
{
    RoundPlan plan;
    plan.roundFailures = in.roundFailures;
    const QString changeTrigger =
        in.triggers.changeTrigger.isEmpty() ? QStringLiteral("change") : in.triggers.changeTrigger;
    for (const SignState& sign : in.signs)
        plan.signs.append(decide(sign, in, changeTrigger));
    // Taken from the per-sign decisions before the fault can override them.
    const bool anySend = !plan.toSend().isEmpty();
    switch (in.fault) {
    case ContentFault::Unreadable:
        // The round is skipped even when no sign would have been sent, so every sign gets a skip
        // line.
        skipAll(plan, in.faultMessage, changeTrigger);
        retryRoundLater(plan, in);
        break;
    case ContentFault::StillUnreadable: {
        // The round's own retry is already waiting; only what was asked for now is answered.
        const bool asked =
            !in.triggers.forced.isEmpty() ||
            std::any_of(in.signs.begin(), in.signs.end(), [](const SignState& s) { return s.retryDue; });
        // When only a change asked, the skip is not journalled again and no new round retry is
        // set; roundFailures stays as it was.
        if (asked)
            skipAll(plan, in.faultMessage,
                    in.triggers.forced.isEmpty() ? QStringLiteral("retry") : in.triggers.forcedTrigger);
        else
            for (SignDecision& d : plan.signs)
                if (d.action == SignAction::Send)
                    d = SignDecision{d.sign, SignAction::Leave, SignReason::NoContent, QString(),
                                     std::nullopt};
        break;
    }
    case ContentFault::CheckErrors:
        // Nothing goes out until the errors are mended; a file that could not
        // be read just now reads as missing, so the round is looked at again.
        if (anySend) {
            // anySend means at least one sign is being sent, so the list has a first entry; that
            // first sign's trigger names the whole skip.
            skipAll(plan, in.faultMessage, plan.sendTriggers().first());
            retryRoundLater(plan, in);
        }
        break;
    case ContentFault::None:
        // A clean round that sends ends the run of faulted rounds; a clean round with nothing to
        // send keeps the count.
        if (anySend)
            plan.roundFailures = 0;
        break;
    }
    // Sign retries can bring this time forward: at now 1000 with a round retry of 5000 (due at
    // 6000), a sign waiting until 4000 makes it 4000.
    if (plan.roundRetryInMs)
        plan.nextLookAtMs = in.nowMs + *plan.roundRetryInMs;
    for (const SignDecision& d : plan.signs)
        if (d.reason == SignReason::WaitsForRetry)
            plan.nextLookAtMs = earliest(plan.nextLookAtMs, d.retryAtMs);
    return plan;
}

QList<QString> RoundPlan::toSend() const
{
    QList<QString> names;
    for (const SignDecision& d : signs)
        if (d.action == SignAction::Send)
            names.append(d.sign);
    return names;
}

QStringList RoundPlan::sendTriggers() const
{
    QStringList triggers;
    for (const SignDecision& d : signs)
        if (d.action == SignAction::Send)
            triggers.append(d.trigger);
    return triggers;
}

qint64 roundWaitMs(bool immediate, qint64 nowMs, std::optional<qint64> lastSendStartMs, qint64 intervalMs)
{
    // With no previous send, even a change round starts at once.
    if (immediate || !lastSendStartMs)
        return 0;
    // With an interval of 60000 and the last start at 10000, a change at 40000 waits 30000; at
    // 70000 the negative result becomes 0.
    return std::max<qint64>(0, intervalMs - (nowMs - *lastSendStartMs));
}

AfterSend afterSend(SendOutcome outcome, const QByteArray& sentDigest, int failuresBefore,
                    const Backoff& backoff)
{
    AfterSend after;
    if (outcome == SendOutcome::Done) {
        after.heldDigest = sentDigest;
        // A done send leaves failures at 0 and no retry, which ends the sign's run of failures.
        return after;
    }
    // What the card holds now is not known: a part of the programs may have
    // arrived, or all of them unconfirmed. It is sent again.
    after.failures = failuresBefore + 1;
    // The sign's third failure in a row waits 20 s with the defaults.
    after.retryInMs = backoff.delayAfter(after.failures);
    return after;
}

const char* signReasonWord(SignReason reason)
{
    switch (reason) {
    case SignReason::Forced:
        return "forced";
    case SignReason::RetryDue:
        return "retry due";
    case SignReason::Differs:
        return "holds something else";
    case SignReason::HoldsThis:
        return "holds this";
    case SignReason::WaitsForRetry:
        return "waits for its retry";
    case SignReason::RoundSkipped:
        return "round skipped";
    case SignReason::NoContent:
        return "no content";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

} // namespace dotsign
