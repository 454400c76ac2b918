#pragma once
// A connection to the MQTT broker on Qt's event loop: libmosquitto speaks
// MQTT 5 over its socket, and Qt wakes it only when the socket can be read
// or written and when its keep-alive is due, so an idle client costs no
// processor time. A lost or refused connection is tried again after a
// back-off that doubles from 1 s to 60 s, spread by chance (±25%) so that
// hundreds of agents do not come back to a restarted broker at one moment.
// Subscriptions are made again on every connection.
//
// libmosquitto calls back inside the calls made from the event loop; the
// signals are emitted there. A slot may publish or subscribe, but must not
// delete the client (use deleteLater).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>

class QSocketNotifier;
struct mosquitto;
struct mosquitto_message;
struct mqtt5__property;

namespace dotsign {

struct MqttSettings
{
    QString host = QStringLiteral("127.0.0.1");
    int port = 1883;
    bool tls = false; // mqtts://
    QString caFile;   // the CA that signed the broker's certificate (TLS)
    QString user;     // empty: none
    QString password;
    QString clientId;          // empty: the library makes one
    int keepAliveSeconds = 30; // 5 or more (the library's least)
    // The last will: published by the broker when the connection is lost
    // without a goodbye. Empty topic: none.
    QString willTopic;
    QByteArray willPayload;
    bool willRetain = true;

    // "mqtt://HOST:PORT" or "mqtts://HOST:PORT" (port defaults 1883, 8883).
    static std::optional<MqttSettings> fromUrl(const QString& url, QString* error);
};

class MqttClient : public QObject
{
    Q_OBJECT
public:
    explicit MqttClient(MqttSettings settings, QObject* parent = nullptr);
    ~MqttClient() override;

    // Connects, and keeps connecting until stop().
    void start();
    // Says goodbye (no last will) and stops.
    void stop();
    bool isConnected() const { return m_connected; }

    // Subscribes now when connected, and on every later connection.
    void subscribe(const QString& topic, int qos = 1);
    // Queues a message; its id, or -1 when the library refuses it at once
    // (the reason in `error`). published() follows for QoS 1.
    int publish(const QString& topic, const QByteArray& payload, int qos = 1, bool retain = false,
                QString* error = nullptr);

    // The back-off before the next attempt, in milliseconds (for tests).
    int nextRetryMs() const { return m_retry.interval(); }
    int attempts() const { return m_attempts; }

signals:
    void connected();
    // The connection is gone or was refused; `why` is the operator's message.
    void disconnected(const QString& why);
    // The broker refused the account itself (a wrong password, a client it
    // bans; not a broker busy or unavailable for a while); disconnected()
    // follows. Tried again after the back-off all the same: a long-running
    // client may outlive the mistake, a one-shot command should give up.
    void connectionRefused(const QString& why);
    void messageReceived(const QString& topic, const QByteArray& payload, bool retained);
    // The broker acknowledged (ok) or refused (its reason) a QoS 1 message.
    void published(int messageId, bool ok, const QString& reason);
    // A subscription the broker refused.
    void subscriptionRefused(const QString& topic, const QString& reason);

private:
    void connectNow();
    void watchSocket();
    void unwatchSocket();
    void afterLoop(int rc);
    void lost(const QString& why);
    void scheduleRetry();
    void updateWriteWatch();
    bool tcpConnected();

    static void onConnect(mosquitto*, void* self, int rc, int flags, const mqtt5__property* props);
    static void onDisconnect(mosquitto*, void* self, int rc, const mqtt5__property* props);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message,
                          const mqtt5__property* props);
    static void onPublish(mosquitto*, void* self, int mid, int reasonCode, const mqtt5__property* props);
    static void onSubscribe(mosquitto*, void* self, int mid, int count, const int* granted,
                            const mqtt5__property* props);

    struct Deleter
    {
        void operator()(mosquitto* m) const;
    };

    MqttSettings m_settings;
    std::unique_ptr<mosquitto, Deleter> m_mosq;
    QSocketNotifier* m_read = nullptr; // owned as children, removed with deleteLater
    QSocketNotifier* m_write = nullptr;
    int m_socket = -1;
    QTimer m_misc;  // keep-alive and retries of unacknowledged messages
    QTimer m_retry; // single shot: the next attempt
    QTimer m_connectTimeout;
    bool m_tcpPending = false; // the socket's connection is not made yet
    int m_backoffMs = 0;
    int m_attempts = 0;
    bool m_running = false;
    bool m_connected = false;
    bool m_everConnected = false;
    QStringList m_topics;
    QList<int> m_qos;
    QHash<int, QString> m_pendingSubscriptions; // message id -> topic
};

} // namespace dotsign
