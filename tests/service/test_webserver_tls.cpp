// The page over HTTPS on real sockets on 127.0.0.1: the certificate the
// service makes for itself and keeps, the operator's own, the fingerprint
// printed for phones, the Secure cookie, and the connection bounds holding
// for clients that never finish (or never start) their handshake.
#include "service/tlscredentials.h"
#include "service/webserver.h"
#include "support_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace dotsign;
using namespace dotsign::test;

namespace {

// A password shared by every setup request in these tests; it holds characters outside ASCII,
// which QJsonDocument::toJson writes as UTF-8.
const QString kTlsPassword = QStringLiteral("门店密码12345");

// Builds the compact JSON body {"password": ...} that /api/setup takes, so every test posts the
// same credentials.
QByteArray passwordBody()
{
    return QJsonDocument(QJsonObject{{QStringLiteral("password"), kTlsPassword}})
        .toJson(QJsonDocument::Compact);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file yields an empty array, so a comparison against expected bytes
    // fails instead of the test stopping.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// openssl, as an operator would run it; its standard output.
QByteArray openssl(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), args);
    // A run over sixty seconds or a nonzero exit is recorded as a nonfatal failure with openssl's
    // error output; the caller still gets whatever standard output there was, possibly empty.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        ADD_FAILURE() << "openssl " << args.join(QLatin1Char(' ')).toStdString() << ": "
                      << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// A self-signed pair "NAME.crt" / "NAME.key" in `folder`, RSA or EC.
void makePair(const QString& folder, const QString& name, bool ec = false)
{
    // Both files share this base path; the suffix picks the certificate or the key.
    const QString base = QDir(folder).filePath(name);
    // EC keys use the prime256v1 curve; otherwise a 2048-bit RSA key is generated.
    const QStringList key = ec ? QStringList{QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                             QStringLiteral("ec_paramgen_curve:prime256v1")}
                               : QStringList{QStringLiteral("rsa:2048")};
    // -nodes writes the key unencrypted, and the subject's common name is what
    // OperatorsCertificateAndKeyAreServed later reads back from the served certificate.
    openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey")} + key +
            QStringList{QStringLiteral("-nodes"), QStringLiteral("-subj"), QStringLiteral("/CN=shop.example"),
                        QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-keyout"),
                        base + QStringLiteral(".key"), QStringLiteral("-out"),
                        base + QStringLiteral(".crt")});
    // Owner read and write only (0600); loadTlsCredentials rejects a key that other users can
    // read, as the open.key case shows.
    QFile::setPermissions(base + QStringLiteral(".key"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The fingerprint as openssl prints it ("sha256 Fingerprint=AB:CD:...").
QString opensslFingerprint(const QString& certificateFile)
{
    // openssl prints one line; trimming drops the trailing newline so the text after the first '='
    // is the bare colon-separated hex.
    const QByteArray line =
        openssl({QStringLiteral("x509"), QStringLiteral("-in"), certificateFile, QStringLiteral("-noout"),
                 QStringLiteral("-fingerprint"), QStringLiteral("-sha256")})
            .trimmed();
    // With no '=' indexOf gives -1 and mid(0) returns the whole line, which then fails any
    // comparison with a fingerprint.
    return QString::fromLatin1(line.mid(line.indexOf('=') + 1));
}

// Each test gets a fresh project, a service built with a zero interval, and loaded access control;
// own() and serve() build TLS credentials and a listening server on top of these.
class TlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(project.ok);
        ServiceOptions options;
        options.projectFile = project.file;
        options.intervalMs = 0;
        service = std::make_unique<SignService>(options);
        AccessLimits limits;
        limits.iterations = 1000; // the real count is slow under the sanitizers
        // The access store path is derived from the project file, so each test's project gets its
        // own store.
        access = std::make_unique<AccessControl>(AccessControl::pathFor(project.file), limits);
        ASSERT_TRUE(access->load().ok);
    }

    // The service's own pair, made in the project folder on first use.
    TlsCredentials own()
    {
        TlsCredentialsResult result = ownTlsCredentials(project.folder, {QStringLiteral("127.0.0.1")});
        EXPECT_TRUE(result.credentials.has_value()) << result.status.message.toStdString();
        // On failure the expectation is recorded and a default TlsCredentials is returned, so the
        // caller goes on and fails at its own checks.
        return result.credentials ? *result.credentials : TlsCredentials();
    }

    std::unique_ptr<WebServer> serve(const TlsCredentials& credentials, ConnectionLimits limits = {})
    {
        WebOptions options;
        // The credentials become the server's SSL configuration; connection limits stay at
        // ConnectionLimits defaults unless a test passes its own.
        options.tls = credentials.serverConfiguration();
        options.connections = limits;
        auto web = std::make_unique<WebServer>(*service, *access, options);
        // Port 0 lets the system choose a free port, which tests read back through port().
        EXPECT_TRUE(web->listen(QHostAddress::LocalHost, 0).ok);
        return web;
    }

    // Declared first, so it is destroyed after service and access, which use its file.
    ServiceProject project;
    std::unique_ptr<SignService> service;
    std::unique_ptr<AccessControl> access;
};

TEST_F(TlsTest, MadeCertificateIsKeptPrivateReusedAndServedWithItsFingerprint)
{
    const TlsCredentials made = own();
    // made is true only for a pair this call created; the second call below must report false.
    ASSERT_TRUE(made.made);
    const QString certificateFile = QDir(project.folder).filePath(QStringLiteral(".dotsign-service.crt"));
    const QString keyFile = QDir(project.folder).filePath(QStringLiteral(".dotsign-service.key"));
    EXPECT_EQ(made.certificateFile, certificateFile);
    EXPECT_EQ(made.keyFile, keyFile);
    for (const QString& file : {certificateFile, keyFile}) {
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
        // Masks the permission bits and requires exactly owner read and write on both the
        // certificate and the key.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file.toStdString();
    }
    // A SHA-256 digest is 32 bytes: 31 uppercase "XX:" groups and a final pair.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{2}:){31}[0-9A-F]{2}$"))
                    .match(made.fingerprint())
                    .hasMatch())
        << made.fingerprint().toStdString();
    // The service's digest must match openssl's own computation over the file on disk.
    EXPECT_EQ(made.fingerprint(), opensslFingerprint(certificateFile));
    // No folder of the making is left behind.
    EXPECT_TRUE(QDir(project.folder)
                    .entryList({QStringLiteral(".dotsign-tls-*")}, QDir::AllEntries | QDir::Hidden)
                    .isEmpty());

