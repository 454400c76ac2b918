// The exchange over a real pseudo-terminal against the virtual card.

#include "exchange/linkrig.h"
#include "link/senders.h"
#include "protocol/frames.h"

#include <QLoggingCategory>

using namespace dotsign;
using namespace dotsign::test;

namespace {

// Messages that the senders' `Status` results are compared against in the tests below.
const QString kNoReply = QString::fromUtf8(kNoReplyMessage);
const QString kSendFailed = QString::fromUtf8(kSendFailedMessage);

// Builds card options for a virtual card of class `c` at `address`. The default address 1 matches
// the rig's default target, so only a different address makes the card ignore frames.
CardOptions cardClass(char c, int address = 1)
{
    CardOptions o;
    o.cardClass = c;
    o.address = address;
    return o;
}

} // namespace

// A 3000 ms wait is allowed but the test expects under 1000 ms. An acknowledgement therefore has
// to end the wait at once, and the port must be closed again afterwards.
TEST(Exchange, AcknowledgedPowerOnReachesTheCardAndReturnsEarly)
{
    LinkRig rig;
    QElapsedTimer t;
    t.start();
    const ExchangeResult r = rig.exchange->send(powerFrame(1, 1), 3000);
    EXPECT_LT(t.elapsed(), 1000) << "the wait ends as soon as the acknowledgement is in";
    EXPECT_TRUE(r.acknowledged);
    EXPECT_FALSE(r.portFailed);
    EXPECT_EQ(rig.link.ReplyFlag, kReplyAcknowledged);
    EXPECT_EQ(rig.card.power(), 1);
    EXPECT_FALSE(rig.transport->isOpen()) << "the port is closed between exchanges";
    ASSERT_EQ(rig.card.log().size(), 1u);
    EXPECT_EQ(rig.card.log()[0].answer, hex("600100"));
}

// An A-class card never answers, so the screen model alone decides the outcome. With a B-class
// model the silence is a failure with `kNoReply`. With an A-class model it counts as success with
// an empty message. Either way the whole power wait elapses.
TEST(Exchange, SilentCardGivesOneNoReplyForBClassAndNoneForAClass)
{
    struct Case
    {
        const char* screenClass;
        bool acknowledged;
        QString message;
    };
    for (const Case& c : {Case{"B类卡", false, kNoReply}, Case{"A类卡", true, QString()}}) {
        LinkRig rig(cardClass('A'), QString::fromUtf8(c.screenClass));
        QElapsedTimer t;
        t.start();
        const Status s = SendPower(*rig.exchange, 1);
        // Five milliseconds of slack stop timer granularity from failing a wait that did run to
        // its end.
        EXPECT_GE(t.elapsed(), kPowerWait - 5) << c.screenClass << ": the full wait is spent";
        EXPECT_EQ(s.ok, c.acknowledged) << c.screenClass;
        EXPECT_EQ(s.message, c.message) << c.screenClass;
        EXPECT_EQ(rig.card.power(), 1) << "the silent card still took the frame";
        // The A-class frame is sent to every card.
        EXPECT_EQ(static_cast<uint8_t>(rig.card.log().at(0).bytes.at(7)), c.acknowledged ? 0xFF : 0x01);
    }
}

// Each case sends a reply that must be rejected. It may carry a wrong second (address) byte or a
// wrong first byte. It may be too long, or have an extra leading byte that shifts the
// acknowledgement out of place.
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
        LinkRig rig(cardClass('A')); // the card stays silent; the test answers for it
        // The fake reply is injected when the card receives the frame, so it arrives inside the
        // exchange's wait.
        QObject::connect(&rig.card, &VirtualCard::frameReceived, &rig.card,
                         [&rig, &c](const LoggedFrame&) { rig.card.inject(c.reply); });
        // 150 ms is enough, since no reply in these cases can ever be accepted.
        const ExchangeResult r = rig.exchange->send(powerFrame(1, 1), 150);
        EXPECT_FALSE(r.acknowledged) << c.name;
        EXPECT_EQ(rig.link.ReplyFlag, 0) << c.name;
        EXPECT_EQ(r.status(true).message, kNoReply) << c.name;
    }
}

