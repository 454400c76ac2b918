/*
 * Turns the service's views into the JSON the page reads. Signs, zones and findings each become an
 * array of objects, one field per member. Sites become an object holding the array and the
 * published digest. Missing times and empty strings go out as null, so the page can test one value
 * for "none".
 */
#include "service/webviews.h"

namespace dotsign {

namespace {

QJsonValue isoOrNull(const QDateTime& time)
{
    // A valid time always goes out in UTC, with milliseconds; an invalid one becomes null.
    return time.isValid() ? QJsonValue(time.toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
}

} // namespace

QJsonArray signsJson(const QList<SignView>& signs)
{
    QJsonArray array;
    for (const SignView& s : signs) {
        QJsonObject sign{{QStringLiteral("name"), s.sign.name},
                         {QStringLiteral("link"), s.sign.link},
                         {QStringLiteral("state"), s.state},
                         {QStringLiteral("progress"), s.progress},
                         {QStringLiteral("message"), s.message},
                         {QStringLiteral("lastSent"), isoOrNull(s.lastSent)},
                         {QStringLiteral("lastOutcome"),
                          s.lastOutcome.isEmpty() ? QJsonValue() : QJsonValue(s.lastOutcome)}};
        sign.insert(QStringLiteral("groups"), QJsonArray::fromStringList(s.sign.groups));
        // A sign at a site: what its agent reported, of which revision, since when.
        if (!s.site.isEmpty()) {
            // Signs without a site lack these keys entirely rather than carrying nulls, so the
            // page tells the two kinds apart by whether "site" is present.
            sign.insert(QStringLiteral("site"), s.site);
            sign.insert(QStringLiteral("revision"), static_cast<qint64>(s.revision));
            sign.insert(QStringLiteral("stateTime"), isoOrNull(s.stateTime));
            sign.insert(QStringLiteral("availability"),
                        s.availability.isEmpty() ? QJsonValue() : QJsonValue(s.availability));
            sign.insert(QStringLiteral("digest"), s.digest);
            sign.insert(QStringLiteral("heldDigest"), s.heldDigest);
            sign.insert(QStringLiteral("lastOutcomeTime"), isoOrNull(s.lastOutcomeTime));
            sign.insert(QStringLiteral("pictureKnown"), s.pictureKnown);
        }
        array.append(sign);
    }
    return array;
}

QJsonObject sitesJson(const QList<SiteSummary>& sites, const QByteArray& published)
{
    QJsonArray array;
    for (const SiteSummary& s : sites)
        array.append(
            QJsonObject{{QStringLiteral("name"), s.site},
                        {QStringLiteral("availability"),
                         s.agent.availability.isEmpty() ? QJsonValue() : QJsonValue(s.agent.availability)},
                        {QStringLiteral("since"), isoOrNull(s.agent.since)},
                        {QStringLiteral("sinceBefore"), s.agent.sinceBefore},
                        {QStringLiteral("signs"), s.signs},
                        {QStringLiteral("current"), s.current},
                        {QStringLiteral("busy"), s.busy},
                        {QStringLiteral("failed"), s.failed},
                        {QStringLiteral("health"), QString::fromLatin1(siteHealthWord(s.health))}});
    // The digest is null when published is empty.
    return QJsonObject{{QStringLiteral("sites"), array},
                       {QStringLiteral("digest"),
                        published.isEmpty() ? QJsonValue() : QJsonValue(QString::fromLatin1(published))}};
}

QJsonArray zonesJson(const QList<ZoneView>& zones)
{
    QJsonArray array;
    for (const ZoneView& z : zones)
        array.append(
            QJsonObject{{QStringLiteral("program"), z.program},
                        {QStringLiteral("zone"), z.zone},
                        {QStringLiteral("programName"), z.programName},
                        {QStringLiteral("text"), z.text},
                        {QStringLiteral("editable"), z.editable},
                        {QStringLiteral("bound"), z.bound},
                        {QStringLiteral("dataFile"), z.bound ? QJsonValue(z.dataFile) : QJsonValue()},
                        {QStringLiteral("maxLength"), kMaxWebZoneText}});
    return array;
}

QJsonArray findingsJson(const QList<Finding>& findings)
{
    QJsonArray array;
    for (const Finding& f : findings)
        array.append(
            QJsonObject{{QStringLiteral("severity"),
                         f.severity == Severity::Error ? QStringLiteral("error") : QStringLiteral("warning")},
                        {QStringLiteral("program"), f.program},
                        {QStringLiteral("zone"), f.zone},
                        {QStringLiteral("code"), f.code},
                        {QStringLiteral("message"), f.message}});
    return array;
}

} // namespace dotsign
