// Sending the sample project to many virtual cards on pseudo-terminals: each
// card gets exactly what a download to it alone sends, signs on one line
// take turns, a failing sign leaves the others alone, and a cancel stops
// between frames.
#include "download/cardsink.h"
#include "fleet/fleetsend.h"
#include "link/signconnection.h"
#include "project/projectfile.h"
#include "project/projectfolder.h"
#include "protocol/frames.h"
#include "render/fonts.h"
#include "sim/virtualcard.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace dotsign;

namespace {

// Baud rate for most signs in these tests; the cancel test gives its signs 4800 instead.
constexpr int kBaud = 115200;

// Fixture: copies the sample project into a temporary folder, renders it once into content that
// every send in a test shares, and owns every virtual card a test starts, so their
// pseudo-terminals stay open until the test ends.
class FleetSendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Font substitutions are installed before the project is loaded and rendered below.
        installLedFontSubstitutions();
        // The sample is prepared inside the temporary root, and the project is then loaded from
        // the path that preparation leaves in state.projectFilePath.
        ASSERT_TRUE(
            prepareProjectFolder(state, root.path(), QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project"))
                .ok);
        ASSERT_TRUE(LoadProject(state, state.projectFilePath).ok);
        // The hardware settings take the project's own colour threshold and card model before
        // rendering.
        state.hw.colourThreshold = state.screen.colourThreshold;
        state.hw.cardModel = state.screen.cardModel;
        LedPlanes planes;
        // Rendered once; sendToSigns and FleetSend take this shared pointer, so every sign in a
        // test is sent the same content.
        project = std::make_shared<ScreenContent>(renderScreen(state, planes).content);
        // With no programs, the program-count checks in the tests would pass without anything
        // being sent.
        ASSERT_FALSE(project->programs.empty());
    }

    // Starts a virtual card of the given class and address and appends it to cards, so cards[i] is
    // the i-th card created in a test; the tests index cards by that order.
    VirtualCard& card(char cardClass, int address)
    {
        CardOptions options;
        options.cardClass = cardClass;
        options.address = address;
        cards.push_back(std::make_unique<VirtualCard>(options));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_TRUE(cards.back()->start().ok);
        return *cards.back();
    }

    // What a download to this sign alone puts on its line.
    QList<QByteArray> singleDownload(const Sign& sign)
    {
        // A fresh card for this download alone, so its log holds only these frames; it is appended
        // after the cards a test already made, so their indexes do not move.
        VirtualCard& alone = card(sign.cardClass, sign.address);
        // Works on a copy, so the fixture's state keeps the project's own card model, address and
        // port for later signs.
        ProjectDocument copy = state;
        copy.screen.cardModel = sign.cardModel();
        copy.screen.cardAddress = sign.address;
        copy.serial.portName = alone.portPath();
        copy.serial.baudRate = sign.baudRate;
        LinkState link;
        // The link is addressed to the sign and set to take replies from that target address.
        link.replyAddress = ReplyToTarget;
        link.address.target = sign.address;
        SerialTransport transport(copy.serial);
        FrameExchange exchange(transport, link, projectEndpoint(copy).cardLine());
        LedPlanes planes;
        // Empty options, as the single download the fleet is compared against.
        EXPECT_TRUE(downloadToCard(copy, exchange, planes, {}).ok);
        // With forAddress left at 0, every logged frame of the card is returned.
        return frames(alone);
    }

    // Returns the bytes of every logged frame, failing the test on any garbage. With forAddress 0
    // all frames are kept; otherwise only frames the card took as its own, and only when
    // forAddress is the card's address. For example, frames(card at 2, 4) is empty.
    static QList<QByteArray> frames(const VirtualCard& c, int forAddress = 0)
    {
        QList<QByteArray> bytes;
        for (const LoggedFrame& f : c.log()) {
            EXPECT_NE(f.kind, CardFrameKind::Garbage) << f.bytes.toHex().toStdString();
            if (forAddress == 0 || (f.forUs && forAddress == c.address()))
                bytes.append(f.bytes);
        }
        return bytes;
    }

    QTemporaryDir root;
    ProjectDocument state;
    std::shared_ptr<ScreenContent> project;
    std::vector<std::unique_ptr<VirtualCard>> cards;
};

} // namespace

