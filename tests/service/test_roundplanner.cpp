// The round planner as a table: what changed, what each sign holds and when
// it may be tried again, in; which signs get the rendering and why, out.
#include "service/roundplanner.h"

#include <gtest/gtest.h>

using namespace dotsign;

namespace {

using A = SignAction;
using R = SignReason;

struct Sign
{
    const char* name;
    const char* held;
    bool retryDue = false;
    qint64 retryAt = -1; // -1: not waiting
};

struct Expect
{
    const char* sign;
    A action;
    R reason;
    const char* trigger;
};

struct Row
{
    const char* what;
    QStringList changes; // change triggers in the order they came
    QStringList forced;
    const char* forcedTrigger;
    ContentFault fault;
    int roundFailures;
    QList<Sign> signs;
    // out
    QList<Expect> decisions;
    bool skipped;
    qint64 roundRetryInMs; // -1: none
    int roundFailuresAfter;
    qint64 nextLookAtMs; // -1: none
};

const char* const kFault = "发送前检查发现错误，未发送：price.txt";

// Digest of the current rendering: "new". The clock reads 1000.
// clang-format off
const Row kRows[] = {
    {"a change reaches a sign holding something else",
     {"file price.txt"}, {}, "", ContentFault::None, 0,
     {{"door", "old"}},
     {{"door", A::Send, R::Differs, "file price.txt"}}, false, -1, 0, -1},
    {"a sign that holds the rendering is left alone",
     {"file price.txt"}, {}, "", ContentFault::None, 0,
     {{"door", "new"}, {"back", "old"}},
     {{"door", A::Leave, R::HoldsThis, ""}, {"back", A::Send, R::Differs, "file price.txt"}}, false, -1, 0, -1},
    {"a burst of changes is one send, named after its first",
     {"file price.txt", "file signs.ini", "page edit from 10.0.0.2"}, {}, "", ContentFault::None, 0,
     {{"door", "old"}},
     {{"door", A::Send, R::Differs, "file price.txt"}}, false, -1, 0, -1},
    {"a change with no name is called a change",
     {""}, {}, "", ContentFault::None, 0,
     {{"door", ""}},
     {{"door", A::Send, R::Differs, "change"}}, false, -1, 0, -1},
    {"a forced send goes to signs that hold the rendering too",
     {}, {"door", "back"}, "page send from 10.0.0.2", ContentFault::None, 0,
     {{"door", "new"}, {"back", "new"}},
     {{"door", A::Send, R::Forced, "page send from 10.0.0.2"},
      {"back", A::Send, R::Forced, "page send from 10.0.0.2"}}, false, -1, 0, -1},
    {"a forced send does not wait for a sign's retry",
     {}, {"back"}, "page send from 10.0.0.2", ContentFault::None, 0,
     {{"back", "", false, 9000}},
     {{"back", A::Send, R::Forced, "page send from 10.0.0.2"}}, false, -1, 0, -1},
    {"a sign whose retry has come is sent again; the others are not",
     {}, {}, "", ContentFault::None, 0,
     {{"door", "new"}, {"back", "", true}},
     {{"door", A::Leave, R::HoldsThis, ""}, {"back", A::Send, R::RetryDue, "retry"}}, false, -1, 0, -1},
    {"a failed sign waits for its retry, not for the next change",
     {"file price.txt"}, {}, "", ContentFault::None, 0,
     {{"door", "old"}, {"back", "", false, 9000}, {"side", "", false, 7000}},
     {{"door", A::Send, R::Differs, "file price.txt"},
      {"back", A::Leave, R::WaitsForRetry, ""},
      {"side", A::Leave, R::WaitsForRetry, ""}}, false, -1, 0, 7000},
    {"a round that sends ends the back-off of skipped rounds",
     {"retry"}, {}, "", ContentFault::None, 3,
     {{"door", "old"}},
     {{"door", A::Send, R::Differs, "retry"}}, false, -1, 0, -1},
    {"check errors skip every sign, named after the first send; the round is looked at in 5 s",
     {"file price.txt"}, {}, "", ContentFault::CheckErrors, 0,
     {{"door", "new"}, {"back", "old"}},
     {{"door", A::Skip, R::RoundSkipped, "file price.txt"},
      {"back", A::Skip, R::RoundSkipped, "file price.txt"}}, true, 5000, 1, 6000},
    {"the third skipped round in a row waits 20 s",
     {"retry"}, {}, "", ContentFault::CheckErrors, 2,
     {{"door", "old"}},
     {{"door", A::Skip, R::RoundSkipped, "retry"}}, true, 20000, 3, 21000},
    {"skipped rounds wait at most 5 minutes",
     {"retry"}, {}, "", ContentFault::CheckErrors, 12,
     {{"door", "old"}},
     {{"door", A::Skip, R::RoundSkipped, "retry"}}, true, 300000, 13, 301000},
    {"check errors with nothing to send skip nothing",
     {"file price.txt"}, {}, "", ContentFault::CheckErrors, 1,
     {{"door", "new"}},
     {{"door", A::Leave, R::HoldsThis, ""}}, false, -1, 1, -1},
    {"a project that cannot be read skips the round, signs that hold the rendering too",
     {"file project.dsp"}, {}, "", ContentFault::Unreadable, 1,
     {{"door", "new"}},
     {{"door", A::Skip, R::RoundSkipped, "file project.dsp"}}, true, 10000, 2, 11000},
    {"a project still unreadable answers a forced send with a skip and keeps its back-off",
     {}, {"door"}, "page send from 10.0.0.2", ContentFault::StillUnreadable, 2,
     {{"door", "new"}},
     {{"door", A::Skip, R::RoundSkipped, "page send from 10.0.0.2"}}, true, -1, 2, -1},
    {"a project still unreadable answers a sign's retry with a skip",
     {}, {}, "", ContentFault::StillUnreadable, 1,
     {{"door", "", true}},
     {{"door", A::Skip, R::RoundSkipped, "retry"}}, true, -1, 1, -1},
    {"a project still unreadable with nothing asked does nothing",
     {}, {}, "", ContentFault::StillUnreadable, 1,
     {{"door", "old"}, {"back", "new"}},
     {{"door", A::Leave, R::NoContent, ""}, {"back", A::Leave, R::HoldsThis, ""}}, false, -1, 1, -1},
};
// clang-format on

RoundInput inputOf(const Row& row)
{
    RoundInput in;
    for (const QString& trigger : row.changes)
        in.triggers.noteChange(trigger);
    if (!row.forced.isEmpty())
        in.triggers.force(row.forced, QString::fromUtf8(row.forcedTrigger));
    in.digest = "new";
    in.fault = row.fault;
    if (row.fault != ContentFault::None)
        in.faultMessage = QString::fromUtf8(kFault);
    in.roundFailures = row.roundFailures;
    in.backoff = Backoff{5000, 300000};
    in.nowMs = 1000;
    for (const Sign& s : row.signs) {
        SignState sign{QString::fromUtf8(s.name), QByteArray(s.held), s.retryDue, std::nullopt};
        if (s.retryAt >= 0)
            sign.retryAtMs = s.retryAt;
        in.signs.append(sign);
    }
    return in;
}

TEST(RoundPlanner, DecidesEverySignAndTheRound)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        const RoundPlan plan = planRound(inputOf(row));
        ASSERT_EQ(plan.signs.size(), row.decisions.size());
        for (qsizetype i = 0; i < plan.signs.size(); ++i) {
            const SignDecision& got = plan.signs[i];
            const Expect& want = row.decisions[i];
            SCOPED_TRACE(want.sign);
            EXPECT_EQ(got.sign, QString::fromUtf8(want.sign));
            EXPECT_EQ(got.action, want.action);
            EXPECT_EQ(got.reason, want.reason) << signReasonWord(got.reason);
            EXPECT_EQ(got.trigger.toStdString(), want.trigger);
        }
        EXPECT_EQ(plan.skipped, row.skipped);
        EXPECT_EQ(plan.skipReason, row.skipped ? QString::fromUtf8(kFault) : QString());
        EXPECT_EQ(plan.roundRetryInMs.value_or(-1), row.roundRetryInMs);
        EXPECT_EQ(plan.roundFailures, row.roundFailuresAfter);
        EXPECT_EQ(plan.nextLookAtMs.value_or(-1), row.nextLookAtMs);
    }
}

