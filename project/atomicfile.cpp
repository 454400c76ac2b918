#include "project/atomicfile.h"

#include "project/regularfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dotsign {

namespace {

QString failure(const QString& path, int error)
{
    return QCoreApplication::translate("FileAccess", "无法写入文件 %1：%2")
        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error)));
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// Temporary files are named "." + target name + "." + six characters, beside
// their target.
bool isTemporaryOf(const QString& temporary, const QString& target)
{
    const QFileInfo t(temporary), g(target);
    if (t.absolutePath() != g.absolutePath())
        return false;
    const QString prefix = QLatin1Char('.') + g.fileName() + QLatin1Char('.');
    return t.fileName().startsWith(prefix) && t.fileName().size() == prefix.size() + 6;
}

// Writes `data` to a new temporary file beside `path` and flushes it to
// disk. Plain POSIX calls rather than QSaveFile: every step's error must be
// seen (a full disk may only show at fsync or close).
Status writeTemporary(const QString& path, const QByteArray& data, int newFileMode, QString* temporary)
{
    const QFileInfo info(path);
    if (info.isDir())
        return Status::failure(failure(path, EISDIR));
    QByteArray tmpl =
        native(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return Status::failure(failure(path, errno));
    // Keep the permissions of the file being replaced, or the given ones for a new file.
    struct stat old = {};
    const mode_t mode =
        ::stat(native(path).constData(), &old) == 0 ? (old.st_mode & 07777) : mode_t(newFileMode & 07777);
    ::fchmod(fd, mode);

    int error = 0;
    if (!writeAll(fd, data) || ::fsync(fd) != 0)
        error = errno ? errno : EIO;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (error) {
        ::unlink(tmpl.constData());
        return Status::failure(failure(path, error));
    }
    *temporary = QFile::decodeName(tmpl);
    return Status::success();
}

void syncFolder(const QString& folder)
{
    const int dir = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool renameFile(const QString& from, const QString& to)
{
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}

// Removes the temporary files that saves of `target` left when they were
// killed before their rename. Only files older than a save ever takes are
// removed (a younger one may belong to another program saving right now),
// and none that a save journal in the folder still names: the next load
// finishes that save with it.
void removeLeftoversOf(const QString& target)
{
    constexpr qint64 kOldEnoughSeconds = 600;
    constexpr qint64 kMaxJournalBytes = 1024 * 1024;
    const QFileInfo info(target);
    const QDir dir(info.absolutePath());
    const QStringList leftovers = dir.entryList({QLatin1Char('.') + info.fileName() + QStringLiteral(".*")},
                                                QDir::Files | QDir::Hidden | QDir::System);
    if (leftovers.isEmpty())
        return;
    QByteArray journals;
    for (const QString& name :
         dir.entryList({QStringLiteral(".*.journal")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (const std::optional<QByteArray> bytes = readRegularFile(dir.filePath(name), kMaxJournalBytes))
            journals += *bytes;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QString& name : leftovers) {
        const QString path = dir.filePath(name);
        const QFileInfo leftover(path);
        if (isTemporaryOf(path, target) && !leftover.isSymLink() &&
            leftover.lastModified().toUTC().secsTo(now) >= kOldEnoughSeconds &&
            !journals.contains(path.toUtf8()))
            ::unlink(native(path).constData());
    }
}

// A lock on a folder itself (flock on the directory: nothing is added to the
// operator's folder, and a killed process's lock goes with it). Saves hold it
// shared while their temporary files exist; the clean-up after an
// interrupted save takes it exclusively, without waiting.
int lockFolder(const QString& folder, int operation)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int rc;
    do
        rc = ::flock(fd, operation);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return -2;
    }
    return fd;
}

} // namespace

Status writeFileAtomically(const QString& path, const QByteArray& data, int newFileMode)
{
    FileTransaction transaction;
    transaction.stage(path, data, newFileMode);
    QString target;
    const bool resolved = resolveWriteTarget(path, &target).ok;
    const Status status = transaction.commit();
    if (status && resolved)
        removeLeftoversOf(target);
    return status;
}

FileTransaction::FileTransaction(QString journalPath) : m_journal(std::move(journalPath)) {}

FileTransaction::~FileTransaction()
{
    for (const Staged& s : m_staged)
        ::unlink(native(s.temporary).constData());
    for (const int fd : std::as_const(m_folderLocks))
        if (fd >= 0)
            ::close(fd);
}

void FileTransaction::lockFolderOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!m_folderLocks.contains(folder))
        m_folderLocks.insert(folder, lockFolder(folder, LOCK_SH)); // unlockable: saved as before
}

