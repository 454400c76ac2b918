/*
 * Writes a project to a USB disk as one export file, built up record by record. exportToUsbDisk
 * gives a UsbDiskSink to downloadProject, and the sink turns each call it receives into one record
 * on a single ExportFileWriter. begin must run first because it opens the writer; every later
 * record is appended in the order it arrives. Index records, data records, the header and the
 * settings record are written as hex text; end markers are written raw. Records go into a hidden
 * temporary file in the target folder, which is synced and renamed over the target only in finish.
 * Any earlier failure leaves the previous file in place.
 */
#include "usbdisk/usbexport.h"

#include "project/regularfile.h"
#include "protocol/diskrecords.h"
#include "protocol/frames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dotsign {

namespace {

const char* const kExportFailed = QT_TRANSLATE_NOOP("UsbExport", "数据没有导入成功。");

// The failure text is the translated heading, then a newline, then the specific reason.
Status exportFailed(const QString& reason)
{
    return Status::failure(QCoreApplication::translate("UsbExport", kExportFailed) + QLatin1Char('\n') +
                           reason);
}

} // namespace

// The export file under construction: every record is written and flushed
// to the system as it is produced; the file becomes "zorva.kv" only at the end.
class ExportFileWriter
{
public:
    explicit ExportFileWriter(const QString& target) : m_target(target) {}
    // The destructor runs after a failure or an abandoned export. finish clears m_temporary after
    // the rename, so a completed file is not unlinked.
    ~ExportFileWriter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_temporary.isEmpty())
            ::unlink(m_temporary.constData());
    }

    Status open()
    {
        // A link in place of the file is replaced, never followed off the
        // volume; a FIFO or a device is never replaced.
        QString target;
        if (const Status resolved = resolveWriteTarget(m_target, &target, LinkPolicy::Replace); !resolved)
            return exportFailed(resolved.message);
        // The resolved path replaces the requested one, so the final rename and the error messages
        // both use it.
        m_target = target;
        const QFileInfo info(m_target);
        if (!QDir().mkpath(info.absolutePath()))
            return exportFailed(QCoreApplication::translate("UsbExport", "无法创建文件夹 %1")
                                    .arg(QDir::toNativeSeparators(info.absolutePath())));
        // A link in place of the folder would take the file off the chosen volume.
        if (QFileInfo(info.absolutePath()).isSymLink())
            return exportFailed(QCoreApplication::translate("UsbExport", "文件夹 %1 是指向别处的链接。")
                                    .arg(QDir::toNativeSeparators(info.absolutePath())));
        // This must run before mkstemp, because the new temporary's name also matches the pattern
        // and would be deleted.
        removeStaleTemporaries(info);
        // The temporary sits in the target's own folder so the rename stays within one filesystem.
        // mkstemp fills in the six X characters in place, which is why a writable buffer is used.
        m_temporary = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                        QStringLiteral(".XXXXXX"));
        m_fd = ::mkstemp(m_temporary.data());
        if (m_fd < 0) {
            // The template name was never created, so it is cleared to keep the destructor from
            // unlinking it.
            m_temporary.clear();
            return systemError();
        }
        ::fchmod(m_fd, 0644);
        return Status::success();
    }

    Status write(const QByteArray& record)
    {
        const char* p = record.constData();
        qint64 left = record.size();
        // ::write may write fewer bytes than asked for, so the loop resumes from where it stopped.
        // An interrupted call is retried, and a return of zero counts as an error so the loop
        // cannot spin forever.
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, static_cast<size_t>(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return systemError();
            p += n;
            left -= n;
        }
        return Status::success();
    }

    Status finish()
    {
        // The data reaches the disk before the new name appears, so the target is never an
        // incomplete file.
        if (::fsync(m_fd) != 0)
            return systemError();
        const int fd = m_fd;
        // The descriptor is marked closed before closing, so the destructor never closes it a
        // second time, even if close fails.
        m_fd = -1;
        if (::close(fd) != 0)
            return systemError();
        // rename replaces the previous file in one step.
        if (::rename(m_temporary.constData(), QFile::encodeName(m_target).constData()) != 0)
            return systemError();
        m_temporary.clear();
        return Status::success();
    }

