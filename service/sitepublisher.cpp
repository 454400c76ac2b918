/*
 * Publishes the service's latest rendering to every site of the fleet over MQTT, signed and
 * retained, and reads back what the broker and the sites' agents report. start() subscribes to
 * site content, sign states, availability and a private probe topic before connecting.
 * onConnected() then publishes the probe, and its echo in onMessage() turns m_ready on once the
 * retained messages have been read. publishDue() sends at most one message per site at a time,
 * numbering each above both the saved and the retained revision, and onPublished() records the
 * acknowledged digest and looks for more work. HomeAssistantAdapter shares the same MqttClient,
 * waits for the same probe through ready(), and turns bursts of service events into announcements,
 * withdrawals and zone edits.
 */
#include "service/sitepublisher.h"

#include "download/contentformat.h"
#include "sites/signstate.h"
#include "sites/sitecontent.h"
#include "sites/siterevisions.h"
#include "sites/sitetopics.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>

namespace dotsign {

// Loads this fleet's last used revisions so numbering goes on across restarts, and sets the
// broker's last will before start() builds the MqttClient from m_config.broker.
SitePublisher::SitePublisher(SignService& service, SitePublisherConfig config, QObject* parent)
    : QObject(parent), m_service(service), m_config(std::move(config))
{
    m_revisions = siterevisions::ofFleet(siterevisions::read(m_config.revisionsFile), m_config.fleet);
    // A central that vanishes (killed, its machine or network gone) is
    // `offline` as soon as the broker notices.
    m_config.broker.willTopic = homeassistant::centralAvailabilityTopic(m_config.fleet);
    m_config.broker.willPayload = homeassistant::kOffline;
    m_config.broker.willRetain = true;
    // Connected before start(): a rendering that comes earlier is kept in m_content and goes out
    // once the probe has come back.
    connect(&m_service.events(), &ServiceEvents::rendered, this, &SitePublisher::onRendered);
}

SitePublisher::~SitePublisher() = default;

QString SitePublisher::probeTopic() const
{
    // Both subscribed and published by this publisher; only the payload, the random m_probe, tells
    // an echo of this run's probe apart.
    return QStringLiteral("dotsign/%1/central/probe").arg(m_config.fleet);
}

void SitePublisher::start()
{
    // A new random token for each start(). Reconnections reuse it, and onConnected() resets
    // m_ready so the echo is awaited again.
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
    // The single-level wildcard stands for the site name; onMessage() splits the topic to get it
    // back.
    const QString sites = QStringLiteral("dotsign/%1/site/+/").arg(m_config.fleet);
    m_client->subscribe(sites + QStringLiteral("content"));
    m_client->subscribe(sites + QStringLiteral("sign/+/state"));
    m_client->subscribe(sites + QStringLiteral("availability"));
    // Subscribed last, so the retained contents, states and availabilities come before the probe's
    // echo.
    m_client->subscribe(probeTopic());
    if (m_config.homeAssistant) // its subscriptions too come before the probe
        m_homeAssistant = std::make_unique<HomeAssistantAdapter>(m_service, m_config.fleet, *m_client);
    m_client->start();
}

void SitePublisher::stop()
{
    // stop() before start() does nothing.
    if (!m_client)
        return;
    // Sent while still connected and before stop(), so the retained availability reads offline
    // afterwards.
    if (m_client->isConnected())
        publishAvailability(homeassistant::kOffline); // the goodbye leaves no will
    m_client->stop();
}

void SitePublisher::publishAvailability(const char* word)
{
    QString refused;
    // A negative id means the client did not take the message; `refused` then holds the reason,
    // which becomes a note. It uses QoS 1 and is retained, so a later subscriber sees the current
    // word.
    if (m_client->publish(homeassistant::centralAvailabilityTopic(m_config.fleet), word, 1, true, &refused) <
        0)
        emit m_service.events().note(refused);
}

void SitePublisher::onConnected()
{
    // Off until this connection's probe echoes, so publishDue() first waits for the sites'
    // retained contents and revisions.
    m_ready = false;
    // Cleared so onRendered() writes no waiting lines while a connection is up.
    m_lastProblem.clear();
    publishAvailability(homeassistant::kOnline);
    // Not retained: only a live echo counts, never a probe left on the broker.
    m_client->publish(probeTopic(), m_probe, 1, false);
}

void SitePublisher::onDisconnected(const QString& why)
{
    m_ready = false;
    // Kept for the waiting journal lines onRendered() writes while the broker is away.
    m_lastProblem = why;
    // What was not acknowledged goes out again, as the latest, on the next connection.
    for (const InFlight& flight : std::as_const(m_inFlight))
        journalPublish(flight, false, why);
    // Cleared so the next connection sees no site as in flight. Late acknowledgements with the old
    // ids then find nothing in onPublished().
    m_inFlight.clear();
}

void SitePublisher::onMessage(const QString& topic, const QByteArray& payload, bool retained)
{
    if (topic == probeTopic()) {
        // Only the first echo that carries this run's token counts; a repeat while ready is
        // ignored.
        if (payload == m_probe && !m_ready) {
            m_ready = true;
            // Retained contents are now known, so m_seenRevisions and m_publishedDigest are as
            // complete as they can be for numbering and the digest check.
            publishDue();
            if (m_homeAssistant)
                m_homeAssistant->ready();
        }
        return;
    }
    const QStringList levels = topic.split(QLatin1Char('/'));
    // Anything shorter than five levels, or for another fleet, is ignored. For example,
    // dotsign/F/site/s1/sign/a/state splits into 7 levels, with site s1 and sign a.
    if (levels.size() < 5 || levels.at(0) != QLatin1String("dotsign") || levels.at(1) != m_config.fleet ||
        levels.at(2) != QLatin1String("site"))
        return;
    const QString& site = levels.at(3);
    if (levels.size() == 5 && levels.at(4) == QLatin1String("content")) {
        // Content is read only when it is retained or arrives before readiness. A live content
        // message after the probe is ignored.
        if (retained || !m_ready) {
            // The highest revision seen is kept, so a later retained message with a lower number
            // cannot pull it down.
            m_seenRevisions[site] =
                std::max(m_seenRevisions.value(site), sitetopics::retainedRevision(payload));
            noteRetainedContent(site, payload);
        }
    } else if (levels.size() == 7 && levels.at(4) == QLatin1String("sign") &&
               levels.at(6) == QLatin1String("state")) {
        noteState(site, levels.at(5), payload);
    } else if (levels.size() == 5 && levels.at(4) == QLatin1String("availability")) {
        // Only the exact payload "online" counts as available.
        m_service.noteSiteAvailability(site, payload == "online", retained);
        if (m_homeAssistant)
            m_homeAssistant->refreshSoon();
    }
}

// What the broker already holds for a site, when this central signed it: a
// service started again on an unchanged project publishes nothing new.
void SitePublisher::noteRetainedContent(const QString& site, const QByteArray& payload)
{
    // Without a key nothing can be checked. A digest already recorded for the site, such as an
    // acknowledged one, is not replaced by the broker's copy.
    if (!m_config.key || m_publishedDigest.contains(site))
        return;
    Status error;
    // Only content that readSiteContent accepts under this central's public key is recorded. Any
    // other content leaves the site without a digest, so publishDue() publishes to it.
    if (const auto held =
            readSiteContent(payload, m_config.key->publicKey(), m_config.fleet, site, 0, &error))
        m_publishedDigest.insert(site, held->content.digest());
}

void SitePublisher::noteState(const QString& site, const QString& sign, const QByteArray& payload)
{
    Status error;
    const auto state = parseSignState(payload, &error);
    // A state that cannot be parsed is dropped without a note.
    if (!state)
        return;
    const QString word = QString::fromLatin1(signStateWord(state->state));
    if (!m_service.noteRemoteState(site, sign, word, state->message, state->revision, state->digest,
                                   state->time))
        return; // not a sign of this project's list
    // Journalled only when the payload differs from the last one for this site and sign, so a
    // retained state read again after a reconnection adds no line.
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
    // Only the latest rendering is kept; one replaced before it went out is never sent.
    m_content = encodeContent(*content);
    m_digest = digest;
    // Only after a connection was lost: while the first connection is still being made, no waiting
    // line is written.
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
    // Nothing goes out before readiness, before the first rendering, or without a signing key.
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
        // Numbered above both the saved and the retained revision. For example, saved 7 and
        // retained 9 give 10.
        InFlight flight{site, std::max(m_revisions.value(site), m_seenRevisions.value(site)) + 1, m_digest};
        Status error;
        const auto message =
            encodeSiteContent(m_config.fleet, site, flight.revision, m_content, *m_config.key, &error);
        QString refused = error.message;
        // If encodeSiteContent failed there is no message, and the id is -1 with the encoder's
        // error as the reason.
        const int id = message ? m_client->publish(sitetopics::content(m_config.fleet, site), *message, 1,
                                                   true, &refused)
                               : -1;
        // A revision once used is never used again for other content.
        m_revisions[site] = flight.revision;
        // Set even for a failed publish, because the revision has been used up and must be saved.
        used = true;
        // A failed site is not retried here. It stays due, so the next rendering, acknowledgement
        // or probe echo tries it again.
        if (id < 0)
            journalPublish(flight, false, refused);
        else
            m_inFlight.insert(id, flight);
    }
    // The revisions file is written once per pass, not once per site.
    if (used)
        saveRevisions();
}

