// Killing the program at any moment of a USB-disk export leaves the previous
// export file or the new one on the disk, byte for byte, never a mix or none.
#include "project/zonefiles.h"
#include "support/freshproject.h"
#include "support/killrounds.h"
#include "usbdisk/usbexport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// A 128 x 32 screen with `programs` programs of one long text zone each, so
// an export writes many records and takes long enough to be killed inside.
void makeVersion(ProjectDocument& state, const QString& folder, int programs)
{
    testsupport::makeFreshProject(state, folder + QStringLiteral("/Project.kvp"), 128, 32);
    ASSERT_TRUE(testsupport::addTextPrograms(state, programs, [programs](int n) {
        return QStringLiteral("第%1版节目%2 ").arg(programs).arg(n).repeated(40);
    }));
}

} // namespace

TEST(CrashSafety, KilledUsbExportLeavesTheOldOrTheNewFile)
{
    QTemporaryDir projects, volume;
    QDir(projects.path()).mkpath(QStringLiteral("a"));
    QDir(projects.path()).mkpath(QStringLiteral("b"));
    ProjectDocument versions[2];
    makeVersion(versions[0], projects.filePath(QStringLiteral("a")), 2);
    makeVersion(versions[1], projects.filePath(QStringLiteral("b")), 3);
    const QString path = usbExportPath(volume.path());
    auto exportVersion = [&](int v) {
        LedPlanes planes;
        LinkState link;
        return exportToUsbDisk(versions[v], planes, link, path, false, {});
    };
    QByteArray bytes[2];
    KillRounds run;
    run.rounds = 20; // each child spends most of a round on its first, slow write
    for (int v : {1, 0}) {
        ASSERT_TRUE(exportVersion(v).ok);
        bytes[v] = readAll(path);
    }
    ASSERT_NE(bytes[0], bytes[1]);
    bool newSeen = false;
    runKillRounds(
        run, [&](int i) { exportVersion((i + 1) % 2); },
        [&](int) {
            const QByteArray now = readAll(path);
            ASSERT_TRUE(now == bytes[0] || now == bytes[1]) << now.size() << " bytes";
            newSeen |= now == bytes[1];
        });
    EXPECT_GT(run.interrupted, 0);
    EXPECT_TRUE(newSeen) << "no export finished before a kill: the rounds tested nothing";

    // The next export clears what the killed ones left on the disk.
    ASSERT_TRUE(exportVersion(0).ok);
    EXPECT_EQ(readAll(path), bytes[0]);
    const QStringList left = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{QStringLiteral("zorva.kv")});
}
