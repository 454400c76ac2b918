// The broker connection on Qt's event loop, against a real Mosquitto run
// with the documented configuration (tests/support/run_broker.sh): over TLS
// with accounts, messages carried both ways, a refused password, a broker
// that is not there yet and one that restarts (the client comes back by
// itself, with back-off, and subscribes again), a broker frozen and thawed,
// the last will, a publish
// the ACL refuses reported as refused, and no
// processor time spent while idle.
#include "sites/mqttclient.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace dotsign;

namespace {

const QString kSite = QStringLiteral("南京路店");
const QString kContentTopic = QStringLiteral("dotsign/shops/site/南京路店/content");

int freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Mosquitto with the documented configuration, as long as the object lives.
class Broker
{
public:
    explicit Broker(int port = freePort()) : m_port(port) {}
    ~Broker() { stop(); }

    bool start()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("bash"),
                        {QStringLiteral(DOTSIGN_SOURCE_DIR "/tests/support/run_broker.sh"), m_dir.path(),
                         QString::number(m_port), QStringLiteral("central"), QStringLiteral("central-secret"),
                         kSite, QStringLiteral("a-secret")});
        if (!QTest::qWaitFor(
                [this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                30000))
            return false;
        const QList<QByteArray> ready = m_process.readLine().trimmed().split(' ');
        m_pid = ready.value(2).toInt();
        return ready.value(0) == "ready" && m_pid > 0;
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        setFrozen(false); // a stopped broker would not end
        m_process.terminate();
        m_process.waitForFinished(15000);
    }
    // Freezes the broker's process (SIGSTOP), or lets it go on (SIGCONT).
    void setFrozen(bool frozen)
    {
        if (m_pid > 0)
            ::kill(m_pid, frozen ? SIGSTOP : SIGCONT);
    }
    int port() const { return m_port; }
    QString ca() const { return m_dir.filePath(QStringLiteral("ca.crt")); }

    MqttSettings account(const QString& user, const QString& password) const
    {
        MqttSettings s;
        s.port = m_port;
        s.tls = true;
        s.caFile = ca();
        s.user = user;
        s.password = password;
        return s;
    }

private:
    QTemporaryDir m_dir;
    int m_port;
    pid_t m_pid = 0;
    QProcess m_process;
};

// Processor time this process used, in milliseconds.
qint64 cpuMs()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

} // namespace

TEST(MqttClient, CarriesRetainedMessagesOverTlsAndIdlesWithoutWork)
{
    Broker broker;
    ASSERT_TRUE(broker.start());
    MqttClient central(broker.account(QStringLiteral("central"), QStringLiteral("central-secret")));
    QSignalSpy centralUp(&central, &MqttClient::connected);
    QSignalSpy acked(&central, &MqttClient::published);
    central.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return centralUp.count() == 1; }, 10000));
    const int mid = central.publish(kContentTopic, QByteArray("content \0 bytes", 15), 1, true);
    ASSERT_GT(mid, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return acked.count() == 1; }, 10000));
    EXPECT_EQ(acked.at(0).at(0).toInt(), mid);
    EXPECT_TRUE(acked.at(0).at(1).toBool()) << acked.at(0).at(2).toString().toStdString();

    MqttClient site(broker.account(kSite, QStringLiteral("a-secret")));
    QSignalSpy received(&site, &MqttClient::messageReceived);
    site.subscribe(kContentTopic);
    site.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 10000));
    EXPECT_EQ(received.at(0).at(0).toString(), kContentTopic);
    EXPECT_EQ(received.at(0).at(1).toByteArray(), QByteArray("content \0 bytes", 15));
    EXPECT_TRUE(received.at(0).at(2).toBool());

    // What the ACL does not allow is refused, and said so.
    QSignalSpy siteAcked(&site, &MqttClient::published);
    const int refused =
        site.publish(QStringLiteral("dotsign/shops/site/west-2/sign/door/state"), "{}", 1, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return siteAcked.count() == 1; }, 10000));
    EXPECT_EQ(siteAcked.at(0).at(0).toInt(), refused);
    EXPECT_FALSE(siteAcked.at(0).at(1).toBool());
    EXPECT_TRUE(siteAcked.at(0).at(2).toString().contains(QStringLiteral("0x87")))
        << siteAcked.at(0).at(2).toString().toStdString();

    // Connected and idle: the event loop sleeps until the keep-alive is due.
    const qint64 before = cpuMs();
    QTest::qWait(2000);
    EXPECT_LT(cpuMs() - before, 200);
    EXPECT_TRUE(site.isConnected());
    EXPECT_TRUE(central.isConnected());
}

TEST(MqttClient, AWrongPasswordIsRefusedAndTriedAgainOnlyAfterTheBackoff)
{
    Broker broker;
    ASSERT_TRUE(broker.start());
    MqttClient site(broker.account(kSite, QStringLiteral("wrong")));
    QSignalSpy down(&site, &MqttClient::disconnected);
    QSignalSpy up(&site, &MqttClient::connected);
    const qint64 before = cpuMs();
    site.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return down.count() >= 1; }, 10000));
    EXPECT_TRUE(down.at(0).at(0).toString().contains(QStringLiteral("拒绝")))
        << down.at(0).at(0).toString().toStdString();
    QTest::qWait(2500);
    // 1 s then 2 s (each ±25%): at most three attempts in the first 2.5 s.
    EXPECT_LE(site.attempts(), 3);
    EXPECT_GE(site.attempts(), 2);
    EXPECT_EQ(up.count(), 0);
    EXPECT_LT(cpuMs() - before, 1000);
}

