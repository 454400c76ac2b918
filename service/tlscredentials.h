#pragma once
// The certificate and key the page is served with over HTTPS: either the
// operator's own files, or a self-signed pair the service makes once with
// the `openssl` command and keeps beside its password file
// (".dotsign-service.crt" and ".dotsign-service.key", mode 0600). A phone
// cannot know that certificate, so its SHA-256 fingerprint is printed at
// start for the person holding the phone to compare with the one the
// browser shows.
//
// Files that are there but cannot be used (unreadable, not a certificate or
// key, the key not the certificate's, expired) are reported and never
// replaced: they may be the operator's.

#include "project/status.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStringList>
#include <optional>

namespace dotsign {

extern const char* const kTlsCertificateFileName; // ".dotsign-service.crt"
extern const char* const kTlsKeyFileName;         // ".dotsign-service.key"

struct TlsCredentials
{
    QSslCertificate certificate;
    QList<QSslCertificate> chain; // the certificate and the ones that vouch for it, as the file gives them
    QSslKey key;
    QString certificateFile;
    QString keyFile;
    bool made = false; // made on this start

    // "AB:CD:...": the SHA-256 of the certificate, as browsers show it.
    QString fingerprint() const;
    // The server side of TLS 1.2 and later with this certificate and key.
    QSslConfiguration serverConfiguration() const;
};

struct TlsCredentialsResult
{
    std::optional<TlsCredentials> credentials;
    Status status;
};

// Reads the operator's PEM certificate and key.
TlsCredentialsResult loadTlsCredentials(const QString& certificateFile, const QString& keyFile);

// The service's own pair in `folder`: read when both files are there, made
// (with `names`, host names and addresses, in the certificate) when neither
// is. One without the other is reported, not replaced.
TlsCredentialsResult ownTlsCredentials(const QString& folder, const QStringList& names);

} // namespace dotsign
