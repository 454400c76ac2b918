// The page's API over real sockets on 127.0.0.1: the first password, logins,
// sessions that expire, the CSRF token and Origin on changing requests, the
// Host header, the size limits, zone edits checked before anything is
// written, and an accepted edit that is saved and reaches the card.
#include "project/projectfile.h"
#include "service/hostpolicy.h"
#include "service/webserver.h"
#include "support_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace dotsign;
using namespace dotsign::test;

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;
// One minute in milliseconds, the unit of the clock that AccessControl is given.
constexpr qint64 kMinute = 60 * 1000;

// A connection to the page on `port` from the loopback address `from`:
// connected, or already closed again by the server.
std::unique_ptr<QTcpSocket> connectFrom(quint16 port, const QString& from)
{
    // Binding to the given loopback address makes the server see each such connection as coming
    // from its own peer address.
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(from));
    socket->connectToHost(QStringLiteral("127.0.0.1"), port);
    // Waits up to 5 s for the socket to connect or to be closed by the server, and returns it in
    // either state.
    waitFor(
        [&] {
            return socket->state() == QAbstractSocket::ConnectedState ||
                   socket->state() == QAbstractSocket::UnconnectedState;
        },
        5000);
    return socket;
}
// 9 characters, over the 8 the server requires at least; the 7-character "1234567" is refused.
const QString kPassword = QStringLiteral("门店密码12345");

QJsonObject object(const HttpReply& reply)
{
    // A body that is not a JSON object gives an empty object, so checks on fields fail instead of
    // throwing.
    return QJsonDocument::fromJson(reply.body).object();
}

QJsonArray array(const HttpReply& reply)
{
    return QJsonDocument::fromJson(reply.body).array();
}

QByteArray json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

class WebServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(project.ok);
        ServiceOptions options;
        options.projectFile = project.file;
        options.intervalMs = 0;
        service = std::make_unique<SignService>(options);
        QObject::connect(&service->events(), &ServiceEvents::roundFinished, [this] { ++rounds; });
        AccessLimits limits;
        limits.iterations = 1000; // the real count is slow under the sanitizers
        // The clock returns the fixture's now, so tests move time forward by adding to now instead
        // of waiting. The store path is derived from the project file.
        access = std::make_unique<AccessControl>(AccessControl::pathFor(project.file), limits,
                                                 [this] { return now; });
        ASSERT_TRUE(access->load().ok);
        // Listening on port 0 takes any free port. Later calls read it back with port().
        web = std::make_unique<WebServer>(*service, *access);
        ASSERT_TRUE(web->listen(QHostAddress::LocalHost, 0).ok);
        // The service starts after the server listens. The first round must finish, so the journal
        // holds exactly the start send that later tests count on.
        ASSERT_TRUE(service->start().ok);
        ASSERT_TRUE(waitFor([&] { return rounds == 1; }));
    }

    HttpReply call(const QByteArray& method, const QByteArray& path, const QByteArray& body = {},
                   Headers headers = {})
    {
        return http(QStringLiteral("127.0.0.1"), web->port(), method, path, body, headers);
    }
    // Headers of a logged-in page: its cookie, token and own origin.
    Headers page() const
    {
        // Origin names the server's own port, as a browser on the page would send it.
        return {{"Cookie", "dotsign_session=" + cookie},
                {"X-CSRF-Token", csrf},
                {"Origin", "http://127.0.0.1:" + QByteArray::number(web->port())}};
    }
    void setUpPassword()
    {
        const HttpReply reply = call("POST", "/api/setup", json({{QStringLiteral("password"), kPassword}}));
        ASSERT_EQ(reply.status, 200) << reply.body.constData();
        // The session cookie and the CSRF token from the first password stand in for a logged-in
        // page in later calls.
        cookie = reply.cookie();
        csrf = object(reply).value(QStringLiteral("csrf")).toString().toLatin1();
        ASSERT_FALSE(cookie.isEmpty());
        now += kMinute; // a fresh minute for the login limit
    }

    ServiceProject project;
    std::unique_ptr<SignService> service;
    std::unique_ptr<AccessControl> access;
    std::unique_ptr<WebServer> web;
    qint64 now = 1'000'000;
    int rounds = 0;
    QByteArray cookie, csrf;
};

