// The sign service under load (a benchmark, not a test): `dotsign-cli serve`
// on 127.0.0.1 with a virtual card (`dotsign-cli sim`, 115200 bit/s) while,
// for one minute,
//   - 1,000 clients connect and say nothing, and 200 trickle a request one
//     byte a second, from 75 loopback addresses (127.0.0.2 ...), each
//     connecting again a second after the service closes it;
//   - a script replaces the data file of a bound zone every second;
//   - a logged-in page (127.0.0.1) saves a zone every 2 s and asks for the
//     signs every 0.5 s, one request at a time, each on a new connection.
// Prints how the page's requests fared (answered, refused as busy, failed;
// median, 95th percentile and maximum time), what the caps did to the
// attackers, how long each change took to reach the card (from the journal:
// the first completed send that began after it), and the service's resident
// memory and open descriptors before, at most during, and after.
// It runs twice: over plain HTTP, and over HTTPS (`serve --tls`, the page
// making a TLS handshake for every request; the attackers stay plain TCP,
// which holds a place until the handshake's bound ends it).
// Every loop is bounded in count and time. Exit 1 when a change never
// reached the card or the service stopped.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kIdle = 1000;
constexpr int kSlow = 200;
constexpr int kAddresses = 75; // 1,200 / 16, the service's cap per address
constexpr int kLoadMs = 60 * 1000;
constexpr int kReconnectMs = 1000;

