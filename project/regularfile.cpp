/*
 * Guards file reads and writes with stat checks so that only regular files are read or replaced.
 * readRegularFile stats the path and refuses directories, other non-regular nodes and files over
 * the limit. It then reads with a bound that also catches a file that grows. resolveWriteTarget
 * uses lstat to see symbolic links, and either returns the link's own path or follows it to a
 * canonical path and checks what it leads to. Failures carry operator-readable messages built from
 * strerror text or translated reasons.
 */
#include "project/regularfile.h"

#include "project/messagecatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace dotsign {

namespace {

QString readFailure(const QString& path, const QString& reason)
{
    return translate("FileAccess", "无法读取文件 %1：%2").arg(QDir::toNativeSeparators(path), reason);
}

QString writeFailure(const QString& path, const QString& reason)
{
    return translate("FileAccess", "无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), reason);
}

QString notRegular()
{
    return translate("FileAccess", "它不是普通文件");
}

QString systemReason(int error)
{
    // strerror's message, decoded from the local 8-bit encoding.
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit, QString* error)
{
    // Fills `error` only when a pointer was given, and always yields nullopt.
    const auto refuse = [&](const QString& reason) -> std::optional<QByteArray> {
        if (error)
            *error = readFailure(path, reason);
        return std::nullopt;
    };
    struct stat st = {};
    // An empty path is reported as ENOENT without calling stat.
    if (path.isEmpty())
        return refuse(systemReason(ENOENT));
    // stat follows symbolic links, so a link to a regular file passes the checks below.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return refuse(systemReason(errno));
    if (S_ISDIR(st.st_mode))
        return refuse(systemReason(EISDIR));
    if (!S_ISREG(st.st_mode))
        return refuse(notRegular());
    // A file of exactly `limit` bytes is accepted.
    if (st.st_size > limit)
        return refuse(
            translate("FileAccess", "文件太大（%1 字节，最多 %2 字节）").arg(st.st_size).arg(limit));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    // Read what the file holds now (one byte more tells a file that grew);
    // asking for the whole limit at once would allocate it for every read.
    QByteArray data = file.read(st.st_size + 1);
    if (data.size() > st.st_size)
        data += file.read(limit + 1 - data.size());
    if (data.size() > limit) // it grew while being read
        return refuse(
            translate("FileAccess", "文件太大（%1 字节，最多 %2 字节）").arg(data.size()).arg(limit));
    return data;
}

Status resolveWriteTarget(const QString& path, QString* target, LinkPolicy links)
{
    if (path.isEmpty())
        return Status::failure(writeFailure(path, systemReason(ENOENT)));
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    // lstat does not follow links, so S_ISLNK below sees the link itself.
    if (::lstat(native.constData(), &st) != 0) {
        // Only "nothing there" counts as a new file; any other stat error fails.
        if (errno != ENOENT)
            return Status::failure(writeFailure(path, systemReason(errno)));
        *target = QFileInfo(path).absoluteFilePath(); // a new file
        return Status::success();
    }
    QString resolved = QFileInfo(path).absoluteFilePath();
    // Replace yields the link's own absolute path without looking at what it points to, so the
    // write replaces the link.
    if (S_ISLNK(st.st_mode) && links == LinkPolicy::Replace) {
        *target = resolved;
        return Status::success();
    }
    if (S_ISLNK(st.st_mode)) {
        // stat refills `st` with the mode of the link's target for the checks below; a dangling
        // link fails here.
        if (::stat(native.constData(), &st) != 0)
            return Status::failure(writeFailure(path, systemReason(errno)));
        // canonicalFilePath resolves every link on the way and is empty when it cannot.
        resolved = QFileInfo(path).canonicalFilePath();
        if (resolved.isEmpty())
            return Status::failure(writeFailure(path, systemReason(ENOENT)));
    }
    if (S_ISDIR(st.st_mode))
        return Status::failure(writeFailure(path, systemReason(EISDIR)));
    if (!S_ISREG(st.st_mode))
        return Status::failure(writeFailure(path, notRegular()));
    *target = resolved;
    return Status::success();
}

} // namespace dotsign
