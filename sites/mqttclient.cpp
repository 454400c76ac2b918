/*
 * Wraps libmosquitto in an MQTT v5 client that runs on Qt's event loop instead of a library
 * thread. Socket notifiers run the library's read and write steps, a timer runs its misc step for
 * keep-alives, and afterLoop checks the result of each step. start creates the handle and calls
 * connectNow. Every failure, whether a refusal, a timeout or a dropped socket, ends in lost, which
 * removes the watchers and schedules a jittered, doubling retry. Topics are remembered so that
 * onConnect can subscribe to them again on each connection. The static callbacks get the client
 * back through the userdata pointer given to mosquitto_new.
 */
#include "sites/mqttclient.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <sys/socket.h>

namespace dotsign {

namespace {

// The first retry comes about 1 s after a failure, and each later one waits twice as long, up to
// 60 s. scheduleRetry spreads every wait by ±25%.
constexpr int kFirstBackoffMs = 1000;
constexpr int kMostBackoffMs = 60000;
// A broker that takes the connection but does not answer (frozen, or not a
// broker at all) is left after this long.
constexpr int kConnectTimeoutMs = 15000;

// The operator's messages, translated in the "MqttClient" context.
struct Message
{
    Q_DECLARE_TR_FUNCTIONS(MqttClient)
};

void initLibrary()
{
    // A function-local static initialiser runs mosquitto_lib_init once per process, however many
    // clients are built, and C++ makes that first run thread-safe.
    static const bool done = [] {
        mosquitto_lib_init();
        return true;
    }();
    (void)done;
}

// MOSQ_ERR_ERRNO means the library left the cause in errno, so errno must still hold that call's
// value when this runs.
QString libraryError(int rc)
{
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}

// Gives the library's text for the code followed by the code in hex, padded to two digits: 0x87
// ends in "(0x87)" and 5 ends in "(0x05)".
QString reasonText(int reasonCode)
{
    return QStringLiteral("%1 (0x%2)")
        .arg(QString::fromUtf8(mosquitto_reason_string(reasonCode)))
        .arg(reasonCode, 2, 16, QLatin1Char('0'));
}

// The broker will not have this account (a wrong password, a banned or
// unknown client), as opposed to being busy or unavailable for a while.
bool refusesTheAccount(int reasonCode)
{
    return reasonCode == MQTT_RC_BAD_USERNAME_OR_PASSWORD || reasonCode == MQTT_RC_NOT_AUTHORIZED ||
           reasonCode == MQTT_RC_BANNED || reasonCode == MQTT_RC_BAD_AUTHENTICATION_METHOD;
}

} // namespace

std::optional<MqttSettings> MqttSettings::fromUrl(const QString& url, QString* error)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme();
    if (!parsed.isValid() || (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts")) ||
        parsed.host().isEmpty() || !parsed.userInfo().isEmpty() ||
        (!parsed.path().isEmpty() && parsed.path() != QLatin1String("/")) || parsed.hasQuery() ||
        parsed.hasFragment()) {
        if (error)
            *error = Message::tr("代理服务器地址“%1”应为 mqtt://主机:端口 或 mqtts://主机:端口").arg(url);
        return std::nullopt;
    }
    MqttSettings settings;
    settings.tls = scheme == QLatin1String("mqtts");
    settings.host = parsed.host();
    settings.port = parsed.port(settings.tls ? 8883 : 1883);
    if (settings.port < 1 || settings.port > 65535) {
        if (error)
            *error = Message::tr("代理服务器地址“%1”的端口不对").arg(url);
        return std::nullopt;
    }
    return settings;
}

// Lets the unique_ptr free the handle with mosquitto_destroy.
void MqttClient::Deleter::operator()(mosquitto* m) const
{
    mosquitto_destroy(m);
}

MqttClient::MqttClient(MqttSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings))
{
    initLibrary();
    // libmosquitto refuses to connect with less, and would refuse again at
    // every attempt.
    m_settings.keepAliveSeconds = std::max(5, m_settings.keepAliveSeconds);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &MqttClient::connectNow);
    m_connectTimeout.setSingleShot(true);
    m_connectTimeout.setInterval(kConnectTimeoutMs);
    // A silent broker is handled like any other failure: lost reports it and schedules the next
    // attempt.
    connect(&m_connectTimeout, &QTimer::timeout, this, [this] {
        lost(Message::tr("代理服务器 %1:%2 在 %3 秒内没有应答")
                 .arg(m_settings.host)
                 .arg(m_settings.port)
                 .arg(kConnectTimeoutMs / 1000));
    });
    // The library sends a keep-alive when none went out for its interval;
    // a quarter of it is often enough to never be late by much.
    m_misc.setInterval(m_settings.keepAliveSeconds * 250);
    // With the smallest keep-alive of 5 s the misc step runs every 1250 ms; with 60 s it runs
    // every 15 s.
    connect(&m_misc, &QTimer::timeout, this, [this] {
        if (m_mosq)
            afterLoop(mosquitto_loop_misc(m_mosq.get()));
    });
}

