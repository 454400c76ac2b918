#pragma once
// The agent at a site: it keeps one connection to the broker, takes the
// site's content from the central (signed, newer than what it holds), keeps
// it in its state folder, sends it to each of the site's signs that does not
// hold it yet, and says on the broker what each sign holds (docs/sites.md).
//
// The state folder is the agent's memory across restarts, every file
// written whole or not at all:
//   content.bin   the last site content message accepted, as it arrived
//   held.json     {"SIGN": "digest"}: what each card acknowledged in full
//   virtual-card  the memory of the built-in virtual card, when a sign uses it
// A sign whose send failed (its link down, its card off) is tried again
// after 30 s, then after twice as long each time up to 15 minutes, until its
// card confirms the content or newer content comes.
// On start the stored content is checked again and sent to every sign whose
// held digest differs, so an agent killed mid-send finishes the send and
// sends nothing twice to a card that confirmed it.
//
// Only one agent may drive a site: before it says `online` it reads the
// retained availability and the retained identity (…/agent: host, pid) and
// refuses to start when another agent is online. It knows it has read every
// retained message when its own probe, published without retain on the
// identity topic after the subscriptions, comes back to it. That check runs
// on a connection without a last will, so a refused agent leaves nothing
// behind; the connection that then drives the site has the will `offline`.

#include "fleet/fleetsend.h"
#include "fleet/signlist.h"
#include "sites/mqttclient.h"
#include "sites/signingkey.h"
#include "sites/signstate.h"
#include "sites/sitecontent.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <memory>

namespace dotsign {

class VirtualSignHost;

struct SiteAgentConfig
{
    MqttSettings broker; // the last will is set by the agent
    QString fleet;
    QString site;
    QList<Sign> signs;
    QString stateDir;
    PublicKey trusted{};
    QString host; // who this agent is, in the identity message
    qint64 pid = 0;
};

class SiteAgent : public QObject
{
    Q_OBJECT
public:
    explicit SiteAgent(SiteAgentConfig config, QObject* parent = nullptr);
    ~SiteAgent() override;

    // Loads the state folder and connects; false (with the reason) when the
    // state folder cannot be used.
    Status start();
    void stop();

    uint64_t heldRevision() const { return m_content ? m_content->revision : 0; }
    SiteSignState stateOf(const QString& sign) const { return m_states.value(sign); }

signals:
    // A line for the operator's log.
    void note(const QString& message);
    // Another agent is online for the site; the agent stopped.
    void refused(const QString& message);

private:
    enum class Phase { Checking, Running, Stopped };
    void onConnected();
    void onMessage(const QString& topic, const QByteArray& payload, bool retained);
    void onPublished(int messageId, bool ok, const QString& reason);
    void refuseToStart(const QString& message);
    void connectBroker(bool withWill);
    void sayOnline();
    void takeContent(const QByteArray& payload);
    void refuseContent(const QString& why);
    void sendNow();
    void onSignStarted(int index);
    void onSignFinished(int index);
    void onSendFinished();
    void setState(const QString& sign, SiteSignState::Kind kind, const QString& message);
    void publishState(const QString& sign);
    bool loadStoredContent();
    void loadHeld();
    Status saveHeld() const;
    QString statePath(const char* name) const;
    QString digest() const;

    SiteAgentConfig m_config;
    std::unique_ptr<MqttClient> m_client;
    std::unique_ptr<VirtualSignHost> m_virtualSign;
    Phase m_phase = Phase::Stopped;
    QByteArray m_probe;
    int m_probeId = -1;
    QByteArray m_otherIdentity; // the retained identity seen while checking
    bool m_otherOnline = false;

    QByteArray m_message; // the accepted site content message
    std::optional<SiteContent> m_content;
    std::shared_ptr<const ScreenContent> m_screen;
    QHash<QString, QString> m_held; // sign -> digest its card acknowledged
    QHash<QString, SiteSignState> m_states;

    std::unique_ptr<FleetSend> m_send;
    QList<Sign> m_sending;
    QString m_sendingDigest;
    uint64_t m_sendingRevision = 0;
    bool m_sendAgain = false;
    QTimer m_retry; // single shot: the failed signs' next try
    int m_retryMs = 0;
};

} // namespace dotsign
