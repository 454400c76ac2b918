// A card behind a serial device server: the sample project downloaded through
// the real ser2net (raw and RFC 2217), compared with a download over the
// card's serial line; and the faults of a network link, each with a clear
// message and nothing on the card lost (floods and resets through the test
// server of netrig.h, which ser2net cannot be made to produce).
#include "download/cardsink.h"
#include "exchange/linktransport.h"
#include "link/signconnection.h"
#include "netrig.h"
#include "project/projectfile.h"
#include "project/projectfolder.h"
#include "protocol/frames.h"
#include "render/fonts.h"

#include <QThread>
#include <atomic>

#include <sys/socket.h>

using namespace dotsign;
using namespace dotsign::test;

namespace {

struct Outcome
{
    Status status;
    std::map<int, ProgramUpload> programs;
    QString lineReason;                        // the transport's explanation of a failed line
    QStringList notes;                         // what the download told the operator on the way
    SendOutcome outcome = SendOutcome::Failed; // what the card confirmed
};

// The sample project, loaded into a fresh folder once per test.
struct SampleProject
{
    SampleProject()
    {
        installLedFontSubstitutions();
        EXPECT_TRUE(
            prepareProjectFolder(state, root.path(), QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project"))
                .ok);
        EXPECT_TRUE(LoadProject(state, state.projectFilePath).ok);
        state.hw.colourThreshold = state.screen.colourThreshold;
        state.hw.cardModel = state.screen.cardModel;
    }
    QTemporaryDir root;
    ProjectDocument state;
};

// Downloads the sample project to `card` through the link `address` at
// `baud`; the card's programs afterwards. `whileConnected` runs after the
// download, before the link is let go; `onProgress` after every block.
Outcome download(SampleProject& project, VirtualCard& card, const QString& address, int baud = 115200,
                 const std::function<void()>& whileConnected = {},
                 const std::function<void()>& onProgress = {})
{
    ProjectDocument& state = project.state;
    state.serial.portName = address;
    state.serial.baudRate = baud;
    const std::unique_ptr<Transport> transport = createTransport(address, LineSettings{baud, 3000});
    LinkState link;
    FrameExchange exchange(*transport, link, projectEndpoint(state).cardLine());
    LedPlanes planes;
    Outcome out;
    DownloadObserver observer;
    observer.note = [&out](const Status& note) { out.notes << note.message; };
    if (onProgress)
        observer.progress = [&onProgress](qint64, qint64) { onProgress(); };
    out.status = downloadToCard(state, exchange, planes, observer);
    out.outcome = sendOutcome(out.status, exchange.counts(), exchange.lastFailure().portFailed);
    if (exchange.lastFailure().explained)
        out.lineReason = exchange.lastFailure().reason;
    out.programs = card.programs();
    if (whileConnected)
        whileConnected();
    return out;
}

CardOptions cardB()
{
    CardOptions o;
    o.address = 1;
    o.cardClass = 'B';
    return o;
}

// What a serial download leaves on a card: the reference for the others.
const std::map<int, ProgramUpload>& serialReference()
{
    static const std::map<int, ProgramUpload> programs = [] {
        SampleProject project;
        VirtualCard card(cardB());
        EXPECT_TRUE(card.start().ok);
        const Outcome out = download(project, card, card.portPath());
        EXPECT_TRUE(out.status.ok) << out.status.message.toStdString();
        return out.programs;
    }();
    return programs;
}

void expectSamePrograms(const std::map<int, ProgramUpload>& got, const std::map<int, ProgramUpload>& want)
{
    ASSERT_EQ(got.size(), want.size());
    ASSERT_EQ(want.size(), 3u);
    for (const auto& [number, upload] : want) {
        SCOPED_TRACE(number);
        ASSERT_EQ(got.count(number), 1u);
        const ProgramUpload& other = got.at(number);
        EXPECT_EQ(other.index, upload.index);
        EXPECT_EQ(other.blockOrder, upload.blockOrder);
        EXPECT_EQ(other.blocks, upload.blocks);
        EXPECT_EQ(other.endCount, upload.endCount);
    }
}

// ser2net is installed by scripts/install-deps.sh: a machine without it fails
// the tests that need it rather than skipping them.
#define REQUIRE_SER2NET()                                                                                    \
    ASSERT_FALSE(Ser2Net::program().isEmpty()) << "ser2net is not installed (scripts/install-deps.sh)"

} // namespace

TEST(NetworkLink, SampleProjectThroughSer2NetEqualsTheSerialDownload)
{
    REQUIRE_SER2NET();
    for (const bool rfc2217 : {false, true}) {
        SCOPED_TRACE(rfc2217 ? "rfc2217" : "raw");
        VirtualCard card(cardB());
        ASSERT_TRUE(card.start().ok);
        Ser2Net server;
        QString error;
        ASSERT_TRUE(server.start(card.portPath(), rfc2217, &error)) << error.toStdString();
        SampleProject project;
        const QString address =
            QStringLiteral("%1://127.0.0.1:%2").arg(rfc2217 ? "rfc2217" : "tcp").arg(server.port());
        // ser2net opened the pseudo-terminal at 9600 bit/s from its
        // configuration; over RFC 2217 DotSign set it to the screen's speed.
        // (ser2net puts the old setting back when the connection ends.)
        speed_t speed = B0;
        const Outcome out =
            download(project, card, address, 115200, [&] { speed = ptySpeed(card.portPath()); });
        ASSERT_TRUE(out.status.ok) << out.status.message.toStdString() << " " << out.lineReason.toStdString();
        expectSamePrograms(out.programs, serialReference());
        EXPECT_EQ(speed, rfc2217 ? speed_t(B115200) : speed_t(B9600));
    }
}

// The speed asked for is the one the server's serial side runs at, for
// every speed the screen can have.
TEST(NetworkLink, Rfc2217SetsTheServersLineSpeed)
{
    REQUIRE_SER2NET();
    VirtualCard card(cardB());
    ASSERT_TRUE(card.start().ok);
    Ser2Net server;
    QString error;
    ASSERT_TRUE(server.start(card.portPath(), true, &error)) << error.toStdString();
    const QString address = QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.port());
    const std::pair<int, speed_t> speeds[] = {{19200, B19200}, {4800, B4800}, {57600, B57600}, {9600, B9600}};
    for (const auto& [baud, constant] : speeds) {
        SCOPED_TRACE(baud);
        ProjectDocument state;
        state.screen.cardModel = QStringLiteral("B类卡");
        state.screen.cardAddress = 1;
        state.serial.baudRate = baud;
        const std::unique_ptr<Transport> transport = createTransport(address, LineSettings{baud});
        LinkState link;
        FrameExchange exchange(*transport, link, projectEndpoint(state).cardLine());
        const ExchangeResult r = exchange.send(powerFrame(1, 1), 1000);
        EXPECT_FALSE(r.portFailed) << r.reason.toStdString();
        EXPECT_TRUE(r.acknowledged);
        EXPECT_EQ(ptySpeed(card.portPath()), constant);
    }
}

