#pragma once
// Which mounted volumes the USB-disk export offers. Only a disk the operator
// plugged in is a target: a volume the kernel marks removable (or that sits
// on the USB bus), or one mounted where desktops and operators mount such
// disks (/media, /run/media, /mnt). Never the disk holding the system (/,
// /home, /boot) or DotSign's own project folder, wherever it is mounted:
// "保存" there would write zorva/ into the computer's own file system.
//
// The choice is a pure function over the mount table, so that a test can
// feed it a table of its own.

#include "app/devicecontext.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace dotsign {

// One line of /proc/self/mountinfo.
struct MountEntry
{
    QString device;     // "major:minor" of the block device (or of the pseudo device)
    QString mountPoint; // with the kernel's octal escapes undone
    QString fileSystem;
    QString source; // "/dev/sdb1", or what a pseudo file system calls itself
    bool readOnly = false;
};

// Parses /proc/self/mountinfo text; malformed lines are skipped.
QList<MountEntry> parseMountInfo(const QByteArray& text);

// The entries a USB-disk export may write to, in mount-point order. An entry
// counts as removable when `removable(entry)` says so or its mount point lies
// under /media, /run/media or /mnt; read-only mounts and file systems that are
// not on a block device are left out, and so is every mount of a device that
// holds one of `protectedPaths` (the mount a path lies on is the one with the
// longest mount point above it).
QList<MountEntry> usbDiskMounts(const QList<MountEntry>& mounts,
                                const std::function<bool(const MountEntry&)>& removable,
                                const QStringList& protectedPaths);

// The system's answer: the mounts of this process, the kernel's removable
// flags, and /, /home, /boot and `projectDir` protected.
QList<UsbVolume> usbDiskVolumes(const QString& projectDir);

} // namespace dotsign
