#pragma once
// Reading and replacing the files an operator or a project file names.
// Only regular files are read or replaced (a symbolic link to one is
// followed): a FIFO would block forever, a device such as /dev/zero never
// ends, and renaming a new file over either would replace the node itself.

#include "project/status.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace dotsign {

// The whole file, when `path` is a regular file of at most `limit` bytes;
// otherwise nothing, and `error` (when given) says why for the operator.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit, QString* error = nullptr);

// What a symbolic link at the path written means.
enum class LinkPolicy {
    Follow,  // the file it leads to gets the new content (a project kept elsewhere)
    Replace, // the link itself is replaced (a USB disk must never write off the disk)
};

// Where a new version of `path` goes: the path itself when nothing is there
// yet or it is a regular file; for a symbolic link, as `links` says. A
// failure naming the file when it is a directory, a FIFO, a device or a
// followed link that leads nowhere readable.
Status resolveWriteTarget(const QString& path, QString* target, LinkPolicy links = LinkPolicy::Follow);

} // namespace dotsign
