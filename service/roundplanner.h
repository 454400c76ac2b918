#pragma once
// Which signs a round of the sign service sends to, and why.
//
// The planner is a pure function: no timers, no files, no Qt objects. The
// service gathers what changed since the last round, the current
// rendering's digest (or why there is none), what each sign holds and
// whether its retry has come, asks for a plan and carries it out. Times are
// milliseconds on one monotonic clock chosen by the caller.
//
// The rules:
// - A sign is sent the current rendering when the page forced a send, when
//   its retry has come, or when it holds something else and is not waiting
//   for a retry. A sign that holds the rendering is left alone.
// - Rounds for changes start at most once per interval, counted from the
//   start of the previous send; a burst of changes is one pending change
//   (named after its first trigger) and so one send. Forced sends and
//   retries do not wait for the interval.
// - A round whose project could not be read, or whose check found errors,
//   sends nothing: every sign is journalled as skipped with the reason, and
//   the round is looked at again after 5 s, 10 s, 20 s ... at most 5 min.
// - A sign whose send failed, or was not confirmed (some frames went
//   unanswered), holds nothing known and is tried again with the same
//   back-off, counted per sign.

#include "link/signconnection.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace dotsign {

// 5 s, 10 s, 20 s ... at most `maxMs` apart.
struct Backoff
{
    qint64 firstMs = 5000;
    qint64 maxMs = 5 * 60 * 1000;
    // The wait after the `failures`-th failure in a row (1, 2, ...).
    qint64 delayAfter(int failures) const;
};

// What waits for the next round: changes are coalesced into one, named
// after the first of them; forced sends name the signs they are for.
struct PendingTriggers
{
    bool changed = false;
    QString changeTrigger;
    QSet<QString> forced;
    QString forcedTrigger;

    void noteChange(const QString& trigger);
    void force(const QList<QString>& signs, const QString& trigger);
};

// Why the current rendering cannot be sent, if it cannot.
enum class ContentFault {
    None,
    Unreadable,      // the project was read again for this round and could not be
    StillUnreadable, // it could not be read before, and was not read again for this round
    CheckErrors,     // the pre-send check found errors
};

struct SignState
{
    QString name;
    QByteArray heldDigest;           // what the sign holds as far as the service knows; empty: unknown
    bool retryDue = false;           // its retry time has come
    std::optional<qint64> retryAtMs; // waiting for a retry due then
};

struct RoundInput
{
    PendingTriggers triggers;
    QByteArray digest; // of the current rendering
    ContentFault fault = ContentFault::None;
    QString faultMessage;   // the operator's message when there is a fault
    QList<SignState> signs; // in the list's order
    int roundFailures = 0;  // rounds skipped for a fault in a row
    Backoff backoff;
    qint64 nowMs = 0;
};

enum class SignAction { Send, Leave, Skip };

enum class SignReason {
    Forced,        // the page asked to send now
    RetryDue,      // its retry time has come
    Differs,       // it holds something else
    HoldsThis,     // it holds the current rendering
    WaitsForRetry, // it failed and waits for its retry at `retryAtMs`
    RoundSkipped,  // the round sends nothing; see RoundPlan::skipReason
    NoContent,     // it would be sent, but the project cannot be read; the round's retry reads it again
};

struct SignDecision
{
    QString sign;
    SignAction action = SignAction::Leave;
    SignReason reason = SignReason::HoldsThis;
    QString trigger; // journalled with the send or the skip
    std::optional<qint64> retryAtMs;
};

struct RoundPlan
{
    QList<SignDecision> signs; // in the list's order
    bool skipped = false;
    QString skipReason;
    // A skipped round is looked at again after this, whatever else happens.
    std::optional<qint64> roundRetryInMs;
    // Rounds skipped for a fault in a row, after this round.
    int roundFailures = 0;
    // The earliest time something must be looked at again: the round's
    // retry or a sign's. Empty when nothing waits.
    std::optional<qint64> nextLookAtMs;

    QList<QString> toSend() const;
    QStringList sendTriggers() const;
};

RoundPlan planRound(const RoundInput& input);

// How long a round for a trigger waits: a change waits for the interval
// since the start of the previous send; `immediate` triggers (forced sends,
// retries, the first round) do not.
qint64 roundWaitMs(bool immediate, qint64 nowMs, std::optional<qint64> lastSendStartMs, qint64 intervalMs);

// What a sign holds after a send, and when it is tried again.
struct AfterSend
{
    QByteArray heldDigest; // empty: not known
    int failures = 0;      // in a row
    std::optional<qint64> retryInMs;
};

AfterSend afterSend(SendOutcome outcome, const QByteArray& sentDigest, int failuresBefore,
                    const Backoff& backoff);

const char* signReasonWord(SignReason reason);

} // namespace dotsign
