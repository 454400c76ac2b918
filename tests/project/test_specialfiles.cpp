// Files that are not regular files, named where a project, a zone text or an
// output file goes: a FIFO would block a read forever, a device never ends,
// and renaming a new file over either would replace the node itself (as root,
// /dev/zero becomes a text file). They are refused with the file's name.

#include "project/atomicfile.h"
#include "project/inifile.h"
#include "project/regularfile.h"
#include "project/zonefiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace dotsign;

namespace {

struct SpecialFiles
{
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QByteArray native(const char* name) const { return QFile::encodeName(path(name)); }

    bool hasDevice = false;

    SpecialFiles()
    {
        QFile regular(path("regular.txt"));
        EXPECT_TRUE(regular.open(QIODevice::WriteOnly));
        regular.write("old");
        regular.close();
        EXPECT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        EXPECT_EQ(::mkfifo(native("fifo").constData(), 0644), 0);
        // A null device of our own (needs the right to make device nodes).
        hasDevice = ::mknod(native("device").constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        EXPECT_EQ(::symlink("regular.txt", native("link").constData()), 0);
        EXPECT_EQ(::symlink("loop-b", native("loop-a").constData()), 0);
        EXPECT_EQ(::symlink("loop-a", native("loop-b").constData()), 0);
        EXPECT_EQ(::symlink("fifo", native("link-to-fifo").constData()), 0);
    }

    mode_t kind(const char* name) const
    {
        struct stat st = {};
        EXPECT_EQ(::lstat(native(name).constData(), &st), 0) << name;
        return st.st_mode & S_IFMT;
    }
};

} // namespace

TEST(SpecialFiles, OnlyRegularFilesAreReadAndNeverForever)
{
    SpecialFiles f;
    struct Case
    {
        const char* name;
        bool read;
    };
    const Case cases[] = {{"regular.txt", true}, {"link", true},   {"missing", false},
                          {"folder", false},     {"fifo", false},  {"link-to-fifo", false},
                          {"loop-a", false},     {"device", false}};
    for (const Case& c : cases) {
        if (std::string(c.name) == "device" && !f.hasDevice)
            continue;
        QString error;
        const auto bytes = readRegularFile(f.path(c.name), 1024, &error);
        EXPECT_EQ(bytes.has_value(), c.read) << c.name;
        if (c.read)
            EXPECT_EQ(*bytes, "old") << c.name;
        else
            EXPECT_TRUE(error.contains(f.path(c.name))) << c.name << ": " << error.toStdString();
    }
    QString error;
    EXPECT_FALSE(readRegularFile(f.path("regular.txt"), 2, &error)) << "over the limit";
    EXPECT_FALSE(error.isEmpty());

    // Where a project names a FIFO as a zone text, the zone is empty; the
    // project file itself is refused with a reason.
    bool exists = true;
    EXPECT_TRUE(readZoneTextFile(f.path("fifo"), &exists).isEmpty());
    EXPECT_FALSE(exists);
    EXPECT_FALSE(IniFile(f.path("fifo")).loadStatus());
    EXPECT_FALSE(IniFile(f.path("loop-a")).loadStatus());
    EXPECT_TRUE(IniFile(f.path("missing")).loadStatus()) << "a missing project file starts empty";
}

TEST(SpecialFiles, AtomicWritesNeverReplaceANodeAndFollowLinks)
{
    SpecialFiles f;
    for (const char* name : {"folder", "fifo", "link-to-fifo", "loop-a", "device"}) {
        if (std::string(name) == "device" && !f.hasDevice)
            continue;
        const mode_t before = f.kind(name);
        const Status st = writeFileAtomically(f.path(name), "new");
        EXPECT_FALSE(st) << name;
        EXPECT_TRUE(st.message.contains(f.path(name))) << name << ": " << st.message.toStdString();
        EXPECT_EQ(f.kind(name), before) << name << " is still what it was";
    }
    EXPECT_EQ(QDir(f.dir.path()).entryList({QStringLiteral(".*.??????")}, QDir::Hidden | QDir::Files).size(),
              0)
        << "no temporary file is left behind";

    // A link to a regular file: the file it leads to gets the new content,
    // the link stays a link.
    ASSERT_TRUE(writeFileAtomically(f.path("link"), "new"));
    EXPECT_EQ(f.kind("link"), S_IFLNK);
    QFile target(f.path("regular.txt"));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "new");

