#pragma once
// The page for phones and its JSON API, served over plain HTTP or, given a
// certificate and key, over HTTPS (and then only HTTPS: a plain request to
// the port fails its handshake). Over HTTPS the session cookie is Secure.
//
// For tests, `dotsign-cli serve` reads two environment variables:
// DOTSIGN_SESSION_SECONDS=N ends sessions after N seconds without a request
// and after N seconds in all; DOTSIGN_SERVICE_SESSION_IDLE_SECONDS=N only
// after N seconds without a request. Otherwise sessions end after 30 minutes
// idle and 12 hours in all.
//
// Every request passes the same checks, in this order, before its route
// sees it:
// - its framing: two different Content-Length headers, or Content-Length
//   with Transfer-Encoding, are refused and the connection closed;
// - its Host header must name this service (see HostPolicy), so a site that
//   rebinds its name to this machine gets nothing;
// - bodies over 64 KiB are refused (the listening socket already cuts off a
//   connection that sends more without waiting for an answer);
// - a changing request's Origin, when sent, must be the page's own, and
//   its body a JSON object;
// - everything but the page's files, the session question, the login and
//   the first password needs a session; the first password may be set only
//   from this computer (a loopback peer that names a loopback Host) or with
//   the setup token printed at start;
// - every changing request needs the session's CSRF token in X-CSRF-Token,
//   and changes are limited per session (logging out never is);
// - logins and token guesses are limited per address.

#include "service/access.h"
#include "service/boundedtcpserver.h"
#include "service/hostpolicy.h"
#include "service/signservice.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <optional>

namespace dotsign {

constexpr qint64 kMaxRequestBody = 64 * 1024;

struct WebOptions
{
    QStringList hostNames; // names besides this machine's own under which the page is reached
    ConnectionLimits connections;
    std::optional<QSslConfiguration> tls; // HTTPS with this certificate and key
};

class WebServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    WebServer(SignService& service, AccessControl& access, WebOptions options = {},
              QObject* parent = nullptr);

    // Listens on `address`:`port` (0: any free port); the failure names the
    // address and the system's reason.
    Status listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return m_port; }
    // Where a person on this computer opens the page, e.g. "http://127.0.0.1:8080/"
    // or "https://127.0.0.1:8080/".
    QString localUrl() const;
    int connectionCount() const;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Call; // one request on its way through the checks and its route
    using Method = QHttpServerRequest::Method;
    using Handler = QHttpServerResponse (WebServer::*)(Call&);
    using Check = std::optional<QHttpServerResponse> (WebServer::*)(Call&);
    enum class Gate {
        Open,            // anyone
        Session,         // a logged-in page
        Change,          // a logged-in page, with its CSRF token, within the change limit
        UnlimitedChange, // a logged-in page with its CSRF token (logging out)
    };
    struct Route
    {
        Method method;
        QStringList pattern; // path segments after "api"; "*" matches any one
        Gate gate;
        Handler handler;
    };
    static const QList<Route>& routes();

    QHttpServerResponse answer(Call& call);
    std::optional<QHttpServerResponse> checkFraming(Call& call);
    std::optional<QHttpServerResponse> checkHost(Call& call);
    std::optional<QHttpServerResponse> checkSize(Call& call);
    std::optional<QHttpServerResponse> checkOriginAndBody(Call& call);
    std::optional<QHttpServerResponse> checkGate(Call& call, Gate gate);

    QHttpServerResponse staticFile(const QString& path) const;
    QHttpServerResponse session(Call& call);
    QHttpServerResponse login(Call& call);
    QHttpServerResponse setup(Call& call);
    QHttpServerResponse logout(Call& call);
    QHttpServerResponse signs(Call& call);
    QHttpServerResponse signImage(Call& call);
    QHttpServerResponse sites(Call& call);
    QHttpServerResponse zones(Call& call);
    QHttpServerResponse findings(Call& call);
    QHttpServerResponse sendNow(Call& call);
    QHttpServerResponse editZone(Call& call);
    QHttpServerResponse startSession(Call& call);
    QByteArray scheme() const { return m_options.tls ? "https" : "http"; }
    QByteArray cookieAttributes() const;

    SignService& m_service;
    AccessControl& m_access;
    WebOptions m_options;
    HostPolicy m_hosts;
    BoundedTcpServer* m_server = nullptr; // owned by the HTTP library once bound
    quint16 m_port = 0;
};

} // namespace dotsign
