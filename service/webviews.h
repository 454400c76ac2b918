#pragma once
// The JSON the page reads, one writer per view. Times are ISO 8601 in UTC.

#include "project/preflight.h"
#include "service/signservice.h"

#include <QJsonArray>
#include <QJsonObject>

namespace dotsign {

QJsonArray signsJson(const QList<SignView>& signs);
// The sites of the sign list and the digest of the content they are
// published now (null before the first).
QJsonObject sitesJson(const QList<SiteSummary>& sites, const QByteArray& published);
QJsonArray zonesJson(const QList<ZoneView>& zones);
QJsonArray findingsJson(const QList<Finding>& findings);

} // namespace dotsign