// The card sits at address 2 while the frame targets address 1. The card logs the frame as not for
// it, leaves power unset, and the send reports no reply.
TEST(Exchange, CardAtAnotherAddressDoesNotAnswer)
{
    LinkRig rig(cardClass('B', 2));
    const Status s = SendPower(*rig.exchange, 0);
    EXPECT_EQ(s.message, kNoReply);
    EXPECT_FALSE(rig.card.power().has_value());
    EXPECT_FALSE(rig.card.log().at(0).forUs);
}

// The card is at address 7. The broadcast index makes byte 7 of the frame 0xFF, and an answer from
// any address is accepted.
TEST(Exchange, BroadcastTargetAcceptsAnyAnsweringCard)
{
    LinkRig rig(cardClass('B', 7));
    rig.link.targetIndex = kBroadcastIndex;
    const Status s = SendPower(*rig.exchange, 1);
    EXPECT_TRUE(s.ok) << s.message.toStdString();
    EXPECT_EQ(static_cast<uint8_t>(rig.card.log().at(0).bytes.at(7)), 0xFF);
}

TEST(Exchange, SettingsReplyIsAppliedToTheScreenRecord)
{
    CardOptions o = cardClass('C');
    LinkRig rig(o);
    // Give the card settings of its own: 256 x 48, refresh 60, unit board 2.
    ScreenRecord sent;
    sent.cardAddress = 1;
    sent.baudRate = 19200;
    sent.refreshRate = 60;
    sent.screenWidth = 256;
    sent.screenHeight = 48;
    sent.colourType = 1;
    sent.unitBoardType = 2;
    HardwareSettings hw;
    hw.powerOnHour = 6;
    hw.powerOffHour = 23;
    hw.dayBrightness = 200;
    // Acknowledgements are now matched against the screen record's card address rather than the
    // target index.
    rig.link.ReplyAddressMode = ReplyToCardAddress;
    // The card is first given non-default settings, so the read-back below can prove that values
    // actually came from the reply.
    ASSERT_TRUE(rig.exchange->send(screenSettingsFrame(sent, hw), 1000).acknowledged);

    QByteArray seen;
    QObject::connect(rig.exchange.get(), &Exchange::settingsReplyApplied, rig.exchange.get(),
                     [&seen](const QByteArray& reply) { seen = reply; });
    const Status s = SendReadSettings(*rig.exchange, 0);
    EXPECT_TRUE(s.ok) << s.message.toStdString();
    const ScreenRecord& got = rig.state.cur();
    // The handler connected to `settingsReplyApplied` receives the whole reply, not a fragment.
    EXPECT_EQ(seen.size(), kSettingsReplyLength);
    EXPECT_EQ(got.screenWidth, 256);
    EXPECT_EQ(got.screenHeight, 48);
    EXPECT_EQ(got.refreshRate, 60);
    EXPECT_EQ(got.colourType, 1);
    EXPECT_EQ(got.unitBoardType, 2);
    // The model is set from the reply's class byte. It reflects the C-class card, not the model
    // the rig started with.
    EXPECT_EQ(got.cardModel, QStringLiteral("C类卡"));
    EXPECT_EQ(got.powerOnHour, 6);
    EXPECT_EQ(got.powerOffHour, 23);
    EXPECT_EQ(got.dayBrightness, 200);
}

TEST(Exchange, SettingsReplyFromAnotherCardChangesNothing)
{
    LinkRig rig(cardClass('B', 3));
    rig.state.cur().screenWidth = 64;
    const Status s = SendReadSettings(*rig.exchange, kBroadcastIndex); // "SNDR" 0xFF: every card answers
    // The card at address 3 answers, but its reply is rejected and reported as no reply. The width
    // of 64 written beforehand stays.
    EXPECT_EQ(s.message, kNoReply);
    EXPECT_EQ(rig.state.cur().screenWidth, 64);
}

