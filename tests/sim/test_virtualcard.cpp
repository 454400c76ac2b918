// The virtual card seen from a plain file descriptor on the slave side.

#include "protocol/frames.h"
#include "protocol/programframes.h"
#include "sim/virtualcard.h"
#include "support_screens.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace dotsign;
using dotsign::test::screenOf;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so expectations can be written
// with spaces between bytes, as in "06 1E 12 2D 78 0F".
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// The host side, kept as bare as possible.
class RawHost
{
public:
    // Opens the slave side of the card's port for reading and writing. O_NOCTTY stops the terminal
    // from becoming the test process's controlling terminal.
    explicit RawHost(const QString& path) : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY))
    {
        // cfmakeraw turns off echo, canonical line buffering and CR/LF translation. Without it,
        // the binary frames and the 0x60 answers would not pass through byte for byte.
        termios t{};
        ::tcgetattr(m_fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_fd, TCSANOW, &t);
    }
    // Closing the descriptor drops the host end of the line. The AnswerOnItsWayIsLostWithTheLine
    // test relies on this when it resets the host before stopping the card.
    ~RawHost() { ::close(m_fd); }

    // Writes `frame`, lets the card run, returns what came back within `ms`.
    QByteArray exchange(const QByteArray& frame, int ms = 100)
    {
        // The whole frame must go out in one write. An empty frame writes 0 bytes, which still
        // matches, so exchange(QByteArray(), ms) just listens for ms.
        EXPECT_EQ(::write(m_fd, frame.constData(), static_cast<size_t>(frame.size())), frame.size());
        QByteArray got;
        QElapsedTimer t;
        t.start();
        // The card runs on this thread's event loop, so each 5 ms slice spins a local loop before
        // draining the descriptor. It always waits the full `ms`, even after an answer has
        // arrived, so late or extra bytes are caught too.
        while (t.elapsed() < ms) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
            // A timeout of 0 makes poll non-blocking. The inner loop reads until nothing more is
            // waiting in this slice.
            pollfd p{m_fd, POLLIN, 0};
            while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
                char buf[256];
                const ssize_t n = ::read(m_fd, buf, sizeof buf);
                // 0 means end of file and a negative value means an error. Either one ends this
                // slice's draining without failing the exchange.
                if (n <= 0)
                    break;
                got.append(buf, static_cast<int>(n));
            }
        }
        return got;
    }

private:
    int m_fd;
};

// The card has to be started before its port path can be opened. Members are destroyed in reverse
// order, so host closes its descriptor before card is destroyed.
struct Rig
{
    explicit Rig(CardOptions o = {}) : card(std::move(o))
    {
        EXPECT_TRUE(card.start().ok);
        host = std::make_unique<RawHost>(card.portPath());
    }
    VirtualCard card;
    std::unique_ptr<RawHost> host;
};

// Reply byte i is byte 8 + i of the screen-settings frame (docs/protocol.md);
// `frameOffset` is the documented position in that frame: 17 colours, 21
// unit board, 27 power-off hour, 29 day brightness.
int settingsByte(const QByteArray& reply, int frameOffset)
{
    // The reply leaves out the frame's first 8 bytes. For example, day brightness at frame offset
    // 29 is read from reply byte 21.
    return static_cast<uint8_t>(reply.at(frameOffset - 8));
}

// Builds options that differ only in card class and address. Everything else keeps the CardOptions
// defaults.
CardOptions options(char cardClass, int address = 1)
{
    CardOptions o;
    o.cardClass = cardClass;
    o.address = address;
    return o;
}

} // namespace