// Runs the event loop in slices of up to 20 ms until done() holds or ms have passed, and returns a
// last check of done(), so a condition met just at the end still counts; with a done() that is
// always false it is a pause that keeps sockets and timers working.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Reads /proc/<pid>/status and returns the first number after the field name, e.g. 12345 for
// "VmRSS:   12345 kB"; gives -1 when the file can't be opened or no line starts with the field.
qint64 procField(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Each entry of /proc/<pid>/fd is one open descriptor; QDir::System is passed so entries that are
// not plain files, such as sockets, are counted too.
qint64 descriptors(qint64 pid)
{
    return QDir(QStringLiteral("/proc/%1/fd").arg(pid))
        .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
        .size();
}

// status stays 0 when no complete header arrived; ms is measured from the moment the request was
// started.
struct Reply
{
    int status = 0; // 0: no answer
    qint64 ms = 0;
    QByteArray head;
    QByteArray body;
};

// One request on a connection of its own; `done` gets the answer.
bool g_tls = false; // the page's requests go over TLS

// Always a QSslSocket, used as plain TCP unless g_tls is set; VerifyNone accepts whatever
// certificate the service offers. The clock, buffer and finished flag are shared pointers because
// several lambdas hold them, and the flag lets done run once although completion, disconnect,
// error and the timeout can all call finish.
void request(quint16 port, const QByteArray& method, const QByteArray& path, const QByteArray& headers,
             const QByteArray& body, std::function<void(const Reply&)> done)
{
    auto* socket = new QSslSocket;
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto raw = std::make_shared<QByteArray>();
    auto finished = std::make_shared<bool>(false);
    const auto finish = [socket, clock, raw, finished, done] {
        if (*finished)
            return;
        *finished = true;
        Reply reply;
        reply.ms = clock->elapsed();
        // The status is the second space-separated token of the status line: "HTTP/1.1 200 OK"
        // gives 200.
        const qsizetype end = raw->indexOf("\r\n\r\n");
        if (end > 0) {
            reply.head = raw->left(end);
            reply.body = raw->mid(end + 4);
            reply.status = reply.head.split(' ').value(1).toInt();
        }
        socket->deleteLater();
        done(reply);
    };
    // Under TLS the request goes out only once the handshake is over (encrypted); plain
    // connections write on connected. Connection: close asks the service to end the connection
    // after answering.
    QObject::connect(socket, g_tls ? &QSslSocket::encrypted : &QTcpSocket::connected, socket, [=] {
        socket->write(method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                      "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
    });
    // Whole at its Content-Length, or when the service closes.
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [=] {
        *raw += socket->readAll();
        // A reply counts as whole once the bytes after the blank line reach the Content-Length;
        // the header is searched in a lowercased copy, and 16 is the length of
        // "\ncontent-length:". Example: blank line at 100 and length 20 need 124 bytes. Without
        // the header the reply waits for the close.
        const qsizetype end = raw->indexOf("\r\n\r\n");
        const qsizetype at = raw->toLower().indexOf("\ncontent-length:");
        if (end > 0 && at > 0 && at < end &&
            raw->size() >=
                end + 4 + raw->mid(at + 16, raw->indexOf('\n', at + 1) - at - 16).trimmed().toLongLong())
            finish();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, finish);
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [=] {
        *raw += socket->readAll();
        finish();
    });
    // After 10 s the request ends with whatever has arrived, so a silent service yields status 0
    // rather than a hang.
    QTimer::singleShot(10000, socket, finish);
    if (g_tls)
        socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    else
        socket->connectToHost(QStringLiteral("127.0.0.1"), port);
}

// The 1,200 clients that hold connections open, and what the service did to them.
class Attackers
{
public:
    explicit Attackers(quint16 port) : m_port(port) {}
    void start()
    {
        for (int i = 0; i < kIdle + kSlow; ++i)
            open(QStringLiteral("127.0.0.%1").arg(2 + i % kAddresses), i >= kIdle);
    }
    void stop()
    {
        m_stopping = true;
        // A copy is walked because each abort reaches the stateChanged handler, which removes the
        // socket from m_sockets.
        const QList<QTcpSocket*> sockets = m_sockets; // each leaves the list as it closes
        for (QTcpSocket* socket : sockets)
            socket->abort();
    }
    // held is the number connected now, maxHeld its peak, attempts every connect started, busy the
    // reads that carried a 503, closed the connections ended after having connected.
    int held = 0, maxHeld = 0, attempts = 0, busy = 0, closed = 0;

private:
    void open(const QString& from, bool slow)
    {
        // Once stop() ran, the reconnects scheduled by closing sockets return here without opening
        // anything.
        if (m_stopping)
            return;
        ++attempts;
        auto* socket = new QTcpSocket;
        m_sockets.append(socket);
        auto* trickle = new QTimer(socket);
        // Only a socket that did connect adjusts held and closed when it goes down, so refused
        // connects leave the counts alone.
        auto connectedOnce = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::connected, socket, [=] {
            *connectedOnce = true;
            maxHeld = std::max(maxHeld, ++held);
            if (!slow)
                return;
            // The slow client sends a header line without its end and then one byte a second, so
            // its request never completes.
            socket->write("GET /api/session HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
            QObject::connect(trickle, &QTimer::timeout, socket, [socket] {
                if (socket->state() == QAbstractSocket::ConnectedState)
                    socket->write("a");
            });
            trickle->start(1000);
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [=] {
            // busy is counted per read chunk that contains " 503 ".
            if (socket->readAll().contains(" 503 "))
                ++busy;
        });
        // On reaching the unconnected state the socket is dropped and the same kind of client
        // tries again from the same address after kReconnectMs, round after round until stop().
        QObject::connect(socket, &QTcpSocket::stateChanged, socket, [=](QAbstractSocket::SocketState state) {
            if (state != QAbstractSocket::UnconnectedState)
                return;
            trickle->stop();
            if (*connectedOnce) {
                --held;
                ++closed;
            }
            m_sockets.removeOne(socket);
            socket->deleteLater();
            QTimer::singleShot(kReconnectMs, [this, from, slow] { open(from, slow); });
        });
        // Binding the source address first makes the service see each client as coming from its
        // own loopback address.
        socket->bind(QHostAddress(from));
        socket->connectToHost(QStringLiteral("127.0.0.1"), m_port);
    }

    quint16 m_port;
    bool m_stopping = false;
    QList<QTcpSocket*> m_sockets;
};

qint64 percentile(std::vector<qint64> ms, double share)
{
    if (ms.empty())
        return -1;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, size_t(share * ms.size()))];
}

// The page's requests of one kind: every time taken, and those answered as wanted.
struct Latencies
{
    // all holds every time taken, answered only replies with the wanted status; the rest count as
    // busy when 503, otherwise as failed, which includes status 0 for no answer.
    std::vector<qint64> all, answered;
    int busy = 0, failed = 0;
    void add(const Reply& r, int wanted)
    {
        all.push_back(r.ms);
        if (r.status == wanted)
            answered.push_back(r.ms);
        else if (r.status == 503)
            ++busy;
        else
            ++failed;
    }
    void print(const char* what) const
    {
        std::printf("%s: %zu requests, %zu answered, %d busy (503), %d failed\n", what, all.size(),
                    answered.size(), busy, failed);
        std::printf(
            "    answered: median %lld ms, p95 %lld ms, max %lld ms; all: median %lld ms, max %lld ms\n",
            (long long)percentile(answered, 0.5), (long long)percentile(answered, 0.95),
            (long long)percentile(answered, 1.0), (long long)percentile(all, 0.5),
            (long long)percentile(all, 1.0));
    }
};