TEST(Exchange, SettingsReplyArrivingInPiecesIsNotLost)
{
    LinkRig rig(cardClass('A'));
    // A 33-byte reply with address byte 1. Its width byte (index 5) is 2, which the width check
    // below expects to become 16.
    const QByteArray reply = QByteArray(1, '\x01') + QByteArray(32, '\x02');
    QObject::connect(&rig.card, &VirtualCard::frameReceived, &rig.card, [&rig, reply](const LoggedFrame&) {
        // The first three bytes arrive alone and the rest 40 ms later. On their own, three bytes
        // are the length of an acknowledgement. They must be held until the rest arrives, because
        // a settings read is outstanding.
        rig.card.inject(reply.left(3));
        QTimer::singleShot(40, &rig.card, [&rig, reply] { rig.card.inject(reply.mid(3)); });
    });
    const Status s = SendReadSettings(*rig.exchange, 0);
    EXPECT_TRUE(s.ok) << s.message.toStdString();
    EXPECT_EQ(rig.state.cur().screenWidth, 16);
    // The outstanding-settings flag is cleared once the full reply has been applied.
    EXPECT_FALSE(rig.link.expectSettingsReply);
}

TEST(Exchange, PortThatVanishesDuringTheWaitFailsTheSend)
{
    LinkRig rig(cardClass('A'));
    QObject::connect(&rig.card, &VirtualCard::frameReceived, &rig.card, [&rig](const LoggedFrame&) {
        // The port is unplugged 20 ms after the card gets the frame, in the middle of the 5000 ms
        // wait.
        QTimer::singleShot(20, &rig.card, [&rig] { rig.unplug(); });
    });
    QElapsedTimer t;
    t.start();
    const ExchangeResult r = rig.exchange->send(powerFrame(1, 1), 5000);
    EXPECT_EQ(r.status(true).message, kSendFailed);
    // Breaking the line must cut the wait short instead of letting it run out.
    EXPECT_LT(t.elapsed(), 2500) << "the wait ends when the line breaks";
    EXPECT_FALSE(rig.transport->isOpen());
}

TEST(Exchange, PortThatIsGoneBeforeTheExchangeFailsTheSend)
{
    LinkRig rig;
    rig.unplug();
    // The port is already gone, so the failure is reported as a port failure with a reason. It is
    // not reported as silence.
    const ExchangeResult r = rig.exchange->send(powerFrame(1, 1), 100);
    EXPECT_TRUE(r.portFailed);
    EXPECT_FALSE(r.reason.isEmpty());
    EXPECT_EQ(r.status(false).message, kSendFailed);
    EXPECT_FALSE(rig.transport->isOpen());
}

TEST(Exchange, DroppedAcknowledgementIsReportedOnlyForThatFrame)
{
    CardOptions o;
    // With every second acknowledgement dropped, only the second of three pause sends reports no
    // reply. The sends on either side succeed.
    o.dropEveryNthAck = 2;
    LinkRig rig(o);
    EXPECT_TRUE(SendPause(*rig.exchange, 1).ok);
    EXPECT_EQ(SendPause(*rig.exchange, 0).message, kNoReply);
    EXPECT_TRUE(SendPause(*rig.exchange, 0).ok);
    EXPECT_EQ(rig.card.pause(), 0);
}

TEST(Exchange, LateReplyOfAnEarlierExchangeIsNotTakenForTheNext)
{
    CardOptions o;
    o.ackDelayMs = 150;
    LinkRig rig(o);
    // The acknowledgement is delayed 150 ms, but the wait is only 50 ms, so the first send times
    // out.
    EXPECT_FALSE(rig.exchange->send(powerFrame(1, 1), 50).acknowledged);
    // The acknowledgement leaves the card while the port is closed: the card
    // did answer, only late (without it the check below would prove nothing).
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rig.card.log().size() == 1 && rig.card.pendingOnWire() == 0; }, 5000));
    EXPECT_EQ(rig.card.log().front().answer, hex("600100"));
    // The card becomes A-class and stays silent from here on. Any acceptance of the next frame
    // could only come from the stale acknowledgement.
    rig.card.setOptions(cardClass('A'));
    EXPECT_FALSE(rig.exchange->send(powerFrame(1, 0), 100).acknowledged);
}

