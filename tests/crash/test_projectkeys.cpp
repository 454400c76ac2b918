// Killing the program at any moment while a settings dialog writes its keys
// into the default project file leaves the file with the old keys or the
// new ones, byte for byte, and a project that loads.
#include "project/projectfile.h"
#include "support/killrounds.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// What the brightness and the account dialogs store, set to one of two versions.
void setVersion(ScreenRecord& s, int version)
{
    s.dayBrightness = version ? 15 : 3;
    s.nightBrightness = version ? 4 : 1;
    s.dayBrightnessHour = version ? 6 : 7;
    s.nightBrightnessMinute = version ? 45 : 30;
    s.userName = version ? QStringLiteral("店长") : QStringLiteral("admin");
    s.password = version ? QStringLiteral("新密码-%1").arg(version) : QStringLiteral("888888");
}

std::vector<ProjectField> dialogFields(const ScreenRecord& s)
{
    return {s.dayBrightness,         s.nightBrightness, s.dayBrightnessHour,
            s.nightBrightnessMinute, s.userName,        s.password};
}

} // namespace

TEST(CrashSafety, KilledKeyWritesLeaveTheOldOrTheNewSettings)
{
    QTemporaryDir dir;
    ProjectDocument states[2];
    const QString path = dir.filePath(QStringLiteral("Project.kvp"));
    for (int v = 0; v < 2; ++v) {
        ProjectDocument& state = states[v];
        state.setProjectFile(path);
        state.defaultProjectFilePath = path;
        state.hw.screenWidth = 128;
        state.hw.screenHeight = 32;
        setNewProjectDefaults(state);
        state.screen.programCount = 2;
        setVersion(state.screen, v);
    }
    ASSERT_TRUE(SaveProject(states[0], path).ok);
    // Both versions once, so either is the file as a later write leaves it.
    QByteArray bytes[2];
    KillRounds run;
    run.rounds = 20; // each child spends most of a round on its first, slow write
    for (int v : {1, 0}) {
        ASSERT_TRUE(writeDefaultProjectKeys(states[v], dialogFields(states[v].screen)).ok);
        bytes[v] = readAll(path);
    }
    ASSERT_NE(bytes[0], bytes[1]);
    bool newSeen = false;
    runKillRounds(
        run,
        [&](int i) {
            const ProjectDocument& state = states[(i + 1) % 2];
            writeDefaultProjectKeys(state, dialogFields(state.screen));
        },
        [&](int) {
            const QByteArray now = readAll(path);
            ASSERT_TRUE(now == bytes[0] || now == bytes[1]) << now.size() << " bytes";
            newSeen |= now == bytes[1];
            ProjectDocument loaded;
            loaded.setProjectFile(path);
            ASSERT_TRUE(LoadProject(loaded, path).ok);
            const int version = now == bytes[1];
            EXPECT_EQ(loaded.screen.dayBrightness, states[version].screen.dayBrightness);
            EXPECT_EQ(loaded.screen.password, states[version].screen.password);
        });
    EXPECT_GT(run.interrupted, 0);
    EXPECT_TRUE(newSeen) << "no write finished before a kill: the rounds tested nothing";
    // The next save clears the temporary files the killed writes left.
    ASSERT_TRUE(SaveProject(states[0], path).ok);
    const QStringList hidden = QDir(dir.path())
                                   .entryList(QDir::Hidden | QDir::Files)
                                   .filter(QRegularExpression(QStringLiteral("^\\.")));
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(QLatin1Char(' ')).toStdString();
}
