#pragma once
// The central publishing one content to the sites of a fleet, once: each
// site gets the content signed for it, retained, with a revision above both
// the last one this central used (`lastRevisions`, kept by the caller) and
// any retained on the broker, so revisions grow across runs and machines.
// With `waitForSigns`, it then follows the signs' retained states until each
// reports done, or failed, for the revision its site got.
//
// It knows it has read every retained content (and state) when its own
// probe, published without retain after the subscriptions, comes back.

#include "sites/mqttclient.h"
#include "sites/signingkey.h"
#include "sites/signstate.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <memory>

namespace dotsign {

struct SitePublishConfig
{
    MqttSettings broker;
    QString fleet;
    QHash<QString, QStringList> signsBySite; // every site published to, with its signs
    QByteArray contentBytes;                 // encodeContent's
    std::optional<SigningKey> key;
    QHash<QString, uint64_t> lastRevisions; // site -> the last revision this central published
    bool waitForSigns = false;
    int acknowledgeMs = 30000; // to reach the broker and have every site's message acknowledged
    int waitMs = 0;            // then, for the signs' states
};

struct SitePublishResult
{
    struct Site
    {
        uint64_t revision = 0;
        bool acknowledged = false;
        QString message; // why not
    };
    struct SignResult
    {
        QString site;
        QString sign;
        std::optional<SiteSignState> state; // the last state seen for the site's revision
    };
    QHash<QString, Site> sites;
    QList<SignResult> signs; // by site, then as listed
    QString failure;         // why the publish stopped (empty: every site acknowledged)

    bool allAcknowledged() const;
    bool allDone() const;
};

class SitePublish : public QObject
{
    Q_OBJECT
public:
    explicit SitePublish(SitePublishConfig config, QObject* parent = nullptr);
    ~SitePublish() override;

    void start();
    const SitePublishResult& result() const { return m_result; }

signals:
    void note(const QString& message);
    void finished();

private:
    void onConnected();
    void onMessage(const QString& topic, const QByteArray& payload, bool retained);
    void publishAll();
    void onPublished(int messageId, bool ok, const QString& reason);
    void checkDone();
    void finish(const QString& failure);
    QString probeTopic() const;

    SitePublishConfig m_config;
    std::unique_ptr<MqttClient> m_client;
    QTimer m_deadline;
    QByteArray m_probe;
    int m_probeId = -1;
    bool m_published = false;
    bool m_finished = false;
    QHash<QString, uint64_t> m_seenRevisions; // site -> retained revision on the broker
    QHash<int, QString> m_pending;            // message id -> site
    QHash<QString, SiteSignState> m_states;   // "site/sign" -> latest state
    SitePublishResult m_result;
};

} // namespace dotsign
