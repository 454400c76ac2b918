/*
 * Drives one site's signs from the broker. start loads the state folder and opens a checking
 * connection without a last will; that connection reads the retained availability and identity,
 * then publishes a probe. When the probe returns, the agent either refuses because another live
 * agent is online, or reconnects with the will and subscribes to the site's content. Accepted
 * content is saved, and sendNow sends it to every sign whose acknowledged digest differs; each
 * confirmation goes into held.json and into a retained per-sign state. m_phase gates every
 * handler, so Checking, Running and Stopped work never overlaps.
 */
#include "sites/siteagent.h"

#include "download/contentformat.h"
#include "project/atomicfile.h"
#include "sim/virtualsignhost.h"
#include "sites/sitetopics.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <csignal>

namespace dotsign {

namespace {

const char* const kContentFile = "content.bin";
const char* const kHeldFile = "held.json";
const char* const kVirtualCardFile = "virtual-card";
// Delays for a round with a failed sign: 30 000 ms first, doubled per failed round and capped at
// 900 000 ms (30, 60, 120, 240, 480, then 900 s).
constexpr int kFirstRetryMs = 30 * 1000;
constexpr int kLongestRetryMs = 15 * 60 * 1000;

// Whether an identity message names a process on this host that is gone:
// then its `online` is a leftover (the broker has not noticed yet).
bool identityIsGoneHere(const QJsonObject& identity, const QString& host)
{
    // A missing or non-numeric pid reads as 0 and fails the pid > 0 test, so such an identity is
    // never treated as gone. kill with signal 0 only probes, and is reached only when the host
    // matches; any error other than ESRCH, such as EPERM, counts as alive.
    const qint64 pid = identity.value(QStringLiteral("pid")).toInteger();
    return identity.value(QStringLiteral("host")).toString() == host && pid > 0 &&
           ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

SiteAgent::SiteAgent(SiteAgentConfig config, QObject* parent) : QObject(parent), m_config(std::move(config))
{
    // Single shot, so each failed round arms one retry; sendNow stops it whenever a round starts.
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &SiteAgent::sendNow);
}

SiteAgent::~SiteAgent()
{
    // stop returns at once when already Stopped, which covers an agent never started or already
    // refused.
    stop();
}

QString SiteAgent::statePath(const char* name) const
{
    return QDir(m_config.stateDir).filePath(QString::fromLatin1(name));
}

QString SiteAgent::digest() const
{
    return m_screen ? QString::fromLatin1(m_screen->digest()) : QString();
}

Status SiteAgent::start()
{
    // mkpath also succeeds for an existing folder; this is the only case in which start fails.
    if (!QDir().mkpath(m_config.stateDir))
        return Status::failure(QStringLiteral("无法建立状态文件夹 %1").arg(m_config.stateDir));
    // held.json is read before the content so the loop below can compare each sign's acknowledged
    // digest with the stored content's digest.
    loadHeld();
    loadStoredContent();
    for (const Sign& sign : m_config.signs) {
        SiteSignState& s = m_states[sign.name];
        // Done only when stored content exists and the card acknowledged exactly its digest;
        // otherwise Waiting at revision 0, so the first sendNow sends to it.
        const bool holds = m_screen && m_held.value(sign.name) == digest();
        s.state = holds ? SiteSignState::Done : SiteSignState::Waiting;
        s.revision = holds ? m_content->revision : 0;
        s.digest = holds ? digest() : QString();
        s.time = QDateTime::currentDateTime();
    }
    const QString cardStore = statePath(kVirtualCardFile);
    Sign virtualSign;
    // The first sign whose trimmed link names a virtual sign supplies the card settings; with
    // none, a default Sign is captured. The lambda captures by value, so it stays valid after
    // start returns.
    for (const Sign& sign : m_config.signs)
        if (isVirtualSignName(sign.link.trimmed())) {
            virtualSign = sign;
            break;
        }
    m_virtualSign = std::make_unique<VirtualSignHost>([cardStore, virtualSign] {
        VirtualSignSetup setup;
        setup.options.cardClass = virtualSign.cardClass;
        setup.options.address = virtualSign.address;
        setup.storePath = cardStore;
        return setup;
    });

    m_phase = Phase::Checking;
    // A random 64-bit value in hex tags this agent's probe, so its return is told apart from other
    // probes on the identity topic.
    m_probe = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    // The check connects without a last will: an agent that refuses to start
    // must not leave the site "offline" behind the one that runs it.
    connectBroker(false);
    // The content topic is not subscribed here: the running connection subscribes to it.
    m_client->subscribe(sitetopics::availability(m_config.fleet, m_config.site));
    m_client->subscribe(sitetopics::agent(m_config.fleet, m_config.site));
    m_client->start();
    return Status::success();
}

void SiteAgent::connectBroker(bool withWill)
{
    // A copy, so the configured settings never carry the will and the checking connection starts
    // without one.
    MqttSettings settings = m_config.broker;
    if (withWill) {
        settings.willTopic = sitetopics::availability(m_config.fleet, m_config.site);
        settings.willPayload = "offline";
        settings.willRetain = true;
    }
    // Replacing the unique_ptr destroys the previous client, and with it that client's connections
    // to this object.
    m_client = std::make_unique<MqttClient>(settings);
    connect(m_client.get(), &MqttClient::connected, this, &SiteAgent::onConnected);
    connect(m_client.get(), &MqttClient::messageReceived, this, &SiteAgent::onMessage);
    connect(m_client.get(), &MqttClient::disconnected, this,
            [this](const QString& why) { emit note(QStringLiteral("与消息服务器的连接断开：%1").arg(why)); });
    connect(m_client.get(), &MqttClient::published, this, &SiteAgent::onPublished);
    connect(m_client.get(), &MqttClient::subscriptionRefused, this,
            [this](const QString& topic, const QString& why) {
                emit note(QStringLiteral("消息服务器拒绝订阅 %1：%2").arg(topic, why));
            });
}

void SiteAgent::stop()
{
    if (m_phase == Phase::Stopped)
        return;
    // The retry and any send are cancelled first, so no callback publishes a state after stop.
    // offline is published only by a connected Running agent, because a checking agent never said
    // online.
    m_retry.stop();
    if (m_send)
        m_send->cancel();
    m_send.reset();
    if (m_client && m_client->isConnected() && m_phase == Phase::Running)
        m_client->publish(sitetopics::availability(m_config.fleet, m_config.site), "offline", 1, true);
    if (m_client)
        m_client->stop();
    m_phase = Phase::Stopped;
}

void SiteAgent::onConnected()
{
    if (m_phase == Phase::Checking) {
        // Comes back after every retained message of the subscriptions made before it.
        m_probeId = m_client->publish(
            sitetopics::agent(m_config.fleet, m_config.site),
            QJsonDocument(QJsonObject{{QStringLiteral("probe"), QString::fromLatin1(m_probe)}})
                .toJson(QJsonDocument::Compact),
            1, false);
        return;
    }
    if (m_phase != Phase::Running)
        return;
    // Said on every connection: the broker published the last will when the link was lost.
    sayOnline();
    // With a send under way, sendNow only marks another round; otherwise it sends to each sign not
    // yet holding the content.
    sendNow();
}

void SiteAgent::onPublished(int messageId, bool ok, const QString& reason)
{
    // Only a refused probe during Checking stops the agent; other refused publishes are not acted
    // on here.
    if (ok || m_phase != Phase::Checking || messageId != m_probeId)
        return;
    // The broker's ACL does not let this account act for the site: no
    // state or availability of it would get through either.
    refuseToStart(QStringLiteral("消息服务器不允许本账户代表站点 %1：%2").arg(m_config.site, reason));
}

void SiteAgent::refuseToStart(const QString& message)
{
    // Stopped is set at once, so messages handled before the queued stop are ignored.
    m_phase = Phase::Stopped;
    // Inside the client's callback: it stops once that returned.
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            m_client->stop();
            emit refused(message);
        },
        Qt::QueuedConnection);
}