// The cards are made inside the list in sign order, so cards[i] belongs to signs[i].
TEST_F(FleetSendTest, EverySignGetsWhatItsOwnDownloadWouldSend)
{
    const QList<Sign> signs = {
        {QStringLiteral("a3"), card('A', 3).portPath(), 'A', 3, kBaud, {}},
        {QStringLiteral("b1"), card('B', 1).portPath(), 'B', 1, kBaud, {}},
        {QStringLiteral("c5"), card('C', 5).portPath(), 'C', 5, kBaud, {}},
    };
    // One outcome per sign, in the order of the list.
    const QList<SignOutcome> outcomes = sendToSigns(project, signs);
    ASSERT_EQ(outcomes.size(), 3);
    for (int i = 0; i < signs.size(); ++i) {
        SCOPED_TRACE(signs[i].name.toStdString());
        EXPECT_EQ(outcomes[i].state, SignOutcome::Done) << outcomes[i].message.toStdString();
        EXPECT_GT(outcomes[i].elapsedMs, 0);
        EXPECT_GT(outcomes[i].estimateMs, 0);
        // Read before singleDownload, whose extra card goes to the end of cards and leaves index i
        // unchanged.
        const QList<QByteArray> sent = frames(*cards[static_cast<size_t>(i)]);
        EXPECT_EQ(cards[static_cast<size_t>(i)]->programs().size(), project->programs.size());
        const QList<QByteArray> alone = singleDownload(signs[i]);
        ASSERT_EQ(sent.size(), alone.size());
        for (int f = 0; f < sent.size(); ++f)
            ASSERT_EQ(sent[f].toHex().toStdString(), alone[f].toHex().toStdString()) << "frame " << f;
    }
}

TEST_F(FleetSendTest, SignsSharingALineTakeTurnsAndFailuresStayWithTheirSign)
{
    // One card at address 2 on a port that two signs share; no card sits at address 4 on it.
    VirtualCard& shared = card('B', 2);
    const QList<Sign> signs = {
        {QStringLiteral("first"), shared.portPath(), 'B', 2, kBaud, {}},
        {QStringLiteral("missing"), QStringLiteral("/dev/dotsign-no-such-port"), 'B', 1, kBaud, {}},
        {QStringLiteral("refused"), QStringLiteral("tcp://127.0.0.1:1"), 'B', 1, kBaud, {}},
        {QStringLiteral("second"), shared.portPath(), 'B', 4, kBaud, {}},
    };
    FleetSend send(project, signs);
    // Four signs on three lines: both signs on the shared port count as one line, and each failing
    // link counts as its own.
    EXPECT_EQ(send.lineCount(), 3);
    // FleetSend works through the event loop; the loop runs until finished is emitted.
    QEventLoop loop;
    QObject::connect(&send, &FleetSend::finished, &loop, &QEventLoop::quit);
    send.start();
    loop.exec();
    const QList<SignOutcome>& outcomes = send.outcomes();
    EXPECT_EQ(outcomes[0].state, SignOutcome::Done) << outcomes[0].message.toStdString();
    // A port that does not exist fails with the send-failed text; a refused TCP connection names
    // its host in the message.
    EXPECT_EQ(outcomes[1].state, SignOutcome::Failed);
    EXPECT_TRUE(outcomes[1].message.contains(sendFailedMessage())) << outcomes[1].message.toStdString();
    EXPECT_EQ(outcomes[2].state, SignOutcome::Failed);
    EXPECT_TRUE(outcomes[2].message.contains(QStringLiteral("127.0.0.1")))
        << outcomes[2].message.toStdString();
    // Nobody answers address 4 on the shared line: the download goes on, as
    // a single download does, but a card that confirmed nothing failed.
    EXPECT_EQ(outcomes[3].state, SignOutcome::Failed);
    EXPECT_TRUE(outcomes[3].message.startsWith(QStringLiteral("控制卡没有应答")))
        << outcomes[3].message.toStdString();
    EXPECT_GT(outcomes[3].unacknowledged(), 0);
    EXPECT_EQ(outcomes[3].frames.acknowledged, 0);

    // Every frame for address 2 came before the first for address 4.
    const QList<QByteArray> all = frames(shared);
    // Counts the frames the card took for its own address 2.
    int forTwo = 0;
    for (const LoggedFrame& f : shared.log())
        forTwo += f.forUs;
    // The test expects both downloads on the shared line to have the same length, so half the log
    // is for address 2.
    EXPECT_EQ(forTwo, all.size() / 2);
    for (int f = 0; f < all.size(); ++f)
        EXPECT_EQ(shared.log()[static_cast<size_t>(f)].forUs, f < all.size() / 2) << "frame " << f;
    // The card at address 2 stored every program of the project.
    EXPECT_EQ(shared.programs().size(), project->programs.size());
}