TEST(RoundPlanner, ChangesWaitForTheIntervalFromThePreviousSendsStart)
{
    struct
    {
        const char* what;
        bool immediate;
        qint64 now;
        qint64 lastSendStart; // -1: none yet
        qint64 interval;
        qint64 wait;
    } rows[] = {
        {"the first change goes out at once", false, 1000, -1, 5000, 0},
        {"a change 1 s after a send started waits the rest of the interval", false, 11000, 10000, 3000, 2000},
        {"a change after a quiet spell goes out at once", false, 20000, 10000, 3000, 0},
        {"a forced send ignores the interval", true, 11000, 10000, 3000, 0},
        {"no interval, no wait", false, 10001, 10000, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::optional<qint64> last =
            row.lastSendStart < 0 ? std::nullopt : std::optional<qint64>(row.lastSendStart);
        EXPECT_EQ(roundWaitMs(row.immediate, row.now, last, row.interval), row.wait);
    }
}

TEST(RoundPlanner, FailedAndUnconfirmedSendsAreRetriedWithBackoff)
{
    const Backoff backoff{5000, 300000};
    struct
    {
        SendOutcome outcome;
        int failuresBefore;
        const char* held;
        int failures;
        qint64 retryIn; // -1: none
    } rows[] = {
        {SendOutcome::Done, 3, "new", 0, -1},    {SendOutcome::Failed, 0, "", 1, 5000},
        {SendOutcome::Failed, 1, "", 2, 10000},  {SendOutcome::Unconfirmed, 2, "", 3, 20000},
        {SendOutcome::Failed, 6, "", 7, 300000}, {SendOutcome::Failed, 1000, "", 1001, 300000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << outcomeWord(row.outcome) << " after " << row.failuresBefore);
        const AfterSend after = afterSend(row.outcome, "new", row.failuresBefore, backoff);
        EXPECT_EQ(after.heldDigest, QByteArray(row.held));
        EXPECT_EQ(after.failures, row.failures);
        EXPECT_EQ(after.retryInMs.value_or(-1), row.retryIn);
    }
    // Short settings, as the service's tests use them.
    const Backoff quick{200, 400};
    EXPECT_EQ(quick.delayAfter(1), 200);
    EXPECT_EQ(quick.delayAfter(2), 400);
    EXPECT_EQ(quick.delayAfter(3), 400);
}

} // namespace
