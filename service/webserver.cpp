#include "service/webserver.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace dotsign {

namespace {

using HttpStatus = QHttpServerResponder::StatusCode;

// A request line, headers and a body of at most kMaxRequestBody; anything
// longer without an answer in between is not a request we would take.
constexpr qint64 kMaxUnansweredBytes = kMaxRequestBody + 16 * 1024;

QString say(bool english, const char* zh, const char* en)
{
    return QString::fromUtf8(english ? en : zh);
}

// Counts what each connection sends between two answers, and cuts off a
// connection that sends more than a request may hold: the HTTP library
// would otherwise keep collecting a body of any size in memory.
class BoundedTcpServer : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr handle) override
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        auto unanswered = std::make_shared<qint64>(0);
        // Connected before the HTTP library's own slot, so this runs first.
        connect(socket, &QTcpSocket::readyRead, socket, [socket, unanswered] {
            *unanswered += socket->bytesAvailable();
            if (*unanswered <= kMaxUnansweredBytes)
                return;
            socket->write(
                "HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\n"
                "Connection: close\r\nContent-Length: 30\r\n\r\n{\"error\":\"request too large\"}\n");
            socket->flush();
            socket->abort();
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, [unanswered] { *unanswered = 0; });
        addPendingConnection(socket);
    }
};

QJsonObject errorJson(const QString& message)
{
    return QJsonObject{{QStringLiteral("error"), message}};
}

QHttpServerResponse error(HttpStatus code, const QString& message)
{
    return QHttpServerResponse(errorJson(message), code);
}

// en when the browser prefers English to Chinese, by the q-values of Accept-Language.
bool prefersEnglish(const QByteArray& header)
{
    double best = -1;
    bool english = false;
    for (const QByteArray& part : header.split(',')) {
        const QList<QByteArray> fields = part.trimmed().split(';');
        const QByteArray tag = fields.value(0).trimmed().toLower();
        double q = 1.0;
        for (int i = 1; i < fields.size(); ++i)
            if (fields.at(i).trimmed().startsWith("q="))
                q = fields.at(i).trimmed().mid(2).toDouble();
        const bool en = tag == "en" || tag.startsWith("en-");
        const bool zh = tag == "zh" || tag.startsWith("zh-");
        if ((en || zh) && q > best) {
            best = q;
            english = en;
        }
    }
    return english;
}

QByteArray cookieValue(const QByteArray& header, const QByteArray& name)
{
    for (const QByteArray& part : header.split(';')) {
        const QByteArray item = part.trimmed();
        if (item.startsWith(name + '='))
            return item.mid(name.size() + 1);
    }
    return QByteArray();
}

QByteArray mimeFor(const QString& path)
{
    if (path.endsWith(QLatin1String(".html")))
        return "text/html; charset=utf-8";
    if (path.endsWith(QLatin1String(".js")))
        return "text/javascript; charset=utf-8";
    if (path.endsWith(QLatin1String(".css")))
        return "text/css; charset=utf-8";
    if (path.endsWith(QLatin1String(".png")))
        return "image/png";
    if (path.endsWith(QLatin1String(".svg")))
        return "image/svg+xml";
    if (path.endsWith(QLatin1String(".json")))
        return "application/json";
    return "application/octet-stream";
}

QJsonValue isoOrNull(const QDateTime& time)
{
    return time.isValid() ? QJsonValue(time.toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
}

QJsonArray findingsJson(const QList<Finding>& findings)
{
    QJsonArray array;
    for (const Finding& f : findings)
        array.append(
            QJsonObject{{QStringLiteral("severity"),
                         f.severity == Severity::Error ? QStringLiteral("error") : QStringLiteral("warning")},
                        {QStringLiteral("program"), f.program},
                        {QStringLiteral("zone"), f.zone},
                        {QStringLiteral("code"), f.code},
                        {QStringLiteral("message"), f.message}});
    return array;
}

} // namespace