private:
    // An export killed before its rename (the operator pulled the plug, the
    // program was ended) leaves its temporary file on the disk. None is in
    // use when a new export starts, and a USB disk is small: they go.
    static void removeStaleTemporaries(const QFileInfo& target)
    {
        const QDir folder(target.absolutePath());
        // The pattern matches "." + file name + "." + any six characters, the same shape mkstemp
        // produces.
        const QString pattern = QLatin1Char('.') + target.fileName() + QStringLiteral(".??????");
        for (const QString& name : folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(folder.filePath(name));
    }

    // The reason comes from errno, so this must be called straight after the system call that
    // failed.
    Status systemError() const
    {
        return exportFailed(QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(m_target),
                                                         QString::fromLocal8Bit(std::strerror(errno))));
    }

    QString m_target;
    QByteArray m_temporary;
    int m_fd = -1;
};

QString usbExportPath(const QString& volumeRoot)
{
    // cleanPath drops a trailing separator, so "/media/X/" gives "/media/X/zorva/zorva.kv".
    return QDir::cleanPath(volumeRoot) + QStringLiteral("/zorva/zorva.kv");
}

UsbDiskSink::UsbDiskSink(const QString& filePath, const ProjectDocument& state, LinkState& link,
                         bool flowingBorder)
    : m_state(state), m_link(link), m_flowingBorder(flowingBorder),
      m_file(std::make_unique<ExportFileWriter>(filePath))
{}

UsbDiskSink::~UsbDiskSink() = default;

SignTarget UsbDiskSink::target() const
{
    // Data blocks take the fixed kDiskBlockAddress rather than the link's target. As a result, a
    // broadcast export still puts address one in its data records.
    return SignTarget{downloadAddress(m_link.address.target), kDiskBlockAddress,
                      isCardClassA(m_state.screen.cardModel)};
}

Status UsbDiskSink::begin()
{
    if (Status s = m_file->open(); !s)
        return s;
    const ScreenRecord& screen = m_state.screen;
    if (Status s = m_file->write(
            hexRecord(usbHeader(frameBuffer(), screen, m_link.address.target, m_flowingBorder)));
        !s)
        return s;
    // The settings record is written only when usbDiskMode is above zero.
    if (screen.usbDiskMode > 0)
        return m_file->write(hexRecord(usbScreenSettings(frameBuffer(), screen, m_state.hw)));
    return Status::success();
}

Status UsbDiskSink::programIndex(int, const QByteArray& frame)
{
    return m_file->write(hexRecord(frame));
}

Status UsbDiskSink::dataBlock(int, int, const QByteArray& frame)
{
    return m_file->write(hexRecord(frame));
}

Status UsbDiskSink::programEnd(int program, int lastBlock)
{
    // End markers go out raw, not through hexRecord.
    return m_file->write(usbEndMarker(program, lastBlock));
}

Status UsbDiskSink::finish()
{
    return m_file->finish();
}

// A last zone without height gets its own message naming the program; every other fault uses its
// detail text.
Status UsbDiskSink::refuse(const ProgramFault& fault)
{
    if (fault.kind == ProgramFault::LastZoneWithoutHeight)
        return exportFailed(
            QCoreApplication::translate("UsbExport", "%1的最后一个分区高度为 0。").arg(fault.programName));
    return exportFailed(fault.detail);
}

Status exportToUsbDisk(const ProjectDocument& state, LedPlanes& planes, LinkState& link,
                       const QString& filePath, bool flowingBorder, const DownloadObserver& observer)
{
    // The sink owns the writer, so if downloadProject returns without reaching finish, leaving
    // this scope removes the temporary file.
    UsbDiskSink sink(filePath, state, link, flowingBorder);
    return downloadProject(state, planes, sink, observer);
}

} // namespace dotsign
