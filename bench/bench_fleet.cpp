// Sending the sample project to 1, 8 and 32 virtual cards at once, each card
// a `dotsign-cli sim --baud 9600` process on its own pseudo-terminal (so the
// cards' work is not counted as the sender's), half of them behind ser2net
// (raw TCP). Prints, side by side: the wall time of each send, the sender's
// CPU time during it as a share of one core, and the sender's peak resident
// memory. Fails when 32 signs take more than 1.1 times as long as one, the
// sender uses 5 % of a core or more, or its memory passes 150 MB.
#include "fleet/fleetsend.h"
#include "project/projectfile.h"
#include "project/projectfolder.h"
#include "render/fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace dotsign;

namespace {

// The simulated cards and the ser2net serial connectors both run at this speed, and the report
// prints it.
constexpr int kBaud = 9600;

// User plus system CPU time of this process in microseconds: 1.5 s user and 0.25 s system give 1 s
// × 1000000 + 500000 + 250000 = 1750000.
qint64 cpuMicroseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

// VmHWM is the peak resident set in kB; -1 when the file cannot be read or the line is absent.
long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

int freePort()
{
    // Port 0 lets the system pick a free port; the probe closes it when it goes out of scope, and
    // the number goes to ser2net.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The virtual cards of one run, and ser2net in front of every second one.
class Cards
{
public:
    Cards(const QString& cli, const QString& ser2net, int count, const QString& work)
    {
        QString config;
        for (int i = 0; i < count; ++i) {
            auto sim = std::make_unique<QProcess>();
            sim->start(cli, {QStringLiteral("sim"), QStringLiteral("--baud"), QString::number(kBaud)});
            // Each simulated card prints its pseudo-terminal path as its first line; up to 10 s is
            // allowed for it.
            sim->waitForReadyRead(10000);
            const QString pty = QString::fromUtf8(sim->readLine()).trimmed();
            m_sims.push_back(std::move(sim));
            QString link = pty;
            // Odd indices go behind ser2net: 8 cards put cards 1, 3, 5 and 7 behind it, while 1
            // card puts none and ser2net is not started.
            if (!ser2net.isEmpty() && i % 2 == 1) {
                const int port = freePort();
                // One connection per card: a TCP accepter on the free port, and a serial connector
                // on the card's terminal at "9600n81".
                config += QStringLiteral("connection: &card%1\n  accepter: tcp,127.0.0.1,%2\n"
                                         "  connector: serialdev,%3,%4n81,local\n")
                              .arg(i)
                              .arg(port)
                              .arg(pty)
                              .arg(kBaud);
                // The sender reaches this card through ser2net instead of the terminal.
                link = QStringLiteral("tcp://127.0.0.1:%1").arg(port);
                ++m_behindServer;
            }
            signs.append(Sign{QStringLiteral("card%1").arg(i), link, 'B', 1, kBaud, {}});
        }
        if (!config.isEmpty()) {
            // Named by card count, so each run writes its own configuration.
            const QString path = work + QStringLiteral("/ser2net-%1.yaml").arg(count);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(config.toUtf8());
            file.close();
            m_server.start(ser2net, {QStringLiteral("-n"), QStringLiteral("-c"), path, QStringLiteral("-P"),
                                     path + QStringLiteral(".pid")});
            m_server.waitForStarted();
            QThread::msleep(500); // its accepters listen
        }
    }
    ~Cards()
    {
        // The server is stopped before the cards it connects to.
        m_server.terminate();
        m_server.waitForFinished();
        for (auto& sim : m_sims) {
            sim->terminate();
            sim->waitForFinished();
        }
    }
    int behindServer() const { return m_behindServer; }
    QList<Sign> signs;

private:
    std::vector<std::unique_ptr<QProcess>> m_sims;
    QProcess m_server;
    int m_behindServer = 0;
};

struct Run
{
    int signs = 0;
    int behindServer = 0;
    int done = 0;
    double wallSeconds = 0;
    double cpuShare = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    installLedFontSubstitutions();
    // The CLI is looked up beside the benchmark's build directory; main exits with 1 when it is
    // absent.
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../cli/dotsign-cli");
    QString ser2net = QStandardPaths::findExecutable(QStringLiteral("ser2net"));
    // Falls back to /usr/sbin; when ser2net is still not found, every card is reached directly.
    if (ser2net.isEmpty())
        ser2net = QStandardPaths::findExecutable(QStringLiteral("ser2net"), {QStringLiteral("/usr/sbin")});
    if (!QFile::exists(cli)) {
        std::fprintf(stderr, "bench_fleet: %s not built\n", qPrintable(cli));
        return 1;
    }
    QTemporaryDir root;
    ProjectDocument state;
    if (!prepareProjectFolder(state, root.path(), QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project")).ok ||
        !LoadProject(state, state.projectFilePath).ok)
        return 1;
    copyScreenToHardwareSettings(state);
    LedPlanes planes;
    // Rendered once and shared read-only, so every run sends the same content and rendering is not
    // timed.
    auto project = std::make_shared<const ScreenContent>(renderScreen(state, planes).content);

    QList<Run> runs;
    for (int count : {1, 8, 32}) {
        Cards cards(cli, ser2net, count, root.path());
        const qint64 cpuBefore = cpuMicroseconds();
        QElapsedTimer wall;
        wall.start();
        const QList<SignOutcome> outcomes = sendToSigns(project, cards.signs);
        Run run;
        run.wallSeconds = wall.nsecsElapsed() / 1e9;
        // CPU seconds over wall seconds: 0.3 s of CPU during a 10 s send gives 0.03, printed as 3
        // %.
        run.cpuShare = (cpuMicroseconds() - cpuBefore) / 1e6 / run.wallSeconds;
        run.signs = count;
        run.behindServer = cards.behindServer();
        for (const SignOutcome& o : outcomes) {
            // The comparison adds 1 for each sign that finished.
            run.done += o.state == SignOutcome::Done;
            if (o.state != SignOutcome::Done)
                std::fprintf(stderr, "%s: %s\n", qPrintable(o.name), qPrintable(o.message));
        }
        runs.append(run);
    }
    // Read once after all runs, so it covers the largest run as well.
    const long rssKb = peakResidentKb();
    std::printf("fleet send of the sample project (%lld stream bytes) at %d bit/s\n",
                static_cast<long long>(project->streamBytes()), kBaud);
    std::printf("%6s %14s %6s %10s %12s %10s\n", "signs", "behind ser2net", "done", "wall s", "vs 1 sign",
                "CPU % core");
    for (const Run& r : runs)
        std::printf("%6d %14d %6d %10.2f %12.3f %10.2f\n", r.signs, r.behindServer, r.done, r.wallSeconds,
                    r.wallSeconds / runs.first().wallSeconds, r.cpuShare * 100);
    std::printf("sender peak resident memory: %.1f MB\n", rssKb / 1024.0);

    bool ok = true;
    // Every run must finish all its signs and stay below 5 % of a core.
    for (const Run& r : runs)
        ok = ok && r.done == r.signs && r.cpuShare < 0.05;
    // The largest run may take at most 1.1 times the single-card wall time, and peak memory must
    // stay under 150 × 1024 kB.
    ok = ok && runs.last().wallSeconds <= 1.1 * runs.first().wallSeconds && rssKb < 150 * 1024;
    if (!ok)
        std::printf(
            "bench_fleet: a target was missed (32 signs <= 1.1 x one sign, CPU < 5 %%, memory < 150 MB)\n");
    // The exit status carries the verdict for whatever runs the benchmark.
    return ok ? 0 : 1;
}