void SiteAgent::onMessage(const QString& topic, const QByteArray& payload, bool retained)
{
    if (topic == sitetopics::content(m_config.fleet, m_config.site)) {
        if (m_phase == Phase::Running)
            takeContent(payload);
        return;
    }
    if (m_phase != Phase::Checking)
        return;
    if (topic == sitetopics::availability(m_config.fleet, m_config.site)) {
        // Only a retained online counts; offline, or a live online, clears the flag, so the last
        // availability before the probe decides.
        m_otherOnline = retained && payload == "online";
        return;
    }
    const QJsonObject object = QJsonDocument::fromJson(payload).object();
    // This probe's return means every retained message of the earlier subscriptions has been
    // handled.
    if (object.value(QStringLiteral("probe")).toString().toLatin1() == m_probe) {
        const QJsonObject other = QJsonDocument::fromJson(m_otherIdentity).object();
        // An identity naming another host always blocks; one on this host blocks unless its
        // process is known to be dead.
        if (m_otherOnline && !identityIsGoneHere(other, m_config.host)) {
            const QString who = other.isEmpty() ? QStringLiteral("另一个代理")
                                                : QStringLiteral("%1 上的进程 %2")
                                                      .arg(other.value(QStringLiteral("host")).toString())
                                                      .arg(other.value(QStringLiteral("pid")).toInteger());
            refuseToStart(
                QStringLiteral("站点 %1 已经有代理在线（%2），本代理不启动").arg(m_config.site, who));
            return;
        }
        // Running is set before the reconnection, so the new connection's onConnected says online
        // and sends.
        m_phase = Phase::Running;
        // The connection that runs the site has the last will; it replaces the check's.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_client->stop();
                connectBroker(true);
                m_client->subscribe(sitetopics::content(m_config.fleet, m_config.site));
                m_client->start();
            },
            Qt::QueuedConnection);
    } else if (retained) {
        m_otherIdentity = payload;
    }
}

