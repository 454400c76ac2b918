#pragma once
// The sign service's adapter to the broker: beside SignService, it hears of
// every rendering a round found fit to go out (ServiceEvents::rendered) and
// publishes it, signed and retained, to each site whose content differs
// from it (by digest). Revisions grow as "publish" makes them: above the
// last one in site-revisions.json and above the one retained on the broker,
// read before the first publish (its own probe, published without retain
// after the subscriptions, says when they have all come).
//
// A broker that is down stops nothing local: the latest rendering waits and
// goes out when the connection is back; renderings in between are never
// sent. It also follows the states the sites' agents report of their signs
// and hands those of known signs to the service (SignService::signs()).
// Each publish and each new state is a journal line.
//
// The connection's last will is a retained `offline` on
// dotsign/FLEET/central/availability; each connection says `online` there and
// a clean stop `offline` before its goodbye. With `homeAssistant`, a
// HomeAssistantAdapter on the same connection announces the central to Home
// Assistant (homeassistant.h).

#include "service/homeassistant.h"
#include "service/signservice.h"
#include "sites/mqttclient.h"
#include "sites/signingkey.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <memory>

namespace dotsign {

struct SitePublisherConfig
{
    MqttSettings broker;
    QString fleet;
    std::optional<SigningKey> key;
    QString revisionsFile; // siterevisions.h
    bool homeAssistant = false;
};

// Home Assistant's side of the central's broker connection. It reads back
// the configs retained under its node (until the publisher's probe says they
// have all come), then announces what homeassistant::announcement() says for
// the project and signs as they are, and takes back every config it no
// longer announces, those of an earlier run included. After that it
// publishes only what changed, whenever the service's events say something
// may have. Commands are checked (homeassistant::parseCommand), then carried
// out as the page's own: editZone() and sendNow() with the origin "Home
// Assistant". A refused set puts the zone's real text back on its state
// topic, its reason in the zone's attributes (`refusal`) and a "refused"
// journal line.
class HomeAssistantAdapter : public QObject
{
    Q_OBJECT
public:
    HomeAssistantAdapter(SignService& service, QString fleet, MqttClient& client, QObject* parent = nullptr);

    // Every retained message of this connection has been read.
    void ready();
    // Something shown may have changed: published shortly, once for a burst.
    void refreshSoon();

private:
    void onConnected();
    void onMessage(const QString& topic, const QByteArray& payload, bool retained);
    void onPublished(int messageId, bool ok, const QString& reason);
    void refresh();
    void publish(const homeassistant::Message& message);
    void setText(int program, int zone, const QString& text);
    void refuse(int program, int zone, const QString& why);

    SignService& m_service;
    QString m_fleet;
    MqttClient& m_client;
    bool m_ready = false;
    bool m_refusalNoted = false;                       // a refused publish was journalled on this connection
    QSet<QString> m_configs;                           // config topics on the broker, as far as known
    QHash<QString, QByteArray> m_sent;                 // topic -> payload published on this connection
    QHash<int, QString> m_inFlight;                    // message id -> topic
    QHash<QString, homeassistant::Refusal> m_refusals; // zoneKey() ->
    QTimer m_refresh;
};

class SitePublisher : public QObject
{
    Q_OBJECT
public:
    SitePublisher(SignService& service, SitePublisherConfig config, QObject* parent = nullptr);
    ~SitePublisher() override;

    void start();
    void stop();

private:
    struct InFlight
    {
        QString site;
        uint64_t revision = 0;
        QByteArray digest;
    };
    void onConnected();
    void onDisconnected(const QString& why);
    void onMessage(const QString& topic, const QByteArray& payload, bool retained);
    void onRendered(const std::shared_ptr<const ScreenContent>& content, const QByteArray& digest);
    void onPublished(int messageId, bool ok, const QString& reason);
    void publishDue();
    void noteRetainedContent(const QString& site, const QByteArray& payload);
    void noteState(const QString& site, const QString& sign, const QByteArray& payload);
    void journalPublish(const InFlight& flight, bool ok, const QString& reason);
    void saveRevisions();
    QString probeTopic() const;
    void publishAvailability(const char* word);

    SignService& m_service;
    SitePublisherConfig m_config;
    std::unique_ptr<MqttClient> m_client;
    std::unique_ptr<HomeAssistantAdapter> m_homeAssistant; // after m_client, which it uses
    QByteArray m_probe;
    bool m_ready = false;  // connected, and every retained content read
    QString m_lastProblem; // why the broker is away; empty while the first connection is made
    QByteArray m_content;  // the latest rendering, in the content format
    QByteArray m_digest;
    QHash<QString, QByteArray> m_publishedDigest; // site -> acknowledged digest
    QHash<QString, uint64_t> m_revisions;         // site -> the last revision used
    QHash<QString, uint64_t> m_seenRevisions;     // site -> retained on the broker
    QHash<int, InFlight> m_inFlight;              // message id ->
    QHash<QString, QByteArray> m_lastStates;      // "site/sign" -> payload journalled last
};

} // namespace dotsign