// Unlike stop, no disconnect is sent; the handle is freed along with the members.
MqttClient::~MqttClient()
{
    unwatchSocket();
}

void MqttClient::start()
{
    if (m_running)
        return;
    m_running = true;
    m_backoffMs = 0;
    const QByteArray id = m_settings.clientId.toUtf8();
    // The session is clean, and an empty id lets the library choose one. `this` becomes the
    // userdata that each static callback casts back.
    m_mosq.reset(mosquitto_new(id.isEmpty() ? nullptr : id.constData(), true, this));
    if (!m_mosq) {
        emit disconnected(Message::tr("无法建立 MQTT 客户端：%1").arg(libraryError(MOSQ_ERR_ERRNO)));
        m_running = false;
        return;
    }
    mosquitto* m = m_mosq.get();
    // Protocol version 5 is set before any connect, so the _v5 callbacks receive MQTT v5 reason
    // codes.
    mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_v5_callback_set(m, &MqttClient::onConnect);
    mosquitto_disconnect_v5_callback_set(m, &MqttClient::onDisconnect);
    mosquitto_message_v5_callback_set(m, &MqttClient::onMessage);
    mosquitto_publish_v5_callback_set(m, &MqttClient::onPublish);
    mosquitto_subscribe_v5_callback_set(m, &MqttClient::onSubscribe);
    if (!m_settings.user.isEmpty())
        mosquitto_username_pw_set(m, m_settings.user.toUtf8().constData(),
                                  m_settings.password.isEmpty() ? nullptr
                                                                : m_settings.password.toUtf8().constData());
    // Without a CA file, the system certificate directory is used as the CA path.
    if (m_settings.tls) {
        const QByteArray ca = m_settings.caFile.toLocal8Bit();
        if (const int rc =
                mosquitto_tls_set(m, ca.isEmpty() ? nullptr : ca.constData(),
                                  ca.isEmpty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr, nullptr);
            rc != MOSQ_ERR_SUCCESS) {
            // A TLS setup failure ends the run without a retry: the handle is dropped and the
            // client is no longer running.
            emit disconnected(
                Message::tr("无法使用 CA 证书 %1：%2").arg(m_settings.caFile, libraryError(rc)));
            m_running = false;
            m_mosq.reset();
            return;
        }
    }
    // The will is set with QoS 1; the broker publishes it if the connection ends without a normal
    // disconnect.
    if (!m_settings.willTopic.isEmpty())
        mosquitto_will_set_v5(m, m_settings.willTopic.toUtf8().constData(),
                              int(m_settings.willPayload.size()), m_settings.willPayload.constData(), 1,
                              m_settings.willRetain, nullptr);
    // With the attempts reset, the first connectNow passes host, port and keep-alive; every later
    // attempt reconnects with the values stored then.
    m_attempts = 0;
    m_everConnected = false;
    connectNow();
}

void MqttClient::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_retry.stop();
    m_misc.stop();
    m_connectTimeout.stop();
    // A disconnect is sent only over a live connection. The one-packet write pushes it out before
    // the handle is destroyed.
    if (m_mosq && m_connected) {
        mosquitto_disconnect_v5(m_mosq.get(), MQTT_RC_NORMAL_DISCONNECTION, nullptr);
        // The goodbye goes out now: the socket may close right after.
        mosquitto_loop_write(m_mosq.get(), 1);
    }
    m_connected = false;
    unwatchSocket();
    m_mosq.reset();
}

void MqttClient::connectNow()
{
    if (!m_running || !m_mosq)
        return;
    ++m_attempts;
    const int rc = m_everConnected || m_attempts > 1
                       ? mosquitto_reconnect_async(m_mosq.get())
                       : mosquitto_connect_async(m_mosq.get(), m_settings.host.toUtf8().constData(),
                                                 m_settings.port, m_settings.keepAliveSeconds);
    // Failures the library reports at once go through lost and the back-off like any other
    // failure.
    if (rc != MOSQ_ERR_SUCCESS) {
        lost(Message::tr("无法连接代理服务器 %1:%2：%3")
                 .arg(m_settings.host)
                 .arg(m_settings.port)
                 .arg(libraryError(rc)));
        return;
    }
    // While the TCP connect is pending, only writability is watched, and the timeout bounds the
    // attempt even if no socket can be watched.
    m_tcpPending = true;
    m_connectTimeout.start();
    watchSocket();
    m_misc.start();
}