// A table-driven test. Each case gets a fresh Rig, so one case's address change or log cannot leak
// into the next.
TEST(VirtualCard, AnswersByClassAndAddress)
{
    struct Case
    {
        const char* name;
        char cardClass;
        int address;
        QByteArray frame;
        QByteArray answer;
    };
    const QString b = QStringLiteral("B类卡");
    const Case cases[] = {
        {"B acknowledges power", 'B', 1, powerFrame(1, 1), hex("600100")},
        {"C acknowledges broadcast", 'C', 9, powerFrame(0xFF, 1), hex("600900")},
        {"A never answers", 'A', 1, powerFrame(0xFF, 1), {}},
        {"other address", 'B', 2, powerFrame(1, 1), {}},
        {"comm test", 'B', 5, commTestProbe(5, b), hex("600500")},
        {"comm test of another card", 'B', 5, commTestProbe(1, b), {}},
        {"CONE", 'B', 5, commTestProbe(kBroadcastAddress, b), hex("600500")},
        {"discovery answers as card 1", 'B', 5, discoveryProbe(), hex("600100")},
        {"Test reaches every card", 'B', 5, unitTestFrame(kBroadcastAddress, b), hex("600500")},
        {"noise", 'B', 1, hex("0102030405"), {}},
    };
    for (const Case& c : cases) {
        Rig rig(options(c.cardClass, c.address));
        // 60 ms is enough for an immediate answer. The cases that expect silence also only wait
        // this long. An answer is 0x60, the card's address, then 0x00, e.g. 60 09 00 for card 9.
        EXPECT_EQ(rig.host->exchange(c.frame, 60), c.answer) << c.name;
        // Every frame received is logged, even noise and frames meant for another address that get
        // no answer.
        ASSERT_FALSE(rig.card.log().empty()) << c.name;
    }
}

TEST(VirtualCard, SettingsAreKeptAndReadBack)
{
    Rig rig(options('C', 1));
    // Byte 5 holds the width in units of 8 dots, so the default 128 reads 16. Byte 7 is the card
    // class, with C reading 3.
    const QByteArray before = rig.host->exchange(readSettingsRequest(1));
    ASSERT_EQ(before.size(), kSettingsReplyLength);
    EXPECT_EQ(before.at(0), 1);
    EXPECT_EQ(before.at(5), 16) << "128 dots wide by default";
    EXPECT_EQ(before.at(7), 3) << "C class";

    ScreenRecord s;
    s.cardAddress = 4;
    s.screenWidth = 192;
    s.screenHeight = 64;
    s.baudRate = 19200;
    HardwareSettings hw;
    hw.nightBrightness = 33;
    // The settings frame goes to every card and gives this one its new address.
    EXPECT_EQ(rig.host->exchange(screenSettingsFrame(s, hw)), hex("600400"));
    EXPECT_EQ(rig.card.address(), 4);
    EXPECT_TRUE(rig.host->exchange(readSettingsRequest(1), 60).isEmpty()) << "no longer card 1";
    const QByteArray after = rig.host->exchange(readSettingsRequest(4));
    ASSERT_EQ(after.size(), kSettingsReplyLength);
    EXPECT_EQ(after, rig.card.settingsReply());
    EXPECT_EQ(after.at(0), 4);
    // After the change, 192 / 8 gives 24 in byte 5, and byte 6 holds the height of 64 directly.
    EXPECT_EQ(after.at(5), 24);
    EXPECT_EQ(after.at(6), 64);
    EXPECT_EQ(after.at(22), 33);
}

TEST(VirtualCard, KeepsControlState)
{
    Rig rig;
    rig.host->exchange(powerFrame(1, 0));
    rig.host->exchange(pauseFrame(1, 1));
    rig.host->exchange(borderFrame(1, kBorderOn));
    rig.host->exchange(lightFrame(1, 6, 30, 18, 45, 120, 15));
    rig.host->exchange(timerFrame(1, QDateTime(QDate(2009, 5, 10), QTime(8, 6, 1)), 7, 0, 22, 30));
    EXPECT_EQ(rig.card.power(), 0);
    EXPECT_EQ(rig.card.pause(), 1);
    EXPECT_EQ(rig.card.border(), true);
    // The six lightFrame arguments are kept unchanged: 6, 30, 18, 45, 120, 15 are 06 1E 12 2D 78
    // 0F.
    EXPECT_EQ(rig.card.brightness(), hex("06 1E 12 2D 78 0F"));
    // Traced from the timer frame: 2009 is kept as 09, then month 05 and day 0A. After the 00, the
    // time 08:06:01 follows, then the four trailing arguments 7, 0, 22, 30 as 07 00 16 1E.
    EXPECT_EQ(rig.card.clock(), hex("09 05 0A 00 08 06 01 07 00 16 1E"));
    EXPECT_EQ(rig.card.log().at(0).meaning, QStringLiteral("power off to 1"));
}

