/*
 * Samples the process's own resources during soak runs. Resident memory, descriptor counts and
 * thread counts come from /proc/self, and live QObjects come from a counter that countObjects
 * hooks into Qt's constructor and destructor callbacks. snapshot gathers all four figures at once,
 * and Verdict prints one ok or FAIL line per check while counting the failures. countObjects must
 * run before the objects to be counted are made.
 */
#include "soak_measure.h"

#include <QDir>
#include <QFile>
#include <atomic>

// Qt's hook table for tools that track objects (the same one debuggers and
// inspectors use): slot 3 is called from every QObject constructor, slot 4
// from every destructor.
extern quintptr qtHookData[];

namespace dotsign::soak {

namespace {

constexpr int kHookDataSize = 1;
constexpr int kAddQObject = 3;
constexpr int kRemoveQObject = 4;

// This is atomic because QObjects can be made and destroyed on any thread, so the hooks may run
// concurrently.
std::atomic<long> g_live{0};
using Callback = void (*)(QObject*);
// These hold whatever hooks were installed before ours, and calling them on keeps any other
// tracker working.
Callback g_previousAdd = nullptr;
Callback g_previousRemove = nullptr;

void added(QObject* o)
{
    ++g_live;
    if (g_previousAdd)
        g_previousAdd(o);
}

void removed(QObject* o)
{
    --g_live;
    if (g_previousRemove)
        g_previousRemove(o);
}

int entries(const char* dir)
{
    return static_cast<int>(
        QDir(QLatin1String(dir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

} // namespace

void countObjects()
{
    // Slot 1 holds the table's size. A table of four or fewer slots has no remove slot, so nothing
    // is installed and nothing is written past its end.
    if (qtHookData[kHookDataSize] <= kRemoveQObject) {
        std::fprintf(stderr, "soak: this Qt has no object hooks; objects are not counted\n");
        return;
    }
    // The previous hooks are saved before ours replace them, so that added and removed can chain
    // to them.
    g_previousAdd = reinterpret_cast<Callback>(qtHookData[kAddQObject]);
    g_previousRemove = reinterpret_cast<Callback>(qtHookData[kRemoveQObject]);
    qtHookData[kAddQObject] = reinterpret_cast<quintptr>(&added);
    qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(&removed);
}

long liveObjects()
{
    return g_live.load();
}

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // readLine returns an empty array at end of file, which ends the loop. The result is -1 when
    // no VmRSS line is found.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

int openFds()
{
    // The listing's own descriptor is counted too, the same every time.
    return entries("/proc/self/fd");
}

int threads()
{
    return entries("/proc/self/task");
}

Snapshot snapshot()
{
    return Snapshot{residentKb(), openFds(), threads(), liveObjects()};
}

void Verdict::check(bool ok, const char* what, const QString& detail)
{
    std::printf("  %-4s %-44s %s\n", ok ? "ok" : "FAIL", what, detail.toUtf8().constData());
    // Only failures are counted, so a run's breaches stay 0 when every check passes.
    if (!ok)
        ++breaches;
}

} // namespace dotsign::soak
