// The service on its own: a changed data file reaches the card in one
// coalesced send, a check with errors sends nothing, a restart does not send
// what the card already holds, and a sign that fails is tried again until
// it answers while the others carry on.
#include "service/signservice.h"
#include "support_service.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

using namespace dotsign;
using namespace dotsign::test;

namespace {

// Fixture for the service tests. Each test builds its own SignService on the prepared project and
// counts the rounds it finishes and skips, so a test can wait for an exact number of rounds.
class SignServiceTest : public ::testing::Test
{
protected:
    // Every test relies on the prepared project folder. If preparing it failed, the test stops
    // here, before any service is built.
    void SetUp() override { ASSERT_TRUE(project.ok); }

    // Options default to empty, so a test sets only what it varies. The project file is always
    // overwritten with the fixture's own. Both signals are connected before start(), so a round
    // that start() sets off is still counted.
    void start(ServiceOptions options = {})
    {
        options.projectFile = project.file;
        // make_unique builds the new service before the assignment destroys any earlier one. The
        // restart test therefore resets the pointer first, so two services never run at once.
        service = std::make_unique<SignService>(options);
        // rounds counts rounds that went through and skipped counts rounds the check stopped.
        // Tests compare them with exact values, so the restart test sets rounds back to zero
        // before starting again.
        QObject::connect(&service->events(), &ServiceEvents::roundFinished, [this] { ++rounds; });
        QObject::connect(&service->events(), &ServiceEvents::roundSkipped, [this] { ++skipped; });
        ASSERT_TRUE(service->start().ok);
    }
    // The journal's send lines of `sign`, as "outcome trigger".
    QStringList sends(const QString& sign) const
    {
        QStringList found;
        // The journal is read again from its path on each call, so sends() polled inside waitFor
        // sees lines as they appear. Only lines of kind "send" for this sign are kept; a skip for
        // door reads, for example, "skipped file price.txt".
        for (const QJsonObject& line : journalLines(service->journalPath()))
            if (line.value(QStringLiteral("kind")).toString() == QLatin1String("send") &&
                line.value(QStringLiteral("sign")).toString() == sign)
                found.append(line.value(QStringLiteral("outcome")).toString() + QLatin1Char(' ') +
                             line.value(QStringLiteral("trigger")).toString());
        // The list keeps the journal's order, so index 0 is the sign's first send and last() its
        // newest.
        return found;
    }
    // Runs the event loop for ms milliseconds instead of sleeping, so the service's timers and
    // file notices keep working. Tests use it to show that nothing more happens within that time.
    static void pause(int ms)
    {
        bool over = false;
        // The only thing that ends the wait is this flag, set by a single-shot timer.
        QTimer::singleShot(ms, [&] { over = true; });
        waitFor([&] { return over; });
    }