bool run(const QString& cli, const QString& work);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // 1,200 client sockets and the page's, with room to spare.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // The soft limit is raised to 4096, or to the hard limit when that is lower.
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &files);
    // dotsign-cli is looked for relative to the directory of this benchmark's own executable.
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../cli/dotsign-cli");
    if (!QFile::exists(cli)) {
        std::fprintf(stderr, "bench_service_load: %s not built\n", qPrintable(cli));
        return 1;
    }
    // "http" or "https" runs only that one.
    const QString only = app.arguments().value(1);
    bool ok = true;
    // Each mode gets a new temporary folder; ok is and-ed after run so a failed first mode still
    // lets the second run and still gives exit 1.
    for (bool tls : {false, true}) {
        if ((only == QLatin1String("http") && tls) || (only == QLatin1String("https") && !tls))
            continue;
        g_tls = tls;
        QTemporaryDir work;
        ok = run(cli, work.path()) && ok;
    }
    return ok ? 0 : 1;
}

namespace {

// Waits up to 60 s and returns whatever the process printed; its exit status is not looked at. It
// also runs cp.
QByteArray runCli(const QString& cli, const QStringList& args)
{
    QProcess p;
    p.start(cli, args);
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

// Writing to a side file and renaming it over the data file means a reader sees the old or the new
// content, never half a write.
void replaceFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path + QStringLiteral(".new"));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    file.close();
    ::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData());
}

struct Round
{
    qint64 beganMs, endedMs;
};

// The completed sends of the journal, in order.
std::vector<Round> doneRounds(const QString& journal)
{
    std::vector<Round> rounds;
    QFile file(journal);
    if (!file.open(QIODevice::ReadOnly))
        return rounds;
    // Each journal line is read as one JSON object; only completed sends are kept, and a send's
    // start is its end time less durationMs. Unparsable lines give an empty object and are
    // skipped.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value(QStringLiteral("kind")) != QStringLiteral("send") ||
            o.value(QStringLiteral("outcome")) != QStringLiteral("done"))
            continue;
        const qint64 ended =
            QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs)
                .toMSecsSinceEpoch();
        rounds.push_back({ended - o.value(QStringLiteral("durationMs")).toInteger(), ended});
    }
    return rounds;
}

