/*
 * Loads or makes the certificate and private key that the service's HTTPS server presents.
 * ownTlsCredentials() looks for two fixed file names in a folder. If both files are there, it
 * loads them through loadTlsCredentials(). If neither is there, makeOwn() has the openssl command
 * create a self-signed leaf certificate in an owner-only scratch folder and moves it into place.
 * If only one is there, it fails. Loading reads each file up to a size cap, then checks the
 * certificate's dates, the key file's permissions, and, again through openssl, that the key
 * belongs to the certificate. TlsCredentials then provides the SHA-256 fingerprint and a server
 * configuration.
 */
#include "service/tlscredentials.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace dotsign {

// The file names ownTlsCredentials() looks for in its folder; the leading dot hides them from
// plain directory listings.
const char* const kTlsCertificateFileName = ".dotsign-service.crt";
const char* const kTlsKeyFileName = ".dotsign-service.key";

namespace {

// Each openssl run gets at most 30 seconds.
constexpr int kOpensslMs = 30000;
// 3650 days is about ten years.
constexpr int kValidDays = 3650; // a new one means a new fingerprint to compare on every phone

// Each failure carries no credentials, only its message.
TlsCredentialsResult failed(const QString& message)
{
    return {std::nullopt, Status::failure(message)};
}

// A certificate chain or a key is a few kilobytes; a device or a huge file
// given by mistake (/dev/zero, a disk image) must not be read to the end.
constexpr qint64 kMostPemBytes = 1024 * 1024;

std::optional<QByteArray> readAll(const QString& path, QString* error)
{
    const QFileInfo info(path);
    // Only a path that exists but is not a regular file is refused here; a missing one fails at
    // open() with its own error string.
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("cannot read %1: not a regular file").arg(path);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // Reading one byte past the cap tells a file of exactly 1 MiB, which is accepted, from a
    // larger one, which is refused.
    QByteArray bytes = file.read(kMostPemBytes + 1);
    if (bytes.size() > kMostPemBytes) {
        *error = QStringLiteral("cannot read %1: larger than %2 bytes, not a certificate or key")
                     .arg(path)
                     .arg(kMostPemBytes);
        return std::nullopt;
    }
    return bytes;
}

// Runs `openssl` with `args`; the message says what failed and why.
Status runOpenssl(const QStringList& args, QByteArray* output = nullptr)
{
    // Looked up on PATH at each call.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (program.isEmpty())
        return Status::failure(QStringLiteral("the openssl command is needed for HTTPS and was not found "
                                              "(apt install openssl)"));
    QProcess process;
    // Standard input comes from the null device, so openssl finds end of file there instead of
    // waiting for input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, args);
    // A timeout, a crash or a non-zero exit all count as failure; kill() stops a process still
    // running after the timeout.
    if (!process.waitForFinished(kOpensslMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        // Standard error is preferred. When it is empty, QProcess's own error, such as a failed
        // start, is given. args.value(0) names the subcommand, such as req or pkey.
        const QByteArray why = process.readAllStandardError().trimmed();
        return Status::failure(
            QStringLiteral("openssl %1 failed: %2")
                .arg(args.value(0), why.isEmpty() ? process.errorString() : QString::fromLocal8Bit(why)));
    }
    if (output)
        *output = process.readAllStandardOutput();
    return Status::success();
}

QSslKey privateKeyFrom(const QByteArray& pem)
{
    // Tries EC, then RSA, then DSA; the first algorithm that parses wins, and a null key means
    // none did.
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Ec, QSsl::Rsa, QSsl::Dsa}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return QSslKey();
}

// Whether `key` is the private half of `certificate`'s public key. Qt gives
// no public half of a private key, so openssl derives it.
Status checkKeyMatches(const QString& keyFile, const QString& certificateFile,
                       const QSslCertificate& certificate)
{
    QByteArray publicPem;
    // -passin pass: supplies an empty passphrase, so openssl does not ask for one.
    if (const Status derived =
            runOpenssl({QStringLiteral("pkey"), QStringLiteral("-in"), keyFile, QStringLiteral("-pubout"),
                        QStringLiteral("-passin"), QStringLiteral("pass:")},
                       &publicPem);
        !derived)
        return derived;
    const QSslKey ours = certificate.publicKey();
    const QSslKey derived(publicPem, ours.algorithm(), QSsl::Pem, QSsl::PublicKey);
    // Compared as DER, so differences in PEM line breaks do not matter.
    if (derived.isNull() || derived.toDer() != ours.toDer())
        return Status::failure(
            QStringLiteral("the key %1 does not belong to the certificate %2").arg(keyFile, certificateFile));
    return Status::success();
}

// The subjectAltName of a new certificate: the names and addresses the page
// is reached by, so a browser that is told to trust it finds its name there.
QString altNames(const QStringList& names)
{
    // A plain host name of letters, digits, dots and hyphens, neither starting nor ending with a
    // dot or hyphen. Anything else that is not an address, such as a URL, is skipped.
    static const QRegularExpression dnsName(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    // localhost is always the first entry.
    QStringList entries{QStringLiteral("DNS:localhost")};
    for (const QString& name : names) {
        QHostAddress address;
        QString entry;
        if (address.setAddress(name)) {
            // The scope is dropped before the address is written out, so fe80::1%eth0 becomes
            // IP:fe80::1.
            address.setScopeId(QString());
            entry = QStringLiteral("IP:") + address.toString();
        } else if (dnsName.match(name).hasMatch()) {
            entry = QStringLiteral("DNS:") + name;
        }
        if (!entry.isEmpty() && !entries.contains(entry))
            entries.append(entry);
    }
    return entries.join(QLatin1Char(','));
}

// A leaf certificate, not a certificate authority: some browsers let a
// person accept a self-signed leaf but never an authority used as a server.
QByteArray requestConfig(const QStringList& names)
{
    // prompt = no takes the subject from [dn] instead of asking, and x509_extensions applies
    // [leaf] to the certificate that req -x509 makes.
    return "[req]\ndistinguished_name = dn\nprompt = no\nx509_extensions = leaf\n"
           "[dn]\nCN = DotSign sign service\n"
           "[leaf]\nbasicConstraints = critical,CA:FALSE\nkeyUsage = critical,digitalSignature\n"
           "extendedKeyUsage = serverAuth\nsubjectKeyIdentifier = hash\nsubjectAltName = " +
           altNames(names).toLatin1() + '\n';
}

TlsCredentialsResult makeOwn(const QString& certificateFile, const QString& keyFile, const QStringList& names)
{
    // Made in a folder only the owner may enter, then moved into place: the
    // key is never readable by anyone else, not even for a moment.
    QTemporaryDir scratch(QFileInfo(keyFile).absoluteDir().filePath(QStringLiteral(".dotsign-tls-XXXXXX")));
    if (!scratch.isValid())
        return failed(QStringLiteral("cannot make a certificate in %1: %2")
                          .arg(QFileInfo(keyFile).absolutePath(), scratch.errorString()));
    const QString config = scratch.filePath(QStringLiteral("req.cnf"));
    const QString key = scratch.filePath(QStringLiteral("key.pem"));
    const QString certificate = scratch.filePath(QStringLiteral("crt.pem"));
    QFile configFile(config);
    if (!configFile.open(QIODevice::WriteOnly) || configFile.write(requestConfig(names)) < 0)
        return failed(QStringLiteral("cannot write %1: %2").arg(config, configFile.errorString()));
    configFile.close();
    // One run makes an unencrypted (-nodes) P-256 EC key and a self-signed certificate for it.
    const Status made = runOpenssl(
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
         QStringLiteral("-days"), QString::number(kValidDays), QStringLiteral("-config"), config,
         QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate});
    if (!made)
        return failed(made.message);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Permissions are set before the move, so the key never sits in place with wider ones.
    // QFile::rename does not replace an existing file.
    if (!QFile::setPermissions(key, ownerOnly) || !QFile::setPermissions(certificate, ownerOnly) ||
        !QFile::rename(key, keyFile))
        return failed(QStringLiteral("cannot put the new key in place as %1").arg(keyFile));
    if (!QFile::rename(certificate, certificateFile)) {
        // Removes the key just moved, so no lone key is left behind; ownTlsCredentials() would
        // refuse a lone key at the next start.
        QFile::remove(keyFile);
        return failed(QStringLiteral("cannot put the new certificate in place as %1").arg(certificateFile));
    }
    // Loaded back through the usual checks; `made` is set only here.
    TlsCredentialsResult result = loadTlsCredentials(certificateFile, keyFile);
    if (result.credentials)
        result.credentials->made = true;
    return result;
}

} // namespace