TEST_F(FleetSendTest, EachSignEndsAsItsCardConfirmed)
{
    // Built by hand because card() cannot set dropEveryNthAck; this card leaves every sixth
    // acknowledgement unanswered.
    CardOptions dropping;
    dropping.cardClass = 'B';
    dropping.dropEveryNthAck = 6;
    cards.push_back(std::make_unique<VirtualCard>(dropping));
    ASSERT_TRUE(cards.back()->start().ok);
    const QString droppingPort = cards.back()->portPath();
    const QList<Sign> signs = {
        {QStringLiteral("answers"), card('B', 1).portPath(), 'B', 1, kBaud, {}},
        // An A card told to be B never answers: a frozen card.
        {QStringLiteral("frozen"), card('A', 1).portPath(), 'B', 1, kBaud, {}},
        {QStringLiteral("drops some"), droppingPort, 'B', 1, kBaud, {}},
        // An A card by design never answers: its frames going out is done.
        {QStringLiteral("class A"), card('A', 2).portPath(), 'A', 2, kBaud, {}},
    };
    // One row per sign: expected state, its stateWord text, whether frames went unanswered, and
    // the text the message must contain.
    struct Expected
    {
        SignOutcome::State state;
        const char* word;
        bool unanswered;
        const char* leads; // what the message starts with; nothing to say: nullptr
    };
    // A card that confirmed nothing fails; one that confirmed only some frames ends unconfirmed; a
    // class A sign ends done with every frame answered, since its state needs no replies.
    const Expected expected[] = {
        {SignOutcome::Done, "done", false, nullptr},
        {SignOutcome::Failed, "failed", true, "控制卡没有应答：发出的"},
        {SignOutcome::Unconfirmed, "unconfirmed", true, "帧控制卡没有应答"},
        {SignOutcome::Done, "done", false, nullptr},
    };
    const QList<SignOutcome> outcomes = sendToSigns(project, signs);
    for (int i = 0; i < signs.size(); ++i) {
        SCOPED_TRACE(signs[i].name.toStdString());
        const SignOutcome& o = outcomes[i];
        const Expected& e = expected[i];
        EXPECT_EQ(o.state, e.state) << o.message.toStdString();
        // stateWord gives the lowercase word of each state.
        EXPECT_STREQ(stateWord(o.state), e.word);
        EXPECT_EQ(o.unacknowledged() > 0, e.unanswered);
        if (e.leads)
            EXPECT_TRUE(o.message.contains(QString::fromUtf8(e.leads))) << o.message.toStdString();
        else
            EXPECT_TRUE(o.message.isEmpty()) << o.message.toStdString();
    }
    // The unconfirmed sign says how many frames went unanswered, before anything else.
    const QString count = QString::number(outcomes[2].unacknowledged());
    // The number of unanswered frames comes first in the message, followed directly by the
    // no-reply text.
    EXPECT_TRUE(outcomes[2].message.startsWith(count + QStringLiteral("帧控制卡没有应答")))
        << outcomes[2].message.toStdString();
}

TEST_F(FleetSendTest, CancelStopsEveryLineBetweenFrames)
{
    QList<Sign> signs;
    // Three cards, one per sign, so three separate lines.
    for (int i = 0; i < 3; ++i)
        signs.append(Sign{QStringLiteral("s%1").arg(i), card('B', 1).portPath(), 'B', 1, 4800, {}});
    // This sign shares the first sign's line at address 2, so it waits behind that sign and is
    // cancelled as well.
    signs.append(Sign{QStringLiteral("queued"), signs[0].link, 'B', 2, 4800, {}});
    FleetSend send(project, signs);
    QEventLoop loop;
    QObject::connect(&send, &FleetSend::finished, &loop, &QEventLoop::quit);
    // Cancels the whole send on the first progress report with bytes done; the lambda's context is
    // send, so the connection ends with it.
    QObject::connect(&send, &FleetSend::signProgress, &send, [&](int, qint64 done, qint64) {
        if (done > 0)
            send.cancel();
    });
    send.start();
    loop.exec();
    for (const SignOutcome& o : send.outcomes()) {
        SCOPED_TRACE(o.name.toStdString());
        EXPECT_EQ(o.state, SignOutcome::Cancelled) << o.message.toStdString();
    }
    for (size_t i = 0; i < 3; ++i) {
        // Called only for its garbage check: a cancel must leave whole frames on every line.
        frames(*cards[i]); // whole frames only: no garbage on any line
        // Fewer than twelve logged frames per card after the cancel.
        EXPECT_LT(cards[i]->log().size(), 12u);
        // What reached the card before the cancel stays; the rest never went.
        EXPECT_LT(cards[i]->programs().size(), project->programs.size());
    }
}