TEST(VirtualCard, KeepsDownloadedProgramsAsSent)
{
    Rig rig;
    const ScreenRecord screen = screenOf(2);
    FrameBuffer b;
    // The index frame for the second program (zero-based 1) of a two-program screen. The card
    // keeps it byte for byte as the program's index.
    const QByteArray index = *programIndexFrame(b, screen, 1, 1);
    EXPECT_EQ(rig.host->exchange(index), hex("600100"));
    // Data blocks are numbered from 2 onward. The block number given to setDataBlock becomes the
    // key in p.blocks and the entry in blockOrder.
    for (int block = 2; block <= 3; ++block) {
        setDataBlock(b, 2, block, QByteArray(kBlockDataSize, char(block)));
        EXPECT_EQ(rig.host->exchange(dataBlockFrame(b, 1)), hex("600100"));
    }
    // Writing bytes 8 and 9 of the buffer directly sets what endOfProgramFrame sends. The card
    // stores the block number 4 as endCount, one past the last data block, 3.
    b.set(8, 2); // the program number
    b.set(9, 4); // the block number
    EXPECT_EQ(rig.host->exchange(endOfProgramFrame(b, 1)), hex("600100"));

    ASSERT_EQ(rig.card.programs().count(2), 1u);
    const ProgramUpload& p = rig.card.programs().at(2);
    EXPECT_EQ(p.index, index);
    EXPECT_EQ(p.blockOrder, (std::vector<int>{2, 3}));
    EXPECT_EQ(p.blocks.at(3), QByteArray(kBlockDataSize, '\x03'));
    EXPECT_EQ(p.endCount, 4);
}

TEST(VirtualCard, OptionsDelayDropAndGarbage)
{
    CardOptions o;
    // With every second acknowledgement dropped, the first power frame is answered and the second
    // gets no answer. The log still records the second frame, marked as dropped.
    o.dropEveryNthAck = 2;
    o.garbage = hex("EE");
    Rig rig(o);
    // The garbage bytes come on the wire before the real answer, so the host sees EE 60 01 00.
    EXPECT_EQ(rig.host->exchange(powerFrame(1, 1)), hex("EE600100"));
    EXPECT_TRUE(rig.host->exchange(powerFrame(1, 1)).isEmpty());
    EXPECT_TRUE(rig.card.log().back().meaning.endsWith(QStringLiteral("(answer dropped)")));

    CardOptions slow;
    slow.ackDelayMs = 150;
    Rig late(slow);
    // The 150 ms delay outlasts this 50 ms wait. The empty exchange that follows only listens, and
    // picks the answer up within its 200 ms.
    EXPECT_TRUE(late.host->exchange(powerFrame(1, 1), 50).isEmpty());
    EXPECT_EQ(late.host->exchange(QByteArray(), 200), hex("600100"));
}