TEST_F(WebServerTest, FirstPasswordThenLoginsByPassword)
{
    // Before any password: not logged in, setup allowed from loopback, default language "zh", and
    // no CSRF token handed out.
    QJsonObject session = object(call("GET", "/api/session"));
    EXPECT_EQ(session.value(QStringLiteral("authenticated")), false);
    EXPECT_EQ(session.value(QStringLiteral("passwordSet")), false);
    EXPECT_EQ(session.value(QStringLiteral("setupAllowed")), true);
    EXPECT_EQ(session.value(QStringLiteral("lang")), QStringLiteral("zh"));
    EXPECT_FALSE(session.contains(QStringLiteral("csrf")));
    // No password is set, so a login is refused.
    EXPECT_EQ(call("POST", "/api/login", json({{QStringLiteral("password"), kPassword}})).status, 401);
    // 7 characters, under the minimum, is refused with 400.
    EXPECT_EQ(
        call("POST", "/api/setup", json({{QStringLiteral("password"), QStringLiteral("1234567")}})).status,
        400);

    const HttpReply setup = call("POST", "/api/setup", json({{QStringLiteral("password"), kPassword}}));
    ASSERT_EQ(setup.status, 200);
    const QByteArray setCookie = setup.header("Set-Cookie");
    for (const char* attribute : {"HttpOnly", "SameSite=Strict", "Path=/"})
        EXPECT_TRUE(setCookie.contains(attribute)) << setCookie.constData();
    EXPECT_FALSE(setCookie.contains("Secure")) << "a browser would never send it back over plain HTTP";
    // The session value is 64 characters.
    EXPECT_EQ(setup.cookie().size(), 64);
    session = object(call("GET", "/api/session", {}, {{"Cookie", "dotsign_session=" + setup.cookie()}}));
    EXPECT_EQ(session.value(QStringLiteral("authenticated")), true);
    // Asking for the session returns the same token that setup gave.
    EXPECT_EQ(session.value(QStringLiteral("csrf")), object(setup).value(QStringLiteral("csrf")));
    EXPECT_EQ(session.value(QStringLiteral("setupAllowed")), false);
    // Once a password is set, setup is refused even from loopback.
    EXPECT_EQ(call("POST", "/api/setup", json({{QStringLiteral("password"), QStringLiteral("another-one")}}))
                  .status,
              403);

    now += kMinute;
    const HttpReply wrong =
        call("POST", "/api/login", json({{QStringLiteral("password"), QStringLiteral("guess1234")}}),
             {{"Accept-Language", "en-GB,en;q=0.9,zh;q=0.5"}});
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(object(wrong).value(QStringLiteral("error")), QStringLiteral("wrong password"));
    EXPECT_TRUE(wrong.cookie().isEmpty());
    const HttpReply right = call("POST", "/api/login", json({{QStringLiteral("password"), kPassword}}));
    ASSERT_EQ(right.status, 200);
    // Each login makes a new session, not the one setup made.
    EXPECT_NE(right.cookie(), setup.cookie());
    // A token is no way in once the password is set, with or beside a wrong password.
    const QString token = QString::fromLatin1(access->makeToken());
    EXPECT_EQ(call("POST", "/api/login", json({{QStringLiteral("token"), token}})).status, 401);
    EXPECT_EQ(
        call("POST", "/api/login",
             json({{QStringLiteral("token"), token}, {QStringLiteral("password"), QStringLiteral("x")}}))
            .status,
        401);

    // Five attempts a minute from one address, right or wrong.
    EXPECT_EQ(call("POST", "/api/login", json({{QStringLiteral("password"), kPassword}})).status, 200);
    // The minute's count so far is the wrong password, the right one, the two token tries and the
    // login above: five in all. The sixth is refused with 429.
    EXPECT_EQ(call("POST", "/api/login", json({{QStringLiteral("password"), kPassword}})).status, 429);
    now += kMinute;
    EXPECT_EQ(call("POST", "/api/login", json({{QStringLiteral("password"), kPassword}})).status, 200);

    // Logging out ends the session.
    cookie = right.cookie();
    csrf = object(right).value(QStringLiteral("csrf")).toString().toLatin1();
    EXPECT_EQ(call("POST", "/api/logout", {}, page()).status, 200);
    // The same cookie and token no longer reach protected data.
    EXPECT_EQ(call("GET", "/api/signs", {}, page()).status, 401);
}

TEST_F(WebServerTest, FirstPasswordFromAnotherComputerNeedsTheToken)
{
    // Takes the last non-loopback IPv4 address found, so that requests come from an address that
    // is not loopback.
    QHostAddress lan;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            lan = a;
    if (lan.isNull())
        GTEST_SKIP() << "this machine has no address but the loopback";
    // A second server on the LAN address, sharing the service and the access store with the
    // fixture's.
    WebServer open(*service, *access);
    ASSERT_TRUE(open.listen(lan, 0).ok);
    const auto ask = [&](const QByteArray& method, const QByteArray& path, const QByteArray& body = {}) {
        return http(lan.toString(), open.port(), method, path, body);
    };
    // A peer that is not loopback may not set the first password without a token.
    EXPECT_EQ(object(ask("GET", "/api/session")).value(QStringLiteral("setupAllowed")), false);
    EXPECT_EQ(ask("POST", "/api/setup", json({{QStringLiteral("password"), kPassword}})).status, 403);
    EXPECT_FALSE(access->passwordSet());
    const QString token = QString::fromLatin1(access->makeToken());
    // With a token from makeToken, setup from the LAN address succeeds.
    EXPECT_EQ(ask("POST", "/api/setup",
                  json({{QStringLiteral("password"), kPassword}, {QStringLiteral("token"), token}}))
                  .status,
              200);
    EXPECT_TRUE(access->passwordSet());
    // Once: the same token neither sets another password nor logs in.
    EXPECT_EQ(ask("POST", "/api/setup",
                  json({{QStringLiteral("password"), QStringLiteral("another-password")},
                        {QStringLiteral("token"), token}}))
                  .status,
              403);
    // The used token is refused as a login.
    EXPECT_EQ(ask("POST", "/api/login", json({{QStringLiteral("token"), token}})).status, 401);
    // The password that counts is the one set first.
    EXPECT_TRUE(access->checkPassword(kPassword));
}

TEST_F(WebServerTest, IdleSessionExpires)
{
    setUpPassword();
    EXPECT_EQ(call("GET", "/api/signs", {}, page()).status, 200);
    // 31 minutes with no request and the session is gone.
    now += 31 * kMinute;
    EXPECT_EQ(call("GET", "/api/signs", {}, page()).status, 401);
    // /api/session still answers but reports the caller as not logged in.
    EXPECT_EQ(object(call("GET", "/api/session", {}, page())).value(QStringLiteral("authenticated")), false);
}

