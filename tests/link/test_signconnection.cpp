// The connection to a sign over a real pseudo-terminal against the virtual
// card: every command's bytes, for the main window's long-lived connection
// and for a fleet's fresh one; the frame buffer each keeps; what the
// commands tell the operator; the frames each result counts.

#include "connectionrig.h"
#include "download/download.h"
#include "project/projectfile.h"
#include "project/projectfolder.h"
#include "protocol/frames.h"
#include "render/fonts.h"
#include "usbdisk/usbexport.h"

#include <QFile>
#include <QTemporaryDir>

using namespace dotsign;
using namespace dotsign::test;

namespace {

const QString kNoReply = QString::fromUtf8(kNoReplyMessage);
const QString kSendFailed = QString::fromUtf8(kSendFailedMessage);

// The sample project, loaded as the window loads it.
struct Sample
{
    Sample()
    {
        installLedFontSubstitutions();
        EXPECT_TRUE(
            prepareProjectFolder(state, root.path(), QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project"))
                .ok);
        EXPECT_TRUE(LoadProject(state, state.projectFilePath).ok);
        copyScreenToHardwareSettings(state);
    }
    Status download(SignConnection& connection)
    {
        return connection
            .download([this](DownloadSink& sink) { return downloadProject(state, planes, sink, {}); }, {})
            .status;
    }
    QTemporaryDir root;
    ProjectDocument state;
    LedPlanes planes;
};

// A screen whose settings frame is known byte by byte.
ScreenRecord knownScreen(HardwareSettings& hw)
{
    ScreenRecord s;
    s.cardAddress = 1;
    s.baudRate = 9600;
    s.refreshRate = 100;
    s.screenWidth = 128;
    s.screenHeight = 32;
    s.colourType = 1;
    s.greyLevel = 0;
    s.unitBoardType = 2;
    s.dataLogic = 1;
    s.oeLogic = 1;
    hw.powerOnHour = 6;
    hw.powerOnMinute = 30;
    hw.powerOffHour = 23;
    hw.powerOffMinute = 15;
    hw.dayBrightness = 150;
    hw.nightBrightness = 60;
    hw.dayBrightnessHour = 7;
    hw.dayBrightnessMinute = 0;
    hw.nightBrightnessHour = 19;
    hw.nightBrightnessMinute = 0;
    return s;
}

struct CommandCase
{
    const char* name;
    std::function<SendResult(SignConnection&)> send;
    const char* bytes; // as the frame table of the protocol notes lays them out, for a B card at address 1
};

// SNDDAT is 53 4E 44 44 41 54, SNDDEN 53 4E 44 44 45 4E.
std::vector<CommandCase> commandTable()
{
    const QDateTime sunday(QDate(2009, 5, 10), QTime(8, 6, 1));
    return {
        {"power on", [](SignConnection& c) { return c.sendPower(1); },
         "53 4E 44 44 41 54 FF 01 01 53 4E 44 44 45 4E FF FF"},
        {"power off", [](SignConnection& c) { return c.sendPower(0); },
         "53 4E 44 44 41 54 FF 01 00 53 4E 44 44 45 4E FF FF"},
        {"pause", [](SignConnection& c) { return c.sendPause(1); },
         "53 4E 44 44 41 54 FF 01 01 01 53 4E 44 44 45 4E FF FF"},
        {"resume", [](SignConnection& c) { return c.sendPause(0); },
         "53 4E 44 44 41 54 FF 01 00 00 53 4E 44 44 45 4E FF FF"},
        {"border on", [](SignConnection& c) { return c.sendFlowingBorder(kBorderOn); },
         "53 4E 44 44 41 54 FF 01 31 FE FE FE FE FE 53 4E 44 44 45 4E FF FE"},
        {"border off", [](SignConnection& c) { return c.sendFlowingBorder(kBorderOff); },
         "53 4E 44 44 41 54 FF 01 30 FE FE FE FE FE 53 4E 44 44 45 4E FF FE"},
        {"brightness", [](SignConnection& c) { return c.sendLight(7, 30, 19, 0, 150, 20); },
         "53 4E 44 44 41 54 FF 01 07 1E 13 00 96 14 53 4E 44 44 45 4E FF FF"},
        {"clock and timer", [sunday](SignConnection& c) { return c.sendTimer(sunday, 7, 0, 22, 30); },
         "53 4E 44 44 41 54 FF 01 09 05 0A 00 08 06 01 07 00 16 1E 53 4E 44 44 45 4E FF FF"},
        {"screen settings",
         [](SignConnection& c) {
             HardwareSettings hw;
             const ScreenRecord screen = knownScreen(hw);
             return c.sendScreenSettings(screen, hw);
         },
         "53 4E 44 44 41 54 FF FF 01 01 08 64 FF 10 20 02 FF 01 00 FF FF 03 01 01 04 06 1E 17 0F 96 3C FF "
         "07 00 13 00 FF FF FF 53 4E 44 44 45 4E FF FF"},
        {"read settings", [](SignConnection& c) { return c.readSettings(1); }, "53 4E 44 52 01"},
        {"communication test", [](SignConnection& c) { return c.sendCommTest(); }, "43 4F 4E 01"},
        {"unit-board test", [](SignConnection& c) { return c.sendUnitTest(); }, "54 65 73 01"},
        {"discovery", [](SignConnection& c) { return c.sendDiscoveryProbe(); }, "43 4F 4E 00"},
    };
}

SignEndpoint endpointFor(const VirtualCard& card, const QString& model = QStringLiteral("B类卡"),
                         int address = 1)
{
    SignEndpoint sign;
    sign.link = card.portPath();
    sign.line.baudRate = 115200;
    sign.cardModel = model;
    sign.cardAddress = address;
    sign.address = SignAddress{address, address};
    return sign;
}

} // namespace

TEST(SignConnection, EveryCommandPutsItsDocumentedBytesOnTheLine)
{
    // The window's connection has a download behind it, whose leftovers
    // fill its frame buffer; each command of a fleet starts afresh.
    Sample sample;
    ConnectionRig window;
    ASSERT_TRUE(sample.download(*window.connection).ok);
    VirtualCard fleetCard;
    ASSERT_TRUE(fleetCard.start().ok);
    for (const CommandCase& c : commandTable()) {
        SCOPED_TRACE(c.name);
        const SendResult fromWindow = c.send(*window.connection);
        EXPECT_TRUE(fromWindow.status.ok) << fromWindow.status.message.toStdString();
        EXPECT_EQ(hexBytes(window.card.log().back().bytes), QString::fromLatin1(c.bytes));

        SignConnection fresh(endpointFor(fleetCard));
        const SendResult fromFleet = c.send(fresh);
        EXPECT_TRUE(fromFleet.status.ok) << fromFleet.status.message.toStdString();
        EXPECT_EQ(hexBytes(fleetCard.log().back().bytes), QString::fromLatin1(c.bytes));
        EXPECT_EQ(fromFleet.frames.sent, 1);
        EXPECT_EQ(fromFleet.frames.acknowledged, 1);
    }
}

TEST(SignConnection, AddressesAndCardClassShapeTheFrames)
{
    struct Case
    {
        const char* name;
        const char* model;
        SignAddress address;
        const char* power;
        const char* comm;
    };
    const Case cases[] = {
        {"B card at 5", "B类卡", {5, 5}, "53 4E 44 44 41 54 FF 05 01 53 4E 44 44 45 4E FF FF", "43 4F 4E 05"},
        {"A card: every card",
         "A类卡",
         {5, 5},
         "53 4E 44 44 41 54 FF FF 01 53 4E 44 44 45 4E FF FF",
         "43 4F 4E 45"},
        {"every card",
         "C类卡",
         {kEveryCard, kEveryCard},
         "53 4E 44 44 41 54 FF FF 01 53 4E 44 44 45 4E FF FF",
         "43 4F 4E 45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualCard card(cardClass('B', 5));
        ASSERT_TRUE(card.start().ok);
        SignEndpoint sign = endpointFor(card, QString::fromUtf8(c.model), 5);
        sign.address = c.address;
        SignConnection connection(sign);
        connection.sendPower(1);
        connection.sendCommTest();
        ASSERT_EQ(card.log().size(), 2u);
        EXPECT_EQ(hexBytes(card.log()[0].bytes), QString::fromLatin1(c.power));
        EXPECT_EQ(hexBytes(card.log()[1].bytes), QString::fromLatin1(c.comm));
    }
}

// The program index carries bytes 57..60 it never writes: in the window they
// are the data bytes 47..50 of the last block of the previous download (or
// of the USB export), in a fleet's fresh connection zero.
TEST(SignConnection, WindowKeepsItsFrameBufferAcrossCommandsAndAFleetStartsAfresh)
{
    Sample sample;
    const auto firstIndex = [](const VirtualCard& card, size_t from) {
        for (size_t i = from; i < card.log().size(); ++i)
            if (card.log()[i].kind == CardFrameKind::ProgramIndex)
                return card.log()[i].bytes;
        return QByteArray();
    };
    const auto lastBlock = [](const VirtualCard& card) {
        for (auto f = card.log().rbegin(); f != card.log().rend(); ++f)
            if (f->kind == CardFrameKind::DataBlock)
                return f->bytes;
        return QByteArray();
    };

    ConnectionRig window;
    ASSERT_TRUE(sample.download(*window.connection).ok);
    const QByteArray leftover = lastBlock(window.card).mid(57, 4);
    ASSERT_NE(leftover, QByteArray(4, '\0')) << "the sample's last block has ink there";
    EXPECT_EQ(firstIndex(window.card, 0).mid(57, 4), QByteArray(4, '\0')) << "zero after start-up";
    window.connection->sendPower(1); // a control frame in between leaves bytes 57..60 alone
    const size_t second = window.card.log().size();
    ASSERT_TRUE(sample.download(*window.connection).ok);
    EXPECT_EQ(firstIndex(window.card, second).mid(57, 4), leftover);

    // The USB-disk export builds its records in the same buffer.
    QTemporaryDir disk;
    const QString file = disk.filePath(QStringLiteral("zorva.kv"));
    ASSERT_TRUE(
        exportToUsbDisk(sample.state, sample.planes, window.connection->addressedLink(), file, false, {}).ok);
    QFile exported(file);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray index = QByteArray::fromHex(exported.readAll().mid(8, 2 * kProgramIndexLength));
    EXPECT_EQ(index.mid(57, 4), leftover);

    // A fleet's sign gets a fresh link state for every send.
    VirtualCard fleetCard;
    ASSERT_TRUE(fleetCard.start().ok);
    for (int send = 0; send < 2; ++send) {
        SignConnection fresh(endpointFor(fleetCard));
        const size_t from = fleetCard.log().size();
        ASSERT_TRUE(sample.download(fresh).ok);
        EXPECT_EQ(firstIndex(fleetCard, from).mid(57, 4), QByteArray(4, '\0')) << "send " << send;
    }
}

TEST(SignConnection, WindowConnectionFollowsTheProjectBetweenCommands)
{
    ConnectionRig rig(cardClass('B', 3));
    rig.state.screen.cardAddress = 3;
    rig.address = SignAddress{3, 3};
    EXPECT_TRUE(rig.connection->sendPower(1).status.ok);
    rig.state.screen.cardModel = QStringLiteral("A类卡"); // the hardware dialog changed the class
    rig.connection->sendPower(0);
    ASSERT_EQ(rig.card.log().size(), 2u);
    EXPECT_EQ(static_cast<uint8_t>(rig.card.log()[0].bytes.at(7)), 3);
    EXPECT_EQ(static_cast<uint8_t>(rig.card.log()[1].bytes.at(7)), 0xFF);
    EXPECT_EQ(rig.connection->controlAddress(), 0xFF);
}

TEST(SignConnection, ResultsCountFramesAndCarryTheLineFailure)
{
    {
        ConnectionRig rig;
        const SendResult r = rig.connection->sendPower(1);
        EXPECT_EQ(r.frames.sent, 1);
        EXPECT_EQ(r.frames.acknowledged, 1);
        EXPECT_FALSE(r.lineFailed());
    }
    {
        ConnectionRig silent(cardClass('A')); // a B card that never answers
        const SendResult r = silent.connection->sendPower(1);
        EXPECT_EQ(r.status.message, kNoReply);
        EXPECT_EQ(r.frames.sent, 1);
        EXPECT_EQ(r.unacknowledged(), 1);
        EXPECT_FALSE(r.lineFailed());
    }
    {
        ConnectionRig gone;
        gone.unplug();
        const SendResult r = gone.connection->sendPower(1);
        EXPECT_EQ(r.status.message, kSendFailed);
        EXPECT_TRUE(r.lineFailed());
        EXPECT_FALSE(r.lineFailure.reason.isEmpty());
        EXPECT_EQ(r.frames.sent, 0);
    }
}

TEST(SignConnection, OutcomeIsWhatTheCardConfirmed)
{
    struct Case
    {
        const char* name;
        bool ok;
        int sent;
        int acknowledged;
        bool lineFailed;
        SendOutcome outcome;
        const char* word;
    };
    const Case cases[] = {
        {"every frame acknowledged", true, 12, 12, false, SendOutcome::Done, "done"},
        {"nothing to send", true, 0, 0, false, SendOutcome::Done, "done"},
        {"one frame missed", true, 12, 11, false, SendOutcome::Unconfirmed, "unconfirmed"},
        {"only one frame answered", true, 12, 1, false, SendOutcome::Unconfirmed, "unconfirmed"},
        {"a frozen card", true, 12, 0, false, SendOutcome::Failed, "failed"},
        {"a control frame unanswered", false, 1, 0, false, SendOutcome::Failed, "failed"},
        {"the line broke part-way", false, 7, 6, true, SendOutcome::Failed, "failed"},
        {"the line broke before anything", false, 0, 0, true, SendOutcome::Failed, "failed"},
        {"a refused program after some frames", false, 5, 5, false, SendOutcome::Failed, "failed"},
    };
    for (const Case& c : cases) {
        const Status status = c.ok ? Status::success() : Status::failure(QStringLiteral("x"));
        const SendOutcome o = sendOutcome(status, FrameCounts{c.sent, c.acknowledged}, c.lineFailed);
        EXPECT_EQ(o, c.outcome) << c.name;
        EXPECT_STREQ(outcomeWord(o), c.word) << c.name;
    }
}

TEST(SignConnection, DownloadCountsWhatTheCardAnswered)
{
    Sample sample;
    CardOptions dropping;
    dropping.dropEveryNthAck = 4;
    ConnectionRig rig(dropping);
    QList<Status> notes;
    const SendResult r = rig.connection->download(
        [&](DownloadSink& sink) { return downloadProject(sample.state, sample.planes, sink, {}); },
        [&](const Status& s) { notes.append(s); });
    EXPECT_TRUE(r.status.ok) << "only the line stops a download";
    int answered = 0;
    for (const LoggedFrame& f : rig.card.log())
        answered += f.answer.isEmpty() ? 0 : 1;
    EXPECT_EQ(r.frames.sent, static_cast<int>(rig.card.log().size()));
    EXPECT_EQ(r.frames.acknowledged, answered);
    EXPECT_GT(r.unacknowledged(), 0);
    EXPECT_FALSE(r.lineFailed());
    EXPECT_EQ(r.outcome(), SendOutcome::Unconfirmed);
}

TEST(SignConnection, SilentCardGivesOneNoReplyForBClassAndNoneForAClass)
{
    struct Case
    {
        const char* screenClass;
        bool acknowledged;
        QString message;
    };
    for (const Case& c : {Case{"B类卡", false, kNoReply}, Case{"A类卡", true, QString()}}) {
        ConnectionRig rig(cardClass('A'), QString::fromUtf8(c.screenClass));
        QElapsedTimer t;
        t.start();
        const SendResult r = rig.connection->sendPower(1);
        const Status& s = r.status;
        EXPECT_GE(t.elapsed(), kPowerWait - 5) << c.screenClass << ": the full wait is spent";
        // An A-class card never answers by design: its frame going out is done.
        EXPECT_EQ(r.outcome(), c.acknowledged ? SendOutcome::Done : SendOutcome::Failed) << c.screenClass;
        EXPECT_EQ(s.ok, c.acknowledged) << c.screenClass;
        EXPECT_EQ(s.message, c.message) << c.screenClass;
        EXPECT_EQ(rig.card.power(), 1) << "the silent card still took the frame";
        // The A-class frame is sent to every card.
        EXPECT_EQ(static_cast<uint8_t>(rig.card.log().at(0).bytes.at(7)), c.acknowledged ? 0xFF : 0x01);
    }
}

TEST(SignConnection, CardAtAnotherAddressDoesNotAnswer)
{
    ConnectionRig rig(cardClass('B', 2));
    const Status s = rig.connection->sendPower(0).status;
    EXPECT_EQ(s.message, kNoReply);
    EXPECT_FALSE(rig.card.power().has_value());
    EXPECT_FALSE(rig.card.log().at(0).forUs);
}

TEST(SignConnection, BroadcastTargetAcceptsAnyAnsweringCard)
{
    ConnectionRig rig(cardClass('B', 7));
    rig.address.target = kEveryCard;
    const Status s = rig.connection->sendPower(1).status;
    EXPECT_TRUE(s.ok) << s.message.toStdString();
    EXPECT_EQ(static_cast<uint8_t>(rig.card.log().at(0).bytes.at(7)), 0xFF);
}

TEST(SignConnection, SettingsReplyIsAppliedToTheScreenRecord)
{
    CardOptions o = cardClass('C');
    ConnectionRig rig(o);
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
    ASSERT_TRUE(rig.connection->sendScreenSettings(sent, hw).status.ok);

    QByteArray seen;
    QObject::connect(rig.connection.get(), &SignConnection::settingsReplyApplied, rig.connection.get(),
                     [&seen](const QByteArray& reply) { seen = reply; });
    const Status s = rig.connection->readSettings(1).status;
    EXPECT_TRUE(s.ok) << s.message.toStdString();
    const ScreenRecord& got = rig.state.screen;
    EXPECT_EQ(seen.size(), kSettingsReplyLength);
    EXPECT_EQ(got.screenWidth, 256);
    EXPECT_EQ(got.screenHeight, 48);
    EXPECT_EQ(got.refreshRate, 60);
    EXPECT_EQ(got.colourType, 1);
    EXPECT_EQ(got.unitBoardType, 2);
    EXPECT_EQ(got.cardModel, QStringLiteral("C类卡"));
    EXPECT_EQ(got.powerOnHour, 6);
    EXPECT_EQ(got.powerOffHour, 23);
    EXPECT_EQ(got.dayBrightness, 200);
}

TEST(SignConnection, SettingsReplyFromAnotherCardChangesNothing)
{
    ConnectionRig rig(cardClass('B', 3));
    rig.state.screen.screenWidth = 64;
    const Status s = rig.connection->readSettings(kEveryCard).status; // "SNDR" 0xFF: every card answers
    EXPECT_EQ(s.message, kNoReply);
    EXPECT_EQ(rig.state.screen.screenWidth, 64);
}

TEST(SignConnection, SettingsReplyArrivingInPiecesIsNotLost)
{
    ConnectionRig rig(cardClass('A'));
    const QByteArray reply = QByteArray(1, '\x01') + QByteArray(32, '\x02');
    QObject::connect(&rig.card, &VirtualCard::frameReceived, &rig.card, [&rig, reply](const LoggedFrame&) {
        rig.card.inject(reply.left(3));
        QTimer::singleShot(40, &rig.card, [&rig, reply] { rig.card.inject(reply.mid(3)); });
    });
    const Status s = rig.connection->readSettings(1).status;
    EXPECT_TRUE(s.ok) << s.message.toStdString();
    EXPECT_EQ(rig.state.screen.screenWidth, 16);
    EXPECT_FALSE(rig.link.expectSettingsReply);
}

TEST(SignConnection, DroppedAcknowledgementIsReportedOnlyForThatFrame)
{
    CardOptions o;
    o.dropEveryNthAck = 2;
    ConnectionRig rig(o);
    EXPECT_TRUE(rig.connection->sendPause(1).status.ok);
    EXPECT_EQ(rig.connection->sendPause(0).status.message, kNoReply);
    EXPECT_TRUE(rig.connection->sendPause(0).status.ok);
    EXPECT_EQ(rig.card.pause(), 0);
}

TEST(SignConnection, ControlCommandsCarryTheirValuesToTheCard)
{
    ConnectionRig rig;
    ASSERT_TRUE(rig.connection->sendFlowingBorder(kBorderOn).status.ok);
    ASSERT_TRUE(rig.connection->sendLight(7, 30, 19, 0, 150, 20).status.ok);
    const QDateTime at(QDate(2009, 5, 10), QTime(8, 6, 1));
    ASSERT_TRUE(rig.connection->sendTimer(at, 7, 0, 22, 30).status.ok);
    EXPECT_EQ(rig.card.border(), true);
    EXPECT_EQ(rig.card.brightness(), hex("07 1E 13 00 96 14"));
    EXPECT_EQ(rig.card.clock(), hex("09 05 0A 00 08 06 01 07 00 16 1E"));
}

TEST(SignConnection, ProbesOfTheHardwareDialogAndDiscovery)
{
    ConnectionRig rig(cardClass('B', 1));
    EXPECT_EQ(rig.connection->sendCommTest().status.message, QStringLiteral("通讯测试,通讯正常。"));
    EXPECT_EQ(rig.connection->sendUnitTest().status.message, QStringLiteral("通讯连接正常。"));
    EXPECT_TRUE(rig.connection->sendDiscoveryProbe().status.ok);
    EXPECT_EQ(rig.card.log().back().kind, CardFrameKind::Discovery);
}

TEST(SignConnection, WhatTheHardwareDialogTestsShow)
{
    struct Case
    {
        const char* name;
        bool portFailed;
        bool acknowledged;
        int testAddress;
        const char* model;
        QString unit;
        QString comm;
    };
    const QString ok = QStringLiteral("通讯测试,通讯正常。");
    const QString okA = QStringLiteral("A类卡请查看显示屏上是不是显示《通讯测试》,如果是通讯正常。");
    const Case cases[] = {
        {"B answered", false, true, 1, "B类卡", QStringLiteral("通讯连接正常。"), ok},
        {"B silent", false, false, 1, "B类卡", kNoReply, kNoReply},
        {"A (always acknowledged)", false, true, 1, "A类卡", QString(), okA},
        {"all cards", false, false, kEveryCard, "B类卡", QString(), QString()},
        {"port failed", true, false, 1, "B类卡", kSendFailed, QString()},
    };
    for (const Case& c : cases) {
        ExchangeResult r;
        r.portFailed = c.portFailed;
        r.acknowledged = c.acknowledged;
        const QString model = QString::fromUtf8(c.model);
        EXPECT_EQ(unitTestMessage(r, c.testAddress, model).message, c.unit) << c.name;
        EXPECT_EQ(commTestMessage(r, c.testAddress, model).message, c.comm) << c.name;
    }
}