void SiteAgent::sayOnline()
{
    const QJsonObject identity{
        {QStringLiteral("host"), m_config.host},
        {QStringLiteral("pid"), m_config.pid},
        {QStringLiteral("started"), QDateTime::currentDateTime().toString(Qt::ISODate)}};
    m_client->publish(sitetopics::agent(m_config.fleet, m_config.site),
                      QJsonDocument(identity).toJson(QJsonDocument::Compact), 1, true);
    m_client->publish(sitetopics::availability(m_config.fleet, m_config.site), "online", 1, true);
    // These are the first state publishes: the states set in start were held back because
    // publishState does nothing outside Running.
    for (const Sign& sign : m_config.signs)
        publishState(sign.name);
}

bool SiteAgent::loadStoredContent()
{
    QFile file(statePath(kContentFile));
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly)) {
        emit note(QStringLiteral("无法读取 %1：%2").arg(file.fileName(), file.errorString()));
        return false;
    }
    // One byte past the limit is read, so an oversized file still fails the size test rather than
    // being cut to a plausible length.
    const QByteArray bytes = file.read(sitecontent::kMostBytes + 1);
    Status error;
    // Held revision 0 accepts any stored revision, while fleet, site and signature are checked
    // again against the current configuration.
    auto content = readSiteContent(bytes, m_config.trusted, m_config.fleet, m_config.site, 0, &error);
    if (!content) {
        emit note(QStringLiteral("保存的内容不能用：%1").arg(error.message));
        return false;
    }
    // The raw bytes are kept so takeContent can skip an identical retained copy.
    m_message = bytes;
    m_content = std::move(content);
    m_screen = std::make_shared<const ScreenContent>(m_content->content);
    return true;
}

void SiteAgent::loadHeld()
{
    QFile file(statePath(kHeldFile));
    // A missing or unreadable file leaves m_held empty, so every sign is sent to; JSON that is not
    // an object reads as empty.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        m_held.insert(it.key(), it.value().toString());
}

Status SiteAgent::saveHeld() const
{
    QJsonObject object;
    for (auto it = m_held.begin(); it != m_held.end(); ++it)
        object.insert(it.key(), it.value());
    return writeFileAtomically(statePath(kHeldFile), QJsonDocument(object).toJson());
}

void SiteAgent::takeContent(const QByteArray& payload)
{
    // The retained message again after a reconnection, or a cleared topic.
    if (payload.isEmpty() || payload == m_message)
        return;
    Status error;
    // heldRevision is the accepted content's revision, so only a strictly newer message passes.
    auto content =
        readSiteContent(payload, m_config.trusted, m_config.fleet, m_config.site, heldRevision(), &error);
    if (!content) {
        refuseContent(error.message);
        return;
    }
    // Saved before memory is updated: if the save fails, the old content stays in force and disk
    // and memory stay in step.
    if (const Status saved = writeFileAtomically(statePath(kContentFile), payload); !saved) {
        refuseContent(saved.message);
        return;
    }
    m_message = payload;
    m_content = std::move(content);
    m_screen = std::make_shared<const ScreenContent>(m_content->content);
    emit note(QStringLiteral("收到内容，版本 %1").arg(m_content->revision));
    // A round under way keeps its own digest; sendNow then only marks another round, which picks
    // up this content.
    sendNow();
}

// The signs keep what they show; each state says why nothing changed.
void SiteAgent::refuseContent(const QString& why)
{
    const QString message = QStringLiteral("拒绝了收到的内容：%1").arg(why);
    emit note(message);
    for (const Sign& sign : m_config.signs) {
        SiteSignState& s = m_states[sign.name];
        if (s.state == SiteSignState::Sending)
            continue; // its end says how the send went; the refusal is in the log
        // Only the message changes, so the published state still names the revision and digest the
        // sign holds.
        s.message = message;
        publishState(sign.name);
    }
}

