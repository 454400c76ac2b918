// Who may use the page: the stored password, the token, the sessions'
// lifetimes and the rate limits, on a clock the test moves by hand.
#include "service/access.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace dotsign;

namespace {

// `now` and every duration in these tests are in milliseconds.
constexpr qint64 kMinute = 60 * 1000;

class AccessTest : public ::testing::Test
{
protected:
    // Each instance reads the same file and a clock that returns the fixture's `now`, so tests
    // move time by adding to `now`.
    AccessControl make(AccessLimits limits = {})
    {
        limits.iterations = 1000; // the real count is slow under the sanitizers; the format is the same
        return AccessControl(path, limits, [this] { return now; });
    }
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral(".dotsign-service.ini"));
    qint64 now = 1'000'000;
};

TEST_F(AccessTest, PasswordIsKeptOnlyAsASaltedHashInAPrivateFile)
{
    AccessControl access = make();
    ASSERT_TRUE(access.load().ok);
    EXPECT_FALSE(access.passwordSet());
    EXPECT_FALSE(access.checkPassword(QString()));
    ASSERT_TRUE(access.setPassword(QStringLiteral("门店密码12345")).ok);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains(QStringLiteral("门店密码12345").toUtf8()));
    EXPECT_TRUE(text.contains("algorithm=pbkdf2-sha256"));
    // Only the owner's read and write bits may be set on the stored file.
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Read back by another run; a second setting gets a salt of its own.
    AccessControl again = make();
    ASSERT_TRUE(again.load().ok);
    EXPECT_TRUE(again.checkPassword(QStringLiteral("门店密码12345")));
    EXPECT_FALSE(again.checkPassword(QStringLiteral("门店密码1234")));
    EXPECT_FALSE(again.checkPassword(QString()));
    ASSERT_TRUE(again.setPassword(QStringLiteral("门店密码12345")).ok);
    QFile second(path);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    // Setting the same password again must change the file, which shows the salt is new on each
    // setting.
    EXPECT_NE(second.readAll(), text);
}

TEST_F(AccessTest, DamagedPasswordFileIsRefusedWithItsName)
{
    // Three damaged files: plausible keys with bad values, text with no keys, and 5000 bytes of
    // 'x'. Each must fail to load, name the path in its message and leave no password set.
    for (const QByteArray& bytes :
         {QByteArray("salt=00\nhash=11\niterations=5\n"), QByteArray("garbage"), QByteArray(5000, 'x')}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        AccessControl access = make();
        const Status loaded = access.load();
        EXPECT_FALSE(loaded.ok) << bytes.left(20).constData();
        EXPECT_TRUE(loaded.message.contains(path));
        EXPECT_FALSE(access.passwordSet());
    }
}

TEST_F(AccessTest, TokenIsRandomPerRunAndComparedWhole)
{
    AccessControl access = make();
    EXPECT_FALSE(access.checkToken(QString()));
    const QByteArray token = access.makeToken();
    // Counted at four bits per character, the token carries at least 128 bits, so it is at least
    // 32 characters long.
    EXPECT_GE(token.size() * 4, 128);
    EXPECT_TRUE(access.checkToken(QString::fromLatin1(token)));
    // Both a prefix one character short and the token with one character added must be refused.
    EXPECT_FALSE(access.checkToken(QString::fromLatin1(token.left(token.size() - 1))));
    EXPECT_FALSE(access.checkToken(QString::fromLatin1(token + '0')));
    EXPECT_FALSE(access.checkToken(QString()));
    // A second instance makes its own token, different from the first.
    EXPECT_NE(make().makeToken(), token);
}

TEST_F(AccessTest, TokenSetsTheFirstPasswordOnceAndExpires)
{
    AccessControl access = make();
    QString token = QString::fromLatin1(access.makeToken());
    // After 59 minutes the token still works; at exactly 60 minutes it is refused.
    now += 59 * kMinute;
    EXPECT_TRUE(access.checkToken(token));
    now += kMinute;
    EXPECT_FALSE(access.checkToken(token)) << "an hour after it was made";

    token = QString::fromLatin1(access.makeToken());
    ASSERT_TRUE(access.setPassword(QStringLiteral("门店密码12345")).ok);
    EXPECT_FALSE(access.checkToken(token)) << "the password is set: the token has done its job";
    token = QString::fromLatin1(access.makeToken());
    EXPECT_FALSE(access.checkToken(token)) << "no token is good once a password is set";
}