void SitePublisher::onPublished(int messageId, bool ok, const QString& reason)
{
    const auto it = m_inFlight.find(messageId);
    // An id not in m_inFlight, such as the adapter's own or one from before a disconnection, is
    // ignored.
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
    // A waiting line has revision 0, and the revision key is left out.
    if (flight.revision > 0) // none yet while the broker is away
        line.insert(QStringLiteral("revision"), static_cast<qint64>(flight.revision));
    if (!ok)
        line.insert(QStringLiteral("message"), reason);
    emit m_service.events().adapterLine(line);
}

void SitePublisher::saveRevisions()
{
    // Passes the file's current content along with this fleet's map, so entries kept there for
    // other fleets can survive the rewrite.
    const Status saved = siterevisions::write(
        m_config.revisionsFile, siterevisions::read(m_config.revisionsFile), m_config.fleet, m_revisions);
    if (!saved)
        emit m_service.events().note(saved.message);
}

namespace {

// The origin given to editZone() and sendNow(), and named in refused journal lines.
const QString kHomeAssistant = QStringLiteral("Home Assistant");

} // namespace

// Subscribes in the constructor, which SitePublisher::start() runs before connecting, so the
// retained configs come before the probe echo.
HomeAssistantAdapter::HomeAssistantAdapter(SignService& service, QString fleet, MqttClient& client,
                                           QObject* parent)
    : QObject(parent), m_service(service), m_fleet(std::move(fleet)), m_client(client)
{
    m_refresh.setSingleShot(true);
    // A single-shot 50 ms timer: every refreshSoon() within that time leads to a single refresh().
    m_refresh.setInterval(50);
    connect(&m_refresh, &QTimer::timeout, this, &HomeAssistantAdapter::refresh);
    connect(&m_client, &MqttClient::connected, this, &HomeAssistantAdapter::onConnected);
    // After a disconnection refreshSoon() does nothing until ready() is called again.
    connect(&m_client, &MqttClient::disconnected, this, [this] { m_ready = false; });
    connect(&m_client, &MqttClient::messageReceived, this, &HomeAssistantAdapter::onMessage);
    connect(&m_client, &MqttClient::published, this, &HomeAssistantAdapter::onPublished);
    // What the entities show changes with rounds, sends, edits and what the sites report.
    ServiceEvents& events = m_service.events();
    connect(&events, &ServiceEvents::roundStarted, this, &HomeAssistantAdapter::refreshSoon);
    connect(&events, &ServiceEvents::signSendStarted, this, &HomeAssistantAdapter::refreshSoon);
    connect(&events, &ServiceEvents::signFinished, this, &HomeAssistantAdapter::refreshSoon);
    connect(&events, &ServiceEvents::roundFinished, this, &HomeAssistantAdapter::refreshSoon);
    connect(&events, &ServiceEvents::roundSkipped, this, &HomeAssistantAdapter::refreshSoon);
    connect(&events, &ServiceEvents::rendered, this, &HomeAssistantAdapter::refreshSoon);
    connect(&events, &ServiceEvents::zoneEdited, this, &HomeAssistantAdapter::refreshSoon);
    connect(&events, &ServiceEvents::adapterLine, this, &HomeAssistantAdapter::refreshSoon);
    connect(&events, &ServiceEvents::note, this, &HomeAssistantAdapter::refreshSoon);
    // The retained configs under its node show which announcements an earlier run left behind.
    m_client.subscribe(homeassistant::configFilter(m_fleet));
    for (const QString& filter : homeassistant::commandFilters(m_fleet))
        m_client.subscribe(filter);
}