QString TlsCredentials::fingerprint() const
{
    // The SHA-256 of the DER certificate as uppercase hex pairs joined by colons, such as AB:01:….
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

QSslConfiguration TlsCredentials::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // The server asks clients for no certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

TlsCredentialsResult loadTlsCredentials(const QString& certificateFile, const QString& keyFile)
{
    QString error;
    const std::optional<QByteArray> certificatePem = readAll(certificateFile, &error);
    if (!certificatePem)
        return failed(error);
    // The first certificate is the server's own; any further ones in the file go out with it as
    // its chain.
    const QList<QSslCertificate> chain = QSslCertificate::fromData(*certificatePem, QSsl::Pem);
    if (chain.isEmpty() || chain.first().isNull())
        return failed(QStringLiteral("%1 holds no PEM certificate").arg(certificateFile));
    const QSslCertificate& certificate = chain.first();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Compared in UTC; a certificate outside its dates is refused even if the key matches.
    if (now < certificate.effectiveDate() || now > certificate.expiryDate())
        return failed(QStringLiteral("the certificate %1 is valid only from %2 to %3")
                          .arg(certificateFile, certificate.effectiveDate().toString(Qt::ISODate),
                               certificate.expiryDate().toString(Qt::ISODate)));

    // Checked before the key is read: a key that other users can read is refused even if it would
    // otherwise work.
    if (QFileInfo(keyFile).permissions() & QFileDevice::ReadOther)
        return failed(QStringLiteral("the key %1 can be read by every user of this computer; "
                                     "make it private first (chmod 600)")
                          .arg(keyFile));
    const std::optional<QByteArray> keyPem = readAll(keyFile, &error);
    if (!keyPem)
        return failed(error);
    const QSslKey key = privateKeyFrom(*keyPem);
    if (key.isNull())
        return failed(QStringLiteral("%1 holds no private key that can be used (PEM, RSA or EC, "
                                     "without a passphrase)")
                          .arg(keyFile));
    if (const Status matches = checkKeyMatches(keyFile, certificateFile, certificate); !matches)
        return failed(matches.message);
    // Loaded pairs have made = false; only makeOwn() sets it.
    return {TlsCredentials{certificate, chain, key, certificateFile, keyFile, false}, Status::success()};
}

TlsCredentialsResult ownTlsCredentials(const QString& folder, const QStringList& names)
{
    const QDir dir(folder);
    const QString certificateFile = dir.filePath(QString::fromLatin1(kTlsCertificateFileName));
    const QString keyFile = dir.filePath(QString::fromLatin1(kTlsKeyFileName));
    const bool haveCertificate = QFileInfo::exists(certificateFile);
    const bool haveKey = QFileInfo::exists(keyFile);
    if (haveCertificate && haveKey)
        return loadTlsCredentials(certificateFile, keyFile);
    // A lone file is never overwritten; the message names the file that is there and the one that
    // is missing.
    if (haveCertificate || haveKey)
        return failed(QStringLiteral("%1 is there without %2; remove it to have a new pair made")
                          .arg(haveCertificate ? certificateFile : keyFile,
                               haveCertificate ? keyFile : certificateFile));
    return makeOwn(certificateFile, keyFile, names);
}

} // namespace dotsign