// The port vanishes while a slow card's answer is on its way and a new line
// comes up at once: the answer belonged to the old line and must not surface
// on the new one, where the host would take it for the answer to its next
// frame.
TEST(VirtualCard, AnswerOnItsWayIsLostWithTheLine)
{
    CardOptions slow;
    slow.ackDelayMs = 1000;
    Rig rig(slow);
    // 30 ms against a 1000 ms delay leaves the answer queued. pendingOnWire counts it as still on
    // its way.
    EXPECT_TRUE(rig.host->exchange(powerFrame(1, 1), 30).isEmpty());
    EXPECT_EQ(rig.card.pendingOnWire(), 1u) << "the answer is still on its way";
    // The host end closes before stop() and start() bring a new line up, with a new host opened on
    // it.
    rig.host.reset();
    rig.card.stop();
    ASSERT_TRUE(rig.card.start().ok);
    rig.host = std::make_unique<RawHost>(rig.card.portPath());
    // 1300 ms is longer than the 1000 ms delay, so the old answer would have arrived by now if the
    // restart had kept it.
    EXPECT_TRUE(rig.host->exchange(QByteArray(), 1300).isEmpty());
    EXPECT_EQ(rig.card.pendingOnWire(), 0u);
    EXPECT_EQ(rig.host->exchange(powerFrame(1, 0), 1300), hex("600100")) << "the new line answers";
    // The log survives the restart: it holds the first power-on and the power-off. The dropped
    // answer added no entry of its own.
    ASSERT_EQ(rig.card.log().size(), 2u);
    EXPECT_EQ(rig.card.power(), 0);
}

// A card left running for weeks (the application's built-in sign) must not
// keep every frame it was ever sent.
TEST(VirtualCard, LogKeepsTheRecentFramesOnly)
{
    // A class A card never answers, so the host's input stays empty however many frames are sent.
    Rig rig(options('A')); // silent: no answers pile up at the host
    // More than twice the kept count, so trimming must have happened at least once. The frames are
    // sent in chunks of 50, with a 10 ms exchange each time, so the card gets event-loop time
    // between them.
    const size_t sent = 2 * VirtualCard::kLogKept + 5;
    constexpr size_t kChunk = 50;
    for (size_t done = 0; done < sent;) {
        QByteArray chunk;
        for (size_t i = 0; i < kChunk && done < sent; ++i, ++done)
            chunk += powerFrame(1, done % 2);
        rig.host->exchange(chunk, 10);
    }
    rig.host->exchange(QByteArray(), 50);
    const auto& log = rig.card.log();
    // The bounds allow the log to be trimmed in batches rather than one entry at a time. It just
    // has to keep at least kLogKept entries and never more than twice that.
    EXPECT_GE(log.size(), VirtualCard::kLogKept);
    EXPECT_LE(log.size(), 2 * VirtualCard::kLogKept);
    ASSERT_FALSE(log.empty());
    // Frames alternate power 1 and 0 by index. The last one sent has index sent - 1, and both the
    // log tail and the power state must match it.
    EXPECT_EQ(log.back().bytes, powerFrame(1, (sent - 1) % 2)) << "the newest frame is last";
    EXPECT_EQ(rig.card.power(), static_cast<int>((sent - 1) % 2));
    for (const LoggedFrame& f : log)
        EXPECT_EQ(f.kind, CardFrameKind::Power);
}

TEST(VirtualCard, IncompleteFrameIsGivenUpAfterSilence)
{
    Rig rig;
    // Only the first 12 bytes, followed by 300 ms of silence. The card logs the fragment as
    // Garbage instead of joining it with the next bytes.
    EXPECT_TRUE(rig.host->exchange(powerFrame(1, 1).left(12), 300).isEmpty());
    // The complete frame sent afterwards is answered normally, which shows the fragment was not
    // kept as a prefix.
    EXPECT_EQ(rig.host->exchange(powerFrame(1, 1)), hex("600100"));
    ASSERT_EQ(rig.card.log().size(), 2u);
    EXPECT_EQ(rig.card.log()[0].kind, CardFrameKind::Garbage);
    EXPECT_EQ(rig.card.log()[1].kind, CardFrameKind::Power);
}

TEST(VirtualCard, RecordLineShowsBytesMeaningAndAnswer)
{
    Rig rig;
    rig.host->exchange(borderFrame(1, kBorderOff));
    // A record line is the frame's bytes in hex, then "#" and the meaning, then "->" and the
    // answer.
    EXPECT_EQ(describeFrame(rig.card.log().at(0)),
              QStringLiteral("53 4E 44 44 41 54 FF 01 30 FE FE FE FE FE 53 4E 44 44 45 4E FF FE  # border "
                             "off to 1 -> 60 01 00"));
}