struct WebServer::Call
{
    Call(const QHttpServerRequest& r, QStringList p) : request(r), method(r.method()), parts(std::move(p)) {}
    const QHttpServerRequest& request;
    QHttpServerRequest::Method method;
    QStringList parts; // the path's segments, decoded
    bool english = false;
    QString origin; // the caller's address, for the journal
    bool loopback = false;
    Session* session = nullptr;
    QJsonObject body;
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
    QString say(const char* zh, const char* en) const { return dotsign::say(english, zh, en); }
};

WebServer::WebServer(SignService& service, AccessControl& access, QObject* parent)
    : QAbstractHttpServer(parent), m_service(service), m_access(access)
{}

Status WebServer::listen(const QHostAddress& address, quint16 port)
{
    auto server = std::make_unique<BoundedTcpServer>();
    if (!server->listen(address, port))
        return Status::failure(QStringLiteral("cannot listen on %1:%2: %3")
                                   .arg(address.toString())
                                   .arg(port)
                                   .arg(server->errorString()));
    m_address = address;
    m_port = server->serverPort();
    bind(server.release());
    return Status::success();
}

bool WebServer::hostAllowed(const QHttpServerRequest& request) const
{
    if (!m_address.isLoopback())
        return true;
    const QByteArray host = request.value("Host").toLower();
    const QByteArray port = ':' + QByteArray::number(m_port);
    for (const char* name : {"127.0.0.1", "localhost", "[::1]"})
        if (host == QByteArray(name) + port)
            return true;
    return false;
}

void WebServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    error(HttpStatus::NotFound, QStringLiteral("not found")).write(makeResponder(request, socket));
}

bool WebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QStringList parts;
    for (const QString& segment :
         request.url().path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    Call call(request, parts);
    call.english = prefersEnglish(request.value("Accept-Language"));
    call.origin = request.remoteAddress().toString();
    call.loopback = request.remoteAddress().isLoopback();
    QHttpServerResponse response = route(call);
    response.addHeader("X-Content-Type-Options", "nosniff");
    response.addHeader("X-Frame-Options", "DENY");
    response.addHeader("Referrer-Policy", "no-referrer");
    response.addHeader("Content-Security-Policy",
                       "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
                       "frame-ancestors 'none'; form-action 'self'");
    if (parts.value(0) == QLatin1String("api"))
        response.addHeader("Cache-Control", "no-store");
    for (const auto& [name, value] : std::as_const(call.extraHeaders))
        response.addHeader(name, value);
    response.write(makeResponder(request, socket));
    return true;
}

QHttpServerResponse WebServer::staticFile(const QString& path) const
{
    // Only plain names of files compiled in; nothing reaches the disk.
    if (path.contains(QLatin1Char('/')) || path.startsWith(QLatin1Char('.')))
        return error(HttpStatus::NotFound, QStringLiteral("not found"));
    QFile file(QStringLiteral(":/web/") + path);
    if (!file.open(QIODevice::ReadOnly))
        return error(HttpStatus::NotFound, QStringLiteral("not found"));
    return QHttpServerResponse(mimeFor(path), file.readAll());
}

