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

class SignServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(project.ok); }

    void start(ServiceOptions options = {})
    {
        options.projectFile = project.file;
        service = std::make_unique<SignService>(options);
        QObject::connect(&service->events(), &ServiceEvents::roundFinished, [this] { ++rounds; });
        QObject::connect(&service->events(), &ServiceEvents::roundSkipped, [this] { ++skipped; });
        ASSERT_TRUE(service->start().ok);
    }
    // The journal's send lines of `sign`, as "outcome trigger".
    QStringList sends(const QString& sign) const
    {
        QStringList found;
        for (const QJsonObject& line : journalLines(service->journalPath()))
            if (line.value(QStringLiteral("kind")).toString() == QLatin1String("send") &&
                line.value(QStringLiteral("sign")).toString() == sign)
                found.append(line.value(QStringLiteral("outcome")).toString() + QLatin1Char(' ') +
                             line.value(QStringLiteral("trigger")).toString());
        return found;
    }
    static void pause(int ms)
    {
        bool over = false;
        QTimer::singleShot(ms, [&] { over = true; });
        waitFor([&] { return over; });
    }

    ServiceProject project;
    std::unique_ptr<SignService> service;
    int rounds = 0;
    int skipped = 0;
};

TEST_F(SignServiceTest, DataFileChangesAreCoalescedIntoOneSend)
{
    ServiceOptions options;
    options.intervalMs = 3000;
    start(options);
    ASSERT_TRUE(waitFor([&] { return rounds == 1; }));
    EXPECT_EQ(sends(QStringLiteral("door")), QStringList{QStringLiteral("done start")});
    EXPECT_TRUE(cardHolds(project.card, project.load()));

    // A script rewrites the file three times within the interval.
    project.writeData("今日金价 486 元/克\n");
    project.writeData("今日金价 487 元/克\n");
    project.writeData("今日金价 488 元/克\n");
    ASSERT_TRUE(waitFor([&] { return rounds == 2; }));
    pause(4000);
    EXPECT_EQ(rounds, 2);
    const QStringList lines = sends(QStringLiteral("door"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(1), QStringLiteral("done file price.txt"));
    EXPECT_TRUE(cardHolds(project.card, project.load()));
    const SignView view = service->signs().value(0);
    EXPECT_EQ(view.state, QStringLiteral("done"));
    EXPECT_EQ(view.lastOutcome, QStringLiteral("done"));
    EXPECT_TRUE(view.lastSent.isValid());

    // Another run of the service finds the card holding this already.
    service.reset();
    rounds = 0;
    project.card.clearLog();
    start(options);
    pause(1500);
    EXPECT_EQ(rounds, 0);
    EXPECT_TRUE(project.card.log().empty());
    EXPECT_TRUE(service->picture(QStringLiteral("door")).startsWith("\x89PNG"));
}

TEST_F(SignServiceTest, CheckErrorsStopTheSendUntilMended)
{
    ServiceOptions options;
    options.intervalMs = 0;
    start(options);
    ASSERT_TRUE(waitFor([&] { return rounds == 1; }));

    QFile::remove(project.dataFile);
    ASSERT_TRUE(waitFor([&] { return skipped == 1; }));
    EXPECT_EQ(rounds, 1);
    EXPECT_TRUE(sends(QStringLiteral("door")).last().startsWith(QLatin1String("skipped file price.txt")));
    EXPECT_EQ(service->signs().value(0).state, QStringLiteral("failed"));
    bool missing = false;
    for (const Finding& f : service->findings(false))
        missing = missing || (f.code == QLatin1String("data-file-missing") && f.severity == Severity::Error);
    EXPECT_TRUE(missing);

    project.writeData("今日金价 500 元/克\n");
    ASSERT_TRUE(waitFor([&] { return rounds == 2; }));
    EXPECT_TRUE(cardHolds(project.card, project.load()));
}

TEST_F(SignServiceTest, FailingSignIsRetriedUntilItAnswers)
{
    VirtualCard back;
    ASSERT_TRUE(back.start().ok);
    QFile list(QDir(project.folder).filePath(QStringLiteral("signs.ini")));
    ASSERT_TRUE(list.open(QIODevice::Append));
    list.write("[back]\nlink = backroom\n");
    list.close();
    bool reachable = false;
    ServiceOptions options;
    options.intervalMs = 0;
    options.retryFirstMs = 200;
    options.retryMaxMs = 400;
    options.resolve = [&](const QString& name) {
        if (name != QLatin1String("backroom"))
            return name;
        return reachable ? back.portPath() : QStringLiteral("/nonexistent/dotsign-back");
    };
    start(options);
    ASSERT_TRUE(waitFor([&] { return sends(QStringLiteral("back")).size() >= 3; }));
    const QStringList failures = sends(QStringLiteral("back"));
    EXPECT_EQ(failures.at(0), QStringLiteral("failed start"));
    EXPECT_EQ(failures.at(1), QStringLiteral("failed retry"));
    EXPECT_EQ(service->signs().value(1).state, QStringLiteral("failed"));
    EXPECT_FALSE(service->signs().value(1).message.isEmpty());
    // The sign that answers is not held up by the one that does not.
    EXPECT_EQ(sends(QStringLiteral("door")), QStringList{QStringLiteral("done start")});

    reachable = true;
    ASSERT_TRUE(waitFor([&] { return sends(QStringLiteral("back")).last() == QLatin1String("done retry"); }));
    EXPECT_TRUE(cardHolds(back, project.load()));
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
    droppingCard.dropEveryNthAck = 7;
    VirtualCard dropping(droppingCard);
    ASSERT_TRUE(dropping.start().ok);
    QFile list(QDir(project.folder).filePath(QStringLiteral("signs.ini")));
    ASSERT_TRUE(list.open(QIODevice::Append));
    list.write("[frozen]\nlink = " + frozen.portPath().toUtf8() +
               "\n[dropping]\nlink = " + dropping.portPath().toUtf8() + "\n");
    list.close();
    ServiceOptions options;
    options.intervalMs = 0;
    options.retryFirstMs = 200;
    options.retryMaxMs = 400;
    start(options);
    ASSERT_TRUE(waitFor(
        [&] {
            return sends(QStringLiteral("frozen")).size() >= 2 &&
                   sends(QStringLiteral("dropping")).size() >= 2;
        },
        60000));
    EXPECT_EQ(sends(QStringLiteral("frozen")).mid(0, 2),
              (QStringList{QStringLiteral("failed start"), QStringLiteral("failed retry")}));
    EXPECT_EQ(sends(QStringLiteral("dropping")).mid(0, 2),
              (QStringList{QStringLiteral("unconfirmed start"), QStringLiteral("unconfirmed retry")}));
    EXPECT_EQ(sends(QStringLiteral("door")), QStringList{QStringLiteral("done start")});
    const QList<SignView> views = service->signs();
    ASSERT_EQ(views.size(), 3);
    struct Expected
    {
        const char* state;
        const char* says;
    } expected[] = {{"done", nullptr}, {"failed", "控制卡没有应答："}, {"unconfirmed", "帧控制卡没有应答"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(views[i].sign.name.toStdString());
        EXPECT_EQ(views[i].lastOutcome, QString::fromLatin1(expected[i].state));
        if (!expected[i].says)
            continue;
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
    options.retryFirstMs = 300;
    options.retryMaxMs = 600;
    options.pollMs = 0;
    start(options);
    ASSERT_TRUE(waitFor([&] { return rounds == 1; }));

    QFile::remove(project.dataFile);
    ASSERT_TRUE(waitFor([&] { return skipped >= 3; }));
    const QStringList lines = sends(QStringLiteral("door"));
    EXPECT_TRUE(lines.at(1).startsWith(QLatin1String("skipped file price.txt"))) << lines.at(1).toStdString();
    EXPECT_EQ(lines.at(2), QStringLiteral("skipped retry"));
    bool reason = false;
    for (const QJsonObject& line : journalLines(service->journalPath()))
        reason =
            reason || line.value(QStringLiteral("message")).toString().contains(QLatin1String("price.txt"));
    EXPECT_TRUE(reason) << "the journal says why";
    EXPECT_EQ(service->signs().value(0).state, QStringLiteral("failed"));

    project.writeData("今日金价 512 元/克\n");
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
    ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
    list.write("[far]\nlink = backroom\nsite = south\n");
    list.close();
    ASSERT_TRUE(QFile::remove(project.dataFile));
    ServiceOptions options;
    options.intervalMs = 0;
    options.projectFile = project.file;
    service = std::make_unique<SignService>(options);
    int fit = 0;
    int unfit = 0;
    QObject::connect(&service->events(), &ServiceEvents::rendered, [&] {
        const QList<Finding> found = service->findings(false);
        const bool errors = std::any_of(found.begin(), found.end(),
                                        [](const Finding& f) { return f.severity == Severity::Error; });
        ++(errors ? unfit : fit);
    });
    ASSERT_TRUE(service->start().ok);
    QCoreApplication::processEvents(); // the first round runs on a zero timer, before the data comes back
    project.writeData("今日金价 500 元/克\n");
    ASSERT_TRUE(waitFor([&] { return fit == 1; }));
    EXPECT_EQ(unfit, 0) << "a rendering with a missing data file went to the sites";
}

TEST_F(SignServiceTest, SignsAtSitesAreListedButNotSentTo)
{
    QFile list(QDir(project.folder).filePath(QStringLiteral("signs.ini")));
    ASSERT_TRUE(list.open(QIODevice::Append));
    list.write("[far]\nlink = backroom\nsite = south\n");
    list.close();
    QList<QByteArray> digests;
    ServiceOptions options;
    options.intervalMs = 0;
    options.resolve = [](const QString& name) {
        return name == QLatin1String("backroom") ? QStringLiteral("/nonexistent/dotsign-far") : name;
    };
    options.projectFile = project.file;
    service = std::make_unique<SignService>(options);
    QObject::connect(&service->events(), &ServiceEvents::rendered,
                     [&](const std::shared_ptr<const ScreenContent>& content, const QByteArray& digest) {
                         if (content)
                             digests.append(digest);
                     });
    ASSERT_TRUE(service->start().ok);
    ASSERT_TRUE(waitFor([&] { return sends(QStringLiteral("door")).size() == 1 && digests.size() == 1; }));
    EXPECT_FALSE(digests.first().isEmpty());

    project.writeData("九点九九\n");
    ASSERT_TRUE(waitFor([&] { return sends(QStringLiteral("door")).size() == 2 && digests.size() == 2; }));
    EXPECT_NE(digests.at(0), digests.at(1));
    EXPECT_TRUE(sends(QStringLiteral("far")).isEmpty());
    EXPECT_EQ(service->signsBySite(), (QHash<QString, QStringList>{{QStringLiteral("south"), {"far"}}}));

    const QDateTime when = QDateTime::fromString(QStringLiteral("2026-12-13T20:01:02+08:00"), Qt::ISODate);
    EXPECT_FALSE(service->noteRemoteState(QStringLiteral("north"), QStringLiteral("far"),
                                          QStringLiteral("done"), {}, 3, {}, when));
    EXPECT_FALSE(service->noteRemoteState(QStringLiteral("south"), QStringLiteral("door"),
                                          QStringLiteral("done"), {}, 3, {}, when));
    const SignView before = service->signs().value(1);
    EXPECT_EQ(before.sign.name, QStringLiteral("far"));
    EXPECT_EQ(before.site, QStringLiteral("south"));
    EXPECT_EQ(before.state, QStringLiteral("idle"));
    EXPECT_TRUE(service->noteRemoteState(QStringLiteral("south"), QStringLiteral("far"),
                                         QStringLiteral("done"), {}, 3, {}, when));
    const SignView after = service->signs().value(1);
    EXPECT_EQ(after.state, QStringLiteral("done"));
    EXPECT_EQ(after.revision, 3u);
    EXPECT_EQ(after.stateTime, when);
    EXPECT_TRUE(after.availability.isEmpty());
    service->noteSiteAvailability(QStringLiteral("south"), false, false);
    EXPECT_EQ(service->signs().value(1).availability, QStringLiteral("offline"));
    EXPECT_EQ(service->signs().value(0).state, QStringLiteral("done")); // the local one untouched
}