namespace {

// A 128 × 32 two-colour screen with the sample's brightness, as the host's
// settings frame describes it.
QByteArray screenFrame(int colourType, int dayLevel = 150)
{
    // Card address 1 and a 128 × 32 screen. colourType and the day brightness are the only values
    // the tests vary.
    ScreenRecord s;
    s.cardAddress = 1;
    s.baudRate = 9600;
    s.screenWidth = 128;
    s.screenHeight = 32;
    s.colourType = colourType;
    s.unitBoardType = 2;
    HardwareSettings hw;
    hw.dayBrightness = static_cast<uint8_t>(dayLevel);
    hw.nightBrightness = 60;
    hw.nightBrightnessHour = 19;
    return screenSettingsFrame(s, hw);
}

// One program of one block, sent as the download sends it.
void sendProgram(RawHost& host, int number, int programCount, char fill)
{
    // The index frame takes the program's zero-based position. Its screen's program count is the
    // total the card keeps after this download, which the AShorterDownloadLeavesNoStalePrograms
    // test depends on.
    ScreenRecord screen = screenOf(programCount);
    FrameBuffer b;
    host.exchange(*programIndexFrame(b, screen, number - 1, 1));
    // Each program here has a single data block, numbered 2, filled with `fill`.
    setDataBlock(b, number, 2, QByteArray(kBlockDataSize, fill));
    host.exchange(dataBlockFrame(b, 1));
    // Final count 2 after block 2 leaves the card recording endCount 3, as the
    // KeepsProgramsAndSettingsBetweenRuns test checks.
    setFinalCount(b, number, 2);
    host.exchange(endOfProgramFrame(b, 1));
}

} // namespace

TEST(VirtualCardMemory, KeepsProgramsAndSettingsBetweenRuns)
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("Project.virtualcard"));
    {
        // The inner scope destroys this card, together with its port, before the store is read
        // back by a second card.
        Rig rig;
        rig.card.useStore(store);
        EXPECT_TRUE(rig.card.isNew());
        rig.card.followScreen(screenFrame(1));
        sendProgram(*rig.host, 1, 2, '\x11');
        sendProgram(*rig.host, 2, 2, '\x22');
        rig.host->exchange(lightFrame(1, 6, 30, 18, 45, 120, 15));
        // A clock three days behind now is stored as an offset of about -3 days in milliseconds.
        // The 2000 ms tolerance covers the time the test takes.
        rig.host->exchange(timerFrame(1, QDateTime::currentDateTime().addDays(-3), 7, 0, 22, 30));
        rig.host->exchange(powerFrame(1, 0));
        rig.host->exchange(borderFrame(1, kBorderOn));
        EXPECT_TRUE(rig.card.storeNote().isEmpty()) << rig.card.storeNote().toStdString();
    }
    // Only the store file may remain, with no temporary or backup files left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Project.virtualcard")})
        << "written in place, no leftovers";

    VirtualCard again;
    again.useStore(store);
    EXPECT_FALSE(again.isNew());
    EXPECT_TRUE(again.storeNote().isEmpty());
    ASSERT_EQ(again.programs().size(), 2u);
    EXPECT_EQ(again.programs().at(2).blocks.at(2), QByteArray(kBlockDataSize, '\x22'));
    EXPECT_EQ(again.programs().at(2).endCount, 3);
    EXPECT_EQ(again.power(), 0);
    EXPECT_EQ(again.border(), true);
    EXPECT_EQ(again.brightness(), hex("06 1E 12 2D 78 0F"));
    ASSERT_TRUE(again.clockOffsetMs().has_value());
    EXPECT_NEAR(static_cast<double>(*again.clockOffsetMs()), -3.0 * 86400 * 1000, 2000.0);
    // The settings it works by: the screen it followed, with the brightness
    // and power times of the later frames written in.
    const QByteArray reply = again.settingsReply();
    // Colours come from the screen that was followed. Day brightness 120 comes from the later
    // light frame, and power-off hour 22 from the timer frame.
    EXPECT_EQ(settingsByte(reply, 17), 1);
    EXPECT_EQ(settingsByte(reply, 29), 120);
    EXPECT_EQ(settingsByte(reply, 27), 22);
}