QHttpServerResponse WebServer::route(Call& call)
{
    using M = QHttpServerRequest::Method;
    const QHttpServerRequest& request = call.request;
    if (!hostAllowed(request))
        return error(HttpStatus::Forbidden, call.say("不接受这个主机名", "this host name is not accepted"));
    if (request.body().size() > kMaxRequestBody)
        return error(HttpStatus::PayloadTooLarge, call.say("请求太大", "the request is too large"));
    const QStringList& parts = call.parts;
    if (parts.value(0) != QLatin1String("api")) {
        if (call.method != M::Get && call.method != M::Head)
            return error(HttpStatus::MethodNotAllowed, QStringLiteral("method not allowed"));
        return staticFile(parts.isEmpty() ? QStringLiteral("index.html") : parts.join(QLatin1Char('/')));
    }

    const bool changing = call.method == M::Post || call.method == M::Put || call.method == M::Delete ||
                          call.method == M::Patch;
    if (changing) {
        const QByteArray origin = request.value("Origin");
        if (!origin.isEmpty() && origin != "http://" + request.value("Host"))
            return error(HttpStatus::Forbidden,
                         call.say("请求来自别的网站，已拒绝", "request from another site refused"));
        if (!request.body().isEmpty()) {
            QJsonParseError parseError;
            const QJsonDocument doc = QJsonDocument::fromJson(request.body(), &parseError);
            if (parseError.error != QJsonParseError::NoError || !doc.isObject())
                return error(HttpStatus::BadRequest,
                             call.say("请求不是JSON对象", "the request is not a JSON object"));
            call.body = doc.object();
        }
    }
    const QString what = parts.mid(1).join(QLatin1Char('/'));
    call.session = m_access.findSession(cookieValue(request.value("Cookie"), "dotsign_session"));
    if (what == QLatin1String("session") && call.method == M::Get)
        return session(call);
    if ((what == QLatin1String("login") || what == QLatin1String("setup")) && call.method == M::Post)
        return login(call, what == QLatin1String("setup"));

    if (!call.session)
        return error(HttpStatus::Unauthorized, call.say("请先登录", "please log in"));
    if (changing) {
        if (!AccessControl::equalConstantTime(request.value("X-CSRF-Token"), call.session->csrf))
            return error(HttpStatus::Forbidden,
                         call.say("请求缺少有效的令牌，已拒绝", "request without a valid token refused"));
        if (!m_access.allowChange(*call.session))
            return error(HttpStatus::TooManyRequests,
                         call.say("修改太频繁，请稍后再试", "too many changes; try again later"));
    }

    if (what == QLatin1String("logout") && call.method == M::Post) {
        m_access.endSession(call.session->id);
        call.extraHeaders.append(
            qMakePair(QByteArray("Set-Cookie"),
                      QByteArray("dotsign_session=; HttpOnly; SameSite=Strict; Path=/; Max-Age=0")));
        return QHttpServerResponse(QJsonObject{{QStringLiteral("ok"), true}});
    }
    if (what == QLatin1String("signs") && call.method == M::Get) {
        QJsonArray array;
        for (const SignView& s : m_service.signs())
            array.append(QJsonObject{{QStringLiteral("name"), s.sign.name},
                                     {QStringLiteral("link"), s.sign.link},
                                     {QStringLiteral("state"), s.state},
                                     {QStringLiteral("progress"), s.progress},
                                     {QStringLiteral("message"), s.message},
                                     {QStringLiteral("lastSent"), isoOrNull(s.lastSent)},
                                     {QStringLiteral("lastOutcome"),
                                      s.lastOutcome.isEmpty() ? QJsonValue() : QJsonValue(s.lastOutcome)}});
        return QHttpServerResponse(array);
    }
    if (parts.size() == 4 && parts.at(1) == QLatin1String("signs") &&
        parts.at(3) == QLatin1String("image.png") && call.method == M::Get)
        return signImage(call, parts.at(2));
    if (what == QLatin1String("zones") && call.method == M::Get) {
        QJsonArray array;
        for (const ZoneView& z : m_service.zones())
            array.append(
                QJsonObject{{QStringLiteral("program"), z.program},
                            {QStringLiteral("zone"), z.zone},
                            {QStringLiteral("programName"), z.programName},
                            {QStringLiteral("text"), z.text},
                            {QStringLiteral("editable"), z.editable},
                            {QStringLiteral("bound"), z.bound},
                            {QStringLiteral("dataFile"), z.bound ? QJsonValue(z.dataFile) : QJsonValue()},
                            {QStringLiteral("maxLength"), kMaxWebZoneText}});
        return QHttpServerResponse(array);
    }
    if (parts.size() == 4 && parts.at(1) == QLatin1String("zones") && call.method == M::Put)
        return editZone(call, parts);
    if (what == QLatin1String("findings") && call.method == M::Get)
        return QHttpServerResponse(findingsJson(m_service.findings(call.english)));
    if (what == QLatin1String("send") && call.method == M::Post) {
        m_service.sendNow(call.origin);
        return QHttpServerResponse(QJsonObject{{QStringLiteral("started"), true}}, HttpStatus::Accepted);
    }
    return error(HttpStatus::NotFound, call.say("没有这个接口", "no such request"));
}