void HomeAssistantAdapter::onConnected()
{
    // The broker may have lost what it kept (a broker without persistence):
    // everything goes out again once the retained configs are read.
    m_ready = false;
    m_refusalNoted = false;
    // Forgetting m_sent makes the first refresh() after ready() publish everything again.
    m_sent.clear();
    // Acknowledgements from the old connection then find no topic and are ignored.
    m_inFlight.clear();
}

void HomeAssistantAdapter::ready()
{
    m_ready = true;
    refresh();
}

void HomeAssistantAdapter::refreshSoon()
{
    // Before ready() nothing is scheduled, and ready() refreshes anyway. A running timer is not
    // restarted, so a steady stream of events still gets a refresh every 50 ms.
    if (m_ready && !m_refresh.isActive())
        m_refresh.start();
}

void HomeAssistantAdapter::onMessage(const QString& topic, const QByteArray& payload, bool retained)
{
    if (topic.startsWith(QLatin1String("homeassistant/"))) {
        // A config left by an earlier run: taken back unless still announced.
        if (!m_ready && retained && !payload.isEmpty() &&
            !homeassistant::withdrawal(m_fleet, topic).isEmpty())
            m_configs.insert(topic);
        return;
    }
    const homeassistant::Command command = homeassistant::parseCommand(m_fleet, topic, payload, retained);
    switch (command.kind) {
    case homeassistant::Command::Kind::NotOurs:
        return;
    case homeassistant::Command::Kind::Refused:
        refuse(command.program, command.zone, command.refusal);
        return;
    case homeassistant::Command::Kind::SendNow:
        m_service.sendNow(kHomeAssistant);
        return;
    case homeassistant::Command::Kind::SetText:
        setText(command.program, command.zone, command.text);
        return;
    }
}

