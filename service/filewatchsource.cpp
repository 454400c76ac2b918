/*
 * Turns file system notifications and a periodic timer into one check, look, which compares each
 * watched file's stat mark with the stored one and emits changed naming a differing file. watch
 * replaces the file list, records fresh marks and brings the watcher's paths in line with the
 * files and their folders. acceptAsTheyAre only refreshes the marks, so the next look finds
 * nothing changed.
 */
#include "service/filewatchsource.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <sys/stat.h>

namespace dotsign {

FileWatchSource::FileWatchSource(qint64 pollMs, QObject* parent) : QObject(parent)
{
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FileWatchSource::look);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatchSource::look);
    connect(&m_poll, &QTimer::timeout, this, &FileWatchSource::look);
    // A poll of zero or less leaves the timer stopped, so only notifications trigger look; longer
    // intervals are clamped to the int QTimer takes.
    if (pollMs > 0)
        m_poll.start(static_cast<int>(std::min<qint64>(pollMs, INT_MAX)));
}

FileWatchSource::FileMark FileWatchSource::markOf(const QString& path)
{
    struct stat st;
    FileMark mark;
    // A file that cannot be stat'ed yields the default mark, so two missing states compare equal
    // and a file appearing or vanishing counts as a change.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return mark;
    mark.exists = true;
    mark.inode = st.st_ino;
    mark.size = st.st_size;
    mark.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return mark;
}

void FileWatchSource::watch(QStringList files)
{
    files.removeDuplicates();
    files.removeAll(QString());
    m_files = files;
    m_marks.clear();
    QStringList paths;
    for (const QString& f : std::as_const(m_files)) {
        m_marks[f] = markOf(f);
        if (m_marks[f].exists)
            paths.append(f);
        const QString dir = QFileInfo(f).absolutePath();
        if (QFileInfo(dir).isDir())
            paths.append(dir);
    }
    paths.removeDuplicates();
    // Watched paths no longer wanted stay in stale and are removed; wanted ones found there are
    // struck out, so only new paths are added.
    QStringList stale = m_watcher.files() + m_watcher.directories();
    QStringList added;
    for (const QString& p : std::as_const(paths))
        if (!stale.removeOne(p))
            added.append(p);
    if (!stale.isEmpty())
        m_watcher.removePaths(stale);
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

void FileWatchSource::acceptAsTheyAre()
{
    for (const QString& f : std::as_const(m_files))
        m_marks[f] = markOf(f);
}

void FileWatchSource::look()
{
    QString changedFile;
    for (const QString& f : std::as_const(m_files)) {
        const FileMark now = markOf(f);
        if (!(now == m_marks[f])) {
            m_marks[f] = now;
            // Every differing file gets its new mark, but only the first in list order names the
            // trigger, so several files changed at once give one signal.
            if (changedFile.isEmpty())
                changedFile = f;
        }
        // A file replaced by a rename, or deleted and written again, has left the watch.
        if (now.exists && !m_watcher.files().contains(f))
            m_watcher.addPath(f);
    }
    if (!changedFile.isEmpty())
        emit changed(QStringLiteral("file %1").arg(QFileInfo(changedFile).fileName()));
}

} // namespace dotsign