// A whole download through ser2net is one connection (the kernel's table of
// connections, read after every block, shows one client port), and frames
// with 0xFF in them pass the telnet escaping unchanged.
TEST(NetworkLink, OneConnectionServesAWholeDownload)
{
    for (const bool rfc2217 : {false, true}) {
        SCOPED_TRACE(rfc2217 ? "rfc2217" : "raw");
        VirtualCard card(cardB());
        ASSERT_TRUE(card.start().ok);
        Ser2Net server;
        QString error;
        ASSERT_TRUE(server.start(card.portPath(), rfc2217, &error)) << error.toStdString();
        SampleProject project;
        const QString address =
            QStringLiteral("%1://127.0.0.1:%2").arg(rfc2217 ? "rfc2217" : "tcp").arg(server.port());
        std::set<int> clientPorts;
        int looks = 0;
        const Outcome out = download(project, card, address, 115200, {}, [&] {
            const std::set<int> now = clientPortsOf(server.port());
            clientPorts.insert(now.begin(), now.end());
            ++looks;
        });
        ASSERT_TRUE(out.status.ok) << out.status.message.toStdString() << " " << out.lineReason.toStdString();
        expectSamePrograms(out.programs, serialReference());
        EXPECT_GT(looks, 3);
        EXPECT_EQ(clientPorts.size(), 1u) << "the download connected more than once";
    }
}