void HomeAssistantAdapter::setText(int program, int zone, const QString& text)
{
    const QList<ZoneView> zones = m_service.zones();
    // Only zones the announcement exposes may be edited. A command for any other zone is refused
    // with a journal line.
    const bool announced = std::any_of(zones.begin(), zones.end(), [&](const ZoneView& z) {
        return z.program == program && z.zone == zone && homeassistant::announces(z);
    });
    if (!announced) {
        refuse(program, zone,
               QStringLiteral("节目%1分区%2不能从 Home Assistant 修改").arg(program).arg(zone));
        return;
    }
    const EditResult result = m_service.editZone(program, zone, text, kHomeAssistant, false);
    if (!result.saved()) {
        refuse(program, zone, result.error);
        return;
    }
    // The state topic shows the new text once the round has read the project again.
    m_refusals.remove(homeassistant::zoneKey(program, zone));
    refreshSoon();
}

void HomeAssistantAdapter::refuse(int program, int zone, const QString& why)
{
    QJsonObject line{{QStringLiteral("kind"), QStringLiteral("refused")},
                     {QStringLiteral("origin"), kHomeAssistant},
                     {QStringLiteral("message"), why}};
    // Only a positive program ties the refusal to a zone; otherwise just the journal line is
    // written.
    if (program > 0) {
        line.insert(QStringLiteral("program"), program);
        line.insert(QStringLiteral("zone"), zone);
        m_refusals.insert(homeassistant::zoneKey(program, zone), {why, QDateTime::currentDateTime()});
        // Home Assistant may show what it asked for: the real text goes out again.
        m_sent.remove(homeassistant::zoneTextTopic(m_fleet, program, zone));
    }
    emit m_service.events().adapterLine(line);
    // Called at once instead of through the timer, so the real text and the refusal go out without
    // delay.
    refresh();
}

