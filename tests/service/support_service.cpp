/*
 * Shared support for the service tests: a prepared project with a virtual card, and a small HTTP
 * client. ServiceProject prepares the sample project in a temporary folder, splits program 1 into
 * two zones if needed, binds zone 1 to price.txt, saves, starts the card and points signs.ini at
 * its port. `ok` turns true only after all of that succeeds. http, https and rawHttp all go
 * through exchange, which connects, writes the request, reads until Content-Length is met or the
 * peer closes, then parses the status and headers. waitFor drives the event loop for every wait.
 */
#include "support_service.h"

#include "fleet/fleetsend.h"
#include "project/databinding.h"
#include "project/projectfile.h"
#include "project/projectfolder.h"
#include "render/fonts.h"
#include "render/ledplanes.h"
#include "sim/cardcontent.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace dotsign::test {

ServiceProject::ServiceProject()
{
    installLedFontSubstitutions();
    ProjectDocument state;
    // The sample must prepare, load and hold at least two programs; otherwise the constructor
    // returns with `ok` still false.
    if (!prepareProjectFolder(state, root.path(), QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project")).ok ||
        !LoadProject(state, state.projectFilePath).ok || state.screen.programCount < 2)
        return;
    file = state.projectFilePath;
    folder = QFileInfo(file).absolutePath();
    dataFile = QDir(folder).filePath(QStringLiteral("price.txt"));
    // The data file is written before zone 1 is bound to it below.
    writeData("今日金价 485 元/克\n");
    ProgramRecord& first = state.program(1);
    // Example: a 32-row zone at y 0 becomes zone 1 at y 0 with 16 rows and zone 2 at y 16 with 16
    // rows; an odd height loses its last row.
    if (first.zoneCount < 2) {
        // Two zones one above the other, so one can be bound and one edited.
        first.zoneCount = 2;
        first.zone(2) = first.zone(1);
        first.zone(1).zoneHeight /= 2;
        first.zone(2).zoneY = first.zone(1).zoneY + first.zone(1).zoneHeight;
        first.zone(2).zoneHeight = first.zone(1).zoneHeight;
    }
    first.zone(2).zoneType = ZoneText;
    first.zone(2).zoneText = QStringLiteral("欢迎光临");
    first.zone(2).webEditable = true;
    state.zone(2, 2).webEditable = false;
    DataBinding binding;
    binding.file = QStringLiteral("price.txt");
    // The project is saved only after binding, so load() and the service both read the bound zone.
    if (!bindZone(state, 1, 1, binding).ok || !SaveProject(state, file).ok)
        return;
    if (!card.start().ok)
        return;
    QFile signs(QDir(folder).filePath(QStringLiteral("signs.ini")));
    if (!signs.open(QIODevice::WriteOnly))
        return;
    // One sign, "door", whose link is the virtual card's port path.
    signs.write("[door]\nlink = " + card.portPath().toUtf8() + "\n");
    ok = true;
}

// The bytes go to a ".new" sibling first; the old file is then removed and the new one renamed in
// its place. If the open fails, the data file is left unchanged.
void ServiceProject::writeData(const QByteArray& bytes) const
{
    QFile f(dataFile + QStringLiteral(".new"));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(bytes);
        f.close();
        QFile::remove(dataFile);
        QFile::rename(f.fileName(), dataFile);
    }
}

// LoadProject's status is ignored here; a failed load returns whatever state it left.
ProjectDocument ServiceProject::load() const
{
    ProjectDocument state;
    state.setProjectFile(file);
    state.defaultProjectFilePath = file;
    LoadProject(state, file);
    copyScreenToHardwareSettings(state);
    return state;
}

bool cardHolds(const VirtualCard& card, const ProjectDocument& project)
{
    // The project is copied so that copying screen settings into hardware settings never changes
    // the caller's document.
    ProjectDocument state = project;
    copyScreenToHardwareSettings(state);
    auto planes = std::make_unique<LedPlanes>();
    const ScreenContent rendered = renderScreen(state, *planes).content;
    const SignContent held =
        signContentFromCard(card, state.screen.screenWidth, state.screen.screenHeight, 1);
    // The check fails when nothing renders or the card holds a different number of programs.
    if (rendered.programs.empty() || held.programs.size() != static_cast<qsizetype>(rendered.programs.size()))
        return false;
    for (size_t i = 0; i < rendered.programs.size(); ++i) {
        const QByteArray& stream = rendered.programs[i].stream.bytes;
        // Only the first stream.size() bytes of each held program are compared, so extra bytes
        // after the stream on the card do not matter.
        if (held.programs.at(static_cast<qsizetype>(i)).data.left(stream.size()) != stream)
            return false;
    }
    return true;
}

// Blank lines are skipped; a line that is not a JSON object appends an empty object, so positions
// still match the file.
QList<QJsonObject> journalLines(const QString& path)
{
    QList<QJsonObject> lines;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                lines.append(QJsonDocument::fromJson(line).object());
    return lines;
}