Status FileTransaction::stage(const QString& path, const QByteArray& data, int newFileMode)
{
    if (!m_status)
        return m_status;
    // A link is followed to its file; a FIFO or a device is never replaced.
    QString target;
    m_status = resolveWriteTarget(path, &target);
    QString temporary;
    if (m_status) {
        lockFolderOf(target);
        if (!m_journal.isEmpty())
            lockFolderOf(m_journal);
        m_status = writeTemporary(target, data, newFileMode, &temporary);
    }
    if (m_status)
        m_staged.append(Staged{target, temporary});
    return m_status;
}

Status FileTransaction::commit()
{
    if (!m_status)
        return m_status;
    if (!m_journal.isEmpty() && m_staged.size() > 1) {
        QByteArray journal;
        for (const Staged& s : m_staged)
            journal += s.temporary.toUtf8() + '\t' + s.target.toUtf8() + '\n';
        QString temporary;
        m_status = writeTemporary(m_journal, journal, 0644, &temporary);
        if (m_status && !renameFile(temporary, m_journal)) {
            m_status = Status::failure(failure(m_journal, errno));
            ::unlink(native(temporary).constData());
        }
        if (!m_status)
            return m_status;
        syncFolder(QFileInfo(m_journal).absolutePath()); // the commit point
    }
    QStringList folders;
    while (!m_staged.isEmpty()) {
        const Staged s = m_staged.first();
        if (!renameFile(s.temporary, s.target)) {
            m_status = Status::failure(failure(s.target, errno));
            return m_status; // the journal, if any, finishes the rest on the next load
        }
        m_staged.removeFirst();
        const QString folder = QFileInfo(s.target).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    for (const QString& folder : folders)
        syncFolder(folder);
    if (!m_journal.isEmpty())
        ::unlink(native(m_journal).constData());
    return m_status;
}

bool recoverFileTransaction(const QString& journalPath)
{
    const QFileInfo info(journalPath);
    const int lock = lockFolder(info.absolutePath(), LOCK_EX | LOCK_NB);
    if (lock == -2)
        return false; // someone is saving here right now; their files are not left over
    const auto unlock = qScopeGuard([lock] {
        if (lock >= 0)
            ::close(lock);
    });
    QFile journal(journalPath);
    bool finished = false;
    if (journal.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = journal.readAll().split('\n');
        journal.close();
        for (const QByteArray& line : lines) {
            const QList<QByteArray> parts = line.split('\t');
            if (parts.size() != 2)
                continue;
            const QString temporary = QString::fromUtf8(parts.at(0));
            const QString target = QString::fromUtf8(parts.at(1));
            // Only our own temporary files, beside their targets, are ever renamed.
            if (isTemporaryOf(temporary, target) && QFileInfo::exists(temporary))
                renameFile(temporary, target);
        }
        syncFolder(info.absolutePath());
        ::unlink(native(journalPath).constData());
        finished = true;
    }
    // What is left are temporary files of saves that died before their commit
    // point (the project file, texts, a journal being written): never in use.
    static const QRegularExpression leftover(QStringLiteral("^\\..+\\.(kvp|txt|journal)\\.[A-Za-z0-9]{6}$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QDir dir(info.absolutePath());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (leftover.match(name).hasMatch())
            finished |= QFile::remove(dir.filePath(name));
    }
    return finished;
}

} // namespace dotsign
