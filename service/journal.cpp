/*
 * Keeps the service's one-line-per-record journal on disk and reads it back. append stamps a
 * record with its time, rotates the file to ".1" once it has grown past the limit, queues the line
 * and then writes the queue oldest first, so lines that could not be written earlier go out ahead
 * of the new one. The three static readers share readLatest. Each reads the rotated file before
 * the current one, so later lines replace earlier ones in the map keyed by sign. A Journal object
 * holds only its path and that queue; the readers take a path and need no object.
 */
#include "service/journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace dotsign {

const char* const kJournalFileName = ".dotsign-service.journal";

QString Journal::pathFor(const QString& projectFile)
{
    // The journal lies beside the project file, whatever the working folder: for "/p/show.prj" it
    // is "/p/.dotsign-service.journal".
    return QFileInfo(projectFile).absoluteDir().filePath(QString::fromLatin1(kJournalFileName));
}

Status Journal::append(QJsonObject record)
{
    if (!record.contains(QStringLiteral("time")))
        record.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    // The size is checked before this line is added, so the file can end up one line past the
    // limit. A missing file has size 0, so the first append never rotates.
    if (QFileInfo(m_path).size() > kJournalRotateBytes) {
        const QString older = m_path + QStringLiteral(".1");
        // QFile::rename does not replace an existing file, so the older copy is removed first.
        QFile::remove(older);
        QFile::rename(m_path, older);
    }
    // The line is queued before the file is opened, so if the open fails the line is kept and
    // written on the next call.
    m_pending.append(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
    // Past the cap the oldest lines are dropped: with 1000 waiting, adding one more loses the
    // first.
    while (m_pending.size() > kMaxPendingLines)
        m_pending.removeFirst();
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return Status::failure(QStringLiteral("无法写入日志 %1: %2").arg(m_path, file.errorString()));
    // One write per line, so a reader never sees half a line from us.
    while (!m_pending.isEmpty()) {
        const QByteArray& line = m_pending.first();
        // A short write leaves the line at the head of the queue and stops, so the lines behind it
        // keep their order.
        if (file.write(line) != line.size())
            return Status::failure(QStringLiteral("无法写入日志 %1: %2").arg(m_path, file.errorString()));
        m_pending.removeFirst();
    }
    return Status::success();
}

namespace {

// For each line of `kind` with a non-empty sign, stores that line under the sign's name, so the
// last qualifying line in reading order wins. With `doneOnly`, the outcome is filtered before the
// line is stored, so a later failure does not hide an earlier "done".
void readLatest(const QString& path, QLatin1String kind, bool doneOnly,
                std::map<QString, QJsonObject>& latest)
{
    QFile file(path);
    // A file that does not exist, such as a ".1" before any rotation, adds nothing.
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        // At most 64 KiB is read at a time; a longer line comes back in pieces, and pieces that do
        // not parse are passed over.
        const QByteArray line = file.readLine(64 * 1024);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            continue;
        const QJsonObject o = doc.object();
        if (o.value(QStringLiteral("kind")).toString() != kind)
            continue;
        const QString sign = o.value(QStringLiteral("sign")).toString();
        if (sign.isEmpty() ||
            (doneOnly && o.value(QStringLiteral("outcome")).toString() != QLatin1String("done")))
            continue;
        latest[sign] = o;
    }
}

} // namespace

std::map<QString, QJsonObject> Journal::latestPerSign(const QString& path)
{
    std::map<QString, QJsonObject> latest;
    // The rotated file holds the older lines, so it is read first and the current file's lines
    // override it.
    readLatest(path + QStringLiteral(".1"), QLatin1String("send"), false, latest);
    readLatest(path, QLatin1String("send"), false, latest);
    return latest;
}

std::map<QString, QJsonObject> Journal::latestDonePerSign(const QString& path)
{
    std::map<QString, QJsonObject> latest;
    readLatest(path + QStringLiteral(".1"), QLatin1String("send"), true, latest);
    readLatest(path, QLatin1String("send"), true, latest);
    return latest;
}

std::map<QString, QJsonObject> Journal::latestRemotePerSign(const QString& path)
{
    std::map<QString, QJsonObject> latest;
    readLatest(path + QStringLiteral(".1"), QLatin1String("remote"), false, latest);
    readLatest(path, QLatin1String("remote"), false, latest);
    return latest;
}

} // namespace dotsign
