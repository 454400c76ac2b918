#pragma once
// A source of rounds for the sign service: the files a project is made of.
//
// It watches the given files and the folders they are in (a file replaced by
// a rename shows up only in its folder) and looks at them again every
// `pollMs`, since the system drops notifications when it runs short of
// watches or file descriptors. Notifications are compared with what the
// files were (inode, size, modification time), so other files written in
// the same folders (the service's journal, a virtual card's store) do not
// count as changes.
//
// Every source of rounds is a QObject with a `changed(trigger)` signal
// connected to SignService::noteChange; the trigger names the change in the
// journal ("file price.txt").

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <map>

namespace dotsign {

class FileWatchSource : public QObject
{
    Q_OBJECT
public:
    explicit FileWatchSource(qint64 pollMs, QObject* parent = nullptr);

    // Watches `files` (absolute paths; missing ones through their folder)
    // from now on, as they are now.
    void watch(QStringList files);
    // The files as they are now are no change (a save by the service itself).
    void acceptAsTheyAre();

signals:
    void changed(const QString& trigger);

private:
    struct FileMark
    {
        bool exists = false;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 mtimeNs = 0;
        bool operator==(const FileMark& o) const
        {
            return exists == o.exists && inode == o.inode && size == o.size && mtimeNs == o.mtimeNs;
        }
    };
    static FileMark markOf(const QString& path);
    void look();

    QStringList m_files;
    std::map<QString, FileMark> m_marks;
    QFileSystemWatcher m_watcher;
    QTimer m_poll;
};

} // namespace dotsign