void SiteAgent::sendNow()
{
    if (!m_screen || m_phase != Phase::Running)
        return;
    // One send at a time; a request made meanwhile is run from onSendFinished.
    if (m_send) {
        m_sendAgain = true;
        return;
    }
    m_sendAgain = false;
    m_retry.stop();
    m_sending.clear();
    // Fixed for the whole round, so confirmations are recorded against what was sent even if new
    // content arrives mid-round.
    m_sendingDigest = digest();
    m_sendingRevision = m_content->revision;
    for (const Sign& sign : m_config.signs) {
        // A sign already holding the digest is skipped, and Done is republished only if its state
        // is not already Done at this revision.
        if (m_held.value(sign.name) == m_sendingDigest) {
            const SiteSignState& s = m_states[sign.name];
            if (s.state != SiteSignState::Done || s.revision != m_sendingRevision)
                setState(sign.name, SiteSignState::Done, QString());
            continue;
        }
        m_sending.append(sign);
        setState(sign.name, SiteSignState::Waiting, QString());
    }
    // When every sign holds the content, no send starts and the retry stays stopped.
    if (m_sending.isEmpty())
        return;
    // The order of m_sending defines the indices that FleetSend's signals carry.
    m_send = std::make_unique<FleetSend>(m_screen, m_sending, m_virtualSign->resolver());
    connect(m_send.get(), &FleetSend::signStarted, this, &SiteAgent::onSignStarted);
    connect(m_send.get(), &FleetSend::signFinished, this, &SiteAgent::onSignFinished);
    connect(m_send.get(), &FleetSend::finished, this, &SiteAgent::onSendFinished);
    m_send->start();
}

void SiteAgent::onSignStarted(int index)
{
    setState(m_sending.at(index).name, SiteSignState::Sending, QString());
}

void SiteAgent::onSignFinished(int index)
{
    const QString name = m_sending.at(index).name;
    const SignOutcome& outcome = m_send->outcomes().at(index);
    if (outcome.state != SignOutcome::Done) {
        setState(name, SiteSignState::Failed, outcome.message);
        return;
    }
    // Recorded and saved per sign as soon as its card confirms, so a restart mid-round skips the
    // cards already done.
    m_held.insert(name, m_sendingDigest);
    const Status saved = saveHeld();
    // A failed save still marks the sign Done, carrying the save error as its message.
    setState(name, SiteSignState::Done, saved ? QString() : saved.message);
}

void SiteAgent::onSendFinished()
{
    const QList<SignOutcome>& outcomes = m_send->outcomes();
    // An empty outcome list counts as all done.
    const bool allDone = std::all_of(outcomes.begin(), outcomes.end(),
                                     [](const SignOutcome& o) { return o.state == SignOutcome::Done; });
    // Example: the first failed round waits 30 000 ms, then 60 000, 120 000, and so on up to 900
    // 000; any fully successful round resets the delay to 0.
    m_retryMs = allDone ? 0 : std::min(m_retryMs ? m_retryMs * 2 : kFirstRetryMs, kLongestRetryMs);
    // The retry runs sendNow, which recomputes the list from m_held rather than resending only the
    // failed signs.
    if (!allDone)
        m_retry.start(m_retryMs);
    // Released and deleted later because this runs inside the FleetSend's own signal; m_send is
    // then null, so sendNow can start again.
    m_send.release()->deleteLater();
    // sendNow stops the retry just armed above and starts its own round.
    if (m_sendAgain)
        sendNow();
}

void SiteAgent::setState(const QString& sign, SiteSignState::Kind kind, const QString& message)
{
    SiteSignState& s = m_states[sign];
    s.state = kind;
    // Every state, even Waiting or Failed, carries the round's revision and digest, so readers
    // know which content it is about.
    s.revision = m_sendingRevision;
    s.digest = m_sendingDigest;
    s.message = message;
    s.time = QDateTime::currentDateTime();
    publishState(sign);
}

void SiteAgent::publishState(const QString& sign)
{
    if (m_phase != Phase::Running || !m_client)
        return;
    QString error;
    // Retained and per sign; a refused publish is only logged, and the state stays in m_states.
    if (m_client->publish(sitetopics::signState(m_config.fleet, m_config.site, sign),
                          encodeSignState(m_states.value(sign)), 1, true, &error) < 0)
        emit note(QStringLiteral("无法发布 %1 的状态：%2").arg(sign, error));
}

} // namespace dotsign