void MqttClient::watchSocket()
{
    // Old notifiers are dropped first, since a reconnect can bring a new descriptor.
    unwatchSocket();
    m_socket = mosquitto_socket(m_mosq.get());
    if (m_socket < 0)
        return;
    m_read = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
    connect(m_read, &QSocketNotifier::activated, this, [this] {
        if (m_mosq)
            afterLoop(mosquitto_loop_read(m_mosq.get(), 1));
    });
    m_write = new QSocketNotifier(m_socket, QSocketNotifier::Write, this);
    connect(m_write, &QSocketNotifier::activated, this, [this] {
        // The first writable event of a pending connect checks its outcome; a refused connect ends
        // in lost instead of a library write.
        if (m_mosq && (!m_tcpPending || tcpConnected()))
            afterLoop(mosquitto_loop_write(m_mosq.get(), 1));
    });
    updateWriteWatch();
}

void MqttClient::unwatchSocket()
{
    // Inside a notifier's own signal it may not be deleted at once; it is
    // switched off first, so a closed socket never wakes the loop again.
    for (QSocketNotifier** n : {&m_read, &m_write})
        if (*n) {
            (*n)->setEnabled(false);
            (*n)->deleteLater();
            *n = nullptr;
        }
    m_socket = -1;
}

bool MqttClient::tcpConnected()
{
    // The socket became writable: the connection was made or refused. The
    // library does not look (a refused one would wake the loop for ever).
    // The library may have met (and so cleared) the socket's error already
    // when it began its TLS handshake: a socket with no peer was refused too.
    int error = 0;
    socklen_t length = sizeof(error);
    // If getsockopt itself fails, its errno becomes the reported error.
    if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    sockaddr_storage peer = {};
    socklen_t peerLength = sizeof(peer);
    if (error == 0 && ::getpeername(m_socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
        error = errno == ENOTCONN ? ECONNREFUSED : errno;
    if (error != 0) {
        lost(Message::tr("无法连接代理服务器 %1:%2：%3")
                 .arg(m_settings.host)
                 .arg(m_settings.port)
                 .arg(QString::fromLocal8Bit(std::strerror(error))));
        return false;
    }
    // The connect is complete: reading starts, and from now on writing is watched only while the
    // library wants to write.
    m_tcpPending = false;
    if (m_read)
        m_read->setEnabled(true);
    return true;
}

void MqttClient::updateWriteWatch()
{
    // While the connection is being made only its outcome is watched (the
    // socket turns writable); then reading always, and writing only while the
    // library has bytes to send: a writable socket would wake the loop for ever.
    if (m_read)
        m_read->setEnabled(!m_tcpPending);
    if (m_write)
        m_write->setEnabled(m_mosq && (m_tcpPending || mosquitto_want_write(m_mosq.get())));
}

void MqttClient::afterLoop(int rc)
{
    if (!m_running || !m_mosq)
        return;
    // A step can succeed and still close or replace the socket. A changed descriptor is reported
    // as a lost connection.
    if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(m_mosq.get()) != m_socket) {
        if (rc == MOSQ_ERR_SUCCESS)
            rc = MOSQ_ERR_CONN_LOST;
        lost(Message::tr("与代理服务器 %1:%2 的连接断开：%3")
                 .arg(m_settings.host)
                 .arg(m_settings.port)
                 .arg(libraryError(rc)));
        return;
    }
    updateWriteWatch();
}

void MqttClient::lost(const QString& why)
{
    unwatchSocket();
    m_misc.stop();
    m_connectTimeout.stop();
    m_tcpPending = false;
    // The connection state is read before it is cleared, so a dropped live connection is always
    // reported.
    const bool was = m_connected;
    m_connected = false;
    // After stop there is no report and no retry.
    if (!m_running)
        return;
    // When a retry is already scheduled for a failed attempt, a second report of the same failure
    // is not emitted.
    if (was || !m_retry.isActive())
        emit disconnected(why);
    scheduleRetry();
}

void MqttClient::scheduleRetry()
{
    if (!m_running || m_retry.isActive())
        return;
    // Waits run 1000, 2000, 4000 and so on up to 32000 ms, then stay at 60000 ms. Both start and a
    // successful connect reset the wait to 0.
    m_backoffMs = m_backoffMs == 0 ? kFirstBackoffMs : std::min(kMostBackoffMs, m_backoffMs * 2);
    // The factor lies between 0.75 and 1.25, so the first wait falls between 750 and 1250 ms.
    const double spread = 0.75 + 0.5 * QRandomGenerator::global()->generateDouble();
    m_retry.start(int(m_backoffMs * spread));
}

// Needs only a handle, not a live connection. It returns the library's message id, or -1 with the
// reason in error.
int MqttClient::publish(const QString& topic, const QByteArray& payload, int qos, bool retain, QString* error)
{
    if (!m_mosq) {
        if (error)
            *error = Message::tr("没有连接代理服务器");
        return -1;
    }
    int mid = 0;
    const int rc = mosquitto_publish_v5(m_mosq.get(), &mid, topic.toUtf8().constData(), int(payload.size()),
                                        payload.constData(), qos, retain, nullptr);
    if (rc != MOSQ_ERR_SUCCESS) {
        if (error)
            *error = Message::tr("无法发布到 %1：%2").arg(topic, libraryError(rc));
        return -1;
    }
    updateWriteWatch();
    return mid;
}

void MqttClient::subscribe(const QString& topic, int qos)
{
    // Each topic is remembered once; subscribing again keeps the QoS it was first given.
    if (!m_topics.contains(topic)) {
        m_topics.append(topic);
        m_qos.append(qos);
    }
    // Without a connection, onConnect subscribes later.
    if (!m_connected)
        return;
    int mid = 0;
    if (mosquitto_subscribe_v5(m_mosq.get(), &mid, topic.toUtf8().constData(), qos, 0, nullptr) ==
        MOSQ_ERR_SUCCESS)
        m_pendingSubscriptions.insert(mid, topic);
    updateWriteWatch();
}

void MqttClient::onConnect(mosquitto*, void* self, int rc, int, const mosquitto_property*)
{
    auto* client = static_cast<MqttClient*>(self);
    if (rc != 0) {
        // Refused (a wrong password, a banned client): tried again after the
        // back-off, as the account may be fixed on the broker meanwhile.
        const QString why = Message::tr("代理服务器 %1:%2 拒绝连接：%3")
                                .arg(client->m_settings.host)
                                .arg(client->m_settings.port)
                                .arg(reasonText(rc));
        // An account refusal also emits connectionRefused, but is still retried after the back-off
        // like any other refusal.
        if (refusesTheAccount(rc))
            emit client->connectionRefused(why);
        client->lost(why);
        return;
    }
    client->m_connected = true;
    client->m_everConnected = true;
    client->m_connectTimeout.stop();
    client->m_backoffMs = 0;
    // Pending message ids from an earlier connection are no longer answered on this one.
    client->m_pendingSubscriptions.clear();
    for (int i = 0; i < client->m_topics.size(); ++i) {
        int mid = 0;
        if (mosquitto_subscribe_v5(client->m_mosq.get(), &mid, client->m_topics.at(i).toUtf8().constData(),
                                   client->m_qos.at(i), 0, nullptr) == MOSQ_ERR_SUCCESS)
            client->m_pendingSubscriptions.insert(mid, client->m_topics.at(i));
    }
    emit client->connected();
    client->updateWriteWatch();
}

void MqttClient::onDisconnect(mosquitto*, void* self, int rc, const mosquitto_property*)
{
    auto* client = static_cast<MqttClient*>(self);
    // Only a live connection is reported here. Earlier failures come through lost directly, and a
    // disconnect caused by stop finds the client no longer running.
    if (client->m_running && client->m_connected)
        client->lost(Message::tr("与代理服务器 %1:%2 的连接断开：%3")
                         .arg(client->m_settings.host)
                         .arg(client->m_settings.port)
                         .arg(rc > 0 && rc < 0x80 ? libraryError(rc) : reasonText(rc)));
}

void MqttClient::onMessage(mosquitto*, void* self, const mosquitto_message* message,
                           const mosquitto_property*)
{
    auto* client = static_cast<MqttClient*>(self);
    emit client->messageReceived(QString::fromUtf8(message->topic),
                                 QByteArray(static_cast<const char*>(message->payload), message->payloadlen),
                                 message->retain);
}

void MqttClient::onPublish(mosquitto*, void* self, int mid, int reasonCode, const mosquitto_property*)
{
    auto* client = static_cast<MqttClient*>(self);
    // MQTT v5 reason codes below 0x80 mean success.
    emit client->published(mid, reasonCode < 0x80, reasonCode < 0x80 ? QString() : reasonText(reasonCode));
}

void MqttClient::onSubscribe(mosquitto*, void* self, int mid, int count, const int* granted,
                             const mosquitto_property*)
{
    auto* client = static_cast<MqttClient*>(self);
    // take removes the entry; an unknown id gives an empty topic.
    const QString topic = client->m_pendingSubscriptions.take(mid);
    for (int i = 0; i < count; ++i)
        if (granted[i] >= 0x80)
            emit client->subscriptionRefused(topic, reasonText(granted[i]));
}

} // namespace dotsign
