/*
 * Publishes one content to every site of a fleet and reports what the broker, and optionally the
 * signs, did with it. start subscribes to each site's content topic, its sign states when waiting,
 * and a probe topic; the probe is published on connection. Its return shows the retained revisions
 * have been seen, and publishAll then sends each site a message one revision above the highest
 * known. Once every acknowledgement has emptied m_pending, the run finishes or waits for each sign
 * to end at its site's new revision. One deadline bounds the acknowledgements and then the wait,
 * and finish acts only once.
 */
#include "sites/sitepublish.h"

#include "sites/sitecontent.h"
#include "sites/sitetopics.h"

#include <QRandomGenerator>
#include <algorithm>

namespace dotsign {

bool SitePublishResult::allAcknowledged() const
{
    // Also true with no sites, as long as no failure was recorded.
    return failure.isEmpty() &&
           std::all_of(sites.begin(), sites.end(), [](const Site& s) { return s.acknowledged; });
}

bool SitePublishResult::allDone() const
{
    // Each sign needs a state at its site's published revision that is Done; a sign without one
    // keeps this false.
    return allAcknowledged() && std::all_of(signs.begin(), signs.end(), [](const SignResult& s) {
               return s.state && s.state->state == SiteSignState::Done;
           });
}

SitePublish::SitePublish(SitePublishConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config))
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        // A timeout before every acknowledgement is a failure; during the sign wait it ends
        // without one, leaving unfinished signs as they are.
        finish(m_published && m_pending.isEmpty()
                   ? QString()
                   : QStringLiteral("消息服务器 %1 秒内没有确认收到所有站点的内容")
                         .arg(m_config.acknowledgeMs / 1000));
    });
    // Signs are listed by sorted site, then in configured order, each starting without a state.
    QStringList sites = m_config.signsBySite.keys();
    sites.sort();
    for (const QString& site : sites)
        for (const QString& sign : m_config.signsBySite.value(site))
            m_result.signs.append({site, sign, std::nullopt});
}

SitePublish::~SitePublish() = default;

QString SitePublish::probeTopic() const
{
    return QStringLiteral("dotsign/%1/central/probe").arg(m_config.fleet);
}

void SitePublish::start()
{
    m_probe = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    m_client = std::make_unique<MqttClient>(m_config.broker);
    connect(m_client.get(), &MqttClient::connected, this, &SitePublish::onConnected);
    connect(m_client.get(), &MqttClient::messageReceived, this, &SitePublish::onMessage);
    connect(m_client.get(), &MqttClient::published, this, &SitePublish::onPublished);
    connect(m_client.get(), &MqttClient::disconnected, this, [this](const QString& why) {
        if (!m_finished) // a refusal that ended the publish has said it already
            emit note(why);
    });
    // A refused account stays refused for as long as a script waits.
    connect(m_client.get(), &MqttClient::connectionRefused, this, &SitePublish::finish);
    connect(m_client.get(), &MqttClient::subscriptionRefused, this,
            [this](const QString& topic, const QString& why) {
                emit note(QStringLiteral("消息服务器拒绝订阅 %1：%2").arg(topic, why));
            });
    // All subscriptions precede start, so their retained messages arrive before the probe returns.
    for (auto it = m_config.signsBySite.begin(); it != m_config.signsBySite.end(); ++it) {
        m_client->subscribe(sitetopics::content(m_config.fleet, it.key()));
        if (m_config.waitForSigns)
            m_client->subscribe(sitetopics::signStates(m_config.fleet, it.key()));
    }
    m_client->subscribe(probeTopic());
    // The deadline runs from start, so connecting also counts against acknowledgeMs.
    m_deadline.start(m_config.acknowledgeMs);
    m_client->start();
}

void SitePublish::onConnected()
{
    // The probe is published on every connection until publishAll has run.
    if (!m_published)
        m_probeId = m_client->publish(probeTopic(), m_probe, 1, false);
}