TEST_F(FleetSendTest, CommunicationTestReportsEachSign)
{
    const QString port = card('B', 2).portPath();
    const QString classA = card('A', 1).portPath();
    const QList<Sign> signs = {
        {QStringLiteral("answers"), port, 'B', 2, kBaud, {}},
        {QStringLiteral("wrong address"), port, 'B', 5, kBaud, {}},
        {QStringLiteral("class A"), classA, 'A', 1, kBaud, {}},
        {QStringLiteral("unplugged"), QStringLiteral("/dev/dotsign-no-such-port"), 'B', 1, kBaud, {}},
    };
    // Sends a probe to each sign and reports one outcome per sign, in list order.
    const QList<SignOutcome> outcomes = testSigns(signs);
    struct Expect
    {
        SignOutcome::State state;
        QString says;
    };
    // The wrong address on the same port fails with the no-reply text; a class A card never
    // answers, so its probe is done with a different text; the unplugged sign fails with the
    // send-failed text.
    const Expect expected[] = {
        {SignOutcome::Done, QStringLiteral("通讯正常")},
        {SignOutcome::Failed, noReplyMessage()},
        {SignOutcome::Done, QStringLiteral("《通讯测试》")},
        {SignOutcome::Failed, sendFailedMessage()},
    };
    for (int i = 0; i < signs.size(); ++i) {
        SCOPED_TRACE(signs[i].name.toStdString());
        EXPECT_EQ(outcomes[i].state, expected[i].state);
        EXPECT_TRUE(outcomes[i].message.contains(expected[i].says)) << outcomes[i].message.toStdString();
    }
    // The probe carries the sign's address, and only the card at it answered.
    ASSERT_FALSE(cards[0]->log().empty());
    // The first frame logged on the shared card is the probe, ending in the address byte 2; a
    // non-empty answer shows this card replied to it.
    EXPECT_EQ(cards[0]->log().front().bytes, QByteArray("CON\x02", 4));
    EXPECT_FALSE(cards[0]->log().front().answer.isEmpty());
}

TEST_F(FleetSendTest, ControlCommandsReachEachSignAtItsAddressAndCountTheFrames)
{
    VirtualCard& shared = card('B', 2);
    VirtualCard& other = card('C', 7);
    const QList<Sign> signs = {
        {QStringLiteral("first"), shared.portPath(), 'B', 2, kBaud, {}},
        {QStringLiteral("nobody"), shared.portPath(), 'B', 4, kBaud, {}},
        {QStringLiteral("other"), other.portPath(), 'C', 7, kBaud, {}},
        {QStringLiteral("unplugged"), QStringLiteral("/dev/dotsign-no-such-port"), 'B', 1, kBaud, {}},
    };
    // No project content, only a power-off command for every sign.
    FleetSend send(signs, {}, powerCommand(false));
    EXPECT_EQ(send.lineCount(), 3);
    // Before start, the estimate for each sign is kPowerWait.
    EXPECT_EQ(send.outcomes().at(0).estimateMs, kPowerWait);
    QEventLoop loop;
    QObject::connect(&send, &FleetSend::finished, &loop, &QEventLoop::quit);
    send.start();
    loop.exec();
    const QList<SignOutcome>& outcomes = send.outcomes();
    struct Expect
    {
        SignOutcome::State state;
        QString says;
        int sent;
        int acknowledged;
        bool lineFailed;
    };
    // Per sign: state, message text, frames sent, frames acknowledged and whether the line failed.
    // The unanswered address sent one frame that got no acknowledgement; the unplugged sign sent
    // nothing and its line failed.
    const Expect expected[] = {
        {SignOutcome::Done, QString(), 1, 1, false},
        {SignOutcome::Failed, noReplyMessage(), 1, 0, false},
        {SignOutcome::Done, QString(), 1, 1, false},
        {SignOutcome::Failed, sendFailedMessage(), 0, 0, true},
    };
    for (int i = 0; i < signs.size(); ++i) {
        SCOPED_TRACE(signs[i].name.toStdString());
        EXPECT_EQ(outcomes[i].state, expected[i].state);
        if (expected[i].says.isEmpty())
            EXPECT_TRUE(outcomes[i].message.isEmpty()) << outcomes[i].message.toStdString();
        else
            EXPECT_TRUE(outcomes[i].message.contains(expected[i].says)) << outcomes[i].message.toStdString();
        EXPECT_EQ(outcomes[i].frames.sent, expected[i].sent);
        EXPECT_EQ(outcomes[i].frames.acknowledged, expected[i].acknowledged);
        EXPECT_EQ(outcomes[i].lineFailed, expected[i].lineFailed);
    }
    // Power off at each sign's address; the shared line carried them in list order.
    const QByteArray off2 = QByteArray::fromHex("534E44444154FF0200534E4444454EFFFF");
    const QByteArray off4 = QByteArray::fromHex("534E44444154FF0400534E4444454EFFFF");
    const QByteArray off7 = QByteArray::fromHex("534E44444154FF0700534E4444454EFFFF");
    // The shared line carried address 2's frame, then address 4's, in list order.
    EXPECT_EQ(frames(shared), (QList<QByteArray>{off2, off4}));
    EXPECT_EQ(frames(other), QList<QByteArray>{off7});
    // The card at address 2 reports its power as off.
    EXPECT_EQ(shared.power(), 0);
}
