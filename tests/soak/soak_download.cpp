// 500 downloads in a row of the sample project through the download path the
// command line's "send" uses (a transport for the port name, the exchange,
// downloadToCard), to a virtual card on a real pseudo-terminal, with faults
// mixed in:
//   - the card drops every 7th acknowledgement;
//   - in stretches it puts noise in front of every answer (the host cannot
//     read those answers, so every wait runs out);
//   - in other stretches it answers slowly;
//   - every 50th download the card's pseudo-terminal is closed in the middle
//     of the download and a new one is made, and the symbolic link the
//     project's port names is pointed at it.
// Every download must end as its faults say (done; done with the no-reply
// note for each program whose end went unanswered; "串口数据发送失败。" when
// the port vanished), and after every one that went through the card must
// hold exactly what a clean download leaves. Over the run: resident memory
// grows less than 5 MB after the first 20 downloads, file descriptors,
// threads and live QObjects (timers among them) stay where they were, the
// card has nothing left on its wire, and no download takes longer than its
// worst-case estimate plus 10 %. Prints a table; exits 1 on a breach.
//
// Usage: soak_download [DOWNLOADS]   (500 by default)

#include "download/cardsink.h"
#include "download/programrender.h"
#include "download/sendtime.h"
#include "exchange/frameexchange.h"
#include "exchange/linktransport.h"
#include "link/signconnection.h"
#include "project/projectfile.h"
#include "project/projectfolder.h"
#include "protocol/frames.h"
#include "protocol/programframes.h"
#include "render/fonts.h"
#include "sim/virtualcard.h"
#include "soak_measure.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include <unistd.h>

using namespace dotsign;
using namespace dotsign::soak;

namespace {

constexpr int kBaud = 115200;
constexpr int kVanishEvery = 50;
constexpr int kVanishAtFrame = 6; // the frame of that download after which the port goes
constexpr int kDropEvery = 7;
const QByteArray kNoise = QByteArray::fromHex("A55AFF00");

bool noisy(int n)
{
    return n % 100 >= 40 && n % 100 < 42;
}

bool slow(int n)
{
    return n % 100 >= 60 && n % 100 < 70;
}

// Points the stable port name at the card's current pseudo-terminal, the
// way a udev rule keeps /dev/ttySign for an adapter that comes and goes.
bool pointPortAt(const QString& link, const QString& device)
{
    const QString fresh = link + QStringLiteral(".new");
    QFile::remove(fresh);
    if (::symlink(QFile::encodeName(device).constData(), QFile::encodeName(fresh).constData()) != 0)
        return false;
    return ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()) == 0;
}

void settle()
{
    // Let anything still queued run (deferred deletions, late notifications).
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct Outcomes
{
    int done = 0;
    int noReply = 0; // done, with the no-reply note
    int portFailed = 0;
    int wrong = 0;
};

// The four bytes of an index frame the host never writes carry whatever its
// frame buffer held from the frame before, which depends on how the last
// download went (an interrupted one leaves another frame there).
std::map<int, ProgramUpload> withoutCarriedOver(std::map<int, ProgramUpload> programs)
{
    for (auto& [n, p] : programs)
        if (p.index.size() >= indexframe::kCarriedOver + 4)
            p.index.replace(indexframe::kCarriedOver, 4, QByteArray(4, '\0'));
    return programs;
}

QString describeDifference(const std::map<int, ProgramUpload>& got, const std::map<int, ProgramUpload>& want)
{
    if (got.size() != want.size())
        return QStringLiteral("%1 programs, not %2").arg(got.size()).arg(want.size());
    for (const auto& [n, p] : want) {
        const auto it = got.find(n);
        if (it == got.end())
            return QStringLiteral("no program %1").arg(n);
        const ProgramUpload& g = it->second;
        if (g.index != p.index)
            return QStringLiteral("program %1: another index frame").arg(n);
        if (g.blockOrder != p.blockOrder)
            return QStringLiteral("program %1: blocks %2, not %3")
                .arg(n)
                .arg(g.blockOrder.size())
                .arg(p.blockOrder.size());
        if (g.blocks != p.blocks)
            return QStringLiteral("program %1: other block data").arg(n);
        if (g.endCount != p.endCount)
            return QStringLiteral("program %1: end count %2, not %3").arg(n).arg(g.endCount).arg(p.endCount);
    }
    return QStringLiteral("?");
}

} // namespace

