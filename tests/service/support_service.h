#pragma once
// What the service tests share: a copy of the sample project with an
// editable zone, a bound zone and its data file, a virtual card on a
// pseudo-terminal as its one sign, and a small HTTP client on real sockets.

#include "project/projectdocument.h"
#include "sim/virtualcard.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include <ostream>

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace dotsign::test {

// Program 1 zone 1 is bound to "price.txt", program 1 zone 2 is a text zone
// the page may edit, and program 2 zone 1 a text zone it may not.
struct ServiceProject
{
    ServiceProject();
    QString file;   // the project file
    QString folder; // its folder
    QString dataFile;
    VirtualCard card;
    QTemporaryDir root;
    bool ok = false;

    // Writes the data file by a rename, as a script replacing it would.
    void writeData(const QByteArray& bytes) const;
    ProjectDocument load() const;
};

// Whether the card holds every program of `project` as a download renders it now.
bool cardHolds(const VirtualCard& card, const ProjectDocument& project);
// The journal's lines, in order.
QList<QJsonObject> journalLines(const QString& path);

// Runs the event loop until `done` is true or `ms` pass; returns `done()`.
bool waitFor(const std::function<bool()>& done, int ms = 20000);

struct HttpReply
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray& name) const;
    QByteArray cookie() const; // dotsign_session value of Set-Cookie
};

// One request on a connection of its own ("Connection: close"). `headers`
// come after Host (unless they give their own Host) and Content-Length.
// `from` is the local address to connect from (any of 127.0.0.0/8 works
// on loopback), so one test can be many clients.
HttpReply http(const QString& host, quint16 port, const QByteArray& method, const QByteArray& path,
               const QByteArray& body = QByteArray(),
               const QList<QPair<QByteArray, QByteArray>>& headers = {}, const QString& from = QString());
// Sends `request` exactly as given (request line, headers, body) and reads the answer.
HttpReply rawHttp(const QString& host, quint16 port, const QByteArray& request);
// As http(), over TLS trusting any certificate; `seen` gets the server's.
// No answer (status 0) when the handshake fails.
HttpReply https(const QString& host, quint16 port, const QByteArray& method, const QByteArray& path,
                const QByteArray& body = QByteArray(),
                const QList<QPair<QByteArray, QByteArray>>& headers = {}, QSslCertificate* seen = nullptr);

} // namespace dotsign::test