    const TlsCredentials again = own();
    EXPECT_FALSE(again.made);
    EXPECT_EQ(again.fingerprint(), made.fingerprint());

    auto web = serve(again);
    EXPECT_TRUE(web->localUrl().startsWith(QStringLiteral("https://127.0.0.1:")));
    QSslCertificate seen;
    // https() stores the certificate the server presented in seen, so what goes over the wire is
    // compared with the stored fingerprint.
    const HttpReply session =
        https(QStringLiteral("127.0.0.1"), web->port(), "GET", "/api/session", {}, {}, &seen);
    EXPECT_EQ(session.status, 200);
    // Formats the peer's digest like fingerprint(): uppercase hex pairs joined by colons.
    EXPECT_EQ(QString::fromLatin1(seen.digest(QCryptographicHash::Sha256).toHex(':').toUpper()),
              made.fingerprint());
}

TEST_F(TlsTest, SessionCookieIsSecureAndOriginsMustBeHttps)
{
    auto web = serve(own());
    const QByteArray port = QByteArray::number(web->port());
    // Setup posted with an http origin to the https port is refused with 403, before any password
    // is set.
    const HttpReply plainOrigin = https(QStringLiteral("127.0.0.1"), web->port(), "POST", "/api/setup",
                                        passwordBody(), {{"Origin", "http://127.0.0.1:" + port}});
    EXPECT_EQ(plainOrigin.status, 403) << "the page's own origin is https now";
    const HttpReply setup = https(QStringLiteral("127.0.0.1"), web->port(), "POST", "/api/setup",
                                  passwordBody(), {{"Origin", "https://127.0.0.1:" + port}});
    // Only this request sets the password; its reply carries the session cookie and a CSRF token.
    ASSERT_EQ(setup.status, 200) << setup.body.constData();
    const QByteArray setCookie = setup.header("Set-Cookie");
    // Each attribute is checked by substring, so their order in the header does not matter.
    for (const char* attribute : {"Secure", "HttpOnly", "SameSite=Strict", "Path=/"})
        EXPECT_TRUE(setCookie.contains(attribute)) << setCookie.constData();
    const QByteArray csrf =
        QJsonDocument::fromJson(setup.body).object().value(QStringLiteral("csrf")).toString().toLatin1();
    // Logout needs both the session cookie and the CSRF token from setup, and the cookie it sends
    // back must also carry Secure.
    const HttpReply logout = https(QStringLiteral("127.0.0.1"), web->port(), "POST", "/api/logout", "{}",
                                   {{"Cookie", "dotsign_session=" + setup.cookie()}, {"X-CSRF-Token", csrf}});
    ASSERT_EQ(logout.status, 200);
    EXPECT_TRUE(logout.header("Set-Cookie").contains("Secure")) << logout.header("Set-Cookie").constData();
}

