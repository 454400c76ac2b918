/*
 * Tests how the project folder is chosen and prepared. chooseProjectRoot returns the executable
 * folder when it can be written to, and the data folder otherwise. prepareProjectFolder fills a
 * ProjectDocument with the path of Project/Project.kvp under the root and creates Project/ExtFile.
 * A sample project is copied only when none exists yet, and the result is reported through a
 * Status that has ok and message.
 */
#include "project/projectfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dotsign;

TEST(ProjectFolder, PortableWhenTheExecutableFolderIsWritable)
{
    QTemporaryDir exe, data;
    EXPECT_EQ(chooseProjectRoot(exe.path(), data.path()), exe.path());
    // A folder that does not exist counts as not writable, so the data folder wins.
    EXPECT_EQ(chooseProjectRoot(exe.filePath(QStringLiteral("no-such-dir")), data.path()), data.path());
    // A system folder the test user cannot write falls back to the data folder too.
    EXPECT_EQ(chooseProjectRoot(QStringLiteral("/usr/bin"), data.path()), data.path());
}

TEST(ProjectFolder, FirstStartCopiesTheSampleOnceAndMakesExtFile)
{
    QTemporaryDir root, sample;
    QFile kvp(sample.filePath(QStringLiteral("Project.kvp")));
    ASSERT_TRUE(kvp.open(QIODevice::WriteOnly));
    kvp.write("[a]\r\nb=1\r\n");
    kvp.close();

    ProjectDocument state;
    ASSERT_TRUE(prepareProjectFolder(state, root.path(), sample.path()).ok);
    EXPECT_EQ(state.projectFilePath, root.path() + QStringLiteral("/Project/Project.kvp"));
    EXPECT_EQ(state.defaultProjectFilePath, state.projectFilePath);
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("Project/ExtFile"))).isDir());
    QFile copied(state.projectFilePath);
    // Opening the copy for writing proves that it did not keep a read-only mode from its source.
    ASSERT_TRUE(copied.open(QIODevice::ReadWrite)); // writable, even when copied from resources
    copied.resize(0);
    copied.write("mine");
    copied.close();

    // This second call uses the same state and sample, so it must leave the edited file alone.
    ASSERT_TRUE(prepareProjectFolder(state, root.path(), sample.path()).ok);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("mine")); // an existing project is never replaced
}

TEST(ProjectFolder, AFileWhereExtFileShouldBeIsReported)
{
    QTemporaryDir root;
    // A plain file sitting where the ExtFile folder should go makes the folder impossible to
    // create, and the failure must name it.
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("Project"))));
    QFile blocker(root.filePath(QStringLiteral("Project/ExtFile")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ProjectDocument state;
    const Status status = prepareProjectFolder(state, root.path(), QString());
    EXPECT_FALSE(status.ok);
    EXPECT_TRUE(status.message.contains(QStringLiteral("ExtFile")));
}
