#pragma once
// Who may use the page: one password, set on first use and kept only as a
// salted PBKDF2-SHA256 hash in ".dotsign-service.ini" (mode 0600) in the
// project folder; a setup token printed at start, which sets that first
// password from another computer once and expires; sessions with an idle
// and an absolute lifetime, a few per client; a CSRF token per session;
// and the rate limits for logins (per address) and changes (per session).
//
// Time comes from a clock the caller may replace, so tests can let half an
// hour pass without waiting for it.

#include "project/status.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

namespace dotsign {

extern const char* const kAccessFileName; // ".dotsign-service.ini"

struct AccessLimits
{
    qint64 idleMs = 30 * 60 * 1000;
    qint64 lifetimeMs = 12 * 60 * 60 * 1000;
    int maxSessions = 32;         // in all: a login beyond it is refused
    int maxSessionsPerClient = 4; // per address: its oldest session makes room
    int loginsPerMinute = 5;
    int changesPerMinute = 60;
    int minPasswordLength = 8;
    int maxPasswordLength = 256;
    qint64 tokenLifetimeMs = 60 * 60 * 1000;
    int iterations = 100000;
};

struct Session
{
    QByteArray id;   // 256 random bits, hex: the cookie's value
    QByteArray csrf; // 256 random bits, hex: the X-CSRF-Token header's value
    QString client;  // the address that logged in
    qint64 createdMs = 0;
    qint64 lastSeenMs = 0;
    std::deque<qint64> changes; // when the changing requests of the last minute came
};

class AccessControl
{
public:
    using Clock = std::function<qint64()>; // milliseconds

    explicit AccessControl(QString passwordFile, AccessLimits limits = {}, Clock clock = {});
    static QString pathFor(const QString& projectFile);

    // Reads the password file; a missing file means no password yet.
    Status load();
    bool passwordSet() const { return !m_hash.isEmpty(); }
    // Hashes `password` with a new salt and writes the file atomically, mode 0600.
    Status setPassword(const QString& password);
    bool checkPassword(const QString& password) const;

    // A new random setup token for this run (hex of 192 random bits). It
    // is good only while no password is set, until it expires, and once:
    // setting the password ends it.
    QByteArray makeToken();
    bool checkToken(const QString& token) const;
    qint64 tokenExpiresMs() const { return m_tokenExpiresMs; }

    // Counts a login attempt from `address`; false when it is over the limit.
    bool allowLogin(const QString& address);

    // A new session for `client`. Its oldest session ends when it already
    // has as many as a client may; nullptr when every place is taken, so a
    // login never pushes out someone else.
    Session* createSession(const QString& client);
    // The live session with cookie value `id`, touched; expired ones end here.
    Session* findSession(const QByteArray& id);
    void endSession(const QByteArray& id);
    // Counts a changing request of `session`; false when it is over the limit.
    bool allowChange(Session& session);
    int sessionCount() const { return m_sessions.size(); }

    const AccessLimits& limits() const { return m_limits; }
    qint64 now() const { return m_clock(); }

    static QByteArray randomHex(int bytes);
    static bool equalConstantTime(const QByteArray& a, const QByteArray& b);

private:
    QByteArray derive(const QString& password, const QByteArray& salt, int iterations) const;
    void expireSessions();

    QString m_path;
    AccessLimits m_limits;
    Clock m_clock;
    QByteArray m_salt;
    QByteArray m_hash;
    int m_iterations = 0;
    QByteArray m_token;
    qint64 m_tokenExpiresMs = 0;
    QHash<QByteArray, Session> m_sessions;
    QHash<QString, std::deque<qint64>> m_logins;
};

} // namespace dotsign
