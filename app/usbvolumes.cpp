#include "app/usbvolumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace dotsign {

namespace {

// File systems that sit on a device node but are never a USB disk to write to.
bool isSystemFileSystem(const QString& type)
{
    static const QStringList system = {QStringLiteral("squashfs"), QStringLiteral("iso9660"),
                                       QStringLiteral("udf"), QStringLiteral("devtmpfs"),
                                       QStringLiteral("efivarfs")};
    return system.contains(type);
}

// The kernel writes space, tab, newline and backslash in mount points as
// three octal digits after a backslash.
QString unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int code = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3 && code < 256) {
                out.append(static_cast<char>(code));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return QString::fromLocal8Bit(out);
}

bool isUnder(const QString& path, const QString& folder)
{
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// Where disks that were plugged in are mounted.
bool inExternalPlace(const QString& mountPoint)
{
    for (const char* place : {"/media", "/run/media", "/mnt"})
        if (isUnder(mountPoint, QLatin1String(place)))
            return true;
    return false;
}

// The mount a path lies on: the last mounted of those with the longest
// mount point above it.
const MountEntry* mountOf(const QList<MountEntry>& mounts, const QString& path)
{
    const MountEntry* best = nullptr;
    for (const MountEntry& m : mounts)
        if (isUnder(path, m.mountPoint) && (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    return best;
}

QString cleanPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? QDir(path).absolutePath() : canonical);
}

// The kernel's removable flag of the block device (of its disk, for a
// partition), or a device on the USB bus (USB hard disks are not flagged).
bool removableBlockDevice(const MountEntry& m)
{
    const QString sys = QFileInfo(QStringLiteral("/sys/dev/block/%1").arg(m.device)).canonicalFilePath();
    if (sys.isEmpty())
        return false;
    if (sys.contains(QLatin1String("/usb")))
        return true;
    for (const QString& dir : {sys, QFileInfo(sys).path()}) {
        QFile flag(dir + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.read(1) == "1";
    }
    return false;
}

} // namespace

QList<MountEntry> parseMountInfo(const QByteArray& text)
{
    QList<MountEntry> mounts;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf(QByteArray("-"));
        // id, parent, major:minor, root, mount point, options, [optional...], -, type, source, super options
        if (fields.size() < 10 || dash < 6 || dash + 3 >= fields.size())
            continue;
        MountEntry m;
        m.device = QString::fromLatin1(fields.at(2));
        m.mountPoint = unescape(fields.at(4));
        m.readOnly = fields.at(5).split(',').contains("ro") || fields.at(dash + 3).split(',').contains("ro");
        m.fileSystem = unescape(fields.at(dash + 1));
        m.source = unescape(fields.at(dash + 2));
        if (m.mountPoint.startsWith(QLatin1Char('/')))
            mounts.append(m);
    }
    return mounts;
}

QList<MountEntry> usbDiskMounts(const QList<MountEntry>& mounts,
                                const std::function<bool(const MountEntry&)>& removable,
                                const QStringList& protectedPaths)
{
    QStringList protectedDevices;
    for (const QString& path : protectedPaths)
        if (const MountEntry* m = path.isEmpty() ? nullptr : mountOf(mounts, path))
            protectedDevices << m->device;
    QList<MountEntry> out;
    for (const MountEntry& m : mounts) {
        if (m.readOnly || !m.source.startsWith(QLatin1String("/dev/")) || isSystemFileSystem(m.fileSystem) ||
            protectedDevices.contains(m.device))
            continue;
        // A mount hidden under a later one at the same place cannot be written.
        if (mountOf(mounts, m.mountPoint) != &m)
            continue;
        if (inExternalPlace(m.mountPoint) || (removable && removable(m)))
            out.append(m);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const MountEntry& a, const MountEntry& b) { return a.mountPoint < b.mountPoint; });
    return out;
}

QList<UsbVolume> usbDiskVolumes(const QString& projectDir)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    const QList<MountEntry> mounts = parseMountInfo(table.readAll());
    const QStringList protectedPaths = {QStringLiteral("/"), cleanPath(QStringLiteral("/home")),
                                        cleanPath(QStringLiteral("/boot")), cleanPath(projectDir)};
    QList<UsbVolume> volumes;
    for (const MountEntry& m : usbDiskMounts(mounts, &removableBlockDevice, protectedPaths)) {
        const QString name = QFileInfo(m.mountPoint).fileName();
        volumes.append(UsbVolume{name.isEmpty() ? m.mountPoint : name, m.mountPoint, true});
    }
    return volumes;
}

} // namespace dotsign