void HomeAssistantAdapter::refresh()
{
    // Stopped so that a pending timer does not run a second refresh right after this one.
    m_refresh.stop();
    if (!m_ready)
        return;
    homeassistant::Facts facts{m_fleet, QStringLiteral(DOTSIGN_VERSION), m_service.zones(), m_service.signs(),
                               m_refusals};
    QSet<QString> configs;
    // A message is published only if its payload differs from what this connection already sent.
    // Config topics are gathered as the set now announced.
    for (const homeassistant::Message& message : homeassistant::announcement(facts)) {
        if (message.topic.endsWith(QLatin1String("/config")))
            configs.insert(message.topic);
        const auto sent = m_sent.constFind(message.topic);
        if (sent == m_sent.cend() || *sent != message.payload)
            publish(message);
    }
    // A config that is known but no longer announced is withdrawn and dropped from m_sent, so
    // announcing it again later publishes it anew.
    for (const QString& stale : std::as_const(m_configs))
        if (!configs.contains(stale))
            for (const homeassistant::Message& message : homeassistant::withdrawal(m_fleet, stale)) {
                publish(message);
                m_sent.remove(message.topic);
            }
    // From now on, m_configs holds exactly the configs just announced.
    m_configs = configs;
}

void HomeAssistantAdapter::publish(const homeassistant::Message& message)
{
    QString refused;
    const int id = m_client.publish(message.topic, message.payload, 1, message.retain, &refused);
    if (id < 0) {
        // Handled like a refused acknowledgement. Nothing is recorded in m_sent, so the next
        // refresh() tries again, and the note is written at most once per connection.
        onPublished(-1, false, refused);
        return;
    }
    // Recorded before the acknowledgement arrives, so a refresh in between does not send it twice;
    // a refusal removes it again.
    m_sent.insert(message.topic, message.payload);
    m_inFlight.insert(id, message.topic);
}

void HomeAssistantAdapter::onPublished(int messageId, bool ok, const QString& reason)
{
    // take() also removes the entry. An id this adapter never sent, such as the publisher's own,
    // gives an empty topic.
    const QString topic = m_inFlight.take(messageId);
    if (ok || (messageId >= 0 && topic.isEmpty()))
        return;           // acknowledged, or one of the publisher's own
    m_sent.remove(topic); // tried again at the next change
    if (m_refusalNoted)
        return;
    m_refusalNoted = true; // once per connection: an ACL without homeassistant/# refuses them all
    emit m_service.events().note(
        QStringLiteral("Home Assistant 的消息未能发布（%1）：%2").arg(topic, reason));
}

} // namespace dotsign
