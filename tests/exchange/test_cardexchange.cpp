// The exchange over a real pseudo-terminal against the virtual card.

#include "exchange/linkrig.h"
#include "protocol/frames.h"

#include <QLoggingCategory>

using namespace dotsign;
using namespace dotsign::test;

namespace {

// The operator messages as QStrings, so that a result's status message can be compared with them
// directly.
const QString kNoReply = QString::fromUtf8(kNoReplyMessage);
const QString kSendFailed = QString::fromUtf8(kSendFailedMessage);

} // namespace

TEST(Exchange, AcknowledgedPowerOnReachesTheCardAndReturnsEarly)
{
    LinkRig rig;
    QElapsedTimer t;
    t.start();
    const ExchangeResult r = rig.exchange->send(powerFrame(1, 1), 3000);
    // The 3000 ms wait ends at the acknowledgement, so finishing in under a second shows that the
    // exchange does not sit out the full wait.
    EXPECT_LT(t.elapsed(), 1000) << "the wait ends as soon as the acknowledgement is in";
    EXPECT_TRUE(r.acknowledged);
    EXPECT_FALSE(r.portFailed);
    EXPECT_EQ(rig.link.replyState, kReplyAcknowledged);
    EXPECT_EQ(rig.card.power(), 1);
    EXPECT_FALSE(rig.transport->isOpen()) << "the port is closed between exchanges";
    ASSERT_EQ(rig.card.log().size(), 1u);
    // The card logged its answer: 0x60, then address 1 (the cases below change this byte for
    // "wrong address"), then 00.
    EXPECT_EQ(rig.card.log()[0].answer, hex("600100"));
}

TEST(Exchange, RepliesThatAreNotOursAreIgnored)
{
    struct Case
    {
        const char* name;
        QByteArray reply;
    };
    const Case cases[] = {
        {"wrong address", hex("600200")},
        {"wrong first byte", hex("610100")},
        {"34-byte burst", hex("600100") + QByteArray(31, '\x01')},
        {"noise before the acknowledgement", hex("00600100")},
    };
    for (const Case& c : cases) {
        // The card answers nothing itself. Each frame it receives makes the lambda inject the
        // case's bytes, so the exchange sees only this case's reply.
        LinkRig rig(cardClass('A')); // the card stays silent; the test answers for it
        QObject::connect(&rig.card, &VirtualCard::frameReceived, &rig.card,
                         [&rig, &c](const LoggedFrame&) { rig.card.inject(c.reply); });
        const ExchangeResult r = rig.exchange->send(powerFrame(1, 1), 150);
        EXPECT_FALSE(r.acknowledged) << c.name;
        EXPECT_EQ(rig.link.replyState, 0) << c.name;
        EXPECT_EQ(r.status(true).message, kNoReply) << c.name;
    }
}

TEST(Exchange, PortThatVanishesDuringTheWaitFailsTheSend)
{
    LinkRig rig(cardClass('A'));
    QObject::connect(&rig.card, &VirtualCard::frameReceived, &rig.card, [&rig](const LoggedFrame&) {
        // The unplug comes 20 ms into the reply wait. Ending well before the 5000 ms wait, at
        // under 2500 ms, shows that the break itself ends the wait.
        QTimer::singleShot(20, &rig.card, [&rig] { rig.unplug(); });
    });
    QElapsedTimer t;
    t.start();
    const ExchangeResult r = rig.exchange->send(powerFrame(1, 1), 5000);
    EXPECT_EQ(r.status(true).message, kSendFailed);
    EXPECT_LT(t.elapsed(), 2500) << "the wait ends when the line breaks";
    EXPECT_FALSE(rig.transport->isOpen());
}

TEST(Exchange, PortThatIsGoneBeforeTheExchangeFailsTheSend)
{
    LinkRig rig;
    // With the port gone before the open, the send fails with a reason, and status(false) gives
    // the same send-failed message.
    rig.unplug();
    const ExchangeResult r = rig.exchange->send(powerFrame(1, 1), 100);
    EXPECT_TRUE(r.portFailed);
    EXPECT_FALSE(r.reason.isEmpty());
    EXPECT_EQ(r.status(false).message, kSendFailed);
    EXPECT_FALSE(rig.transport->isOpen());
}

TEST(Exchange, LateReplyOfAnEarlierExchangeIsNotTakenForTheNext)
{
    CardOptions o;
    // The 150 ms acknowledgement delay is longer than the 50 ms wait, so the first send times out
    // and the acknowledgement arrives after the port has closed.
    o.ackDelayMs = 150;
    LinkRig rig(o);
    EXPECT_FALSE(rig.exchange->send(powerFrame(1, 1), 50).acknowledged);
    // The acknowledgement leaves the card while the port is closed: the card
    // did answer, only late (without it the check below would prove nothing).
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rig.card.log().size() == 1 && rig.card.pendingOnWire() == 0; }, 5000));
    EXPECT_EQ(rig.card.log().front().answer, hex("600100"));
    // As class A the card stays silent, so any acknowledgement of the second send could only be
    // the stale one, and it must not count.
    rig.card.setOptions(cardClass('A'));
    EXPECT_FALSE(rig.exchange->send(powerFrame(1, 0), 100).acknowledged);
}

namespace {
QStringList g_logged;
// Keeps only messages of the dotsign.link category and drops the rest instead of passing them to
// the previous handler.
void captureLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QByteArray(context.category) == "dotsign.link")
        g_logged << message;
}
} // namespace

TEST(Exchange, FramesAndRepliesAreHexDumpedAtDebugLevel)
{
    LinkRig rig;
    // Debug output for dotsign.link is on only around this send. The handler and rules are put
    // back right after it, before the checks run.
    QLoggingCategory::setFilterRules(QStringLiteral("dotsign.link.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    rig.exchange->send(pauseFrame(1, 1), 1000);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    // The whole pause frame is dumped as space-separated uppercase hex after "tx", and the card's
    // three-byte acknowledgement after "rx".
    EXPECT_TRUE(g_logged.contains(QStringLiteral("tx 53 4E 44 44 41 54 FF 01 01 01 53 4E 44 44 45 4E FF FF")))
        << g_logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(g_logged.contains(QStringLiteral("rx 60 01 00")))
        << g_logged.join(QLatin1Char('\n')).toStdString();
}
