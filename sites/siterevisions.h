#pragma once
// The last revision the central published to each site, kept beside the
// project in site-revisions.json: {"FLEET": {"SITE": N, ...}, ...}, written
// whole or not at all. "publish" and the service share it, so revisions grow
// whichever of them publishes.

#include "project/status.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <cstdint>

namespace dotsign::siterevisions {

QString pathFor(const QString& projectFile);
// The whole file; empty when there is none or it cannot be read.
QJsonObject read(const QString& path);
// One fleet's revisions: site -> revision.
QHash<QString, uint64_t> ofFleet(const QJsonObject& all, const QString& fleet);
// Writes `all` with the fleet's revisions raised to `revisions` (never lowered).
Status write(const QString& path, QJsonObject all, const QString& fleet,
             const QHash<QString, uint64_t>& revisions);

} // namespace dotsign::siterevisions