TEST_F(TlsTest, PlainHttpToTheTlsPortGetsNothing)
{
    auto web = serve(own());
    // A plain-text request to the TLS port is not answered: http() reports status 0 and an empty
    // body.
    const HttpReply plain = http(QStringLiteral("127.0.0.1"), web->port(), "GET", "/api/session");
    EXPECT_EQ(plain.status, 0);
    EXPECT_TRUE(plain.body.isEmpty());
    // The failed connection must be dropped within five seconds, and an HTTPS request afterwards
    // still gets 200.
    EXPECT_TRUE(waitFor([&] { return web->connectionCount() == 0; }, 5000)) << "its place comes back";
    EXPECT_EQ(https(QStringLiteral("127.0.0.1"), web->port(), "GET", "/api/session").status, 200);
}

TEST_F(TlsTest, ConnectionsThatNeverFinishTheHandshakeAreBoundedAndClosed)
{
    ConnectionLimits limits;
    // Tight limits, 1.5 s idle, two per address and three in all, so a few raw sockets reach every
    // cap.
    limits.idleMs = 1500;
    limits.perAddress = 2;
    limits.total = 3;
    auto web = serve(own(), limits);
    // Opens a raw TCP socket from a given local address, sending nothing, and waits up to five
    // seconds until it is connected or back to unconnected.
    const auto connectFrom = [&](const QString& from) {
        auto socket = std::make_unique<QTcpSocket>();
        // Binding to a distinct loopback address makes the server see a different peer, so
        // per-address counts can be told apart.
        socket->bind(QHostAddress(from));
        socket->connectToHost(QStringLiteral("127.0.0.1"), web->port());
        waitFor(
            [&] {
                return socket->state() == QAbstractSocket::ConnectedState ||
                       socket->state() == QAbstractSocket::UnconnectedState;
            },
            5000);
        return socket;
    };
    // True once the server has closed the socket within ms milliseconds.
    const auto closedByServer = [](QTcpSocket& socket, int ms) {
        return waitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, ms);
    };

    // Silent ones and one that trickles a handshake that never ends: they
    // hold places, so the caps count them.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    held.push_back(connectFrom(QStringLiteral("127.0.0.1")));
    held.push_back(connectFrom(QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(waitFor([&] { return web->connectionCount() == 2; }));
    auto third = connectFrom(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(closedByServer(*third, 1000)) << "over the cap per address";
    auto trickling = connectFrom(QStringLiteral("127.0.0.9"));
    ASSERT_TRUE(waitFor([&] { return web->connectionCount() == 3; }));
    // Every place taken: a newcomer takes the place of the one waiting longest.
    auto newcomer = connectFrom(QStringLiteral("127.0.0.10"));
    // The fourth connection in all is kept and held.front(), the earliest accepted, is closed in
    // its place.
    EXPECT_TRUE(closedByServer(*held.front(), 500)) << "the oldest handshake that never came makes room";
    EXPECT_EQ(newcomer->state(), QAbstractSocket::ConnectedState);

    // The start of a ClientHello record, then a byte now and then.
    trickling->write(QByteArray::fromHex("160301020001"));
    // One byte every 200 ms for up to eight seconds, stopping once the server closes the socket;
    // steady bytes must not keep an unfinished handshake alive past idleMs.
    QElapsedTimer clock;
    clock.start();
    while (trickling->state() == QAbstractSocket::ConnectedState && clock.elapsed() < 8000) {
        trickling->write(QByteArray(1, '\x03'));
        // A predicate that never holds makes waitFor a 200 ms pause that keeps the event loop
        // running.
        waitFor([] { return false; }, 200);
    }
    EXPECT_EQ(trickling->state(), QAbstractSocket::UnconnectedState)
        << "a handshake has the idle time to finish";
    // The remaining silent sockets and the newcomer reach the 1.5 s idle limit on their own.
    for (const auto& socket : held)
        EXPECT_TRUE(closedByServer(*socket, 5000));
    EXPECT_TRUE(closedByServer(*newcomer, 5000));
    EXPECT_TRUE(waitFor([&] { return web->connectionCount() == 0; }, 5000));
    // After every place is released, a real HTTPS client is still served.
    EXPECT_EQ(https(QStringLiteral("127.0.0.1"), web->port(), "GET", "/api/session").status, 200);
}

TEST_F(TlsTest, AKeptAliveConnectionIsBoundedPerRequestNotInAll)
{
    ConnectionLimits limits;
    limits.idleMs = 1500;
    // Four requests with 800 ms pauses take well over 1.5 s, so the connection survives only if
    // both bounds restart with each answer.
    limits.requestMs = 1500;
    auto web = serve(own(), limits);
    QSslSocket socket;
    // The certificate is self-signed, so the client skips verification.
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), web->port());
    ASSERT_TRUE(waitFor([&] { return socket.isEncrypted(); }, 5000));
    // More bytes in all than one request may send unanswered, over longer
    // than one request may take: each answer starts the bounds again.
    const QByteArray request =
        "GET /api/session HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(web->port()) +
        "\r\nX-Pad: " + QByteArray(30 * 1024, 'x') + "\r\n\r\n";
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 4; ++i) {
        socket.write(request);
        QByteArray answer;
        // Reads accumulate until the header end is followed by a JSON body ending in '}'; each
        // answer gets five seconds.
        ASSERT_TRUE(waitFor(
            [&] {
                answer += socket.readAll();
                return answer.contains("\r\n\r\n{") && answer.endsWith('}');
            },
            5000))
            << "answer " << i << " after " << clock.elapsed() << " ms: " << answer.left(40).constData();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(40).constData();
        // The 800 ms pause stays under idleMs, so the idle bound alone does not close the
        // connection.
        waitFor([] { return false; }, 800);
    }
    // Elapsed time over requestMs with the socket still connected shows the per-request bound
    // restarted after each answer.
    EXPECT_GT(clock.elapsed(), limits.requestMs);
    EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(TlsTest, OperatorsCertificateAndKeyAreServed)
{
    makePair(project.folder, QStringLiteral("shop"));
    const QString certificateFile = QDir(project.folder).filePath(QStringLiteral("shop.crt"));
    const TlsCredentialsResult result =
        loadTlsCredentials(certificateFile, QDir(project.folder).filePath(QStringLiteral("shop.key")));
    ASSERT_TRUE(result.credentials) << result.status.message.toStdString();
    // An operator's pair is loaded, never made, so made is false.
    EXPECT_FALSE(result.credentials->made);
    EXPECT_EQ(result.credentials->fingerprint(), opensslFingerprint(certificateFile));
    auto web = serve(*result.credentials);
    QSslCertificate seen;
    // The root page is fetched to capture the served certificate, whose common name must be the
    // one given to openssl.
    EXPECT_EQ(https(QStringLiteral("127.0.0.1"), web->port(), "GET", "/", {}, {}, &seen).status, 200);
    EXPECT_EQ(seen.subjectInfo(QSslCertificate::CommonName), QStringList{QStringLiteral("shop.example")});
    // The service's own key file must not exist, so no pair was made alongside the operator's.
    EXPECT_FALSE(QFile::exists(QDir(project.folder).filePath(QStringLiteral(".dotsign-service.key"))))
        << "nothing is made when the operator gives a pair";
}

