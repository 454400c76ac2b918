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

#include "service/signservice.h"
#include "sites/mqttclient.h"
#include "sites/signingkey.h"

#include <QHash>
#include <QObject>
#include <memory>

namespace dotsign {

struct SitePublisherConfig
{
    MqttSettings broker;
    QString fleet;
    std::optional<SigningKey> key;
    QString revisionsFile; // siterevisions.h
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
    void noteState(const QString& site, const QString& sign, const QByteArray& payload);
    void journalPublish(const InFlight& flight, bool ok, const QString& reason);
    void saveRevisions();
    QString probeTopic() const;

    SignService& m_service;
    SitePublisherConfig m_config;
    std::unique_ptr<MqttClient> m_client;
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
