#include "service/sitepublisher.h"

#include "download/contentformat.h"
#include "sites/signstate.h"
#include "sites/sitecontent.h"
#include "sites/siterevisions.h"
#include "sites/sitetopics.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <algorithm>

namespace dotsign {

SitePublisher::SitePublisher(SignService& service, SitePublisherConfig config, QObject* parent)
    : QObject(parent), m_service(service), m_config(std::move(config))
{
    m_revisions = siterevisions::ofFleet(siterevisions::read(m_config.revisionsFile), m_config.fleet);
    connect(&m_service.events(), &ServiceEvents::rendered, this, &SitePublisher::onRendered);
}

SitePublisher::~SitePublisher() = default;

QString SitePublisher::probeTopic() const
{
    return QStringLiteral("dotsign/%1/central/probe").arg(m_config.fleet);
}

void SitePublisher::start()
{
    m_probe = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    m_client = std::make_unique<MqttClient>(m_config.broker);
    connect(m_client.get(), &MqttClient::connected, this, &SitePublisher::onConnected);
    connect(m_client.get(), &MqttClient::disconnected, this, &SitePublisher::onDisconnected);
    connect(m_client.get(), &MqttClient::messageReceived, this, &SitePublisher::onMessage);
    connect(m_client.get(), &MqttClient::published, this, &SitePublisher::onPublished);
    connect(m_client.get(), &MqttClient::subscriptionRefused, this,
            [this](const QString& topic, const QString& why) {
                emit m_service.events().note(QStringLiteral("消息服务器拒绝订阅 %1：%2").arg(topic, why));
            });
    const QString sites = QStringLiteral("dotsign/%1/site/+/").arg(m_config.fleet);
    m_client->subscribe(sites + QStringLiteral("content"));
    m_client->subscribe(sites + QStringLiteral("sign/+/state"));
    m_client->subscribe(sites + QStringLiteral("availability"));
    m_client->subscribe(probeTopic());
    m_client->start();
}

void SitePublisher::stop()
{
    if (m_client)
        m_client->stop();
}

void SitePublisher::onConnected()
{
    m_ready = false;
    m_lastProblem.clear();
    m_client->publish(probeTopic(), m_probe, 1, false);
}

void SitePublisher::onDisconnected(const QString& why)
{
    m_ready = false;
    m_lastProblem = why;
    // What was not acknowledged goes out again, as the latest, on the next connection.
    for (const InFlight& flight : std::as_const(m_inFlight))
        journalPublish(flight, false, why);
    m_inFlight.clear();
}

void SitePublisher::onMessage(const QString& topic, const QByteArray& payload, bool retained)
{
    if (topic == probeTopic()) {
        if (payload == m_probe && !m_ready) {
            m_ready = true;
            publishDue();
        }
        return;
    }
    const QStringList levels = topic.split(QLatin1Char('/'));
    if (levels.size() < 5 || levels.at(0) != QLatin1String("dotsign") || levels.at(1) != m_config.fleet ||
        levels.at(2) != QLatin1String("site"))
        return;
    const QString& site = levels.at(3);
    if (levels.size() == 5 && levels.at(4) == QLatin1String("content")) {
        if (retained || !m_ready)
            m_seenRevisions[site] =
                std::max(m_seenRevisions.value(site), sitetopics::retainedRevision(payload));
    } else if (levels.size() == 7 && levels.at(4) == QLatin1String("sign") &&
               levels.at(6) == QLatin1String("state")) {
        noteState(site, levels.at(5), payload);
    } else if (levels.size() == 5 && levels.at(4) == QLatin1String("availability")) {
        m_service.noteSiteAvailability(site, payload == "online", retained);
    }
}

void SitePublisher::noteState(const QString& site, const QString& sign, const QByteArray& payload)
{
    Status error;
    const auto state = parseSignState(payload, &error);
    if (!state)
        return;
    const QString word = QString::fromLatin1(signStateWord(state->state));
    if (!m_service.noteRemoteState(site, sign, word, state->message, state->revision, state->digest,
                                   state->time))
        return; // not a sign of this project's list
    const QString key = site + QLatin1Char('/') + sign;
    if (m_lastStates.value(key) == payload)
        return;
    m_lastStates.insert(key, payload);
    emit m_service.events().adapterLine(
        QJsonObject{{QStringLiteral("kind"), QStringLiteral("remote")},
                    {QStringLiteral("site"), site},
                    {QStringLiteral("sign"), sign},
                    {QStringLiteral("state"), word},
                    {QStringLiteral("revision"), static_cast<qint64>(state->revision)},
                    {QStringLiteral("digest"), state->digest},
                    {QStringLiteral("message"), state->message},
                    {QStringLiteral("stateTime"), state->time.toString(Qt::ISODate)}});
}

void SitePublisher::onRendered(const std::shared_ptr<const ScreenContent>& content, const QByteArray& digest)
{
    if (!content)
        return;
    if (digest == m_digest) {
        publishDue(); // a site new to the sign list still needs it
        return;
    }
    m_content = encodeContent(*content);
    m_digest = digest;
    if (!m_ready && !m_lastProblem.isEmpty()) {
        // The operator learns now that the sites wait; it goes out when the broker is back.
        const QHash<QString, QStringList> sites = m_service.signsBySite();
        for (auto it = sites.begin(); it != sites.end(); ++it)
            if (m_publishedDigest.value(it.key()) != m_digest)
                journalPublish({it.key(), 0, m_digest}, false,
                               QStringLiteral("消息服务器未连接（%1），连上后发布").arg(m_lastProblem));
    }
    publishDue();
}

void SitePublisher::publishDue()
{
    if (!m_ready || m_content.isEmpty() || !m_config.key)
        return;
    QSet<QString> flying;
    for (const InFlight& flight : std::as_const(m_inFlight))
        flying.insert(flight.site);
    const QHash<QString, QStringList> sites = m_service.signsBySite();
    bool used = false;
    for (auto it = sites.begin(); it != sites.end(); ++it) {
        const QString& site = it.key();
        // One message per site at a time: a newer rendering follows its acknowledgement.
        if (flying.contains(site) || m_publishedDigest.value(site) == m_digest)
            continue;
        InFlight flight{site, std::max(m_revisions.value(site), m_seenRevisions.value(site)) + 1, m_digest};
        Status error;
        const auto message =
            encodeSiteContent(m_config.fleet, site, flight.revision, m_content, *m_config.key, &error);
        QString refused = error.message;
        const int id = message ? m_client->publish(sitetopics::content(m_config.fleet, site), *message, 1,
                                                   true, &refused)
                               : -1;
        // A revision once used is never used again for other content.
        m_revisions[site] = flight.revision;
        used = true;
        if (id < 0)
            journalPublish(flight, false, refused);
        else
            m_inFlight.insert(id, flight);
    }
    if (used)
        saveRevisions();
}

void SitePublisher::onPublished(int messageId, bool ok, const QString& reason)
{
    const auto it = m_inFlight.find(messageId);
    if (it == m_inFlight.end())
        return;
    const InFlight flight = *it;
    m_inFlight.erase(it);
    if (ok)
        m_publishedDigest.insert(flight.site, flight.digest);
    journalPublish(flight, ok, reason);
    if (ok)
        publishDue(); // a newer rendering may have come meanwhile
}

void SitePublisher::journalPublish(const InFlight& flight, bool ok, const QString& reason)
{
    QJsonObject line{
        {QStringLiteral("kind"), QStringLiteral("publish")},
        {QStringLiteral("site"), flight.site},
        {QStringLiteral("digest"), QString::fromLatin1(flight.digest)},
        {QStringLiteral("outcome"), ok ? QStringLiteral("acknowledged") : QStringLiteral("failed")}};
    if (flight.revision > 0) // none yet while the broker is away
        line.insert(QStringLiteral("revision"), static_cast<qint64>(flight.revision));
    if (!ok)
        line.insert(QStringLiteral("message"), reason);
    emit m_service.events().adapterLine(line);
}

void SitePublisher::saveRevisions()
{
    const Status saved = siterevisions::write(
        m_config.revisionsFile, siterevisions::read(m_config.revisionsFile), m_config.fleet, m_revisions);
    if (!saved)
        emit m_service.events().note(saved.message);
}

} // namespace dotsign