bool run(const QString& cli, const QString& work)
{
    // The sample project is copied, its data file seeded, zone 1 of program 1 bound to price.txt
    // and zone 2 of program 2 made editable with no file, the two changes the load makes.
    const QString folder = work + QStringLiteral("/shop");
    runCli(QStringLiteral("cp"),
           {QStringLiteral("-r"), QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project"), folder});
    const QString project = folder + QStringLiteral("/Project.kvp");
    const QString data = folder + QStringLiteral("/price.txt");
    replaceFile(data, "今日金价 485 元/克\n");
    runCli(cli, {QStringLiteral("bind"), project, QStringLiteral("--program"), QStringLiteral("1"),
                 QStringLiteral("--zone"), QStringLiteral("1"), QStringLiteral("--file"),
                 QStringLiteral("price.txt")});
    runCli(cli, {QStringLiteral("bind"), project, QStringLiteral("--program"), QStringLiteral("2"),
                 QStringLiteral("--zone"), QStringLiteral("2"), QStringLiteral("--file"), QString(),
                 QStringLiteral("--editable"), QStringLiteral("yes")});

    QProcess card;
    // The simulated card prints its pseudo-terminal path as its first line, which is then added as
    // a sign at the same 115200 bit/s.
    card.start(cli, {QStringLiteral("sim"), QStringLiteral("--baud"), QStringLiteral("115200")});
    if (!card.waitForReadyRead(10000))
        return false;
    const QString pty = QString::fromUtf8(card.readLine()).trimmed();
    runCli(cli, {QStringLiteral("signs"), project, QStringLiteral("add"), QStringLiteral("card"),
                 QStringLiteral("--link"), pty, QStringLiteral("--baud"), QStringLiteral("115200")});

    QProcess serve;
    serve.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system pick a free port, read back from the address the service prints.
    QStringList serveArgs{QStringLiteral("serve"),      project,
                          QStringLiteral("--listen"),   QStringLiteral("127.0.0.1:0"),
                          QStringLiteral("--interval"), QStringLiteral("1")};
    if (g_tls)
        serveArgs.append(QStringLiteral("--tls"));
    serve.start(cli, serveArgs);
    QByteArray banner;
    const QRegularExpression address(QStringLiteral("https?://127\\.0\\.0\\.1:(\\d+)/\n"));
    QRegularExpressionMatch found;
    // Output is gathered until the address appears, and under TLS also the fingerprint line,
    // within 30 s.
    waitFor(
        [&] {
            banner += serve.readAllStandardOutput();
            found = address.match(QString::fromUtf8(banner));
            return found.hasMatch() && (!g_tls || banner.contains("fingerprint"));
        },
        30000);
    const quint16 port = found.captured(1).toUShort();
    const qint64 pid = serve.processId();
    const QString journal = folder + QStringLiteral("/.dotsign-service.journal");
    // Port 0 here means no address was printed; the load starts only once the journal shows a
    // first completed send, waited for up to 2 minutes.
    if (port == 0 || !waitFor([&] { return !doneRounds(journal).empty(); }, 120000)) {
        std::fprintf(stderr, "bench_service_load: the service did not start or send\n");
        return false;
    }

    QByteArray cookie, csrf;
    bool loggedIn = false;
    // The session cookie is cut from the reply head, from "dotsign_session=" up to the next ';',
    // and the CSRF token taken from the JSON body; loggedIn needs status 200.
    request(port, "POST", "/api/setup", "", R"({"password":"bench-password-1"})", [&](const Reply& r) {
        const qsizetype at = r.head.indexOf("dotsign_session=");
        cookie = r.head.mid(at, r.head.indexOf(';', at) - at);
        csrf = QJsonDocument::fromJson(r.body).object().value(QStringLiteral("csrf")).toString().toLatin1();
        loggedIn = r.status == 200;
    });
    if (!waitFor([&] { return loggedIn; }, 15000))
        return false;
    // Every page request carries the cookie, the token and an Origin whose scheme and port match
    // the service.
    const QByteArray page = "Cookie: " + cookie + "\r\nX-CSRF-Token: " + csrf +
                            "\r\nOrigin: " + QByteArray(g_tls ? "https" : "http") +
                            "://127.0.0.1:" + QByteArray::number(port) + "\r\n";

    // Quiet figures first: the page alone.
    Latencies quiet, reads, saves;
    // 20 reads, each started only after the previous one answered or 15 s passed, give the figures
    // without load.
    for (int i = 0; i < 20; ++i) {
        bool done = false;
        request(port, "GET", "/api/signs", page, {}, [&](const Reply& r) {
            quiet.add(r, 200);
            done = true;
        });
        waitFor([&] { return done; }, 15000);
    }
    // A 3 s pause before the baseline, so the quiet requests' connections are gone when memory and
    // descriptors are first read.
    waitFor([] { return false; }, 3000); // the quiet requests' sockets closed
    const qint64 rssBefore = procField(pid, "VmRSS:"), fdsBefore = descriptors(pid);

    Attackers attackers(port);
    attackers.start();
    std::vector<qint64> changes; // when each change was made (ms since the epoch)
    int dataWrites = 0, edits = 0, editsSaved = 0;
    bool readInFlight = false;
    qint64 rssMax = rssBefore, fdsMax = fdsBefore;
    QTimer dataTimer, editTimer, readTimer, sampleTimer;
    QObject::connect(&dataTimer, &QTimer::timeout, [&] {
        // Each write puts a new price, 486 upward, and the change time is taken right after the
        // rename.
        replaceFile(data, QStringLiteral("今日金价 %1 元/克\n").arg(486 + dataWrites++).toUtf8());
        changes.push_back(QDateTime::currentMSecsSinceEpoch());
    });
    QObject::connect(&editTimer, &QTimer::timeout, [&] {
        // The save's time is taken when it is asked for, and counted as a change only if the
        // service answers 200.
        const qint64 when = QDateTime::currentMSecsSinceEpoch();
        const QByteArray body = R"({"text":"特价 )" + QByteArray::number(++edits) + R"("})";
        request(port, "PUT", "/api/zones/2/2", page + "Content-Type: application/json\r\n", body,
                [&, when](const Reply& r) {
                    saves.add(r, 200);
                    if (r.status == 200) {
                        ++editsSaved;
                        changes.push_back(when);
                    }
                });
    });
    QObject::connect(&readTimer, &QTimer::timeout, [&] {
        // A tick that finds a read still pending is skipped, so the page has at most one read
        // open.
        if (readInFlight)
            return;
        readInFlight = true;
        request(port, "GET", "/api/signs", page, {}, [&](const Reply& r) {
            reads.add(r, 200);
            readInFlight = false;
        });
    });
    QObject::connect(&sampleTimer, &QTimer::timeout, [&] {
        rssMax = std::max(rssMax, procField(pid, "VmRSS:"));
        fdsMax = std::max(fdsMax, descriptors(pid));
    });
    dataTimer.start(1000);
    editTimer.start(2000);
    readTimer.start(500);
    sampleTimer.start(1000);
    QElapsedTimer load;
    load.start();
    // Waits out the whole load period, or less if the service process stops.
    waitFor([&] { return serve.state() != QProcess::Running; }, kLoadMs);
    dataTimer.stop();
    editTimer.stop();
    readTimer.stop();
    attackers.stop();
    const bool alive = serve.state() == QProcess::Running;

    // Every change reaches the card: a completed send began after the last one.
    waitFor([&] { return readInFlight == false && saves.all.size() == size_t(edits); }, 15000);
    // Saves are recorded when answered, out of order with the data writes, so the times are sorted
    // first.
    std::sort(changes.begin(), changes.end());
    const qint64 lastChange = changes.empty() ? 0 : changes.back();
    // Waits up to 2 minutes for a completed send that began after the last change.
    waitFor(
        [&] {
            const auto rounds = doneRounds(journal);
            return !rounds.empty() && rounds.back().beganMs > lastChange;
        },
        120000);
    const std::vector<Round> rounds = doneRounds(journal);
    std::vector<qint64> reach;
    int reached = 0;
    // Each change is matched with the first completed send that began after it: a change at 1000
    // ms with a send from 1200 to 1900 ms takes 900 ms to reach the card. A change with no such
    // send is not counted as reached.
    for (qint64 change : changes) {
        const auto round =
            std::find_if(rounds.begin(), rounds.end(), [&](const Round& r) { return r.beganMs > change; });
        if (round == rounds.end())
            continue;
        ++reached;
        reach.push_back(round->endedMs - change);
    }
    std::sort(reach.begin(), reach.end());
    // Sends are counted from the first change on, so the sends before the load are left out.
    const int roundsDuringLoad = int(std::count_if(rounds.begin(), rounds.end(), [&](const Round& r) {
        return !changes.empty() && r.beganMs > changes.front();
    }));

    // Memory and descriptors back where they started, waited for within a bound.
    waitFor([&] { return descriptors(pid) <= fdsBefore; }, 30000);
    waitFor([] { return false; }, 5000);
    sampleTimer.stop();
    const qint64 rssAfter = procField(pid, "VmRSS:"), fdsAfter = descriptors(pid);

    std::printf("%s: ", g_tls ? "HTTPS" : "HTTP");
    std::printf("service under load for %lld s on 127.0.0.1 (caps: 16 connections per address, 128 in all, "
                "idle 5 s, request 15 s)\n",
                (long long)load.elapsed() / 1000);
    quiet.print("page, quiet: GET /api/signs");
    reads.print("page, under load: GET /api/signs");
    saves.print("page, under load: PUT zone");
    std::printf("attackers: %d idle + %d slow from %d addresses; %d connects, at most %d held at once, "
                "%d closed by the service, %d answered busy\n",
                kIdle, kSlow, kAddresses, attackers.attempts, attackers.maxHeld, attackers.closed,
                attackers.busy);
    std::printf("changes: %d data file writes + %d page saves (of %d); %d reached the card in %d sends; "
                "change -> card: median %lld ms, max %lld ms\n",
                dataWrites, editsSaved, edits, reached, roundsDuringLoad,
                (long long)(reach.empty() ? -1 : reach[reach.size() / 2]),
                (long long)(reach.empty() ? -1 : reach.back()));
    std::printf("service resident memory: %lld kB before, %lld kB at most, %lld kB after\n",
                (long long)rssBefore, (long long)rssMax, (long long)rssAfter);
    std::printf("service open descriptors: %lld before, %lld at most, %lld after\n", (long long)fdsBefore,
                (long long)fdsMax, (long long)fdsAfter);

    if (fdsAfter > fdsBefore) {
        std::printf("service descriptors still open:\n");
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
            std::printf("    %s -> %s\n", qPrintable(fd.fileName()), qPrintable(fd.symLinkTarget()));
    }
    serve.terminate();
    serve.waitForFinished(10000);
    card.terminate();
    card.waitForFinished(10000);
    // The run passes only if the service stayed up, every change reached the card and no
    // descriptor was left open.
    const bool ok = alive && reached == int(changes.size()) && fdsAfter <= fdsBefore;
    if (!ok)
        std::printf("bench_service_load: %s\n", !alive                 ? "the service stopped under load"
                                                : fdsAfter > fdsBefore ? "descriptors did not come back"
                                                                       : "a change never reached the card");
    return ok;
}

} // namespace