TEST(VirtualCardMemory, DamagedOrMissingStoreStartsEmptyWithANote)
{
    QTemporaryDir dir;
    VirtualCard fresh;
    // A missing store starts a new, empty card with a note. Nothing is set aside, because there
    // was no file to keep.
    fresh.useStore(dir.filePath(QStringLiteral("none.virtualcard")));
    EXPECT_TRUE(fresh.isNew());
    EXPECT_TRUE(fresh.programs().empty());
    EXPECT_FALSE(fresh.storeNote().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.virtualcard.damaged"))));

    CardMemory good;
    good.settings = defaultCardSettings(1);
    FrameBuffer buffer;
    good.programs[1].index = *programIndexFrame(buffer, screenOf(1), 0, 1);
    good.programs[1].blocks[2] = QByteArray(kBlockDataSize, '\x01');
    good.programs[1].blockOrder = {2};
    // A well-formed memory must survive the round trip before the damaged variants below mean
    // anything.
    const QByteArray json = cardMemoryJson(good);
    ASSERT_TRUE(parseCardMemory(json).has_value());
    EXPECT_EQ(parseCardMemory(json)->programs, good.programs);

    const QByteArray shortBlock =
        QByteArray(json).replace(QByteArray(kBlockDataSize, '\x01').toBase64(), QByteArray("AQE="));
    const QByteArray oddSettings =
        QByteArray(json).replace(good.settings.toHex(), good.settings.toHex().left(93));
    const QByteArray brokenIndex =
        QByteArray(json).replace(good.programs[1].index.toHex().left(12), QByteArray("000000000000"));
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty file", {}},
        {"cut off", json.left(json.size() / 2)},
        {"not a card's", QByteArray(R"({"format":"something else","version":1})")},
        {"block of 2 bytes", shortBlock},
        {"settings one digit short", oddSettings},
        {"index without its tag", brokenIndex},
        {"binary noise", QByteArray(300, '\xFF')},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".virtualcard"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        // Each damaged file must both fail to parse on its own and make a card start fresh: no
        // programs, default settings for address 1, and a note containing the text checked here.
        EXPECT_FALSE(parseCardMemory(c.bytes).has_value()) << c.name;
        VirtualCard card;
        card.useStore(path);
        EXPECT_TRUE(card.isNew()) << c.name;
        EXPECT_TRUE(card.programs().empty()) << c.name;
        EXPECT_TRUE(card.storeNote().contains(QStringLiteral("损坏"))) << c.name;
        EXPECT_EQ(card.settingsFrame(), defaultCardSettings(1)) << c.name;
        // The damaged file is kept beside the store, with ".damaged" appended to its name and its
        // bytes unchanged.
        QFile aside(path + QStringLiteral(".damaged"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(aside.readAll(), c.bytes) << c.name << ": set aside as it was";
    }
}

TEST(VirtualCardMemory, FollowsTheScreenItIsBuiltInto)
{
    Rig rig;
    // contentChanged is counted across the followScreen calls. Its first argument tells a
    // settings-only change apart from the others.
    QSignalSpy changed(&rig.card, &VirtualCard::contentChanged);
    // A new card takes the whole screen: size, colours, unit board, brightness.
    rig.card.followScreen(screenFrame(1));
    QByteArray reply = rig.card.settingsReply();
    EXPECT_EQ(settingsByte(reply, 17), 1);
    // The screen frame's unit board type 2 is read back as 3 at frame offset 21.
    EXPECT_EQ(settingsByte(reply, 21), 3);
    EXPECT_EQ(settingsByte(reply, 29), 150);
    EXPECT_EQ(changed.count(), 1);

    // The same screen again changes nothing; the brightness the card was sent
    // stays when the project's brightness alone changes.
    rig.host->exchange(lightFrame(1, 6, 30, 18, 45, 90, 15));
    // Cleared after the light frame, so only the emissions from the followScreen calls below are
    // counted.
    changed.clear();
    rig.card.followScreen(screenFrame(1));
    // Only the day brightness differs (10 against 150). That alone emits nothing, and the 90 sent
    // by the light frame stays.
    rig.card.followScreen(screenFrame(1, 10));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(settingsByte(rig.card.settingsReply(), 29), 90);

    // Another screen: the hardware follows, the brightness stays.
    rig.card.followScreen(screenFrame(0));
    reply = rig.card.settingsReply();
    EXPECT_EQ(settingsByte(reply, 17), 0);
    EXPECT_EQ(settingsByte(reply, 29), 90);
    EXPECT_EQ(rig.card.address(), 1);
    EXPECT_EQ(changed.count(), 1);
    // The colour change emits once, with first argument false, meaning the settings changed but
    // not the programs.
    EXPECT_FALSE(changed.at(0).at(0).toBool()) << "settings only";

    // 47 zero bytes are not taken as a settings frame, so the reply stays exactly as before.
    rig.card.followScreen(QByteArray(47, '\0'));
    EXPECT_EQ(rig.card.settingsReply(), reply) << "not a settings frame: ignored";
}

TEST(VirtualCardMemory, AShorterDownloadLeavesNoStalePrograms)
{
    Rig rig;
    for (int n = 1; n <= 3; ++n)
        sendProgram(*rig.host, n, 3, static_cast<char>(n));
    ASSERT_EQ(rig.card.programs().size(), 3u);
    // The new index announces one program, so programs 2 and 3 from the earlier download are
    // removed.
    sendProgram(*rig.host, 1, 1, '\x07');
    ASSERT_EQ(rig.card.programs().size(), 1u);
    EXPECT_EQ(rig.card.programs().at(1).blocks.at(2), QByteArray(kBlockDataSize, '\x07'));
}

namespace {

// Runs the event loop until `done` or `ms` pass.
bool settle(const std::function<bool()>& done, int ms = 5000)
{
    // Spins the event loop in 10 ms slices and checks `done` before each slice. It returns the
    // final check, so a condition met just at the deadline still counts.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

} // namespace

// The window's virtual sign and the sign service each run a card on the
// project's store: what one is sent, the other shows.
TEST(VirtualCardMemory, CardsOnOneStoreFollowWhatEitherIsSent)
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("Project.virtualcard"));
    // Two cards share one store file, each with its own port and host.
    Rig service;
    service.card.useStore(store);
    Rig window;
    window.card.useStore(store);
    QSignalSpy windowChanged(&window.card, &VirtualCard::contentChanged);

    service.card.followScreen(screenFrame(1));
    sendProgram(*service.host, 1, 2, '\x33');
    // settle waits, because the window's card only catches up with the service's programs while
    // the event loop runs.
    ASSERT_TRUE(settle([&] { return window.card.programs() == service.card.programs(); }));
    EXPECT_EQ(window.card.programs().at(1).blocks.at(2), QByteArray(kBlockDataSize, '\x33'));
    EXPECT_FALSE(windowChanged.isEmpty()) << "the window's player hears of it";
    EXPECT_FALSE(window.card.isNew());

    // And the other way round, later, with other content.
    sendProgram(*window.host, 1, 2, '\x44');
    ASSERT_TRUE(settle([&] { return service.card.programs() == window.card.programs(); }));
    EXPECT_EQ(service.card.programs().at(1).blocks.at(2), QByteArray(kBlockDataSize, '\x44'));

    // A file that is not a card memory (someone editing it) changes nothing
    // and is not set aside from under the other card.
    const auto held = service.card.programs();
    {
        // Truncating the store and writing a cut-off JSON value leaves a file that cannot be
        // parsed.
        QFile f(store);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{\"format\":");
    }
    // The predicate is never true, so this simply lets 300 ms of events run.
    settle([] { return false; }, 300);
    EXPECT_EQ(service.card.programs(), held);
    // Neither card may set the shared file aside, and the programs it already holds stay
    // unchanged.
    EXPECT_FALSE(QFile::exists(store + QStringLiteral(".damaged")));
}