TEST(Exchange, ControlSendersCarryTheirValuesToTheCard)
{
    LinkRig rig;
    ASSERT_TRUE(SendFlowingBorder(*rig.exchange, kBorderOn).ok);
    // Each argument appears as one byte on the card: 7, 30→1E, 19→13, 0, 150→96, 20→14.
    ASSERT_TRUE(SendLight(*rig.exchange, 7, 30, 19, 0, 150, 20).ok);
    const QDateTime at(QDate(2009, 5, 10), QTime(8, 6, 1));
    // The clock bytes in the check below begin with year 2009→09, month 5→05 and day 10→0A. Hour
    // 08, minute 06 and second 01 follow the 00 after the day. The last four bytes are the
    // trailing arguments: 7→07, 0→00, 22→16, 30→1E.
    ASSERT_TRUE(SendTimer(*rig.exchange, at, 7, 0, 22, 30).ok);
    EXPECT_EQ(rig.card.border(), true);
    EXPECT_EQ(rig.card.brightness(), hex("07 1E 13 00 96 14"));
    EXPECT_EQ(rig.card.clock(), hex("09 05 0A 00 08 06 01 07 00 16 1E"));
}

TEST(Exchange, ProbesOfTheHardwareDialogAndDiscovery)
{
    LinkRig rig(cardClass('B', 1));
    // The communication and unit tests are judged against the test address. The discovery probe
    // below is judged against the target.
    rig.link.ReplyAddressMode = ReplyToTestAddress;
    const ExchangeResult comm = SendCommTest(*rig.exchange);
    EXPECT_EQ(commTestMessage(comm, rig.link, rig.state.cur().cardModel).message,
              QStringLiteral("通讯测试,通讯正常。"));
    const ExchangeResult unit = SendTest(*rig.exchange);
    EXPECT_EQ(unitTestMessage(unit, rig.link, rig.state.cur().cardModel).message,
              QStringLiteral("通讯连接正常。"));

    rig.link.ReplyAddressMode = ReplyToTarget;
    EXPECT_TRUE(SendDiscoveryProbe(*rig.exchange).acknowledged);
    EXPECT_EQ(rig.card.log().back().kind, CardFrameKind::Discovery);
}

namespace {
// Holds the messages captured from the `dotsign.link` category. It is a global because a Qt
// message handler is a plain function and cannot capture state.
QStringList g_logged;
void captureLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QByteArray(context.category) == "dotsign.link")
        g_logged << message;
}
} // namespace

TEST(Exchange, FramesAndRepliesAreHexDumpedAtDebugLevel)
{
    LinkRig rig;
    // Debug output of the link category is off unless this rule enables it.
    QLoggingCategory::setFilterRules(QStringLiteral("dotsign.link.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    rig.exchange->send(pauseFrame(1, 1), 1000);
    // The previous handler and the filter rules are restored before any check, so other tests log
    // as before.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(g_logged.contains(QStringLiteral("tx 53 4E 44 44 41 54 FF 01 01 01 53 4E 44 44 45 4E FF FF")))
        << g_logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(g_logged.contains(QStringLiteral("rx 60 01 00")))
        << g_logged.join(QLatin1Char('\n')).toStdString();
}

// The dialog messages are worked out from a hand-built `ExchangeResult`, with no port involved. A
// broadcast test index gives empty messages for both tests. A port failure shows `kSendFailed`
// only in the unit test. An A-class card gets its own communication message, which asks the user
// to look at the screen.
TEST(Exchange, WhatTheHardwareDialogTestsShow)
{
    struct Case
    {
        const char* name;
        bool portFailed;
        bool acknowledged;
        int testIndex;
        const char* model;
        QString unit;
        QString comm;
    };
    const QString ok = QStringLiteral("通讯测试,通讯正常。");
    const QString okA = QStringLiteral("A类卡请查看显示屏上是不是显示《通讯测试》,如果是通讯正常。");
    const Case cases[] = {
        {"B answered", false, true, 0, "B类卡", QStringLiteral("通讯连接正常。"), ok},
        {"B silent", false, false, 0, "B类卡", kNoReply, kNoReply},
        {"A (always acknowledged)", false, true, 0, "A类卡", QString(), okA},
        {"all cards", false, false, kBroadcastIndex, "B类卡", QString(), QString()},
        {"port failed", true, false, 0, "B类卡", kSendFailed, QString()},
    };
    for (const Case& c : cases) {
        ExchangeResult r;
        r.portFailed = c.portFailed;
        r.acknowledged = c.acknowledged;
        LinkState link;
        link.testIndex = c.testIndex;
        const QString model = QString::fromUtf8(c.model);
        EXPECT_EQ(unitTestMessage(r, link, model).message, c.unit) << c.name;
        EXPECT_EQ(commTestMessage(r, link, model).message, c.comm) << c.name;
    }
}
