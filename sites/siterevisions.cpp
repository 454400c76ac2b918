#include "sites/siterevisions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace dotsign::siterevisions {

QString pathFor(const QString& projectFile)
{
    return QFileInfo(projectFile).absoluteDir().filePath(QStringLiteral("site-revisions.json"));
}

QJsonObject read(const QString& path)
{
    QFile file(path);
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
    QSaveFile file(path);
    const QByteArray bytes = QJsonDocument(all).toJson();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Status::failure(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return Status::success();
}

} // namespace dotsign::siterevisions