TEST_F(AccessTest, SessionsEndWhenIdleWhenOldAndOnLogout)
{
    AccessControl access = make();
    const QByteArray first = access.createSession(QStringLiteral("192.168.1.7"))->id;
    EXPECT_EQ(first.size(), 64); // 256 bits in hex
    ASSERT_NE(access.findSession(first), nullptr);
    EXPECT_EQ(access.findSession(QByteArray()), nullptr);

    // After 29 idle minutes the session is still found, and that lookup restarts its idle time.
    // Thirty more idle minutes then end it.
    now += 29 * kMinute;
    ASSERT_NE(access.findSession(first), nullptr); // touched: the idle time starts again
    now += 30 * kMinute;
    EXPECT_EQ(access.findSession(first), nullptr);

    // Used every 20 minutes, a session still ends 12 hours after the login.
    const QByteArray busy = access.createSession(QStringLiteral("192.168.1.7"))->id;
    // Example: 35 lookups 20 minutes apart reach 700 minutes and all succeed; the 36th, at 720
    // minutes (12 hours), fails although the session was never idle.
    for (int i = 0; i < 35; ++i) {
        now += 20 * kMinute;
        ASSERT_NE(access.findSession(busy), nullptr) << i;
    }
    now += 20 * kMinute;
    EXPECT_EQ(access.findSession(busy), nullptr);

    const QByteArray ended = access.createSession(QStringLiteral("192.168.1.7"))->id;
    access.endSession(ended);
    EXPECT_EQ(access.findSession(ended), nullptr);
}

TEST_F(AccessTest, AClientsOwnOldestSessionMakesRoomAndAFullHouseRefuses)
{
    AccessControl access = make();
    const QString phone = QStringLiteral("192.168.1.7");
    // Timeline: `oldest` at t+0, `kept` at t+1, two more at t+2 and t+3. Looking up `oldest` at
    // t+4 makes `kept` the least recently used, so the fifth session at t+5 removes `kept`.
    const QByteArray oldest = access.createSession(phone)->id;
    now += 1;
    const QByteArray kept = access.createSession(phone)->id;
    for (int i = 0; i < 2; ++i) {
        now += 1;
        access.createSession(phone);
    }
    now += 1;
    ASSERT_NE(access.findSession(oldest), nullptr); // used now: no longer the oldest
    now += 1;
    ASSERT_NE(access.createSession(phone), nullptr);
    EXPECT_EQ(access.sessionCount(), 4) << "four per client";
    EXPECT_NE(access.findSession(oldest), nullptr);
    EXPECT_EQ(access.findSession(kept), nullptr);

    // Other clients fill the house; they never push the phone's sessions out.
    for (int i = 0; i < 28; ++i)
        ASSERT_NE(access.createSession(QStringLiteral("10.0.0.%1").arg(i)), nullptr) << i;
    EXPECT_EQ(access.sessionCount(), 32);
    EXPECT_EQ(access.createSession(QStringLiteral("10.0.1.1")), nullptr);
    EXPECT_NE(access.findSession(oldest), nullptr);
    EXPECT_EQ(access.sessionCount(), 32);
    // A client at its own cap may still log in again: its own oldest ends.
    EXPECT_NE(access.createSession(phone), nullptr);
    EXPECT_EQ(access.sessionCount(), 32);
}

TEST_F(AccessTest, RateLimitsCountTheLastMinute)
{
    AccessControl access = make();
    // Five logins per address per minute are allowed and the sixth is refused. Another address has
    // its own count, and a full minute later the first address may log in again.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(access.allowLogin(QStringLiteral("192.168.1.7"))) << i;
    EXPECT_FALSE(access.allowLogin(QStringLiteral("192.168.1.7")));
    EXPECT_TRUE(access.allowLogin(QStringLiteral("192.168.1.8"))); // per address
    now += kMinute;
    EXPECT_TRUE(access.allowLogin(QStringLiteral("192.168.1.7")));

    Session& session = *access.createSession(QStringLiteral("192.168.1.7"));
    // A session may make 60 changes per minute; the 61st is refused until a minute has passed.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(access.allowChange(session)) << i;
    EXPECT_FALSE(access.allowChange(session));
    now += kMinute;
    EXPECT_TRUE(access.allowChange(session));
}

TEST(AccessCompare, ConstantTimeComparisonIsPlainEquality)
{
    struct Case
    {
        QByteArray a, b;
        bool equal;
    };
    // Equal only when the lengths and all bytes match. Two empty arrays count as unequal, so an
    // empty secret never matches.
    for (const Case& c : {Case{"abc", "abc", true}, Case{"abc", "abd", false}, Case{"abc", "abcd", false},
                          Case{"abcd", "abc", false}, Case{"", "", false}, Case{"", "a", false}})
        EXPECT_EQ(AccessControl::equalConstantTime(c.a, c.b), c.equal)
            << c.a.constData() << "|" << c.b.constData();
}

} // namespace