// Each pass waits at most 20 ms for events. done() is asked once more at the end, so a condition
// met right at the deadline still counts.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// Returns the first header whose name matches ignoring case, or an empty array when none does.
QByteArray HttpReply::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

QByteArray HttpReply::cookie() const
{
    for (const auto& [key, value] : headers)
        if (key.compare("Set-Cookie", Qt::CaseInsensitive) == 0 && value.startsWith("dotsign_session="))
            return value.mid(16, value.indexOf(';') - 16);
    return QByteArray();
}

namespace {

QByteArray requestHead(const QString& host, quint16 port, const QByteArray& method, const QByteArray& path,
                       qsizetype bodySize, const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QByteArray request = method + ' ' + path + " HTTP/1.1\r\n";
    bool ownHost = false;
    for (const auto& [key, value] : headers)
        ownHost = ownHost || key.compare("Host", Qt::CaseInsensitive) == 0;
    if (!ownHost)
        request += "Host: " + host.toUtf8() + ':' + QByteArray::number(port) + "\r\n";
    for (const auto& [key, value] : headers)
        request += key + ": " + value + "\r\n";
    request += "Content-Length: " + QByteArray::number(bodySize) + "\r\nConnection: close\r\n\r\n";
    return request;
}

// Every connect or handshake failure returns status 0 with no headers or body.
HttpReply exchange(const QString& host, quint16 port, const QByteArray& head, const QByteArray& body,
                   const QString& from, bool tls = false, QSslCertificate* seen = nullptr)
{
    QSslSocket socket;
    // Binding a distinct loopback address first lets the server see each call as a separate
    // client.
    if (!from.isEmpty())
        socket.bind(QHostAddress(from));
    HttpReply reply;
    if (tls) {
        // Peer verification is off, so a self-signed test certificate completes the handshake;
        // `seen` receives it for the test to inspect.
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.connectToHostEncrypted(host, port);
        if (!waitFor(
                [&] { return socket.isEncrypted() || socket.state() == QAbstractSocket::UnconnectedState; },
                5000) ||
            !socket.isEncrypted())
            return reply;
        if (seen)
            *seen = socket.peerCertificate();
    } else {
        socket.connectToHost(host, port);
        if (!waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000))
            return reply;
    }
    socket.write(head);
    // A large body goes out in pieces; the server may cut it off halfway.
    for (qsizetype at = 0; at < body.size() && socket.state() == QAbstractSocket::ConnectedState;
         at += 65536) {
        socket.write(body.mid(at, 65536));
        waitFor(
            [&] { return socket.bytesToWrite() == 0 || socket.state() != QAbstractSocket::ConnectedState; },
            5000);
    }
    // The answer is complete at its Content-Length, or when the server closes.
    QByteArray raw;
    // Example: with the blank line at offset 100 and "Content-Length: 5", the reply is complete at
    // 109 bytes. A reply without Content-Length in its head is never complete and is read until
    // the peer closes.
    const auto complete = [&] {
        const qsizetype end = raw.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const qsizetype at = raw.toLower().indexOf("\ncontent-length:");
        if (at < 0 || at > end)
            return false;
        const qsizetype length = raw.mid(at + 16, raw.indexOf('\n', at + 1) - at - 16).trimmed().toLongLong();
        return raw.size() >= end + 4 + length;
    };
    waitFor([&] {
        raw += socket.readAll();
        return complete() || socket.state() == QAbstractSocket::UnconnectedState;
    });
    // One last read picks up bytes that arrived together with the close.
    raw += socket.readAll();
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return reply;
    // Head lines are split on '\n' only; the trimmed() calls strip the trailing '\r' from header
    // names and values.
    const QList<QByteArray> lines = raw.left(end).split('\n');
    // The status is the second space-separated word of the first line: "HTTP/1.1 200 OK" gives
    // 200.
    reply.status = lines.value(0).split(' ').value(1).toInt();
    for (int i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            reply.headers.append({lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
    }
    // The body is everything after the blank line and is not cut at Content-Length.
    reply.body = raw.mid(end + 4);
    return reply;
}

} // namespace

HttpReply http(const QString& host, quint16 port, const QByteArray& method, const QByteArray& path,
               const QByteArray& body, const QList<QPair<QByteArray, QByteArray>>& headers,
               const QString& from)
{
    return exchange(host, port, requestHead(host, port, method, path, body.size(), headers), body, from);
}

HttpReply https(const QString& host, quint16 port, const QByteArray& method, const QByteArray& path,
                const QByteArray& body, const QList<QPair<QByteArray, QByteArray>>& headers,
                QSslCertificate* seen)
{
    return exchange(host, port, requestHead(host, port, method, path, body.size(), headers), body, QString(),
                    true, seen);
}

HttpReply rawHttp(const QString& host, quint16 port, const QByteArray& request)
{
    // Neither a Host nor a Content-Length is added; the request is sent exactly as given.
    return exchange(host, port, request, QByteArray(), QString());
}

} // namespace dotsign::test