// A link that cannot be made: the operator's message for a broken link, and
// beside it what went wrong with which server.
TEST(NetworkLink, ConnectionFailuresAreExplained)
{
    const int closedPort = freePort();
    struct Case
    {
        QString address;
        QString explanation;
    } cases[] = {
        {QStringLiteral("tcp://127.0.0.1:%1").arg(closedPort),
         QStringLiteral("127.0.0.1:%1 拒绝了连接").arg(closedPort)},
        {QStringLiteral("rfc2217://127.0.0.1:%1").arg(closedPort),
         QStringLiteral("127.0.0.1:%1 拒绝了连接").arg(closedPort)},
        {QStringLiteral("tcp://no-such-sign.invalid:4001"),
         QStringLiteral("找不到主机 no-such-sign.invalid")},
        {QStringLiteral("tcp://300.1.1.1:4001"), QStringLiteral("300.1.1.1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        ProjectDocument state;
        state.screen.cardModel = QStringLiteral("B类卡");
        const std::unique_ptr<Transport> transport = createTransport(c.address, LineSettings{9600, 3000});
        LinkState link;
        FrameExchange exchange(*transport, link, projectEndpoint(state).cardLine());
        const ExchangeResult r = exchange.send(powerFrame(1, 1), 300);
        ASSERT_TRUE(r.portFailed);
        EXPECT_TRUE(r.explained);
        const QString message = r.status(true).message;
        EXPECT_TRUE(message.startsWith(sendFailedMessage())) << message.toStdString();
        EXPECT_TRUE(message.contains(c.explanation)) << message.toStdString();
    }
}

// A server whose backlog is full never completes the connection: the connect
// gives up after the configured time with a message saying so.
TEST(NetworkLink, ConnectTimeoutIsBoundedAndSaid)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 0), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    // Fill the backlog; later handshakes are left unanswered.
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(std::make_unique<QTcpSocket>());
        fillers.back()->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    }
    spinUntil([] { return false; }, 300);

    NetworkTransport transport(NetworkTransport::RawTcp, QStringLiteral("127.0.0.1"), port);
    transport.setConnectTimeout(700);
    QElapsedTimer t;
    t.start();
    const Status opened = transport.open();
    ::close(fd);
    const qint64 waited = t.elapsed();
    if (opened.ok)
        GTEST_SKIP() << "this kernel completed the connection despite the full backlog";
    // The configured 700 ms, not the 5 s default: a setting that is ignored fails here.
    EXPECT_GE(waited, 650) << "gave up before the configured time";
    EXPECT_LT(waited, 2500) << "waited " << waited << " ms for a 700 ms connect timeout";
    EXPECT_TRUE(opened.message.contains(QStringLiteral("超时"))) << opened.message.toStdString();
}

// A server that takes the connection and never reads: the drain gives up
// within its timeout and says which server stopped taking data.
TEST(NetworkLink, ServerThatNeverReadsTimesOut)
{
    SilentServer silent;
    NetworkTransport transport(NetworkTransport::RawTcp, QStringLiteral("127.0.0.1"), silent.port());
    transport.setBaudRate(115200);
    ASSERT_TRUE(transport.open().ok);
    const QByteArray frame(4096, '\x55');
    Status status;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 2000 && status.ok; ++i) {
        status = transport.write(frame);
        if (status)
            status = transport.drain(500);
    }
    ASSERT_FALSE(status.ok) << "megabytes went to a server that reads nothing";
    EXPECT_LT(t.elapsed(), 60000);
    EXPECT_TRUE(status.message.contains(QStringLiteral("127.0.0.1:%1").arg(silent.port())))
        << status.message.toStdString();
    EXPECT_TRUE(status.message.contains(QStringLiteral("没有收下"))) << status.message.toStdString();
    transport.close();

    // The whole download against it ends too, in bounded time: no window
    // would hang on it. The frames fit the kernel's buffers or the line
    // fails; either way nothing was confirmed and the send failed.
    SampleProject project;
    VirtualCard unused(cardB());
    const Outcome out = download(project, unused, QStringLiteral("tcp://127.0.0.1:%1").arg(silent.port()));
    EXPECT_TRUE(out.notes.contains(noReplyMessage()) || !out.status.ok) << out.notes.join('|').toStdString();
    EXPECT_EQ(out.outcome, SendOutcome::Failed) << out.notes.join('|').toStdString();
}