    ASSERT_TRUE(writeFileAtomically(f.path("fresh.txt"), "made"));
    EXPECT_EQ(f.kind("fresh.txt"), S_IFREG);
}

// A new file is created with the mode asked for (a secret is never readable
// by others, not even for a moment); a replaced file keeps its own.
TEST(SpecialFiles, AtomicWritesCreateWithTheModeAskedAndKeepAReplacedFilesMode)
{
    QTemporaryDir dir;
    const auto mode = [](const QString& path) {
        struct stat st = {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    const QString secret = dir.filePath(QStringLiteral("secret.ini"));
    ASSERT_TRUE(writeFileAtomically(secret, "hash=1\n", 0600).ok);
    EXPECT_EQ(mode(secret), 0600u);
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    ASSERT_TRUE(writeFileAtomically(plain, "a\n").ok);
    EXPECT_EQ(mode(plain), 0644u);
    ASSERT_EQ(::chmod(QFile::encodeName(plain).constData(), 0640), 0);
    ASSERT_TRUE(writeFileAtomically(plain, "b\n", 0600).ok);
    EXPECT_EQ(mode(plain), 0640u);
}

// A save killed before its rename leaves its temporary file behind. The next
// save of the same file removes such files once they are old, but not a
// young one (another program may be saving that file right now), nor one a
// save journal still names, nor what belongs to other files.
TEST(SpecialFiles, AtomicWritesClearOldLeftoversOfTheirOwnFileOnly)
{
    QTemporaryDir dir;
    const auto make = [&](const QString& name, qint64 ageSeconds) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("half a save");
        file.flush();
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
        return file.fileName();
    };
    const QString old = make(QStringLiteral(".signs.ini.a1B2c3"), 3600);
    const QString young = make(QStringLiteral(".signs.ini.d4E5f6"), 5);
    const QString journalled = make(QStringLiteral(".signs.ini.g7H8i9"), 3600);
    const QString otherFile = make(QStringLiteral(".Project.kvp.j1K2l3"), 3600);
    const QString notOurs = make(QStringLiteral(".signs.ini.old"), 3600);
    QFile journal(dir.filePath(QStringLiteral(".Project.kvp.journal")));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write(journalled.toUtf8() + '\t' + dir.filePath(QStringLiteral("signs.ini")).toUtf8() + '\n');
    journal.close();

    ASSERT_TRUE(writeFileAtomically(dir.filePath(QStringLiteral("signs.ini")), "[门口]\n").ok);
    EXPECT_FALSE(QFileInfo::exists(old));
    for (const QString& kept : {young, journalled, otherFile, notOurs})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
}

// Loading a project clears what an interrupted save left, but never the
// files of a save that is being made at that moment (another program of
// DotSign saving an edit while a script reads the project).
TEST(SpecialFiles, ClearingAfterAnInterruptedSaveSparesASaveUnderWay)
{
    QTemporaryDir dir;
    const QString journal = dir.filePath(QStringLiteral(".Project.kvp.journal"));
    const QString text = dir.filePath(QStringLiteral("0-0-1.txt"));
    const QString project = dir.filePath(QStringLiteral("Project.kvp"));
    {
        FileTransaction saving(journal);
        ASSERT_TRUE(saving.stage(text, "new text\r\n").ok);
        ASSERT_TRUE(saving.stage(project, "[Screen]\r\n").ok);
        recoverFileTransaction(journal); // what a load in another process does first
        ASSERT_TRUE(saving.commit().ok);
    }
    QFile saved(text);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("new text\r\n"));

    // Once nobody saves, a dead save's temporary file is cleared.
    QFile leftover(dir.filePath(QStringLiteral(".0-0-1.txt.a1B2c3")));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("half a save");
    leftover.close();
    EXPECT_TRUE(recoverFileTransaction(journal));
    EXPECT_FALSE(leftover.exists());
}
