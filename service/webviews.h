#pragma once
// The JSON the page reads, one writer per view. Times are ISO 8601 in UTC.

#include "project/preflight.h"
#include "service/signservice.h"

#include <QJsonArray>
#include <QJsonObject>

namespace dotsign {

QJsonArray signsJson(const QList<SignView>& signs);
// The sites of the sign list, the digest they are published (null before
// the first) and when the service started (what "since before" refers to).
QJsonObject sitesJson(const QList<SiteSummary>& sites, const QByteArray& published,
                      const QDateTime& startedAt);
QJsonArray zonesJson(const QList<ZoneView>& zones);
QJsonArray findingsJson(const QList<Finding>& findings);

} // namespace dotsign
