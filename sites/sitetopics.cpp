/*
 * Builds every topic of one site from the shared root dotsign/FLEET/site/SITE/, and reads a
 * content message's revision straight from its fixed-size header. signOfStateTopic inverts
 * signState for one site. retainedRevision adds magic, version and range checks on top of
 * peekRevision before a retained value may seed the next revision.
 */
#include "sites/sitetopics.h"

#include "sites/signstate.h"
#include "sites/sitecontent.h"

#include <QtEndian>

namespace dotsign::sitetopics {

namespace {
QString siteRoot(const QString& fleet, const QString& site)
{
    return QStringLiteral("dotsign/%1/site/%2/").arg(fleet, site);
}
} // namespace

QString content(const QString& fleet, const QString& site)
{
    return siteRoot(fleet, site) + QStringLiteral("content");
}

QString signState(const QString& fleet, const QString& site, const QString& sign)
{
    return siteRoot(fleet, site) + QStringLiteral("sign/%1/state").arg(sign);
}

QString signStates(const QString& fleet, const QString& site)
{
    return siteRoot(fleet, site) + QStringLiteral("sign/+/state");
}

QString availability(const QString& fleet, const QString& site)
{
    return siteRoot(fleet, site) + QStringLiteral("availability");
}

QString agent(const QString& fleet, const QString& site)
{
    return siteRoot(fleet, site) + QStringLiteral("agent");
}

QString signOfStateTopic(const QString& topic, const QString& fleet, const QString& site)
{
    const QString prefix = siteRoot(fleet, site) + QStringLiteral("sign/");
    const QString suffix = QStringLiteral("/state");
    if (!topic.startsWith(prefix) || !topic.endsWith(suffix))
        return {};
    // For dotsign/F/site/S/sign/door/state, the prefix ends after sign/ and the suffix is /state,
    // which leaves door. A topic with two levels in the sign's place, such as sign/a/b/state,
    // yields a/b and is refused below.
    const QString sign = topic.mid(prefix.size(), topic.size() - prefix.size() - suffix.size());
    return sign.contains(QLatin1Char('/')) ? QString() : sign;
}

uint64_t peekRevision(const QByteArray& message)
{
    // Below the fixed part's length the revision field is not all present, so 0 stands for no
    // revision.
    if (message.size() < sitecontent::kFixedLength)
        return 0;
    // The revision is stored little-endian, and qFromLittleEndian reads it from an unaligned
    // position whatever the host's byte order.
    return qFromLittleEndian<uint64_t>(message.constData() + sitecontent::kRevisionAt);
}

uint64_t retainedRevision(const QByteArray& message)
{
    if (message.size() < sitecontent::kFixedLength ||
        !message.startsWith(QByteArray(sitecontent::kMagic, sizeof(sitecontent::kMagic))) ||
        qFromLittleEndian<uint16_t>(message.constData() + sitecontent::kVersionAt) != sitecontent::kVersion)
        return 0;
    const uint64_t revision = peekRevision(message);
    // A revision past kMostRevision yields 0, the same as having no retained content at all.
    return revision <= signstate::kMostRevision ? revision : 0;
}

} // namespace dotsign::sitetopics
