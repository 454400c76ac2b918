/*
 * Keeps per-fleet, per-site revision numbers in a JSON file beside the project. read loads the
 * whole object, ofFleet pulls one fleet's map out of it, and write merges new revisions into a
 * caller-supplied copy of the whole object before rewriting the file atomically. Callers should
 * pass write the object they got from read, because the other fleets in the file come only from
 * `all`.
 */
#include "sites/siterevisions.h"

#include "project/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace dotsign::siterevisions {

QString pathFor(const QString& projectFile)
{
    return QFileInfo(projectFile).absoluteDir().filePath(QStringLiteral("site-revisions.json"));
}

QJsonObject read(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file and content that is not a JSON object both give an empty
    // object, so every site starts from no recorded revision.
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

QHash<QString, uint64_t> ofFleet(const QJsonObject& all, const QString& fleet)
{
    QHash<QString, uint64_t> revisions;
    const QJsonObject sites = all.value(fleet).toObject();
    for (auto it = sites.begin(); it != sites.end(); ++it)
        revisions.insert(it.key(), static_cast<uint64_t>(it.value().toInteger()));
    return revisions;
}

Status write(const QString& path, QJsonObject all, const QString& fleet,
             const QHash<QString, uint64_t>& revisions)
{
    QJsonObject ours = all.value(fleet).toObject();
    for (auto it = revisions.begin(); it != revisions.end(); ++it)
        if (it.value() > static_cast<uint64_t>(ours.value(it.key()).toInteger()))
            ours.insert(it.key(), static_cast<qint64>(it.value()));
    all.insert(fleet, ours);
    return writeFileAtomically(path, QJsonDocument(all).toJson());
}

} // namespace dotsign::siterevisions