    // The prepared project: its file, folder, data file and the card that the door sign sends to.
    // A test can load it back to compare the project with what that card holds.
    ServiceProject project;
    // Held by pointer so that a test can destroy the service part-way through and start another
    // one on the same project.
    std::unique_ptr<SignService> service;
    int rounds = 0;
    int skipped = 0;
};

TEST_F(SignServiceTest, DataFileChangesAreCoalescedIntoOneSend)
{
    ServiceOptions options;
    // Changes that fall within 3000 ms should end up in one send. The three writes below come well
    // inside that window.
    options.intervalMs = 3000;
    start(options);
    // The start round sends to door once, and the journal records it with the trigger "start".
    ASSERT_TRUE(waitFor([&] { return rounds == 1; }));
    EXPECT_EQ(sends(QStringLiteral("door")), QStringList{QStringLiteral("done start")});
    EXPECT_TRUE(cardHolds(project.card, project.load()));

    // A script rewrites the file three times within the interval.
    project.writeData("今日金价 486 元/克\n");
    project.writeData("今日金价 487 元/克\n");
    project.writeData("今日金价 488 元/克\n");
    // The three writes must produce exactly one more round. Waiting for rounds == 2 alone would
    // not show that, so the pause below runs longer than the interval.
    ASSERT_TRUE(waitFor([&] { return rounds == 2; }));
    // 4000 ms is more than the 3000 ms interval, so a second round set off by the later writes
    // would have been counted by now.
    pause(4000);
    EXPECT_EQ(rounds, 2);
    const QStringList lines = sends(QStringLiteral("door"));
    ASSERT_EQ(lines.size(), 2);
    // The trigger names the data file that changed, not each separate write.
    EXPECT_EQ(lines.at(1), QStringLiteral("done file price.txt"));
    EXPECT_TRUE(cardHolds(project.card, project.load()));
    // signs() lists signs in the order of signs.ini, so door is index 0. value(0) gives a default
    // view if the list is empty, so the checks fail instead of crashing.
    const SignView view = service->signs().value(0);
    EXPECT_EQ(view.state, QStringLiteral("done"));
    EXPECT_EQ(view.lastOutcome, QStringLiteral("done"));
    EXPECT_TRUE(view.lastSent.isValid());

    // Another run of the service finds the card holding this already.
    service.reset();
    // Both counters start over for the new service. Clearing the card's log means the check below
    // sees only what the second run sends.
    rounds = 0;
    project.card.clearLog();
    start(options);
    // If the second run had sent the project again, rounds would be 1 and the card's log would
    // hold frames.
    pause(1500);
    EXPECT_EQ(rounds, 0);
    EXPECT_TRUE(project.card.log().empty());
    // The picture of door is available even though this run sent nothing. It must begin with the
    // PNG signature.
    EXPECT_TRUE(service->picture(QStringLiteral("door")).startsWith("\x89PNG"));
}

TEST_F(SignServiceTest, CheckErrorsStopTheSendUntilMended)
{
    ServiceOptions options;
    // No coalescing interval here, so each change goes to a round without waiting for further
    // changes.
    options.intervalMs = 0;
    start(options);
    ASSERT_TRUE(waitFor([&] { return rounds == 1; }));

    // Without its data file the check reports an error, so the round that follows is skipped
    // instead of sent.
    QFile::remove(project.dataFile);
    ASSERT_TRUE(waitFor([&] { return skipped == 1; }));
    // A skipped round does not count as finished, so rounds stays at 1.
    EXPECT_EQ(rounds, 1);
    // Only the start of the line is compared, because the skip's reason may follow the trigger.
    EXPECT_TRUE(sends(QStringLiteral("door")).last().startsWith(QLatin1String("skipped file price.txt")));
    // The sign reads "failed" even though its card still holds the content from the first send.
    EXPECT_EQ(service->signs().value(0).state, QStringLiteral("failed"));
    bool missing = false;
    // Every finding is searched, so neither the order of findings nor other findings matter to the
    // check. The argument to findings() is passed as it stands.
    for (const Finding& f : service->findings(false))
        missing = missing || (f.code == QLatin1String("data-file-missing") && f.severity == Severity::Error);
    EXPECT_TRUE(missing);

    // Writing the file again mends the check, and the next round sends without any other step.
    project.writeData("今日金价 500 元/克\n");
    ASSERT_TRUE(waitFor([&] { return rounds == 2; }));
    EXPECT_TRUE(cardHolds(project.card, project.load()));
}

TEST_F(SignServiceTest, FailingSignIsRetriedUntilItAnswers)
{
    // A second virtual card for the sign named "back". It answers only once resolve points the
    // link at its port.
    VirtualCard back;
    ASSERT_TRUE(back.start().ok);
    // Appending to signs.ini before start gives the service two signs, door and back. The link
    // "backroom" is a name that options.resolve maps to a port.
    QFile list(QDir(project.folder).filePath(QStringLiteral("signs.ini")));
    ASSERT_TRUE(list.open(QIODevice::Append));
    list.write("[back]\nlink = backroom\n");
    list.close();
    bool reachable = false;
    ServiceOptions options;
    options.intervalMs = 0;
    // Retries start 200 ms after a failure and their gap is held to at most 400 ms, so several
    // tries come within a short wait.
    options.retryFirstMs = 200;
    options.retryMaxMs = 400;
    // Called with a link name. Door's link passes through unchanged. "backroom" maps to a path
    // that does not exist until reachable turns true, which makes each try fail until then.
    options.resolve = [&](const QString& name) {
        if (name != QLatin1String("backroom"))
            return name;
        return reachable ? back.portPath() : QStringLiteral("/nonexistent/dotsign-back");
    };
    start(options);
    // At least three sends: the start send and two retries. Only the first two are checked,
    // because more may be written by the time they are read.
    ASSERT_TRUE(waitFor([&] { return sends(QStringLiteral("back")).size() >= 3; }));
    const QStringList failures = sends(QStringLiteral("back"));
    EXPECT_EQ(failures.at(0), QStringLiteral("failed start"));
    EXPECT_EQ(failures.at(1), QStringLiteral("failed retry"));
    // Index 1 is back, the second section of signs.ini. Its state stays "failed" between retries,
    // and its message tells why.
    EXPECT_EQ(service->signs().value(1).state, QStringLiteral("failed"));
    EXPECT_FALSE(service->signs().value(1).message.isEmpty());
    // The sign that answers is not held up by the one that does not.
    EXPECT_EQ(sends(QStringLiteral("door")), QStringList{QStringLiteral("done start")});

    // The next retry resolves backroom to the card's real port and reaches it.
    reachable = true;
    // The success is journalled with trigger "retry", because a retry brought it, not a change.
    ASSERT_TRUE(waitFor([&] { return sends(QStringLiteral("back")).last() == QLatin1String("done retry"); }));
    EXPECT_TRUE(cardHolds(back, project.load()));
    // The count is taken after the success. The one-second pause that follows is longer than two
    // of the capped retry gaps.
    const int before = sends(QStringLiteral("back")).size();
    pause(1000);
    EXPECT_EQ(sends(QStringLiteral("back")).size(), before); // no more retries once it is done
    EXPECT_EQ(service->signs().value(1).lastOutcome, QStringLiteral("done"));
}

// A card that never answers (frozen) failed; one that leaves some frames
// unanswered is unconfirmed. Neither counts as holding the project: both are
// tried again, journalled as such, and the page shows which is which.
TEST_F(SignServiceTest, SignsTheCardDidNotConfirmAreNotDoneAndAreRetried)
{
    CardOptions frozenCard;
    frozenCard.cardClass = 'A'; // never answers; the sign says B
    VirtualCard frozen(frozenCard);
    ASSERT_TRUE(frozen.start().ok);
    CardOptions droppingCard;
    // Every seventh acknowledgement is held back, so a send of seven or more frames leaves at
    // least one frame unconfirmed. That is the "unconfirmed" case, as against the frozen card's
    // "failed".
    droppingCard.dropEveryNthAck = 7;
    VirtualCard dropping(droppingCard);
    ASSERT_TRUE(dropping.start().ok);
    QFile list(QDir(project.folder).filePath(QStringLiteral("signs.ini")));
    ASSERT_TRUE(list.open(QIODevice::Append));
    // Here the links are the cards' port paths themselves, so no resolve function is set.
    list.write("[frozen]\nlink = " + frozen.portPath().toUtf8() +
               "\n[dropping]\nlink = " + dropping.portPath().toUtf8() + "\n");
    list.close();
    ServiceOptions options;
    options.intervalMs = 0;
    options.retryFirstMs = 200;
    options.retryMaxMs = 400;
    start(options);
    // Allowed up to a minute, because both signs must be tried twice, and each try waits on a card
    // that leaves frames unanswered.
    ASSERT_TRUE(waitFor(
        [&] {
            return sends(QStringLiteral("frozen")).size() >= 2 &&
                   sends(QStringLiteral("dropping")).size() >= 2;
        },
        60000));
    // mid(0, 2) compares only the first two lines, since further retries may have been journalled
    // by now.
    EXPECT_EQ(sends(QStringLiteral("frozen")).mid(0, 2),
              (QStringList{QStringLiteral("failed start"), QStringLiteral("failed retry")}));
    EXPECT_EQ(sends(QStringLiteral("dropping")).mid(0, 2),
              (QStringList{QStringLiteral("unconfirmed start"), QStringLiteral("unconfirmed retry")}));
    // Door is still sent exactly once, at start, while the other two keep failing.
    EXPECT_EQ(sends(QStringLiteral("door")), QStringList{QStringLiteral("done start")});
    const QList<SignView> views = service->signs();
    // Three signs in signs.ini order (door, frozen, dropping), which the indices of expected[]
    // follow.
    ASSERT_EQ(views.size(), 3);
    struct Expected
    {
        const char* state;
        const char* says;
    } expected[] = {{"done", nullptr}, {"failed", "控制卡没有应答："}, {"unconfirmed", "帧控制卡没有应答"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(views[i].sign.name.toStdString());
        // lastOutcome is checked on the snapshot taken above. The state is waited for separately
        // below.
        EXPECT_EQ(views[i].lastOutcome, QString::fromLatin1(expected[i].state));
        if (!expected[i].says)
            continue;
        // lastSent stays invalid because no send to this sign was ever confirmed.
        EXPECT_FALSE(views[i].lastSent.isValid()) << "never sent well";
        // Between two retries the page shows the outcome and why.
        const auto shown = [&] {
            const SignView v = service->signs().value(i);
            return v.state == QLatin1String(expected[i].state) &&
                   v.message.contains(QString::fromUtf8(expected[i].says));
        };
        EXPECT_TRUE(waitFor(shown, 30000)) << service->signs().value(i).message.toStdString();
    }
    // Neither journal line claims the project arrived.
    for (const QJsonObject& line : journalLines(service->journalPath()))
        if (line.value(QStringLiteral("sign")).toString() != QLatin1String("door")) {
            EXPECT_TRUE(line.value(QStringLiteral("digest")).toString().isEmpty());
        }
}

// A round that could not read or check the project (a file unreadable, no
// descriptor left, a data file missing) is journalled with the reason and
// tried again later by itself, not only when another change is noticed.
TEST_F(SignServiceTest, ASkippedRoundIsTriedAgainWithoutAnotherChange)
{
    ServiceOptions options;
    options.intervalMs = 0;
    // Short retry gaps (300 ms, at most 600 ms) let three skips add up within the wait. pollMs is
    // set to 0.
    options.retryFirstMs = 300;
    options.retryMaxMs = 600;
    options.pollMs = 0;
    start(options);
    ASSERT_TRUE(waitFor([&] { return rounds == 1; }));

    QFile::remove(project.dataFile);
    // The first skip comes from removing the file. The next two come from retries, with no further
    // change to the project.
    ASSERT_TRUE(waitFor([&] { return skipped >= 3; }));
    const QStringList lines = sends(QStringLiteral("door"));
    EXPECT_TRUE(lines.at(1).startsWith(QLatin1String("skipped file price.txt"))) << lines.at(1).toStdString();
    EXPECT_EQ(lines.at(2), QStringLiteral("skipped retry"));
    bool reason = false;
    // Any journal line whose message names price.txt will do: the reason is recorded, whichever
    // line carries it.
    for (const QJsonObject& line : journalLines(service->journalPath()))
        reason =
            reason || line.value(QStringLiteral("message")).toString().contains(QLatin1String("price.txt"));
    EXPECT_TRUE(reason) << "the journal says why";
    EXPECT_EQ(service->signs().value(0).state, QStringLiteral("failed"));

    project.writeData("今日金价 512 元/克\n");
    // Whether a retry or the change notice runs it, the next round sends and counts as round 2.
    ASSERT_TRUE(waitFor([&] { return rounds == 2; }));
    EXPECT_TRUE(cardHolds(project.card, project.load()));
    const int after = skipped;
    pause(1500);
    EXPECT_EQ(skipped, after) << "no more retries once the sign holds the content";
}

} // namespace

// A sign at a site is its agent's: the service never sends to it, yet lists
// it with its site and takes what its agent reports (only for that site),
// and every round fit to go out hands its rendering to whoever publishes it.
// The sites get only what passed the check, also when no local sign needs
// a send (here every sign is at a site, so no round is ever skipped).
TEST_F(SignServiceTest, ARenderingThatFailsTheCheckNeverGoesToTheSites)
{
    QFile list(QDir(project.folder).filePath(QStringLiteral("signs.ini")));
    // Truncate replaces the whole list, so "far", at site south, is the only sign. No round has a
    // local sign to send to.
    ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
    list.write("[far]\nlink = backroom\nsite = south\n");
    list.close();
    // The data file is gone before start, so the first round's check finds an error.
    ASSERT_TRUE(QFile::remove(project.dataFile));
    ServiceOptions options;
    // The service is built here instead of through start(), so that rendered can be connected
    // before the service starts.
    options.intervalMs = 0;
    options.projectFile = project.file;
    service = std::make_unique<SignService>(options);
    int fit = 0;
    int unfit = 0;
    // Each rendering is judged by the findings at the moment it is handed on. Any finding of
    // severity Error makes it unfit.
    QObject::connect(&service->events(), &ServiceEvents::rendered, [&] {
        const QList<Finding> found = service->findings(false);
        const bool errors = std::any_of(found.begin(), found.end(),
                                        [](const Finding& f) { return f.severity == Severity::Error; });
        // The conditional picks which counter the increment applies to.
        ++(errors ? unfit : fit);
    });
    ASSERT_TRUE(service->start().ok);
    QCoreApplication::processEvents(); // the first round runs on a zero timer, before the data comes back
    project.writeData("今日金价 500 元/克\n");
    // The first fit rendering comes after the data file is back. unfit must still be 0, so the
    // round with the missing file handed on nothing.
    ASSERT_TRUE(waitFor([&] { return fit == 1; }));
    EXPECT_EQ(unfit, 0) << "a rendering with a missing data file went to the sites";
}

TEST_F(SignServiceTest, SignsAtSitesAreListedButNotSentTo)
{
    QFile list(QDir(project.folder).filePath(QStringLiteral("signs.ini")));
    ASSERT_TRUE(list.open(QIODevice::Append));
    // "far" is added beside door, at site south. The service lists it but never sends to it.
    list.write("[far]\nlink = backroom\nsite = south\n");
    list.close();
    QList<QByteArray> digests;
    ServiceOptions options;
    options.intervalMs = 0;
    // backroom resolves to a path that does not exist. Any send to far would fail and leave a
    // journal line, which the check below rules out.
    options.resolve = [](const QString& name) {
        return name == QLatin1String("backroom") ? QStringLiteral("/nonexistent/dotsign-far") : name;
    };
    options.projectFile = project.file;
    service = std::make_unique<SignService>(options);
    // Only renderings that carry content are counted. Their digests are kept in order.
    QObject::connect(&service->events(), &ServiceEvents::rendered,
                     [&](const std::shared_ptr<const ScreenContent>& content, const QByteArray& digest) {
                         if (content)
                             digests.append(digest);
                     });
    ASSERT_TRUE(service->start().ok);
    // The start round yields both a door send and one rendering.
    ASSERT_TRUE(waitFor([&] { return sends(QStringLiteral("door")).size() == 1 && digests.size() == 1; }));
    EXPECT_FALSE(digests.first().isEmpty());

    project.writeData("九点九九\n");
    ASSERT_TRUE(waitFor([&] { return sends(QStringLiteral("door")).size() == 2 && digests.size() == 2; }));
    // Different data text gives a different digest.
    EXPECT_NE(digests.at(0), digests.at(1));
    EXPECT_TRUE(sends(QStringLiteral("far")).isEmpty());
    // Signs are grouped by site. Door has no site and does not appear.
    EXPECT_EQ(service->signsBySite(), (QHash<QString, QStringList>{{QStringLiteral("south"), {"far"}}}));

    const QDateTime when = QDateTime::fromString(QStringLiteral("2026-12-13T20:01:02+08:00"), Qt::ISODate);
    // A report is refused (false) when the site is not the sign's own, here north for far. It is
    // also refused for a local sign even from south, here door.
    EXPECT_FALSE(service->noteRemoteState(QStringLiteral("north"), QStringLiteral("far"),
                                          QStringLiteral("done"), {}, 3, {}, when));
    EXPECT_FALSE(service->noteRemoteState(QStringLiteral("south"), QStringLiteral("door"),
                                          QStringLiteral("done"), {}, 3, {}, when));
    const SignView before = service->signs().value(1);
    EXPECT_EQ(before.sign.name, QStringLiteral("far"));
    EXPECT_EQ(before.site, QStringLiteral("south"));
    // Before any report, the site sign reads "idle".
    EXPECT_EQ(before.state, QStringLiteral("idle"));
    // Once accepted, the reported state, revision (3) and time become far's view. Its availability
    // stays empty until the site itself is heard of.
    EXPECT_TRUE(service->noteRemoteState(QStringLiteral("south"), QStringLiteral("far"),
                                         QStringLiteral("done"), {}, 3, {}, when));
    const SignView after = service->signs().value(1);
    EXPECT_EQ(after.state, QStringLiteral("done"));
    EXPECT_EQ(after.revision, 3u);
    EXPECT_EQ(after.stateTime, when);
    EXPECT_TRUE(after.availability.isEmpty());
    // The site's availability, once set to offline, shows on each of its signs. Door is left
    // alone.
    service->noteSiteAvailability(QStringLiteral("south"), false, false);
    EXPECT_EQ(service->signs().value(1).availability, QStringLiteral("offline"));
    EXPECT_EQ(service->signs().value(0).state, QStringLiteral("done")); // the local one untouched
}

namespace {

// One site summed up: the colour and the counts, from its agent's
// availability and what it reported of each sign ("cur" is the content
// published now, "old" an earlier one).
struct SiteCase
{
    // Also serves as the instance's test name suffix.
    const char* name;
    const char* availability;
    QList<std::pair<const char*, const char*>> signs; // state, digest
    // The digest currently published, compared with each sign's digest to count the current signs.
    const char* published;
    // The expected health of the site.
    SiteHealth health;
    // Expected counts: current means done at the published digest, busy means sending or waiting,
    // failed means failed.
    int current, busy, failed;
};

class SiteSummaryTest : public ::testing::TestWithParam<SiteCase>
{
};

TEST_P(SiteSummaryTest, ColourAndCounts)
{
    // Each (state, digest) pair becomes one FleetSignState. The site name is fixed, as it does not
    // enter the sums.
    const SiteCase& c = GetParam();
    QList<FleetSignState> signs;
    for (const auto& [state, digest] : c.signs)
        signs.append(FleetSignState{QString::fromLatin1(state), QString::fromLatin1(digest)});
    SiteAvailability agent;
    agent.availability = QString::fromLatin1(c.availability);
    // Health and counts come only from the agent's availability, the list of sign states and the
    // published digest.
    const SiteSummary s =
        siteSummary(QStringLiteral("south"), agent, signs, QString::fromLatin1(c.published));
    EXPECT_EQ(s.health, c.health);
    // The sign count always equals the number of states given, whatever their state.
    EXPECT_EQ(s.signs, signs.size());
    EXPECT_EQ(s.current, c.current);
    EXPECT_EQ(s.busy, c.busy);
    EXPECT_EQ(s.failed, c.failed);
}

// For example, OneDoneAtOlderContent has two signs done, one at "old". That gives current 1 and
// Amber. Green needs an online agent and every sign done at the published digest. A failed sign or
// an offline agent makes it Red. An agent never heard of, a sign not yet reported, or nothing
// published leaves it Amber.
INSTANTIATE_TEST_SUITE_P(
    Sites, SiteSummaryTest,
    ::testing::Values(
        SiteCase{"AllDoneAtTheCurrentContent",
                 "online",
                 {{"done", "cur"}, {"done", "cur"}},
                 "cur",
                 SiteHealth::Green,
                 2,
                 0,
                 0},
        SiteCase{"OneDoneAtOlderContent",
                 "online",
                 {{"done", "cur"}, {"done", "old"}},
                 "cur",
                 SiteHealth::Amber,
                 1,
                 0,
                 0},
        SiteCase{
            "OneSending", "online", {{"done", "cur"}, {"sending", "cur"}}, "cur", SiteHealth::Amber, 1, 1, 0},
        SiteCase{"OneWaiting", "online", {{"waiting", "cur"}}, "cur", SiteHealth::Amber, 0, 1, 0},
        SiteCase{"NotReportedYet", "online", {{"idle", ""}}, "cur", SiteHealth::Amber, 0, 0, 0},
        SiteCase{
            "OneFailed", "online", {{"done", "cur"}, {"failed", "cur"}}, "cur", SiteHealth::Red, 1, 0, 1},
        SiteCase{"OfflineThoughAllDone", "offline", {{"done", "cur"}}, "cur", SiteHealth::Red, 1, 0, 0},
        SiteCase{"AgentNotHeardOf", "", {{"done", "cur"}}, "cur", SiteHealth::Amber, 1, 0, 0},
        SiteCase{"NothingPublishedYet", "online", {{"done", ""}}, "", SiteHealth::Amber, 0, 0, 0}),
    [](const ::testing::TestParamInfo<SiteCase>& info) { return std::string(info.param.name); });

// Every sign is at a site here, so rounds only render and hand on.
class SiteSignsTest : public SignServiceTest
{
protected:
    // Replaces the sign list, builds and starts the service, and returns once the first rendering
    // has been handed on. Tests can then take that rendering's digest as the published one.
    void startAtSites(const QByteArray& signs)
    {
        QFile list(QDir(project.folder).filePath(QStringLiteral("signs.ini")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write(signs);
        list.close();
        ServiceOptions options;
        options.intervalMs = 0;
        options.projectFile = project.file;
        service = std::make_unique<SignService>(options);
        QObject::connect(
            &service->events(), &ServiceEvents::rendered,
            [this](const std::shared_ptr<const ScreenContent>& content, const QByteArray& digest) {
                // Each rendering is kept with its digest, in the order handed on, so
                // renderings.at(i) pairs a digest with the content it stands for.
                renderings.append({digest, content});
            });
        ASSERT_TRUE(service->start().ok);
        ASSERT_TRUE(waitFor([&] { return renderings.size() == 1; }));
    }
    // Reports the sign's state as its agent at site south would, stamped with the current time. It
    // asserts that the service accepts the report.
    void report(const QString& sign, const char* state, const QByteArray& digest, uint64_t revision = 1)
    {
        ASSERT_TRUE(service->noteRemoteState(QStringLiteral("south"), sign, QString::fromLatin1(state), {},
                                             revision, QString::fromLatin1(digest),
                                             QDateTime::currentDateTimeUtc()));
    }
    // Looks a sign up by name, so tests do not depend on list order. A missing name gives a
    // default view.
    SignView view(const QString& name) const
    {
        for (const SignView& s : service->signs())
            if (s.sign.name == name)
                return s;
        return SignView();
    }
    // Every rendering handed on so far, oldest first.
    QList<std::pair<QByteArray, std::shared_ptr<const ScreenContent>>> renderings;
};

} // namespace

TEST_F(SiteSignsTest, ASiteSignShowsTheRenderingItsAgentLastReportedDone)
{
    startAtSites("[far]\nlink = backroom\nsite = south\n");
    const auto [first, firstContent] = renderings.first();
    // The expected picture is drawn from the content of the first rendering itself.
    const QByteArray firstPicture = renderingPicture(*firstContent);
    EXPECT_TRUE(service->picture(QStringLiteral("far")).isEmpty()) << "nothing reported yet";

    // Reported done at the first digest, which the service rendered, so the service can show that
    // picture.
    report(QStringLiteral("far"), "done", first);
    EXPECT_EQ(service->picture(QStringLiteral("far")), firstPicture);
    EXPECT_TRUE(view(QStringLiteral("far")).pictureKnown);
    // heldDigest is the reported digest as text.
    EXPECT_EQ(view(QStringLiteral("far")).heldDigest, QString::fromLatin1(first));

    project.writeData("九点九九\n");
    ASSERT_TRUE(waitFor([&] { return renderings.size() == 2; }));
    const auto [second, secondContent] = renderings.at(1);
    // While the new content is on its way the card still shows the old one.
    report(QStringLiteral("far"), "sending", second, 2);
    EXPECT_EQ(service->picture(QStringLiteral("far")), firstPicture);
    // Only a done report moves the picture on to the second rendering. The sending report above
    // did not.
    report(QStringLiteral("far"), "done", second, 2);
    EXPECT_EQ(service->picture(QStringLiteral("far")), renderingPicture(*secondContent));
    EXPECT_NE(firstPicture, renderingPicture(*secondContent));

    // Content this service never rendered (another central's, or from before a restart).
    report(QStringLiteral("far"), "done", QByteArray(64, 'e'), 3);
    // 64 'e' characters match no rendering the service holds, so there is no picture and
    // pictureKnown turns false.
    EXPECT_TRUE(service->picture(QStringLiteral("far")).isEmpty());
    EXPECT_FALSE(view(QStringLiteral("far")).pictureKnown);
}

TEST_F(SiteSignsTest, OnlyTheLastFewRenderingsAreKept)
{
    startAtSites("[far]\nlink = backroom\nsite = south\n");
    // Each write must yield a new rendering before the next one. The changing number in the text
    // keeps every digest distinct.
    for (int i = 1; renderings.size() < 9; ++i) {
        const qsizetype before = renderings.size();
        project.writeData(QStringLiteral("价格 %1\n").arg(i).toUtf8());
        ASSERT_TRUE(waitFor([&] { return renderings.size() > before; }));
    }
    // With nine renderings, index 1 is one of the eight newest and is still kept. Index 0 has been
    // dropped, so exactly eight are kept.
    report(QStringLiteral("far"), "done", renderings.at(1).first);
    EXPECT_EQ(service->picture(QStringLiteral("far")), renderingPicture(*renderings.at(1).second));
    report(QStringLiteral("far"), "done", renderings.at(0).first);
    EXPECT_TRUE(service->picture(QStringLiteral("far")).isEmpty()) << "the ninth rendering back is gone";
}

TEST_F(SiteSignsTest, ASiteIsSummedUpWithItsAgentsAvailabilityAndSince)
{
    startAtSites("[far]\nlink = backroom\nsite = south\n[near]\nlink = front\nsite = south\n");
    // The first rendering is the published one until the data changes.
    const QByteArray current = renderings.first().first;
    ASSERT_EQ(service->publishedDigest(), current);
    // The summary of south, or a default one when the service lists other than exactly one site,
    // so that the checks fail.
    const auto south = [&] {
        const QList<SiteSummary> sites = service->sites();
        return sites.size() == 1 ? sites.first() : SiteSummary();
    };
    EXPECT_EQ(south().site, QStringLiteral("south"));
    // Empty until the site's agent has been heard of.
    EXPECT_TRUE(south().agent.availability.isEmpty());

    // Retained from before the service heard of it: it changed then or earlier.
    const QDateTime beforeOnline = QDateTime::currentDateTimeUtc();
    // The third argument true marks the word as held from before. sinceBefore is set, and since is
    // the time the service noted it.
    service->noteSiteAvailability(QStringLiteral("south"), true, true);
    const QDateTime afterOnline = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(south().agent.availability, QStringLiteral("online"));
    EXPECT_TRUE(south().agent.sinceBefore);
    EXPECT_GE(south().agent.since, beforeOnline);
    EXPECT_LE(south().agent.since, afterOnline);
    EXPECT_EQ(south().health, SiteHealth::Amber) << "its signs have not reported yet";
    EXPECT_EQ(view(QStringLiteral("far")).availability, QStringLiteral("online"));

    // Both signs done at the published digest, with the agent online, makes the site Green.
    report(QStringLiteral("far"), "done", current);
    report(QStringLiteral("near"), "done", current);
    EXPECT_EQ(south().health, SiteHealth::Green);
    EXPECT_EQ(south().current, 2);

    const QDateTime beforeOffline = QDateTime::currentDateTimeUtc();
    // A real change to offline moves since to now and clears sinceBefore. The site turns Red
    // although both signs are current.
    service->noteSiteAvailability(QStringLiteral("south"), false, false);
    const SiteSummary offline = south();
    EXPECT_EQ(offline.health, SiteHealth::Red);
    EXPECT_FALSE(offline.agent.sinceBefore);
    EXPECT_GE(offline.agent.since, beforeOffline);
    // The same word again (a reconnection's retained copy) moves nothing.
    service->noteSiteAvailability(QStringLiteral("south"), false, true);
    EXPECT_EQ(south().agent.since, offline.agent.since);
    EXPECT_FALSE(south().agent.sinceBefore);
}

TEST_F(SiteSignsTest, ASiteHeardOfBeforeItsSignsJoinTheListKeepsItsAvailability)
{
    startAtSites("[far]\nlink = backroom\nsite = south\n");
    // east is heard of while no sign in the list belongs to it yet.
    service->noteSiteAvailability(QStringLiteral("east"), true, false);
    QFile list(QDir(project.folder).filePath(QStringLiteral("signs.ini")));
    ASSERT_TRUE(list.open(QIODevice::Append));
    list.write("[corner]\nlink = kiosk\nsite = east\n");
    list.close();
    // The appended section is picked up by the service without a restart, and a second site
    // appears.
    ASSERT_TRUE(waitFor([&] { return service->sites().size() == 2; }));
    EXPECT_EQ(view(QStringLiteral("corner")).availability, QStringLiteral("online"));
    // Index 1 must be east, the only site set online, so sites are listed in the order their signs
    // appear in the list.
    EXPECT_EQ(service->sites().at(1).agent.availability, QStringLiteral("online"));
}
