#pragma once
// The page for phones and its JSON API, served over plain HTTP.
//
// For tests, `dotsign-cli serve` reads two environment variables:
// DOTSIGN_SESSION_SECONDS=N ends sessions after N seconds without a request
// and after N seconds in all; DOTSIGN_SERVICE_SESSION_IDLE_SECONDS=N only
// after N seconds without a request. Otherwise sessions end after 30 minutes
// idle and 12 hours in all.
//
// What protects it:
// - it listens on 127.0.0.1 unless the operator opens it to the network;
// - on loopback the Host header must name the loopback address or
//   "localhost" with our port, so a site that rebinds its name to 127.0.0.1
//   gets nothing;
// - everything but the page's files, the session question, the login and
//   the first password needs a session; the first password may be set only
//   from this computer or with the printed token;
// - every changing request needs the session's CSRF token in X-CSRF-Token,
//   and an Origin header, when sent, must be the page's own;
// - bodies over 64 KiB are refused before anything reads them, and a
//   connection that sends more than that without waiting for an answer is
//   answered 413 and closed (the HTTP library keeps a whole request in
//   memory before handing it over);
// - logins are limited per address, changes per session.

#include "service/access.h"
#include "service/signservice.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerResponse>

class QTcpServer;

namespace dotsign {

constexpr qint64 kMaxRequestBody = 64 * 1024;

class WebServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    WebServer(SignService& service, AccessControl& access, QObject* parent = nullptr);

    // Listens on `address`:`port` (0: any free port); the failure names the
    // address and the system's reason.
    Status listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return m_port; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Call;
    QHttpServerResponse route(Call& call);
    QHttpServerResponse staticFile(const QString& path) const;
    QHttpServerResponse session(Call& call);
    QHttpServerResponse login(Call& call, bool setup);
    QHttpServerResponse signImage(Call& call, const QString& name);
    QHttpServerResponse editZone(Call& call, const QStringList& parts);
    bool hostAllowed(const QHttpServerRequest& request) const;

    SignService& m_service;
    AccessControl& m_access;
    QHostAddress m_address;
    quint16 m_port = 0;
};

} // namespace dotsign