TEST_F(TlsTest, UnusableCertificatesAndKeysAreReportedAndNeverReplaced)
{
    const QDir dir(project.folder);
    // Two EC pairs with different keys, so one.crt with two.key is a mismatched pair.
    makePair(project.folder, QStringLiteral("one"), true);
    makePair(project.folder, QStringLiteral("two"), true);
    QFile garbage(dir.filePath(QStringLiteral("garbage.pem")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a certificate\n");
    garbage.close();
    QFile::setPermissions(garbage.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // open.key holds one's valid key but is readable by others, so only its permissions are at
    // fault.
    QFile::copy(dir.filePath(QStringLiteral("one.key")), dir.filePath(QStringLiteral("open.key")));
    QFile::setPermissions(dir.filePath(QStringLiteral("open.key")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);

    struct Case
    {
        const char* certificate;
        const char* key;
        const char* message; // a part of it, with the file it names
    };
    // Each case breaks one thing; %1 becomes the project folder, so the message must hold both the
    // reason and the full path.
    const Case cases[] = {
        {"missing.crt", "one.key", "cannot read %1/missing.crt"},
        {"garbage.pem", "one.key", "%1/garbage.pem holds no PEM certificate"},
        {"one.crt", "missing.key", "cannot read %1/missing.key"},
        {"one.crt", "garbage.pem", "%1/garbage.pem holds no private key"},
        {"one.crt", "two.key", "the key %1/two.key does not belong to the certificate %1/one.crt"},
        {"one.crt", "open.key", "the key %1/open.key can be read by every user"},
    };
    for (const Case& c : cases) {
        const TlsCredentialsResult result = loadTlsCredentials(
            dir.filePath(QString::fromLatin1(c.certificate)), dir.filePath(QString::fromLatin1(c.key)));
        EXPECT_FALSE(result.credentials) << c.certificate << " " << c.key;
        EXPECT_TRUE(result.status.message.contains(QString::fromLatin1(c.message).arg(project.folder)))
            << c.certificate << " " << c.key << ": " << result.status.message.toStdString();
    }

    // The service's own files, broken or half there: reported, left as they are.
    const QString ownCertificate = dir.filePath(QStringLiteral(".dotsign-service.crt"));
    const QString ownKey = dir.filePath(QStringLiteral(".dotsign-service.key"));
    // Only a garbage certificate is present at first, and ownTlsCredentials is asked for no
    // addresses.
    ASSERT_TRUE(QFile::copy(garbage.fileName(), ownCertificate));
    TlsCredentialsResult half = ownTlsCredentials(project.folder, {});
    EXPECT_FALSE(half.credentials);
    // With the key missing, the message names both paths and no new pair is made.
    EXPECT_TRUE(half.status.message.contains(ownCertificate + QStringLiteral(" is there without ") + ownKey))
        << half.status.message.toStdString();
    // Now both files exist but the certificate is garbage, so loading fails on the certificate.
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("two.key")), ownKey));
    TlsCredentialsResult broken = ownTlsCredentials(project.folder, {});
    EXPECT_FALSE(broken.credentials);
    EXPECT_TRUE(broken.status.message.contains(QStringLiteral("holds no PEM certificate")))
        << broken.status.message.toStdString();
    // Both broken files stay byte for byte as they were: a faulty pair is reported, not replaced.
    EXPECT_EQ(fileBytes(ownCertificate), "not a certificate\n");
    EXPECT_EQ(fileBytes(ownKey), fileBytes(dir.filePath(QStringLiteral("two.key"))));
}

} // namespace