// Peers that flood: bytes that are no reply, and telnet commands between the
// replies. The telnet commands are stripped and answered sparingly; the card
// gets exactly the frames of a quiet line.
TEST(NetworkLink, FloodingPeerNeitherCorruptsNorStallsTheDownload)
{
    using namespace telnet;
    QByteArray commands;
    for (int i = 0; i < 64; ++i)
        commands += QByteArray::fromHex("fffb05fffd18fff1fffa2c6f01020304fff0");
    struct Case
    {
        const char* name;
        CardServer::Mode mode;
        QByteArray flood;
    } cases[] = {
        {"telnet commands", CardServer::Rfc2217, commands},
        {"noise bytes", CardServer::Raw, QByteArray(256, 'Z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualCard card(cardB());
        ASSERT_TRUE(card.start().ok);
        CardServer server(card, c.mode);
        server.flood = c.flood;
        SampleProject project;
        const Outcome out = download(project, card, server.address());
        ASSERT_TRUE(out.status.ok) << out.status.message.toStdString() << " " << out.lineReason.toStdString();
        expectSamePrograms(out.programs, serialReference());
    }
}

// The server resets the connection after the card got its 3rd data block:
// the download stops with the broken-link message and the reason, and what
// reached the card is intact.
TEST(NetworkLink, ConnectionResetMidDownload)
{
    VirtualCard card(cardB());
    ASSERT_TRUE(card.start().ok);
    CardServer server(card, CardServer::Raw);
    server.resetAfterBlocks = 3;
    SampleProject project;
    const Outcome out = download(project, card, server.address());
    ASSERT_FALSE(out.status.ok);
    EXPECT_EQ(out.status.message.split(QLatin1Char('\n')).first(), sendFailedMessage());
    EXPECT_TRUE(out.lineReason.contains(QStringLiteral("127.0.0.1:%1").arg(server.port())))
        << out.lineReason.toStdString();

    // The programs sent before the reset are on the card whole; the one cut
    // short holds the blocks that arrived, each intact.
    ASSERT_FALSE(out.programs.empty());
    int whole = 0;
    size_t received = 0;
    for (const auto& [number, upload] : out.programs) {
        received += upload.blockOrder.size();
        SCOPED_TRACE(number);
        const ProgramUpload& want = serialReference().at(number);
        EXPECT_EQ(upload.index, want.index);
        for (int b : upload.blockOrder)
            EXPECT_EQ(upload.blocks.at(b), want.blocks.at(b)) << "block " << b;
        if (upload.endCount >= 0) {
            EXPECT_EQ(upload.endCount, want.endCount);
            EXPECT_EQ(upload.blockOrder, want.blockOrder);
            ++whole;
        }
    }
    EXPECT_EQ(received, 3u) << "nothing went out after the reset";
    EXPECT_LT(whole, 3);
}

// A fleet runs each line's exchanges on a thread of its own: a transport made
// on a worker thread by its link address serves that thread's exchanges, for
// a serial port and both network kinds at once.
TEST(NetworkLink, TransportsWorkOnTheThreadThatMadeThem)
{
    std::vector<std::unique_ptr<VirtualCard>> cards;
    for (int i = 0; i < 3; ++i) {
        cards.push_back(std::make_unique<VirtualCard>(cardB()));
        ASSERT_TRUE(cards.back()->start().ok);
    }
    Ser2Net raw, telnetServer;
    QString error;
    ASSERT_TRUE(raw.start(cards[1]->portPath(), false, &error)) << error.toStdString();
    ASSERT_TRUE(telnetServer.start(cards[2]->portPath(), true, &error)) << error.toStdString();
    const QStringList addresses = {cards[0]->portPath(), QStringLiteral("tcp://127.0.0.1:%1").arg(raw.port()),
                                   QStringLiteral("rfc2217://127.0.0.1:%1").arg(telnetServer.port())};
    constexpr int kFrames = 20;
    std::vector<std::atomic<int>> acknowledged(3);
    std::vector<QString> failures(3);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back(QThread::create([&, i] {
            const std::unique_ptr<Transport> transport =
                createTransport(addresses.at(i), LineSettings{115200});
            LinkState link;
            FrameExchange exchange(*transport, link, CardLine{false, 1, 115200});
            for (int n = 0; n < kFrames; ++n) {
                const ExchangeResult r = exchange.send(powerFrame(1, n % 2), 2000);
                if (r.portFailed)
                    failures[static_cast<size_t>(i)] = r.reason;
                acknowledged[static_cast<size_t>(i)] += r.acknowledged ? 1 : 0;
            }
        }));
        threads.back()->start();
    }
    // The cards and the test servers live on this thread.
    EXPECT_TRUE(spinUntil(
        [&] {
            return std::all_of(threads.begin(), threads.end(), [](const auto& t) { return t->isFinished(); });
        },
        60000));
    for (auto& t : threads)
        t->wait();
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(addresses.at(static_cast<qsizetype>(i)).toStdString());
        EXPECT_TRUE(failures[i].isEmpty()) << failures[i].toStdString();
        EXPECT_EQ(acknowledged[i], kFrames);
        EXPECT_EQ(cards[i]->power(), 1);
    }
}