int main(int argc, char** argv)
{
    countObjects();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int downloads = argc > 1 ? std::max(20, QByteArray(argv[1]).toInt()) : 500;

    installLedFontSubstitutions();
    QTemporaryDir root;
    ProjectDocument state;
    if (const Status s =
            prepareProjectFolder(state, root.path(), QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project"));
        !s) {
        std::fprintf(stderr, "soak: %s\n", s.message.toUtf8().constData());
        return 1;
    }
    LoadProject(state, state.projectFilePath);
    copyScreenToHardwareSettings(state);
    state.screen.cardModel = QStringLiteral("B类卡");
    state.screen.cardAddress = 1;
    const QString port = root.filePath(QStringLiteral("ttySign"));
    state.serial.portName = port;
    state.serial.baudRate = kBaud;

    // The worst case, as `dotsign-cli estimate` works it out.
    LedPlanes planes;
    qint64 estimateMs = 0;
    RenderWriteBack writeBack(state, {});
    for (int n = 1; n <= std::min(state.screen.programCount, kMaxPrograms); ++n) {
        writeBack.apply(renderProgram(state, planes, n));
        if (const auto shape = programShape(state, n))
            estimateMs += estimateProgram(*shape, kBaud).totalMs();
    }

    // What a clean download leaves on a card.
    std::map<int, ProgramUpload> reference;
    {
        CardOptions clean;
        clean.baudRate = kBaud;
        VirtualCard card(clean);
        card.start();
        pointPortAt(port, card.portPath());
        LinkState link;
        link.resetReceive();
        link.replyAddress = ReplyToTarget;
        const std::unique_ptr<Transport> transport = createTransport(port, LineSettings{kBaud});
        FrameExchange exchange(*transport, link, projectEndpoint(state).cardLine());
        const Status s = downloadToCard(state, exchange, planes, {});
        if (!s || card.programs().empty()) {
            std::fprintf(stderr, "soak: the clean download failed: %s\n", s.message.toUtf8().constData());
            return 1;
        }
        reference = withoutCarriedOver(card.programs());
    }
    settle();
    const Snapshot before = snapshot();

    CardOptions options;
    options.baudRate = kBaud;
    options.dropEveryNthAck = kDropEvery;
    auto card = std::make_unique<VirtualCard>(options);
    card->start();
    pointPortAt(port, card->portPath());
    LinkState link;
    link.resetReceive();
    link.replyAddress = ReplyToTarget;
    auto transport = createTransport(port, LineSettings{kBaud});
    auto exchange = std::make_unique<FrameExchange>(*transport, link, projectEndpoint(state).cardLine());

    Outcomes outcomes;
    Snapshot first, steady;
    std::map<int, Snapshot> marks;
    double worstRatio = 0;
    int worstDownload = 0;
    // This download's frames as the card saw them (the card's own log is
    // left alone: it runs on as an application's built-in card does).
    std::vector<LoggedFrame> seen;
    int vanishAt = -1;
    QObject::connect(card.get(), &VirtualCard::frameReceived, card.get(), [&](const LoggedFrame& f) {
        seen.push_back(f);
        if (static_cast<int>(seen.size()) == vanishAt)
            card->stop(); // after the frame, before its answer
    });
    QStringList wrongs;
    int drift = 0; // downloads after which a handle count differed from the first's
    QString driftDetail;

    std::printf("soak: %d downloads of the sample (%d programs, worst case %.1f s each) at %d bit/s\n",
                downloads, static_cast<int>(reference.size()), estimateMs / 1000.0, kBaud);
    std::printf("%8s %6s %8s %6s %6s %8s %8s %5s %8s %8s\n", "download", "done", "no-reply", "port", "wrong",
                "RSS MB", "fds", "thr", "objects", "max d/e");
    for (int n = 1; n <= downloads; ++n) {
        CardOptions o = card->options();
        o.garbage = noisy(n) ? kNoise : QByteArray();
        o.ackDelayMs = slow(n) ? 120 : 0;
        card->setOptions(o);
        const bool vanishes = n % kVanishEvery == 0;
        vanishAt = vanishes ? kVanishAtFrame : -1;
        seen.clear();

        QStringList notes;
        DownloadObserver observer;
        observer.note = [&](const Status& s) { notes << s.message; };
        QElapsedTimer took;
        took.start();
        const Status status = downloadToCard(state, *exchange, planes, observer);
        const qint64 ms = took.elapsed();

        // What the download must have ended with, from what the card saw.
        int unansweredEnds = 0;
        for (const LoggedFrame& f : seen)
            if (f.kind == CardFrameKind::EndOfProgram && f.answer != ackReply(1))
                ++unansweredEnds;
        QString wrong;
        if (vanishes) {
            if (status || !status.message.startsWith(sendFailedMessage()))
                wrong = QStringLiteral("the port vanished, yet: %1").arg(status ? "done" : status.message);
            else
                ++outcomes.portFailed;
            card->start();
            pointPortAt(port, card->portPath());
        } else if (!status) {
            wrong = QStringLiteral("failed: %1").arg(status.message);
        } else if (notes.size() != unansweredEnds ||
                   std::any_of(notes.begin(), notes.end(),
                               [](const QString& m) { return m != noReplyMessage(); })) {
            wrong = QStringLiteral("%1 notes for %2 unanswered ends: %3")
                        .arg(notes.size())
                        .arg(unansweredEnds)
                        .arg(notes.join(QLatin1Char('|')));
        } else if (const auto held = withoutCarriedOver(card->programs()); held != reference) {
            wrong = QStringLiteral("the card does not hold the project's programs: %1")
                        .arg(describeDifference(held, reference));
        } else {
            ++(notes.isEmpty() ? outcomes.done : outcomes.noReply);
        }
        if (!wrong.isEmpty()) {
            ++outcomes.wrong;
            if (wrongs.size() < 10)
                wrongs << QStringLiteral("#%1 %2").arg(n).arg(wrong);
        }
        const double ratio = static_cast<double>(ms) / static_cast<double>(estimateMs);
        if (ratio > worstRatio) {
            worstRatio = ratio;
            worstDownload = n;
        }

        settle();
        const Snapshot now = snapshot();
        if (n == 1)
            first = now;
        else if (now.fds != first.fds || now.threads != first.threads || now.objects != first.objects ||
                 card->pendingOnWire() != 0) {
            if (drift++ == 0)
                driftDetail = QStringLiteral("#%1: fds %2→%3, threads %4→%5, objects %6→%7, on the wire %8")
                                  .arg(n)
                                  .arg(first.fds)
                                  .arg(now.fds)
                                  .arg(first.threads)
                                  .arg(now.threads)
                                  .arg(first.objects)
                                  .arg(now.objects)
                                  .arg(card->pendingOnWire());
        }
        if (n == 20 || n == 100 || n == 250 || n == downloads || n % 50 == 0) {
            marks[n] = now;
            std::printf("%8d %6d %8d %6d %6d %8.1f %8d %5d %8ld %8.3f\n", n, outcomes.done, outcomes.noReply,
                        outcomes.portFailed, outcomes.wrong, now.rssKb / 1024.0, now.fds, now.threads,
                        now.objects, worstRatio);
            std::fflush(stdout);
        }
    }

    // Everything the run made, gone again.
    exchange.reset();
    transport.reset();
    card.reset();
    settle();
    const Snapshot after = snapshot();

    const Snapshot& at20 = marks.count(20) ? marks[20] : first;
    const Snapshot& last = marks.rbegin()->second;
    std::printf("\nsoak figures\n");
    std::printf("  downloads %d: done %d, done with the no-reply note %d, port vanished %d, wrong %d\n",
                downloads, outcomes.done, outcomes.noReply, outcomes.portFailed, outcomes.wrong);
    std::printf("  resident memory MB:");
    for (const auto& [n, s] : marks)
        if (n == 20 || n == 100 || n == 250 || n == downloads)
            std::printf("  #%d %.1f", n, s.rssKb / 1024.0);
    std::printf("\n  longest download %.3f × its worst-case estimate (#%d, estimate %.1f s)\n", worstRatio,
                worstDownload, estimateMs / 1000.0);
    std::printf(
        "  before the run: fds %d, threads %d, objects %ld; after it: fds %d, threads %d, objects %ld\n",
        before.fds, before.threads, before.objects, after.fds, after.threads, after.objects);
    for (const QString& w : wrongs)
        std::printf("  wrong outcome %s\n", w.toUtf8().constData());

    Verdict v;
    v.check(outcomes.wrong == 0, "every download ended as its faults say",
            QStringLiteral("%1 wrong").arg(outcomes.wrong));
    v.check(outcomes.portFailed == downloads / kVanishEvery, "each vanished port reported",
            QStringLiteral("%1 of %2").arg(outcomes.portFailed).arg(downloads / kVanishEvery));
    const qint64 growthKb = last.rssKb - at20.rssKb;
    v.check(growthKb < 5 * 1024, "memory grows < 5 MB after download 20",
            QStringLiteral("%1 MB").arg(growthKb / 1024.0, 0, 'f', 2));
    v.check(drift == 0, "handles, threads, objects steady per download",
            drift == 0 ? QStringLiteral("fds %1, threads %2, objects %3")
                             .arg(first.fds)
                             .arg(first.threads)
                             .arg(first.objects)
                       : QStringLiteral("%1 downloads off; first %2").arg(drift).arg(driftDetail));
    v.check(after.fds == before.fds && after.threads == before.threads && after.objects == before.objects,
            "fds, threads, objects back to the start",
            QStringLiteral("fds %1→%2, threads %3→%4, objects %5→%6")
                .arg(before.fds)
                .arg(after.fds)
                .arg(before.threads)
                .arg(after.threads)
                .arg(before.objects)
                .arg(after.objects));
    v.check(worstRatio <= 1.10, "no download over its estimate + 10 %",
            QStringLiteral("worst %1").arg(worstRatio, 0, 'f', 3));
    std::printf("%s\n", v.breaches == 0 ? "soak_download: passed" : "soak_download: FAILED");
    return v.breaches == 0 ? 0 : 1;
}