TEST(MqttClient, ComesBackByItselfWhenTheBrokerStartsLateOrRestarts)
{
    Broker broker;
    ASSERT_TRUE(broker.start()); // makes its CA, which the client is given
    broker.stop();
    MqttClient central(broker.account(QStringLiteral("central"), QStringLiteral("central-secret")));
    QSignalSpy up(&central, &MqttClient::connected);
    QSignalSpy down(&central, &MqttClient::disconnected);
    QSignalSpy received(&central, &MqttClient::messageReceived);
    central.subscribe(QStringLiteral("dotsign/shops/site/+/availability"));
    const qint64 before = cpuMs();
    central.start();
    // No broker yet: refused at once, tried again with growing pauses, and
    // nothing spins in between.
    ASSERT_TRUE(QTest::qWaitFor([&] { return down.count() >= 1; }, 5000));
    QTest::qWait(3000);
    EXPECT_LE(central.attempts(), 4);
    EXPECT_GE(central.nextRetryMs(), 1500);
    EXPECT_LT(cpuMs() - before, 1000);

    ASSERT_TRUE(broker.start());
    // The next attempt is at most 60 s away; here (after 1, 2, 4 s) at most 5 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return up.count() == 1; }, 15000));

    MqttClient site(broker.account(kSite, QStringLiteral("a-secret")));
    QSignalSpy siteUp(&site, &MqttClient::connected);
    site.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return siteUp.count() == 1; }, 10000));
    site.publish(QStringLiteral("dotsign/shops/site/南京路店/availability"), "online", 1, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 10000));

    // A restart: both lose the connection and come back; the central
    // subscribes again and is handed the retained availability anew.
    const int downBefore = down.count();
    broker.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return down.count() > downBefore; }, 10000));
    EXPECT_FALSE(central.isConnected());
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return up.count() == 2 && siteUp.count() == 2; }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 2; }, 10000));
    EXPECT_EQ(received.at(1).at(1).toByteArray(), QByteArray("online"));
    EXPECT_TRUE(received.at(1).at(2).toBool());
}

TEST(MqttClient, AFrozenBrokerIsLeftAndFoundAgainWhenItThaws)
{
    Broker broker;
    ASSERT_TRUE(broker.start());
    MqttSettings settings = broker.account(kSite, QStringLiteral("a-secret"));
    settings.keepAliveSeconds = 1; // taken as 5, the least libmosquitto takes
    MqttClient site(settings);
    QSignalSpy up(&site, &MqttClient::connected);
    QSignalSpy down(&site, &MqttClient::disconnected);
    site.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return up.count() == 1; }, 10000))
        << (down.isEmpty() ? std::string() : down.last().at(0).toString().toStdString());

    // The broker stops answering: the unanswered keep-alive tells, within
    // two intervals and the timer's step.
    broker.setFrozen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return down.count() == 1; }, 14000));
    EXPECT_FALSE(site.isConnected());
    QTest::qWait(2000);
    broker.setFrozen(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return up.count() == 2; }, 25000));
    EXPECT_TRUE(site.isConnected());
}

TEST(MqttClient, TheLastWillTellsALostSiteButNotAGoodbye)
{
    Broker broker;
    ASSERT_TRUE(broker.start());
    const QString availability = QStringLiteral("dotsign/shops/site/南京路店/availability");
    MqttClient central(broker.account(QStringLiteral("central"), QStringLiteral("central-secret")));
    QSignalSpy received(&central, &MqttClient::messageReceived);
    central.subscribe(availability);
    central.start();

    auto siteWithWill = [&] {
        MqttSettings s = broker.account(kSite, QStringLiteral("a-secret"));
        s.willTopic = availability;
        s.willPayload = "offline";
        auto client = std::make_unique<MqttClient>(s);
        QSignalSpy up(client.get(), &MqttClient::connected);
        client->start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return up.count() == 1; }, 10000));
        client->publish(availability, "online", 1, true);
        return client;
    };
    auto site = siteWithWill();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !received.isEmpty() && received.last().at(1).toByteArray() == "online"; }, 10000));
    // Gone without a goodbye (the process died, the line dropped): the broker
    // publishes the will.
    site.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.last().at(1).toByteArray() == "offline"; }, 10000));

    site = siteWithWill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.last().at(1).toByteArray() == "online"; }, 10000));
    const int seen = received.count();
    site->stop(); // a goodbye: no will
    QTest::qWait(1000);
    EXPECT_EQ(received.count(), seen);
}

TEST(MqttClient, ReadsBrokerUrls)
{
    const struct
    {
        const char* url;
        bool ok;
        const char* host;
        int port;
        bool tls;
    } cases[] = {
        {"mqtt://broker.example:1884", true, "broker.example", 1884, false},
        {"mqtts://10.0.0.5", true, "10.0.0.5", 8883, true},
        {"mqtt://127.0.0.1", true, "127.0.0.1", 1883, false},
        {"mqtts://[::1]:8884", true, "::1", 8884, true},
        {"http://broker:1883", false, "", 0, false},
        {"mqtt://", false, "", 0, false},
        {"mqtt://user:pw@broker:1883", false, "", 0, false},
        {"mqtt://broker:1883/path", false, "", 0, false},
        {"broker:1883", false, "", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        QString error;
        const auto s = MqttSettings::fromUrl(QString::fromLatin1(c.url), &error);
        ASSERT_EQ(s.has_value(), c.ok) << error.toStdString();
        if (!s) {
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.url)));
            continue;
        }
        EXPECT_EQ(s->host, QString::fromLatin1(c.host));
        EXPECT_EQ(s->port, c.port);
        EXPECT_EQ(s->tls, c.tls);
    }
}
