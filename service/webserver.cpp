/*
 * Serves the phone page and its JSON API. handleRequest splits each request's path into decoded
 * segments and builds a Call, which carries the request's language, peer, session, parsed body and
 * queued headers through answer. answer runs the framing, Host and size checks. It sends paths
 * outside "api" to the compiled-in files; for API paths it checks Origin and body, finds a session
 * from the cookies, and gives the call to the first route whose method and pattern match, once
 * that route's gate passes. handleRequest then adds the common security headers and any queued
 * ones, and closes the connection when that was asked for or demanded.
 */
#include "service/webserver.h"

#include "service/servicelanguage.h"
#include "service/webviews.h"

#include <QFile>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QUrl>

namespace dotsign {

namespace {

using HttpStatus = QHttpServerResponder::StatusCode;

// Every refusal has the same shape, a JSON object whose only field is "error", so the page reads
// failures the same way whatever the status.
QHttpServerResponse error(HttpStatus code, const QString& message)
{
    return QHttpServerResponse(QJsonObject{{QStringLiteral("error"), message}}, code);
}

// en when the browser prefers English to Chinese, by the q-values of Accept-Language.
bool prefersEnglish(const QByteArray& header)
{
    // Tags other than en and zh are skipped. Starting best at -1 lets the first en or zh tag win
    // even with q=0, and a later tag replaces it only with a strictly higher q, so ties keep the
    // earlier tag. Example: "zh-CN,zh;q=0.9,en;q=0.8" settles on zh-CN at 1.0 and gives false. An
    // empty header also gives false, so Chinese is the default.
    double best = -1;
    bool english = false;
    for (const QByteArray& part : header.split(',')) {
        const QList<QByteArray> fields = part.trimmed().split(';');
        const QByteArray tag = fields.value(0).trimmed().toLower();
        double q = 1.0;
        for (int i = 1; i < fields.size(); ++i)
            if (fields.at(i).trimmed().startsWith("q="))
                q = fields.at(i).trimmed().mid(2).toDouble();
        // "en" and "en-GB" count, but "eng" does not.
        const bool en = tag == "en" || tag.startsWith("en-");
        const bool zh = tag == "zh" || tag.startsWith("zh-");
        if ((en || zh) && q > best) {
            best = q;
            english = en;
        }
    }
    return english;
}

// Every value the Cookie headers give `name`, in order: a site may plant a
// cookie of the same name ahead of the real one.
QList<QByteArray> cookieValues(const QHttpServerRequest& request, const QByteArray& name)
{
    // Every Cookie header is searched, not only the first, and the '=' after the name must follow
    // at once, so a cookie named "dotsign_session2" is never taken for "dotsign_session".
    QList<QByteArray> values;
    for (const auto& [key, value] : request.headers()) {
        if (key.compare("Cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& part : value.split(';')) {
            const QByteArray item = part.trimmed();
            if (item.startsWith(name + '='))
                values.append(item.mid(name.size() + 1));
        }
    }
    return values;
}

QList<QByteArray> headerValues(const QHttpServerRequest& request, const QByteArray& name)
{
    // Gives one entry per header of that name, matched case-insensitively, so checkFraming can
    // compare repeated headers one by one.
    QList<QByteArray> values;
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value.trimmed());
    return values;
}

QByteArray mimeFor(const QString& path)
{
    // The suffix alone decides the type, matched case-sensitively; anything unknown, or a name
    // without a suffix, goes out as application/octet-stream.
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

bool isChanging(QHttpServerRequest::Method method)
{
    using M = QHttpServerRequest::Method;
    // Only these methods get Origin checking and JSON body parsing; GET, HEAD and the rest pass
    // checkOriginAndBody untouched.
    return method == M::Post || method == M::Put || method == M::Delete || method == M::Patch;
}

bool matches(const QStringList& pattern, const QStringList& segments)
{
    // Segment counts must agree, so {"zones","*","*"} matches zones/1/2 but never zones/1 or
    // zones/1/2/3; a "*" stands for exactly one segment.
    if (pattern.size() != segments.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i)
        if (pattern.at(i) != QLatin1String("*") && pattern.at(i) != segments.at(i))
            return false;
    return true;
}

HttpStatus statusOf(EditOutcome outcome)
{
    // Only failed edits reach this; Failed and any value not listed here answer 500. For example,
    // AddsErrors becomes 409 Conflict.
    switch (outcome) {
    case EditOutcome::Saved:
        return HttpStatus::Ok;
    case EditOutcome::NoSuchZone:
        return HttpStatus::NotFound;
    case EditOutcome::NotEditable:
        return HttpStatus::Forbidden;
    case EditOutcome::TooLong:
        return HttpStatus::PayloadTooLarge;
    case EditOutcome::BadText:
        return HttpStatus::BadRequest;
    case EditOutcome::AddsErrors:
        return HttpStatus::Conflict;
    case EditOutcome::Failed:
        break;
    }
    return HttpStatus::InternalServerError;
}

} // namespace

// Lives on handleRequest's stack, and request is a reference, so a Call must not outlive the
// request it was made for. Checks and handlers fill session, body, extraHeaders and closeAfter,
// and handleRequest reads the last two after answer returns.
struct WebServer::Call
{
    Call(const QHttpServerRequest& r, QStringList p) : request(r), method(r.method()), parts(std::move(p)) {}
    const QHttpServerRequest& request;
    QHttpServerRequest::Method method;
    QStringList parts; // the path's segments, decoded
    bool english = false;
    QString origin; // the caller's address, for the journal and the limits
    bool loopback = false;
    // A loopback peer that also names a loopback Host: a page rebound to
    // 127.0.0.1 under its own name is not this computer.
    bool fromThisComputer = false;
    bool closeAfter = false; // ends after this answer: asked to, or not to be trusted with another request
    // Not owned: it points at a session AccessControl holds, and stays null when no cookie named a
    // live session.
    Session* session = nullptr;
    // Stays empty unless checkOriginAndBody parsed a JSON object from a changing request's body.
    QJsonObject body;
    // Headers a handler wants on its answer, such as Set-Cookie; they go on after the common ones.
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
    // The text in the request's language, from translations/*.ts.
    QString translate(const char* context, const char* zh) const
    {
        return serviceLanguage(english).translate(context, zh);
    }
};

// service and access are held by reference, so both must outlive the server.
WebServer::WebServer(SignService& service, AccessControl& access, WebOptions options, QObject* parent)
    : QAbstractHttpServer(parent), m_service(service), m_access(access), m_options(std::move(options))
{}

Status WebServer::listen(const QHostAddress& address, quint16 port)
{
    // The socket is made and bound before any member changes, so a failed listen leaves the server
    // as it was.
    auto server = std::make_unique<BoundedTcpServer>(m_options.connections, m_options.tls);
    if (!server->listen(address, port))
        return Status::failure(QStringLiteral("cannot listen on %1:%2: %3")
                                   .arg(address.toString())
                                   .arg(port)
                                   .arg(server->errorString()));
    // With port 0 the system picks the port, and reading it back here makes HostPolicy and
    // localUrl use the real one.
    m_port = server->serverPort();
    // Besides the bound port, HostPolicy gets the scheme's standard port: 443 with TLS, 80
    // without.
    m_hosts = HostPolicy(address, m_port, m_options.hostNames, HostPolicy::machineNames(),
                         m_options.tls ? 443 : 80);
    // The raw pointer, kept for connectionCount, must be taken before release hands ownership to
    // the library in bind.
    m_server = server.get();
    bind(server.release());
    return Status::success();
}

QString WebServer::localUrl() const
{
    // Built from the HostPolicy set in listen.
    return QStringLiteral("%1://%2/").arg(QString::fromLatin1(scheme()), m_hosts.localAddressForPeople());
}

int WebServer::connectionCount() const
{
    // Zero until a listen has succeeded and a server is bound.
    return m_server ? m_server->connectionCount() : 0;
}

void WebServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // The library's fallback answers with the same JSON error shape as the routes.
    error(HttpStatus::NotFound, QStringLiteral("not found")).write(makeResponder(request, socket));
}

bool WebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // The still-encoded path is split first and each segment decoded afterwards, so an encoded
    // "%2F" stays inside one segment instead of starting a new one. Empty segments are dropped, so
    // "/api//signs/" gives {"api","signs"}.
    QStringList parts;
    for (const QString& segment :
         request.url().path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    Call call(request, parts);
    call.english = prefersEnglish(request.value("Accept-Language"));
    call.origin = request.remoteAddress().toString();
    call.loopback = request.remoteAddress().isLoopback();
    // Both conditions are needed: a loopback peer alone is not enough.
    call.fromThisComputer = call.loopback && m_hosts.isLoopback(request.value("Host"));
    // A client that says it is done gives its place back at once rather
    // than after the idle time.
    call.closeAfter = request.value("Connection").toLower().contains("close");
    QHttpServerResponse response = answer(call);
    // These go on every answer, refusals and files included, after answer returns, so no handler
    // has to add them.
    response.addHeader("X-Content-Type-Options", "nosniff");
    response.addHeader("X-Frame-Options", "DENY");
    response.addHeader("Referrer-Policy", "no-referrer");
    response.addHeader("Content-Security-Policy",
                       "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
                       "frame-ancestors 'none'; form-action 'self'");
    // API answers are never cached, so session state and the CSRF token are not kept by the
    // browser.
    if (parts.value(0) == QLatin1String("api"))
        response.addHeader("Cache-Control", "no-store");
    for (const auto& [name, value] : std::as_const(call.extraHeaders))
        response.addHeader(name, value);
    // Announcing the close lets the client know not to send another request on this connection.
    if (call.closeAfter)
        response.addHeader("Connection", "close");
    response.write(makeResponder(request, socket));
    // The disconnect comes after write, and Qt's disconnectFromHost waits for pending data, so the
    // answer still goes out first.
    if (call.closeAfter)
        socket->disconnectFromHost();
    // Returning true tells the library the request was handled, even when the answer was a
    // refusal.
    return true;
}

const QList<WebServer::Route>& WebServer::routes()
{
    using M = QHttpServerRequest::Method;
    // Built once on first use. Patterns hold the segments after "api", and answer takes the first
    // route whose method and pattern match, so order matters only if two entries could match the
    // same request. Logout uses UnlimitedChange so the change limit never keeps anyone logged in.
    static const QList<Route> table = {
        {M::Get, {QStringLiteral("session")}, Gate::Open, &WebServer::session},
        {M::Post, {QStringLiteral("login")}, Gate::Open, &WebServer::login},
        {M::Post, {QStringLiteral("setup")}, Gate::Open, &WebServer::setup},
        {M::Post, {QStringLiteral("logout")}, Gate::UnlimitedChange, &WebServer::logout},
        {M::Get, {QStringLiteral("signs")}, Gate::Session, &WebServer::signs},
        {M::Get,
         {QStringLiteral("signs"), QStringLiteral("*"), QStringLiteral("image.png")},
         Gate::Session,
         &WebServer::signImage},
        {M::Get, {QStringLiteral("sites")}, Gate::Session, &WebServer::sites},
        {M::Get, {QStringLiteral("zones")}, Gate::Session, &WebServer::zones},
        {M::Put,
         {QStringLiteral("zones"), QStringLiteral("*"), QStringLiteral("*")},
         Gate::Change,
         &WebServer::editZone},
        {M::Get, {QStringLiteral("findings")}, Gate::Session, &WebServer::findings},
        {M::Post, {QStringLiteral("send")}, Gate::Change, &WebServer::sendNow},
    };
    return table;
}

QHttpServerResponse WebServer::answer(Call& call)
{
    // The first refusal wins. Framing comes first, so a request of unclear length is refused, and
    // its connection marked for closing, before anything else reads it.
    for (Check check : {&WebServer::checkFraming, &WebServer::checkHost, &WebServer::checkSize})
        if (auto refusal = (this->*check)(call))
            return std::move(*refusal);
    if (call.parts.value(0) != QLatin1String("api")) {
        if (call.method != Method::Get && call.method != Method::Head)
            return error(HttpStatus::MethodNotAllowed, QStringLiteral("method not allowed"));
        // "/" serves index.html. A nested path is joined back with '/' and is then refused by
        // staticFile.
        return staticFile(call.parts.isEmpty() ? QStringLiteral("index.html")
                                               : call.parts.join(QLatin1Char('/')));
    }
    if (auto refusal = checkOriginAndBody(call))
        return std::move(*refusal);
    // The first cookie value that names a live session is kept, so a stale or planted cookie ahead
    // of the real one does not log the user out.
    for (const QByteArray& id : cookieValues(call.request, "dotsign_session"))
        if ((call.session = m_access.findSession(id)))
            break;

    // "api" is dropped so route patterns match only the rest of the path.
    const QStringList what = call.parts.mid(1);
    for (const Route& route : routes()) {
        if (route.method != call.method || !matches(route.pattern, what))
            continue;
        if (auto refusal = checkGate(call, route.gate))
            return std::move(*refusal);
        return (this->*route.handler)(call);
    }
    // Unknown paths, and known paths under the wrong method (GET /api/login, say), answer 401
    // without a session and 404 only with one.
    if (!call.session)
        return error(HttpStatus::Unauthorized, call.translate("WebServer", "请先登录"));
    return error(HttpStatus::NotFound, call.translate("WebServer", "没有这个接口"));
}

std::optional<QHttpServerResponse> WebServer::checkFraming(Call& call)
{
    // A body whose length two headers tell differently is read one way here
    // and another way by whatever stands in between: refused, and the
    // connection is not used again.
    const QList<QByteArray> lengths = headerValues(call.request, "Content-Length");
    // Every value is compared with the first: repeats of "10" pass, while "10" and "12" are
    // refused.
    const bool conflicting = std::any_of(lengths.begin(), lengths.end(),
                                         [&](const QByteArray& l) { return l != lengths.first(); });
    // Content-Length together with any Transfer-Encoding is refused, even when the lengths agree.
    if (conflicting || (!lengths.isEmpty() && !headerValues(call.request, "Transfer-Encoding").isEmpty())) {
        // The connection is not used again after this answer.
        call.closeAfter = true;
        return error(HttpStatus::BadRequest, call.translate("WebServer", "请求的长度不明确"));
    }
    return std::nullopt;
}

std::optional<QHttpServerResponse> WebServer::checkHost(Call& call)
{
    // HostPolicy was set up in listen.
    if (m_hosts.allows(call.request.value("Host")))
        return std::nullopt;
    return error(HttpStatus::Forbidden, call.translate("WebServer", "不接受这个主机名"));
}

std::optional<QHttpServerResponse> WebServer::checkSize(Call& call)
{
    // Exactly 64 KiB, 65536 bytes, passes; 65537 is refused.
    if (call.request.body().size() <= kMaxRequestBody)
        return std::nullopt;
    return error(HttpStatus::PayloadTooLarge, call.translate("WebServer", "请求太大"));
}

std::optional<QHttpServerResponse> WebServer::checkOriginAndBody(Call& call)
{
    // Reads skip both the Origin test and body parsing, so their call.body stays empty.
    if (!isChanging(call.method))
        return std::nullopt;
    const QByteArray origin = call.request.value("Origin");
    if (!origin.isEmpty() && origin != scheme() + "://" + call.request.value("Host"))
        return error(HttpStatus::Forbidden, call.translate("WebServer", "请求来自别的网站，已拒绝"));
    // An empty body passes, and handlers then find every field missing.
    if (call.request.body().isEmpty())
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(call.request.body(), &parseError);
    // Arrays, bare values and malformed JSON are all refused; only an object passes.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return error(HttpStatus::BadRequest, call.translate("WebServer", "请求不是JSON对象"));
    call.body = doc.object();
    return std::nullopt;
}

std::optional<QHttpServerResponse> WebServer::checkGate(Call& call, Gate gate)
{
    // The refusals come in a fixed order: no session gives 401, then a wrong token 403, then the
    // change limit 429.
    if (gate == Gate::Open)
        return std::nullopt;
    if (!call.session)
        return error(HttpStatus::Unauthorized, call.translate("WebServer", "请先登录"));
    if (gate == Gate::Session)
        return std::nullopt;
    // A missing header gives an empty value, which fails the comparison. allowChange is asked only
    // after the token has matched.
    if (!AccessControl::equalConstantTime(call.request.value("X-CSRF-Token"), call.session->csrf))
        return error(HttpStatus::Forbidden, call.translate("WebServer", "请求缺少有效的令牌，已拒绝"));
    if (gate == Gate::Change && !m_access.allowChange(*call.session))
        return error(HttpStatus::TooManyRequests, call.translate("WebServer", "修改太频繁，请稍后再试"));
    return std::nullopt;
}

QHttpServerResponse WebServer::staticFile(const QString& path) const
{
    // Only plain names of files compiled in; nothing reaches the disk.
    if (path.contains(QLatin1Char('/')) || path.startsWith(QLatin1Char('.')))
        return error(HttpStatus::NotFound, QStringLiteral("not found"));
    // The ":/" prefix points into Qt's compiled-in resources. A missing file and a refused name
    // get the same 404.
    QFile file(QStringLiteral(":/web/") + path);
    if (!file.open(QIODevice::ReadOnly))
        return error(HttpStatus::NotFound, QStringLiteral("not found"));
    return QHttpServerResponse(mimeFor(path), file.readAll());
}

QHttpServerResponse WebServer::session(Call& call)
{
    // Read from the URL's query string.
    const QString token = call.request.query().queryItemValue(QStringLiteral("token"));
    // A token in the question is a guess like a password: counted the same way.
    if (!token.isEmpty() && !m_access.allowLogin(call.origin))
        return error(HttpStatus::TooManyRequests,
                     call.translate("WebServer", "登录尝试太多，请一分钟后再试"));
    // Only a request that carries a token is counted, so plain session polling never uses up login
    // attempts.
    const bool tokenGiven = !token.isEmpty() && m_access.checkToken(token);
    QJsonObject o{
        {QStringLiteral("authenticated"), call.session != nullptr},
        {QStringLiteral("passwordSet"), m_access.passwordSet()},
        {QStringLiteral("setupAllowed"), !m_access.passwordSet() && (call.fromThisComputer || tokenGiven)},
        {QStringLiteral("lang"), call.english ? QStringLiteral("en") : QStringLiteral("zh")}};
    // The token goes only to a page that is already logged in, so a reloaded page gets its CSRF
    // token back.
    if (call.session)
        o.insert(QStringLiteral("csrf"), QString::fromLatin1(call.session->csrf));
    return QHttpServerResponse(o);
}

QHttpServerResponse WebServer::login(Call& call)
{
    // The attempt is counted before the password is looked at, so right and wrong guesses count
    // alike.
    if (!m_access.allowLogin(call.origin))
        return error(HttpStatus::TooManyRequests,
                     call.translate("WebServer", "登录尝试太多，请一分钟后再试"));
    const QString password = call.body.value(QStringLiteral("password")).toString();
    // An over-long password is refused before checkPassword runs, and gets the same answer as a
    // wrong one.
    if (password.size() > m_access.limits().maxPasswordLength || !m_access.checkPassword(password))
        return error(HttpStatus::Unauthorized, call.translate("WebServer", "密码不对"));
    return startSession(call);
}

QHttpServerResponse WebServer::setup(Call& call)
{
    if (!m_access.allowLogin(call.origin))
        return error(HttpStatus::TooManyRequests,
                     call.translate("WebServer", "登录尝试太多，请一分钟后再试"));
    // Once a password exists, setup is closed for good; a changed password would have to come from
    // elsewhere.
    if (m_access.passwordSet())
        return error(HttpStatus::Forbidden, call.translate("WebServer", "密码已经设置过了"));
    const QString token = call.body.value(QStringLiteral("token")).toString();
    if (!call.fromThisComputer && !m_access.checkToken(token))
        return error(HttpStatus::Forbidden,
                     call.translate("WebServer", "只能在本机或用启动时显示的令牌设置密码"));
    const QString password = call.body.value(QStringLiteral("password")).toString();
    // Characters are counted as code points, so an emoji counts as 1, where QString::size would
    // give 2.
    const qsizetype length = password.toUcs4().size();
    const AccessLimits& limits = m_access.limits();
    if (length < limits.minPasswordLength)
        return error(HttpStatus::BadRequest,
                     call.translate("WebServer", "密码至少要有%1个字符").arg(limits.minPasswordLength));
    if (length > limits.maxPasswordLength)
        return error(HttpStatus::BadRequest,
                     call.translate("WebServer", "密码最多可以有%1个字符").arg(limits.maxPasswordLength));
    // The store's own failure message is passed on with 500.
    if (const Status saved = m_access.setPassword(password); !saved)
        return error(HttpStatus::InternalServerError, saved.message);
    return startSession(call);
}

QHttpServerResponse WebServer::startSession(Call& call)
{
    // Any session the cookie already named is ended first, so a fresh login never leaves the old
    // one alive.
    if (call.session)
        m_access.endSession(call.session->id);
    const Session* session = m_access.createSession(call.origin);
    // A null session means no new session can be made now, which answers 503.
    if (!session)
        return error(HttpStatus::ServiceUnavailable, call.translate("WebServer", "登录的人太多，请稍后再试"));
    call.extraHeaders.append(
        qMakePair(QByteArray("Set-Cookie"), "dotsign_session=" + session->id + cookieAttributes()));
    return QHttpServerResponse(QJsonObject{{QStringLiteral("csrf"), QString::fromLatin1(session->csrf)}});
}

// Over HTTPS the browser must never send the cookie over plain HTTP, where
// anyone on the way could read it.
QByteArray WebServer::cookieAttributes() const
{
    // HttpOnly keeps page scripts from reading the cookie, and SameSite=Strict keeps requests
    // started by other sites from carrying it.
    return m_options.tls ? "; HttpOnly; SameSite=Strict; Path=/; Secure"
                         : "; HttpOnly; SameSite=Strict; Path=/";
}

QHttpServerResponse WebServer::logout(Call& call)
{
    // The UnlimitedChange gate has already made sure call.session is not null.
    m_access.endSession(call.session->id);
    call.extraHeaders.append(
        qMakePair(QByteArray("Set-Cookie"), "dotsign_session=" + cookieAttributes() + "; Max-Age=0"));
    return QHttpServerResponse(QJsonObject{{QStringLiteral("ok"), true}});
}

QHttpServerResponse WebServer::signs(Call&)
{
    return QHttpServerResponse(signsJson(m_service.signs()));
}

QHttpServerResponse WebServer::signImage(Call& call)
{
    // parts still holds "api", so index 2 is the name in api/signs/<name>/image.png.
    const QString name = call.parts.at(2);
    const QByteArray png = m_service.picture(name);
    // An empty picture then splits into two 404s: a known sign without a picture, and an unknown
    // name.
    if (!png.isEmpty())
        return QHttpServerResponse("image/png", png);
    const QList<SignView> signs = m_service.signs();
    const bool known =
        std::any_of(signs.begin(), signs.end(), [&](const SignView& s) { return s.sign.name == name; });
    return error(HttpStatus::NotFound, known ? call.translate("WebServer", "服务没有这块显示屏现在内容的图")
                                             : call.translate("WebServer", "没有这个显示屏"));
}

QHttpServerResponse WebServer::sites(Call&)
{
    return QHttpServerResponse(sitesJson(m_service.sites(), m_service.publishedDigest()));
}

QHttpServerResponse WebServer::zones(Call&)
{
    return QHttpServerResponse(zonesJson(m_service.zones()));
}

QHttpServerResponse WebServer::findings(Call& call)
{
    // Findings come back in the request's language.
    return QHttpServerResponse(findingsJson(m_service.findings(call.english)));
}

QHttpServerResponse WebServer::sendNow(Call& call)
{
    m_service.sendNow(call.origin);
    // Answers 202 at once; the send itself is left to the service.
    return QHttpServerResponse(QJsonObject{{QStringLiteral("started"), true}}, HttpStatus::Accepted);
}

QHttpServerResponse WebServer::editZone(Call& call)
{
    bool okProgram = false, okZone = false;
    // Indexes 2 and 3 follow "api" and "zones". A segment that is not a number answers 404, like a
    // zone that does not exist.
    const int program = call.parts.at(2).toInt(&okProgram);
    const int zone = call.parts.at(3).toInt(&okZone);
    if (!okProgram || !okZone)
        return error(HttpStatus::NotFound, call.translate("WebServer", "没有这个分区"));
    const QJsonValue text = call.body.value(QStringLiteral("text"));
    // A number, null or missing "text" field is refused; an empty string passes.
    if (!text.isString())
        return error(HttpStatus::BadRequest, call.translate("WebServer", "缺少文字"));
    const EditResult result = m_service.editZone(program, zone, text.toString(), call.origin, call.english);
    // A failed edit returns its message, plus the findings that caused it when there are any. For
    // example, AddsErrors answers 409 with those findings.
    if (!result.saved()) {
        QJsonObject body{{QStringLiteral("error"), result.error}};
        if (!result.findings.isEmpty())
            body.insert(QStringLiteral("findings"), findingsJson(result.findings));
        return QHttpServerResponse(body, statusOf(result.outcome));
    }
    // A saved edit still returns its findings, possibly empty, with 200.
    return QHttpServerResponse(QJsonObject{{QStringLiteral("findings"), findingsJson(result.findings)}});
}

} // namespace dotsign
