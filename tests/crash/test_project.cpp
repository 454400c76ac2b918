// Killing the program at any moment of a save never leaves a project that
// loads as neither the old nor the new version.
#include "project/projectfile.h"
#include "project/zonefiles.h"
#include "support/killrounds.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

// Two versions of one project that differ in the project file and in every text file.
void makeVersion(ProjectDocument& state, const QString& path, int version)
{
    state.setProjectFile(path);
    state.hw.screenWidth = 128;
    state.hw.screenHeight = 32;
    setNewProjectDefaults(state);
    state.screen.programCount = version == 0 ? 3 : 4;
    for (int n = 1; n <= state.screen.programCount; ++n) {
        state.program(n).programName = QStringLiteral("版本%1-节目%2").arg(version).arg(n);
        for (int slot = 1; slot <= 2; ++slot)
            state.zone(n, slot).zoneText =
                QStringLiteral("第%1版 %2-%3 ").arg(version).arg(n).arg(slot).repeated(50);
    }
}

QString signature(const ProjectDocument& state)
{
    QString sig = QString::number(state.screen.programCount);
    for (int n = 1; n <= state.screen.programCount; ++n) {
        sig += state.program(n).programName;
        for (int slot = 1; slot <= 2; ++slot)
            sig += state.zone(n, slot).zoneText;
    }
    return sig;
}

} // namespace

TEST(CrashSafety, KilledSavesLeaveTheOldOrTheNewProject)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Project.kvp"));
    ProjectDocument versions[2];
    QString signatures[2];
    for (int v = 0; v < 2; ++v) {
        makeVersion(versions[v], path, v);
        signatures[v] = signature(versions[v]);
        // Normalise through a save and a load, so both signatures read as the loader reads.
        ASSERT_TRUE(SaveProject(versions[v], path).ok);
        ProjectDocument loaded;
        loaded.setProjectFile(path);
        ASSERT_TRUE(LoadProject(loaded, path).ok);
        signatures[v] = signature(loaded);
    }
    ASSERT_NE(signatures[0], signatures[1]) << "the two versions must differ once saved and loaded";

    // The kills land up to one and a half times as long after the fork as two
    // saves take (measured), so that some rounds see a save finish. The file
    // holds version 1 now; each child saves version 0 first.
    KillRounds run;
    run.rounds = 60;
    bool newSeen = false;
    runKillRounds(
        run, [&](int i) { SaveProject(versions[i % 2], path); },
        [&](int) {
            ProjectDocument loaded;
            loaded.setProjectFile(path);
            ASSERT_TRUE(LoadProject(loaded, path).ok);
            const QString sig = signature(loaded);
            ASSERT_TRUE(sig == signatures[0] || sig == signatures[1]);
            newSeen |= sig == signatures[0];
        });
    EXPECT_EQ(run.interrupted, 60);
    EXPECT_TRUE(newSeen) << "no save finished before a kill: the rounds tested nothing";
    // Nothing but the project, its texts and ExtFile-free leftovers: no temporary files pile up.
    const QStringList hidden = QDir(dir.path())
                                   .entryList(QDir::Hidden | QDir::Files)
                                   .filter(QRegularExpression(QStringLiteral("^\\.")));
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(QLatin1Char(' ')).toStdString();
}

// The moment the fork test rarely hits: killed between two renames of a
// commit. The next load finishes the renames from the journal.
TEST(CrashSafety, InterruptedCommitIsFinishedOnLoad)
{
    QTemporaryDir live, staging;
    const QString path = live.filePath(QStringLiteral("Project.kvp"));
    ProjectDocument oldVersion, newVersion;
    makeVersion(oldVersion, path, 0);
    ASSERT_TRUE(SaveProject(oldVersion, path).ok);
    const QString stagedPath = staging.filePath(QStringLiteral("Project.kvp"));
    makeVersion(newVersion, stagedPath, 1);
    ASSERT_TRUE(SaveProject(newVersion, stagedPath).ok);

    // Lay the new files beside the live ones as the commit does, rename the
    // first half into place, and stop there.
    QByteArray journal;
    const QStringList names = QDir(staging.path()).entryList(QDir::Files);
    for (int i = 0; i < names.size(); ++i) {
        const QString target = live.filePath(names.at(i));
        const QString temporary = live.filePath(QLatin1Char('.') + names.at(i) + QStringLiteral(".a1B2c3"));
        ASSERT_TRUE(QFile::copy(staging.filePath(names.at(i)), temporary));
        journal += temporary.toUtf8() + '\t' + target.toUtf8() + '\n';
        if (i < names.size() / 2) {
            QFile::remove(target);
            ASSERT_TRUE(QFile::rename(temporary, target));
        }
    }
    QFile file(live.filePath(QStringLiteral(".Project.kvp.journal")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(journal);
    file.close();

    ProjectDocument loaded;
    loaded.setProjectFile(path);
    ASSERT_TRUE(LoadProject(loaded, path).ok);
    ProjectDocument expected;
    expected.setProjectFile(stagedPath);
    ASSERT_TRUE(LoadProject(expected, stagedPath).ok);
    EXPECT_EQ(signature(loaded), signature(expected));
    EXPECT_FALSE(QFile::exists(file.fileName()));
}

TEST(CrashSafety, JournalNeverRenamesForeignFiles)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("keep.txt"));
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    QFile journal(dir.filePath(QStringLiteral(".Project.kvp.journal")));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write(victim.toUtf8() + "\t/tmp/elsewhere.txt\n");
    journal.close();
    ProjectDocument state;
    state.setProjectFile(dir.filePath(QStringLiteral("Project.kvp")));
    EXPECT_TRUE(LoadProject(state, state.projectFilePath).ok);
    EXPECT_TRUE(QFile::exists(victim));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/elsewhere.txt")));
}