TEST_F(WebServerTest, ChangingRequestsNeedTheTokenAndThePagesOwnOrigin)
{
    setUpPassword();
    const QByteArray own = "http://127.0.0.1:" + QByteArray::number(web->port());
    const QByteArray session = "dotsign_session=" + cookie;
    struct Case
    {
        const char* what;
        Headers headers;
        int status;
    };
    // Only the CSRF token and the session are required. An Origin, when present, must be the
    // page's own. A request with no Origin is accepted, as from a script. Case by case: no token
    // 403, first character changed 403, foreign origin 403, no cookie 401.
    const Case cases[] = {
        {"no token", {{"Cookie", session}, {"Origin", own}}, 403},
        {"wrong token", {{"Cookie", session}, {"X-CSRF-Token", QByteArray(csrf).replace(0, 1, "x")}}, 403},
        {"foreign origin",
         {{"Cookie", session}, {"X-CSRF-Token", csrf}, {"Origin", "http://evil.example"}},
         403},
        {"no session", {{"X-CSRF-Token", csrf}, {"Origin", own}}, 401},
        {"the page", {{"Cookie", session}, {"X-CSRF-Token", csrf}, {"Origin", own}}, 202},
        {"a script without origin", {{"Cookie", session}, {"X-CSRF-Token", csrf}}, 202},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call("POST", "/api/send", {}, c.headers).status, c.status) << c.what;
    // The two accepted sends start at least one more round.
    ASSERT_TRUE(waitFor([&] { return rounds >= 2; }));
    bool pageSend = false;
    for (const QJsonObject& line : journalLines(service->journalPath()))
        pageSend =
            pageSend || line.value(QStringLiteral("trigger")) == QStringLiteral("page send from 127.0.0.1");
    EXPECT_TRUE(pageSend);

    // A name that is not ours (a rebinding site) gets nothing, not even the page.
    EXPECT_EQ(call("GET", "/", {}, {{"Host", "evil.example:" + QByteArray::number(web->port())}}).status,
              403);
    EXPECT_EQ(call("GET", "/").status, 200);
    // localhost with the right port is accepted, as the loopback name.
    EXPECT_EQ(call("GET", "/", {}, {{"Host", "localhost:" + QByteArray::number(web->port())}}).status, 200);
}

TEST_F(WebServerTest, OversizedAndMalformedBodiesAreRefused)
{
    setUpPassword();
    // About 70 KiB of JSON, over the body limit, is refused with 413.
    const QByteArray padded = json({{QStringLiteral("text"), QString(70 * 1024, QLatin1Char('a'))}});
    EXPECT_EQ(call("PUT", "/api/zones/1/2", padded, page()).status, 413);
    // Far more than a request may hold: the connection is answered and cut off.
    EXPECT_EQ(call("PUT", "/api/zones/1/2", QByteArray(4 * 1024 * 1024, 'a'), page()).status, 413);
    // Cut-off JSON and a JSON array instead of an object are each refused with 400.
    EXPECT_EQ(call("PUT", "/api/zones/1/2", "{\"text\": ", page()).status, 400);
    EXPECT_EQ(call("PUT", "/api/zones/1/2", "[1]", page()).status, 400);
    // After the refusals the server still answers.
    EXPECT_EQ(call("GET", "/api/session").status, 200); // still serving
}