QHttpServerResponse WebServer::session(Call& call)
{
    const bool tokenGiven = m_access.checkToken(
        QString::fromUtf8(call.request.query().queryItemValue(QStringLiteral("token")).toUtf8()));
    QJsonObject o{{QStringLiteral("authenticated"), call.session != nullptr},
                  {QStringLiteral("passwordSet"), m_access.passwordSet()},
                  {QStringLiteral("setupAllowed"), !m_access.passwordSet() && (call.loopback || tokenGiven)},
                  {QStringLiteral("lang"), call.english ? QStringLiteral("en") : QStringLiteral("zh")}};
    if (call.session)
        o.insert(QStringLiteral("csrf"), QString::fromLatin1(call.session->csrf));
    return QHttpServerResponse(o);
}

QHttpServerResponse WebServer::login(Call& call, bool setup)
{
    if (!m_access.allowLogin(call.origin))
        return error(HttpStatus::TooManyRequests,
                     call.say("登录尝试太多，请一分钟后再试", "too many attempts; try again in a minute"));
    const QString password = call.body.value(QStringLiteral("password")).toString();
    const QString token = call.body.value(QStringLiteral("token")).toString();
    const bool tokenOk = !token.isEmpty() && m_access.checkToken(token);
    if (setup) {
        if (m_access.passwordSet() || !(call.loopback || tokenOk))
            return error(
                HttpStatus::Forbidden,
                m_access.passwordSet()
                    ? call.say("密码已经设置过了", "the password is already set")
                    : call.say("只能在本机或用启动时显示的令牌设置密码",
                               "the password can be set only on this computer or with the printed token"));
        const qsizetype length = password.toUcs4().size();
        if (length < m_access.limits().minPasswordLength || length > 256)
            return error(HttpStatus::BadRequest,
                         call.say("密码至少要有8个字符", "the password needs at least 8 characters"));
        if (const Status saved = m_access.setPassword(password); !saved)
            return error(HttpStatus::InternalServerError, saved.message);
    } else if (!tokenOk && !(password.size() <= 256 && m_access.checkPassword(password))) {
        return error(HttpStatus::Unauthorized, call.say("密码不对", "wrong password"));
    }
    if (call.session)
        m_access.endSession(call.session->id);
    const Session& session = m_access.createSession();
    call.extraHeaders.append(qMakePair(QByteArray("Set-Cookie"), "dotsign_session=" + session.id +
                                                                     "; HttpOnly; SameSite=Strict; Path=/"));
    return QHttpServerResponse(QJsonObject{{QStringLiteral("csrf"), QString::fromLatin1(session.csrf)}});
}

QHttpServerResponse WebServer::signImage(Call& call, const QString& name)
{
    const QByteArray png = m_service.picture(name);
    if (png.isEmpty())
        return error(HttpStatus::NotFound, call.say("没有这个显示屏", "no such sign"));
    return QHttpServerResponse("image/png", png);
}

QHttpServerResponse WebServer::editZone(Call& call, const QStringList& parts)
{
    bool okProgram = false, okZone = false;
    const int program = parts.at(2).toInt(&okProgram);
    const int zone = parts.at(3).toInt(&okZone);
    if (!okProgram || !okZone)
        return error(HttpStatus::NotFound, call.say("没有这个分区", "no such zone"));
    const QJsonValue text = call.body.value(QStringLiteral("text"));
    if (!text.isString())
        return error(HttpStatus::BadRequest, call.say("缺少文字", "the text is missing"));
    const EditResult result = m_service.editZone(program, zone, text.toString(), call.origin, call.english);
    if (result.status != 200)
        return error(static_cast<HttpStatus>(result.status), result.error);
    return QHttpServerResponse(QJsonObject{{QStringLiteral("findings"), findingsJson(result.findings)}});
}

} // namespace dotsign
