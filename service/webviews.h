#pragma once
// The JSON the page reads, one writer per view. Times are ISO 8601 in UTC.

#include "project/preflight.h"
#include "service/signservice.h"

#include <QJsonArray>
#include <QJsonObject>

namespace dotsign {

QJsonArray signsJson(const QList<SignView>& signs);
QJsonArray zonesJson(const QList<ZoneView>& zones);
QJsonArray findingsJson(const QList<Finding>& findings);

} // namespace dotsign