TEST_F(WebServerTest, ZoneEditsAreCheckedBeforeAnythingIsWritten)
{
    setUpPassword();
    QFile file(project.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The project file as it was, compared byte for byte after the refused edits.
    const QByteArray before = file.readAll();
    file.close();
    struct Case
    {
        const char* path;
        QString text;
        int status;
        QString inError;
    };
    // Each refusal and the text its error must contain. A program that does not exist gives 404,
    // naming it. A zone that is not a number gives 404. A zone not open to the page, or bound to a
    // data file, gives 403. Characters the display cannot show give 400, naming them. 2001
    // characters gives 413, naming the 2000 limit. A control character gives 400.
    const Case cases[] = {
        {"/api/zones/9/1", QStringLiteral("x"), 404, QStringLiteral("节目9分区1")},
        {"/api/zones/1/x", QStringLiteral("x"), 404, QString()},
        {"/api/zones/2/2", QStringLiteral("x"), 403, QStringLiteral("节目2分区2")},
        {"/api/zones/1/1", QStringLiteral("x"), 403, QStringLiteral("数据文件")},
        {"/api/zones/1/2", QStringLiteral("新品😀上市"), 400,
         QStringLiteral("节目1分区2: 显示屏不能显示这些字符: 😀")},
        {"/api/zones/1/2", QString(2001, QChar(0x4E2D)), 413, QStringLiteral("2000")},
        {"/api/zones/1/2", QStringLiteral("a\u0007b"), 400, QStringLiteral("控制字符")},
    };
    for (const Case& c : cases) {
        const HttpReply reply = call("PUT", c.path, json({{QStringLiteral("text"), c.text}}), page());
        EXPECT_EQ(reply.status, c.status) << c.path;
        EXPECT_TRUE(object(reply).value(QStringLiteral("error")).toString().contains(c.inError))
            << c.path << " " << reply.body.constData();
    }
    Headers english = page();
    english.append(qMakePair(QByteArray("Accept-Language"), QByteArray("en")));
    // With Accept-Language "en" the same refusal comes in English.
    EXPECT_EQ(
        object(call("PUT", "/api/zones/2/2", json({{QStringLiteral("text"), QStringLiteral("x")}}), english))
            .value(QStringLiteral("error")),
        QStringLiteral("program 2 zone 2 may not be changed on the page"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // Exactly one line: no refused edit left a change line or a send.
    EXPECT_TRUE(journalLines(service->journalPath()).size() == 1); // the first send only
}

TEST_F(WebServerTest, AcceptedEditIsSavedJournalledAndReachesTheCard)
{
    setUpPassword();
    const HttpReply reply = call("PUT", "/api/zones/1/2",
                                 json({{QStringLiteral("text"), QStringLiteral("新到春装\n八折")}}), page());
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    EXPECT_TRUE(object(reply).value(QStringLiteral("findings")).isArray());
    // The stored text uses CR LF for each line break and ends with one: "\n" became "\r\n", and a
    // final "\r\n" was added.
    EXPECT_EQ(project.load().zone(1, 2).zoneText, QStringLiteral("新到春装\r\n八折\r\n"));
    ASSERT_TRUE(waitFor([&] { return rounds == 2; }));
    EXPECT_TRUE(cardHolds(project.card, project.load()));

    const QList<QJsonObject> lines = journalLines(service->journalPath());
    QJsonObject change;
    for (const QJsonObject& line : lines)
        if (line.value(QStringLiteral("kind")) == QStringLiteral("change"))
            change = line;
    EXPECT_EQ(change.value(QStringLiteral("origin")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(change.value(QStringLiteral("program")), 1);
    EXPECT_EQ(change.value(QStringLiteral("zone")), 2);
    EXPECT_EQ(change.value(QStringLiteral("oldLength")), 6); // "欢迎光临" and its line break
    // The stored new text counts 4 + 2 + 2 + 2 = 10, so both lengths count characters with CR LF.
    EXPECT_EQ(change.value(QStringLiteral("newLength")), 10);
    EXPECT_FALSE(change.value(QStringLiteral("time")).toString().isEmpty());
    // The send that carried the edit is the last journal line, with its trigger naming the source.
    EXPECT_EQ(lines.last().value(QStringLiteral("trigger")), QStringLiteral("page edit from 127.0.0.1"));
}

TEST_F(WebServerTest, ReadsShowSignsZonesAndFindings)
{
    // Zones need a session. The page itself does not.
    EXPECT_EQ(call("GET", "/api/zones").status, 401);
    const HttpReply index = call("GET", "/");
    EXPECT_EQ(index.status, 200);
    EXPECT_TRUE(index.header("Content-Type").startsWith("text/html"));
    // A path climbing out of the page's folder gets 404.
    EXPECT_EQ(call("GET", "/../Project.kvp").status, 404);
    setUpPassword();

    const QJsonArray signs = array(call("GET", "/api/signs", {}, page()));
    ASSERT_EQ(signs.size(), 1);
    const QJsonObject door = signs.at(0).toObject();
    EXPECT_EQ(door.value(QStringLiteral("name")), QStringLiteral("door"));
    EXPECT_EQ(door.value(QStringLiteral("state")), QStringLiteral("done"));
    EXPECT_EQ(door.value(QStringLiteral("lastOutcome")), QStringLiteral("done"));
    EXPECT_TRUE(door.value(QStringLiteral("lastSent")).isString());
    const HttpReply image = call("GET", "/api/signs/door/image.png", {}, page());
    EXPECT_EQ(image.header("Content-Type"), "image/png");
    EXPECT_TRUE(image.body.startsWith("\x89PNG"));
    // A percent-encoded name that matches no sign gets 404.
    EXPECT_EQ(call("GET", "/api/signs/%E5%90%8E%E9%97%A8/image.png", {}, page()).status, 404);

    QJsonObject bound, editable;
    for (const QJsonValue& v : array(call("GET", "/api/zones", {}, page()))) {
        const QJsonObject zone = v.toObject();
        if (zone.value(QStringLiteral("program")) == 1 && zone.value(QStringLiteral("zone")) == 1)
            bound = zone;
        if (zone.value(QStringLiteral("program")) == 1 && zone.value(QStringLiteral("zone")) == 2)
            editable = zone;
    }
    // The zone bound to the data file is shown with that file and its text, but may not be edited.
    EXPECT_EQ(bound.value(QStringLiteral("bound")), true);
    EXPECT_EQ(bound.value(QStringLiteral("editable")), false);
    EXPECT_EQ(bound.value(QStringLiteral("dataFile")), QStringLiteral("price.txt"));
    EXPECT_EQ(bound.value(QStringLiteral("text")), QStringLiteral("今日金价 485 元/克"));
    EXPECT_EQ(editable.value(QStringLiteral("editable")), true);
    EXPECT_TRUE(editable.value(QStringLiteral("dataFile")).isNull());
    // The page is told the editable zone's limit of 2000 characters.
    EXPECT_EQ(editable.value(QStringLiteral("maxLength")), 2000);

    QFile::remove(project.dataFile);
    // Polls until the check has seen the missing file and reports the finding as an error.
    ASSERT_TRUE(waitFor([&] {
        for (const QJsonValue& v : array(call("GET", "/api/findings", {}, page())))
            if (v.toObject().value(QStringLiteral("code")) == QStringLiteral("data-file-missing"))
                return v.toObject().value(QStringLiteral("severity")) == QStringLiteral("error");
        return false;
    }));
}

// A sign at a site joins the list: the signs carry their groups and what the
// agent reported, the sites their summary, and the picture is the content
// the agent reported done while the service still has it.
TEST_F(WebServerTest, TheFleetViewShowsSitesAndTheirSigns)
{
    QFile list(QDir(project.folder).filePath(QStringLiteral("signs.ini")));
    ASSERT_TRUE(list.open(QIODevice::Append));
    // Groups are separated by commas. The space after the comma is not kept (see the JSON array
    // below).
    list.write("[far]\nlink = backroom\nsite = south\ngroups = 橱窗, 北区\n");
    list.close();
    // The service is told of a change directly, so it takes up the new list at once.
    service->noteChange(QStringLiteral("test"));
    ASSERT_TRUE(
        waitFor([&] { return service->signs().size() == 2 && !service->publishedDigest().isEmpty(); }));
    setUpPassword();
    const QByteArray digest = service->publishedDigest();
    const QDateTime when = QDateTime::fromString(QStringLiteral("2026-12-13T20:01:02+08:00"), Qt::ISODate);
    const QDateTime heard = QDateTime::currentDateTimeUtc();
    // Held from before, so the site's sinceBefore is true and since is no earlier than heard.
    service->noteSiteAvailability(QStringLiteral("south"), true, true);
    ASSERT_TRUE(service->noteRemoteState(QStringLiteral("south"), QStringLiteral("far"),
                                         QStringLiteral("done"), QStringLiteral("好"), 4,
                                         QString::fromLatin1(digest), when));

    const QJsonObject fleet = object(call("GET", "/api/sites", {}, page()));
    // The published digest goes out as text.
    EXPECT_EQ(fleet.value(QStringLiteral("digest")).toString().toLatin1(), digest);
    const QJsonArray sites = fleet.value(QStringLiteral("sites")).toArray();
    ASSERT_EQ(sites.size(), 1);
    const QJsonObject south = sites.at(0).toObject();
    EXPECT_EQ(south.value(QStringLiteral("name")), QStringLiteral("south"));
    EXPECT_EQ(south.value(QStringLiteral("availability")), QStringLiteral("online"));
    EXPECT_EQ(south.value(QStringLiteral("sinceBefore")), true);
    EXPECT_GE(QDateTime::fromString(south.value(QStringLiteral("since")).toString(), Qt::ISODateWithMs),
              heard);
    EXPECT_EQ(south.value(QStringLiteral("signs")), 1);
    EXPECT_EQ(south.value(QStringLiteral("current")), 1);
    EXPECT_EQ(south.value(QStringLiteral("health")), QStringLiteral("green"));

    const QJsonArray signs = array(call("GET", "/api/signs", {}, page()));
    ASSERT_EQ(signs.size(), 2);
    const QJsonObject door = signs.at(0).toObject();
    // A local sign has an empty groups array and no site key at all.
    EXPECT_EQ(door.value(QStringLiteral("groups")), QJsonArray());
    EXPECT_FALSE(door.contains(QStringLiteral("site")));
    const QJsonObject far = signs.at(1).toObject();
    EXPECT_EQ(far.value(QStringLiteral("groups")),
              (QJsonArray{QStringLiteral("橱窗"), QStringLiteral("北区")}));
    EXPECT_EQ(far.value(QStringLiteral("site")), QStringLiteral("south"));
    EXPECT_EQ(far.value(QStringLiteral("revision")), 4);
    EXPECT_EQ(far.value(QStringLiteral("heldDigest")).toString().toLatin1(), digest);
    EXPECT_EQ(far.value(QStringLiteral("pictureKnown")), true);
    EXPECT_EQ(far.value(QStringLiteral("lastOutcome")), QStringLiteral("done"));
    // lastOutcomeTime is the time carried by the report, not the time it arrived.
    EXPECT_EQ(
        QDateTime::fromString(far.value(QStringLiteral("lastOutcomeTime")).toString(), Qt::ISODateWithMs),
        when);
    EXPECT_EQ(far.value(QStringLiteral("availability")), QStringLiteral("online"));
    const HttpReply picture = call("GET", "/api/signs/far/image.png", {}, page());
    EXPECT_EQ(picture.status, 200);
    // far was reported done at the published digest, so its picture is the same rendering as
    // door's.
    EXPECT_EQ(picture.body, call("GET", "/api/signs/door/image.png", {}, page()).body)
        << "both hold the same rendering";

    // Content the service never rendered: no picture, and the page is told why.
    ASSERT_TRUE(service->noteRemoteState(QStringLiteral("south"), QStringLiteral("far"),
                                         QStringLiteral("done"), {}, 5, QString(64, QLatin1Char('e')), when));
    EXPECT_EQ(
        array(call("GET", "/api/signs", {}, page())).at(1).toObject().value(QStringLiteral("pictureKnown")),
        false);
    const HttpReply unknown = call("GET", "/api/signs/far/image.png", {}, page());
    EXPECT_EQ(unknown.status, 404);
    // The 404 for an unknown picture gives a different reason from the one for a sign that does
    // not exist.
    EXPECT_NE(object(unknown).value(QStringLiteral("error")), QStringLiteral("没有这个显示屏"));
    // far no longer holds the published content, so south turns amber.
    EXPECT_EQ(object(call("GET", "/api/sites", {}, page()))
                  .value(QStringLiteral("sites"))
                  .toArray()
                  .at(0)
                  .toObject()
                  .value(QStringLiteral("health")),
              QStringLiteral("amber"));
    // The fleet view needs a session.
    EXPECT_EQ(call("GET", "/api/sites").status, 401);
}

// What a probe of the page found, each case as it was seen.
TEST_F(WebServerTest, ARebindingSiteCannotSetThePasswordOnAnOpenPage)
{
    WebOptions options;
    // A host name configured on the page. It is accepted as Host but is not loopback.
    options.hostNames = {QStringLiteral("signs.shop.lan")};
    WebServer open(*service, *access, options);
    // Listening on every interface, so that names other than loopback can reach it.
    ASSERT_TRUE(open.listen(QHostAddress::AnyIPv4, 0).ok);
    const QByteArray port = QByteArray::number(open.port());
    const auto setupAs = [&](const QByteArray& host) {
        return http(QStringLiteral("127.0.0.1"), open.port(), "POST", "/api/setup",
                    json({{QStringLiteral("password"), kPassword}}),
                    {{"Host", host}, {"Origin", "http://" + host}});
    };
    // A page at attacker.example rebound to 127.0.0.1: its requests name its own host.
    EXPECT_EQ(setupAs("attacker.example:" + port).status, 403);
    // A name the operator configured reaches the page, but is not "this computer".
    EXPECT_EQ(
        http(QStringLiteral("127.0.0.1"), open.port(), "GET", "/", {}, {{"Host", "signs.shop.lan:" + port}})
            .status,
        200);
    EXPECT_EQ(object(http(QStringLiteral("127.0.0.1"), open.port(), "GET", "/api/session", {},
                          {{"Host", "signs.shop.lan:" + port}}))
                  .value(QStringLiteral("setupAllowed")),
              false);
    // Even the configured name may not set the first password.
    EXPECT_EQ(setupAs("signs.shop.lan:" + port).status, 403);
    EXPECT_FALSE(access->passwordSet());
    // Only a loopback Host on a loopback peer sets it.
    EXPECT_EQ(setupAs("127.0.0.1:" + port).status, 200);
    EXPECT_TRUE(access->passwordSet());
}

TEST_F(WebServerTest, HostNamesThePageAnswersTo)
{
    struct Case
    {
        QHostAddress listen;
        // The port is put in only where the text holds %1.
        QByteArray host; // with %1 for the port
        // Whether allows() accepts the Host.
        bool allowed;
        // Whether isLoopback() treats the Host as this computer.
        bool loopback;
    };
    const QHostAddress any(QHostAddress::AnyIPv4);
    const QHostAddress local(QHostAddress::LocalHost);
    const QHostAddress second(QStringLiteral("127.0.0.2"));
    const QHostAddress lan(QStringLiteral("192.168.1.20"));
    const Case cases[] = {
        {local, "127.0.0.1:%1", true, true},      {local, "localhost:%1", true, true},
        {local, "LOCALHOST:%1", true, true},      {local, "[::1]:%1", true, true},
        {local, "127.0.0.1", false, false},       {local, "127.0.0.1:1", false, false},
        {local, "evil.example:%1", false, false}, {local, "", false, false},
        {local, "127.0.0.1:%1:%1", false, false}, {local, "[::1:%1", false, false},
        {second, "127.0.0.2:%1", true, true},     {any, "192.168.1.20:%1", true, false},
        {any, "shop-pc:%1", true, false},         {any, "shop-pc.local:%1", true, false},
        {any, "signs.shop.lan:%1", true, false},  {any, "attacker.example:%1", false, false},
        {any, "localhost:%1", true, true},        {lan, "192.168.1.20:%1", true, false},
        {lan, "shop-pc:%1", true, false},         {lan, "localhost:%1", false, true},
        {lan, "10.9.9.9:%1", false, false},
    };
    const QStringList machine = {QStringLiteral("192.168.1.20"), QStringLiteral("shop-pc"),
                                 QStringLiteral("shop-pc.local")};
    for (const Case& c : cases) {
        // Arguments: the address listened on, the port, the configured names and the machine's own
        // names.
        const HostPolicy policy(c.listen, 8081, {QStringLiteral("Signs.Shop.Lan")}, machine);
        const QByteArray host = QByteArray(c.host).replace("%1", "8081");
        EXPECT_EQ(policy.allows(host), c.allowed)
            << c.listen.toString().toStdString() << " " << host.constData();
        EXPECT_EQ(policy.isLoopback(host), c.loopback) << host.constData();
    }
    // 80 is the default for plain HTTP, so a Host without a port is taken as port 80.
    EXPECT_TRUE(HostPolicy(any, 80, {}, {}).allows("localhost")) << "port 80 needs no port in the Host";
    // The fifth argument, here 443, tells the policy that the page is served over HTTPS.
    EXPECT_TRUE(HostPolicy(any, 443, {}, {}, 443).allows("localhost")) << "nor 443 over HTTPS";
    EXPECT_FALSE(HostPolicy(any, 443, {}, {}).allows("localhost")) << "but over plain HTTP it does";

    // Where the operator is told to open the page.
    EXPECT_EQ(HostPolicy(local, 8080, {}, {}).localAddressForPeople(), QStringLiteral("127.0.0.1:8080"));
    EXPECT_EQ(HostPolicy(second, 8080, {}, {}).localAddressForPeople(), QStringLiteral("127.0.0.2:8080"));
    EXPECT_EQ(HostPolicy(any, 8080, {}, {}).localAddressForPeople(), QStringLiteral("127.0.0.1:8080"));
    EXPECT_EQ(HostPolicy(QHostAddress(QHostAddress::AnyIPv6), 8080, {}, {}).localAddressForPeople(),
              QStringLiteral("[::1]:8080"));
    EXPECT_EQ(HostPolicy(lan, 8080, {}, {}).localAddressForPeople(), QStringLiteral("192.168.1.20:8080"));
}

TEST_F(WebServerTest, IdleAndSlowConnectionsAreClosedAndCountedPerAddress)
{
    WebOptions options;
    // Idle connections close after 2 s. A request must arrive whole within 4 s. At most 3
    // connections per address, 4 in all.
    options.connections.idleMs = 2000;
    options.connections.requestMs = 4000;
    options.connections.perAddress = 3;
    options.connections.total = 4;
    WebServer bounded(*service, *access, options);
    ASSERT_TRUE(bounded.listen(QHostAddress::LocalHost, 0).ok);
    // The lambda shadows the free function, so :: calls the outer connectFrom for this server's
    // port.
    const auto connectFrom = [&](const QString& from) { return ::connectFrom(bounded.port(), from); };
    const auto closedByServer = [](QTcpSocket& socket) {
        return waitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000);
    };

    // Three from one address; the fourth from it is answered "busy" and closed.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 3; ++i)
        idle.push_back(connectFrom(QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(waitFor([&] { return bounded.connectionCount() == 3; }));
    auto fourth = connectFrom(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(closedByServer(*fourth));
    auto other = connectFrom(QStringLiteral("127.0.0.9"));
    // Another address takes the fourth place, up to the total of 4.
    ASSERT_TRUE(waitFor([&] { return bounded.connectionCount() == 4; }));
    // Every place taken: a newcomer takes the place of the connection that
    // has waited longest unanswered, long before the idle time ends it.
    auto newcomer = connectFrom(QStringLiteral("127.0.0.10"));
    // 500 ms is far below the 2 s idle time, so the close must come from the newcomer taking the
    // place.
    EXPECT_TRUE(waitFor([&] { return idle.front()->state() == QAbstractSocket::UnconnectedState; }, 500));
    EXPECT_EQ(newcomer->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(idle.at(1)->state(), QAbstractSocket::ConnectedState) << "one makes room, not more";
    // So the page gets its answer while others hold every place.
    EXPECT_EQ(http(QStringLiteral("127.0.0.1"), bounded.port(), "GET", "/api/session", {}, {},
                   QStringLiteral("127.0.0.11"))
                  .status,
              200);

    // Silent ones are closed after the idle time, and the places come back.
    for (const auto& socket : idle)
        EXPECT_TRUE(closedByServer(*socket));
    EXPECT_TRUE(closedByServer(*other));
    EXPECT_TRUE(closedByServer(*newcomer));
    ASSERT_TRUE(waitFor([&] { return bounded.connectionCount() == 0; }));
    EXPECT_EQ(http(QStringLiteral("127.0.0.1"), bounded.port(), "GET", "/api/session").status, 200);

    // A request that trickles in, a byte at a time within the idle time, is
    // still cut off when it has not arrived whole within its bound.
    auto slow = connectFrom(QStringLiteral("127.0.0.1"));
    // The head is never finished, so the request cannot complete.
    const QByteArray head = "GET /api/session HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    slow->write(head);
    QElapsedTimer clock;
    clock.start();
    // One byte every 200 ms keeps the connection within the 2 s idle time. The 12 s bound only
    // stops the loop if the server never cuts it off.
    while (slow->state() == QAbstractSocket::ConnectedState && clock.elapsed() < 12000) {
        slow->write("a");
        waitFor([] { return false; }, 200);
    }
    EXPECT_EQ(slow->state(), QAbstractSocket::UnconnectedState);
    // At least 3 s: longer than any idle gap, so the cut-off comes from the 4 s request bound.
    EXPECT_GE(clock.elapsed(), 3000) << "cut off by the request's bound, not for being idle";
}

// When every place is taken, the address holding the most gives one up,
// even when a lone connection elsewhere has waited longer: the phone with
// one page open is the last to lose it. An address already holding as many
// as any other is refused instead.
TEST_F(WebServerTest, ANewcomerTakesItsPlaceFromTheAddressHoldingTheMost)
{
    WebOptions options;
    // Three places in all, and up to three from one address.
    options.connections.perAddress = 3;
    options.connections.total = 3;
    WebServer bounded(*service, *access, options);
    ASSERT_TRUE(bounded.listen(QHostAddress::LocalHost, 0).ok);
    const auto connectFrom = [&](const QString& from) { return ::connectFrom(bounded.port(), from); };
    // The oldest connection, and the only one from its address.
    auto lone = connectFrom(QStringLiteral("127.0.0.9"));
    ASSERT_TRUE(waitFor([&] { return bounded.connectionCount() == 1; }));
    auto first = connectFrom(QStringLiteral("127.0.0.1"));
    auto second = connectFrom(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(waitFor([&] { return bounded.connectionCount() == 3; }));

    auto newcomer = connectFrom(QStringLiteral("127.0.0.10"));
    EXPECT_TRUE(waitFor([&] { return first->state() == QAbstractSocket::UnconnectedState; }, 2000));
    EXPECT_EQ(lone->state(), QAbstractSocket::ConnectedState)
        << "the longest waiting, but alone at its address";
    EXPECT_EQ(second->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(newcomer->state(), QAbstractSocket::ConnectedState);

    // Now every address holds one: a newcomer from one of them takes nothing.
    auto greedy = std::make_unique<QTcpSocket>();
    greedy->bind(QHostAddress(QStringLiteral("127.0.0.9")));
    greedy->connectToHost(QStringLiteral("127.0.0.1"), bounded.port());
    // Either an answer arrives or the socket closes. Both show the server dealt with it without
    // closing anyone else.
    EXPECT_TRUE(waitFor(
        [&] { return greedy->bytesAvailable() > 0 || greedy->state() == QAbstractSocket::UnconnectedState; },
        2000));
    EXPECT_EQ(lone->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(second->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(newcomer->state(), QAbstractSocket::ConnectedState);
}

TEST_F(WebServerTest, AnEditThatWouldCutItsTextIsRefusedAndNothingSaved)
{
    setUpPassword();
    QFile file(project.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const HttpReply reply =
        call("PUT", "/api/zones/1/2", json({{QStringLiteral("text"), QString(2000, QChar(0x4E2D))}}), page());
    EXPECT_EQ(reply.status, 409) << reply.body.constData();
    const QJsonArray found = object(reply).value(QStringLiteral("findings")).toArray();
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.at(0).toObject().value(QStringLiteral("code")), QStringLiteral("content-cut"));
    EXPECT_EQ(found.at(0).toObject().value(QStringLiteral("program")), 1);
    // The error text is the first finding's message.
    EXPECT_EQ(object(reply).value(QStringLiteral("error")),
              found.at(0).toObject().value(QStringLiteral("message")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();

    // Every sign still gets what the data file says.
    project.writeData("今日金价 490 元/克");
    ASSERT_TRUE(waitFor([&] { return rounds >= 2; }));
    EXPECT_TRUE(cardHolds(project.card, project.load()));
}

// An error the project already has (its data file gone) neither blocks an
// edit elsewhere nor is blamed on one; an edit that adds its own error is
// refused with that error alone.
TEST_F(WebServerTest, AnErrorTheProjectAlreadyHasIsNotBlamedOnAnEdit)
{
    setUpPassword();
    // The project now has an error of its own: a missing data file.
    ASSERT_TRUE(QFile::remove(project.dataFile));
    const HttpReply fine =
        call("PUT", "/api/zones/1/2", json({{QStringLiteral("text"), QStringLiteral("新品上市")}}), page());
    // The edit is accepted despite the error the project already has.
    EXPECT_EQ(fine.status, 200) << fine.body.constData();
    EXPECT_EQ(project.load().zone(1, 2).zoneText, QStringLiteral("新品上市\r\n"));

    const HttpReply cut =
        call("PUT", "/api/zones/1/2", json({{QStringLiteral("text"), QString(2000, QChar(0x4E2D))}}), page());
    EXPECT_EQ(cut.status, 409) << cut.body.constData();
    const QJsonArray found = object(cut).value(QStringLiteral("findings")).toArray();
    // Only the edit's own finding (content-cut) is reported. The missing data file is not counted
    // against it.
    ASSERT_EQ(found.size(), 1) << cut.body.constData();
    EXPECT_EQ(found.at(0).toObject().value(QStringLiteral("code")), QStringLiteral("content-cut"));
    // The text of the accepted edit stays.
    EXPECT_EQ(project.load().zone(1, 2).zoneText, QStringLiteral("新品上市\r\n"));
}

TEST_F(WebServerTest, LogoutIsNeverRateLimited)
{
    setUpPassword();
    // Every send up to the per-minute limit is accepted.
    for (int i = 0; i < access->limits().changesPerMinute; ++i)
        ASSERT_EQ(call("POST", "/api/send", {}, page()).status, 202) << i;
    // One more in the same minute gets 429. Logout is still accepted right after.
    EXPECT_EQ(call("POST", "/api/send", {}, page()).status, 429);
    EXPECT_EQ(call("POST", "/api/logout", {}, page()).status, 200);
    EXPECT_EQ(call("GET", "/api/signs", {}, page()).status, 401);
}

TEST_F(WebServerTest, LoginsFromOtherAddressesNeverEndTheFirstSession)
{
    setUpPassword();
    const HttpReply setup = call("GET", "/api/signs", {}, page());
    ASSERT_EQ(setup.status, 200);
    int refused = 0;
    for (int i = 2; i < 37; ++i) {
        const HttpReply login =
            http(QStringLiteral("127.0.0.1"), web->port(), "POST", "/api/login",
                 json({{QStringLiteral("password"), kPassword}}), {}, QStringLiteral("127.0.0.%1").arg(i));
        // Each login either gets a session or 503 when no session place is left.
        ASSERT_TRUE(login.status == 200 || login.status == 503) << login.status;
        refused += login.status == 503;
    }
    // The first session holds one of maxSessions places. Of the 35, maxSessions - 1 get in and the
    // rest are refused.
    EXPECT_EQ(refused, 35 - (access->limits().maxSessions - 1));
    EXPECT_EQ(call("GET", "/api/signs", {}, page()).status, 200) << "the first session is still there";
}

TEST_F(WebServerTest, SmallerFaultsOfTheProbe)
{
    // The Host line to put in each raw request, naming the server's own port.
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(web->port()) + "\r\n";
    // Two lengths, or a length beside a transfer encoding: refused, never
    // read one way here and another way by a proxy in front. (The HTTP
    // library itself drops a length beside "chunked" without an answer.)
    struct Framing
    {
        QByteArray headers;
        QList<int> refusals;
    };
    // Status 0 means the connection closed with no answer. The existing comment says the chunked
    // case may end that way.
    const Framing framings[] = {
        {"Content-Length: 2\r\nContent-Length: 40\r\n", {400}},
        {"Content-Length: 2\r\nTransfer-Encoding: gzip\r\n", {400}},
        {"Content-Length: 2\r\nTransfer-Encoding: chunked\r\n", {0, 400}},
    };
    for (const Framing& f : framings) {
        const int status =
            rawHttp(QStringLiteral("127.0.0.1"), web->port(),
                    "POST /api/login HTTP/1.1\r\n" + host + f.headers + "Connection: close\r\n\r\n{}")
                .status;
        EXPECT_TRUE(f.refusals.contains(status)) << f.headers.constData() << " answered " << status;
    }

    // The password's limits say which one was crossed.
    const HttpReply tooLong =
        call("POST", "/api/setup", json({{QStringLiteral("password"), QString(257, QLatin1Char('p'))}}));
    EXPECT_EQ(tooLong.status, 400);
    EXPECT_EQ(object(tooLong).value(QStringLiteral("error")), QStringLiteral("密码最多可以有256个字符"));
    EXPECT_EQ(
        object(call("POST", "/api/setup", json({{QStringLiteral("password"), QStringLiteral("short")}})))
            .value(QStringLiteral("error")),
        QStringLiteral("密码至少要有8个字符"));
    // A fresh minute so the two failed setups do not count against the setup below.
    now += kMinute;

    // A planted cookie of the same name ahead of the real one hides nothing.
    setUpPassword();
    Headers planted = page();
    // A cookie of 64 '0' characters comes before the real session cookie under the same name. The
    // real one still logs in.
    planted[0].second = "dotsign_session=" + QByteArray(64, '0') + "; dotsign_session=" + cookie;
    EXPECT_EQ(call("GET", "/api/signs", {}, planted).status, 200);

    // Token guesses in the session question count like login attempts.
    now += kMinute;
    int limited = 0;
    // Eight different 48-character tokens. Every guess past loginsPerMinute gets 429.
    for (int i = 0; i < 8; ++i)
        limited += call("GET", "/api/session?token=" + QByteArray(48, 'a' + i)).status == 429;
    EXPECT_EQ(limited, 8 - access->limits().loginsPerMinute);
    // /api/session with no token is not counted as a guess.
    EXPECT_EQ(call("GET", "/api/session").status, 200) << "asking without a token is not a guess";
}

TEST_F(WebServerTest, AnOversizedRequestLeavesNoComplaintFromTheSocket)
{
    // Static because a lambda with no captures is needed, to convert to a message handler function
    // pointer.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings.append(text); });
    // 1 MiB with no session is refused with 413.
    EXPECT_EQ(call("PUT", "/api/zones/1/2", QByteArray(1024 * 1024, 'a')).status, 413);
    // 200 ms of event loop so that any warning from closing the socket is logged before the
    // handler is restored.
    waitFor([] { return false; }, 200);
    // The earlier handler is put back before checking, so warnings from the checks themselves are
    // not collected.
    qInstallMessageHandler(previous);
    for (const QString& w : std::as_const(warnings))
        EXPECT_FALSE(w.contains(QStringLiteral("device not open"))) << w.toStdString();
}

} // namespace