void SitePublish::onMessage(const QString& topic, const QByteArray& payload, bool retained)
{
    if (topic == probeTopic()) {
        // Only this publisher's own probe triggers publishing, and only once.
        if (payload == m_probe && !m_published)
            publishAll();
        return;
    }
    for (auto it = m_config.signsBySite.begin(); it != m_config.signsBySite.end(); ++it) {
        const QString& site = it.key();
        if (topic == sitetopics::content(m_config.fleet, site)) {
            // Keeps the highest revision seen per site, so publishAll numbers its message above
            // whatever the broker retains.
            if (retained || !m_published)
                m_seenRevisions[site] =
                    std::max(m_seenRevisions.value(site), sitetopics::retainedRevision(payload));
            return;
        }
        const QString sign = sitetopics::signOfStateTopic(topic, m_config.fleet, site);
        // An empty sign means the topic is not a state topic of this site, so the next site is
        // tried.
        if (sign.isEmpty())
            continue;
        Status error;
        // Unparsable states are dropped; a parsed one replaces the earlier state under the key
        // "site/sign".
        if (auto state = parseSignState(payload, &error)) {
            m_states.insert(site + QLatin1Char('/') + sign, *state);
            checkDone();
        }
        return;
    }
}

void SitePublish::publishAll()
{
    m_published = true;
    for (auto it = m_config.signsBySite.begin(); it != m_config.signsBySite.end(); ++it) {
        const QString& site = it.key();
        SitePublishResult::Site& result = m_result.sites[site];
        // Example: last known revision 6 and retained revision 9 give 10, which an agent holding 9
        // accepts.
        result.revision = std::max(m_config.lastRevisions.value(site), m_seenRevisions.value(site)) + 1;
        Status error;
        const auto message = encodeSiteContent(m_config.fleet, site, result.revision, m_config.contentBytes,
                                               *m_config.key, &error);
        // A site whose message cannot be built keeps its error and stays out of m_pending, so it
        // is never acknowledged.
        if (!message) {
            result.message = error.message;
            continue;
        }
        QString refused;
        const int id =
            m_client->publish(sitetopics::content(m_config.fleet, site), *message, 1, true, &refused);
        if (id < 0)
            result.message = refused;
        else
            m_pending.insert(id, site);
    }
    // With no publish accepted there is nothing to wait for.
    if (m_pending.isEmpty())
        finish(QStringLiteral("没有发布任何站点的内容"));
}

void SitePublish::onPublished(int messageId, bool ok, const QString& reason)
{
    // Only a refusal of the probe before publishing ends the run here.
    if (messageId == m_probeId && !ok && !m_published) {
        // The account may not publish here: no site's content would be taken either.
        finish(QStringLiteral("消息服务器不允许本账户发布：%1").arg(reason));
        return;
    }
    if (!m_pending.contains(messageId))
        return;
    const QString site = m_pending.take(messageId);
    // A refused site counts as ended in checkDone, so its signs are not waited on.
    m_result.sites[site].acknowledged = ok;
    m_result.sites[site].message = ok ? QString() : reason;
    if (!m_pending.isEmpty())
        return;
    if (!m_config.waitForSigns) {
        finish(QString());
        return;
    }
    // Restarted for the sign wait, replacing whatever remained of acknowledgeMs.
    m_deadline.start(m_config.waitMs);
    checkDone();
}

void SitePublish::checkDone()
{
    if (!m_published || !m_pending.isEmpty() || m_finished)
        return;
    bool allEnded = true;
    for (SitePublishResult::SignResult& sign : m_result.signs) {
        const SiteSignState state = m_states.value(sign.site + QLatin1Char('/') + sign.sign);
        const SitePublishResult::Site& site = m_result.sites.value(sign.site);
        // A state is taken only at the revision just published, so a state retained from an
        // earlier publish is ignored.
        if (site.acknowledged && state.revision == site.revision)
            sign.state = state;
        // Waiting and Sending keep the wait going; Done, Failed or an unacknowledged site end it.
        const bool ended = !site.acknowledged || (sign.state && (sign.state->state == SiteSignState::Done ||
                                                                 sign.state->state == SiteSignState::Failed));
        allEnded = allEnded && ended;
    }
    if (allEnded)
        finish(QString());
}

void SitePublish::finish(const QString& failure)
{
    // Acts once, whether called by the deadline, a refused connection, publishAll or checkDone.
    if (m_finished)
        return;
    m_finished = true;
    m_deadline.stop();
    m_result.failure = failure;
    // Sites still awaiting their acknowledgement get the failure as their message.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
        m_result.sites[it.value()].message = failure;
    // Called from within the client's callbacks: it stops once they returned.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_client)
                m_client->stop();
            emit finished();
        },
        Qt::QueuedConnection);
}

} // namespace dotsign
