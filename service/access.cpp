/*
 * Guards the service page with one password and a few limits. The password is kept in a file next
 * to the project as a PBKDF2-SHA256 hash with its salt and iteration count; load reads that file
 * and setPassword replaces it. Until a password exists, a random setup token with an expiry can
 * stand in for it. Sessions live only in memory and end when they sit idle too long or grow too
 * old. Logins are limited per address and changes per session, each counted in a one-minute
 * window. Every time comes from m_clock.
 */
#include "service/access.h"

#include "project/atomicfile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <algorithm>

namespace dotsign {

const char* const kAccessFileName = ".dotsign-service.ini";

namespace {

constexpr qint64 kMinuteMs = 60 * 1000;
// 32 bytes is the SHA-256 output size; load accepts a stored hash only of exactly this length.
constexpr int kHashBytes = 32;
constexpr int kSaltBytes = 16;

// Forgets the times older than a minute.
void keepLastMinute(std::deque<qint64>& times, qint64 now)
{
    // An entry exactly one minute old is dropped: at now = 100000, an entry at 40000 goes.
    while (!times.empty() && times.front() <= now - kMinuteMs)
        times.pop_front();
}

} // namespace

AccessControl::AccessControl(QString passwordFile, AccessLimits limits, Clock clock)
    : m_path(std::move(passwordFile)), m_limits(limits), m_clock(std::move(clock))
{
    // Without a clock from the caller, the wall clock in milliseconds is used.
    if (!m_clock)
        m_clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

QString AccessControl::pathFor(const QString& projectFile)
{
    // Example: the project /p/sign.proj gives /p/.dotsign-service.ini.
    return QFileInfo(projectFile).absoluteDir().filePath(QString::fromLatin1(kAccessFileName));
}

QByteArray AccessControl::randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    // Fills the buffer as bytes / 4 32-bit words; toHex then doubles the length, so 16 bytes
    // become 32 hex characters.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return raw.toHex();
}

bool AccessControl::equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    // Every byte of the longer one is looked at, whatever differs where.
    const qsizetype n = std::max(a.size(), b.size());
    // Arrays of different lengths are marked as different from the start, and the shorter one is
    // read as zeros past its end.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0u;
        const unsigned y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
        diff |= x ^ y;
    }
    // Requiring n > 0 means two empty arrays never match, so an empty token or an empty hash never
    // lets anyone in.
    return diff == 0 && n > 0;
}

QByteArray AccessControl::derive(const QString& password, const QByteArray& salt, int iterations) const
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kHashBytes);
}

Status AccessControl::load()
{
    // The hash is cleared first, so any failure below leaves passwordSet() false.
    m_hash.clear();
    QFile file(m_path);
    if (!file.exists())
        return Status::success();
    // The file is refused if it cannot be opened or is larger than 4096 bytes.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4096)
        return Status::failure(QStringLiteral("无法读取密码文件 %1").arg(m_path));
    QByteArray salt, hash;
    int iterations = 0;
    // Lines without '=' and unknown keys, such as the section header and the algorithm line, are
    // skipped; a repeated key keeps its last value.
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed();
        if (key == "salt")
            salt = QByteArray::fromHex(value);
        else if (key == "hash")
            hash = QByteArray::fromHex(value);
        else if (key == "iterations")
            iterations = value.toInt();
    }
    // A count that is not a number reads as 0 and fails the 1000 minimum.
    if (salt.size() < kSaltBytes || hash.size() != kHashBytes || iterations < 1000 || iterations > 10000000)
        return Status::failure(QStringLiteral("密码文件 %1 已损坏；删除它后可重新设置密码").arg(m_path));
    m_salt = salt;
    m_hash = hash;
    m_iterations = iterations;
    return Status::success();
}

Status AccessControl::setPassword(const QString& password)
{
    // Sixteen random bytes, made as hex and decoded back to raw bytes for the derivation.
    const QByteArray salt = QByteArray::fromHex(randomHex(kSaltBytes));
    const QByteArray hash = derive(password, salt, m_limits.iterations);
    const QByteArray text =
        "[password]\nalgorithm=pbkdf2-sha256\niterations=" + QByteArray::number(m_limits.iterations) +
        "\nsalt=" + salt.toHex() + "\nhash=" + hash.toHex() + "\n";
    // Created owner-only; a file someone opened up is closed again.
    if (const Status written = writeFileAtomically(m_path, text, 0600); !written)
        return written;
    // Sets owner-only permissions again after the write, in case the file was already there with
    // wider ones.
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_salt = salt;
    m_hash = hash;
    m_iterations = m_limits.iterations;
    m_token.clear(); // the setup token has done its one job
    return Status::success();
}

bool AccessControl::checkPassword(const QString& password) const
{
    // With no password set this returns false without deriving anything.
    return passwordSet() && equalConstantTime(derive(password, m_salt, m_iterations), m_hash);
}

QByteArray AccessControl::makeToken()
{
    m_token = randomHex(24);
    m_tokenExpiresMs = m_clock() + m_limits.tokenLifetimeMs;
    return m_token;
}

bool AccessControl::checkToken(const QString& token) const
{
    // The token works only while no password is set and before its expiry time.
    return !m_token.isEmpty() && !passwordSet() && m_clock() < m_tokenExpiresMs &&
           equalConstantTime(token.toUtf8(), m_token);
}

bool AccessControl::allowLogin(const QString& address)
{
    const qint64 now = m_clock();
    // Every address's window is trimmed on each call, and addresses left with an empty window are
    // removed, so the map holds only addresses seen in the last minute.
    for (auto it = m_logins.begin(); it != m_logins.end();) {
        keepLastMinute(it.value(), now);
        it = it.value().empty() ? m_logins.erase(it) : std::next(it);
    }
    std::deque<qint64>& times = m_logins[address];
    // A refused attempt is not recorded: with a limit of 5, the sixth try within a minute fails,
    // and a try is allowed again once the oldest entry is a minute old.
    if (static_cast<int>(times.size()) >= m_limits.loginsPerMinute)
        return false;
    times.push_back(now);
    return true;
}

void AccessControl::expireSessions()
{
    const qint64 now = m_clock();
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        const bool idle = now - it->lastSeenMs >= m_limits.idleMs;
        const bool old = now - it->createdMs >= m_limits.lifetimeMs;
        // A session ends at whichever comes first: idleMs without use or lifetimeMs since it was
        // created.
        it = idle || old ? m_sessions.erase(it) : std::next(it);
    }
}

Session* AccessControl::createSession(const QString& client)
{
    expireSessions();
    // The client's own least recently used session makes room for its new one.
    for (;;) {
        auto oldest = m_sessions.end();
        int count = 0;
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
            if (it->client != client)
                continue;
            ++count;
            if (oldest == m_sessions.end() || it->lastSeenMs < oldest->lastSeenMs)
                oldest = it;
        }
        // Each pass removes the client's least recently seen session until it holds fewer than
        // maxSessionsPerClient: with the default 4, a client holding 4 loses one.
        if (count < m_limits.maxSessionsPerClient)
            break;
        m_sessions.erase(oldest);
    }
    // The total limit is checked after the client's own sessions have made room, so nullptr means
    // other clients' sessions fill every place.
    if (m_sessions.size() >= m_limits.maxSessions)
        return nullptr;
    Session session;
    session.id = randomHex(32);
    session.csrf = randomHex(32);
    session.client = client;
    session.createdMs = session.lastSeenMs = m_clock();
    // The pointer refers to the entry inside m_sessions and is valid only until that hash changes.
    return &m_sessions.insert(session.id, session).value();
}

Session* AccessControl::findSession(const QByteArray& id)
{
    expireSessions();
    // The lookup is by hash; the id itself is 256 random bits, so timing
    // tells an attacker nothing useful about another session's id.
    const auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return nullptr;
    // Each lookup moves lastSeenMs forward, which restarts the session's idle time.
    it->lastSeenMs = m_clock();
    return &it.value();
}

void AccessControl::endSession(const QByteArray& id)
{
    m_sessions.remove(id);
}

bool AccessControl::allowChange(Session& session)
{
    const qint64 now = m_clock();
    keepLastMinute(session.changes, now);
    // A refused change is not counted, just as with logins.
    if (static_cast<int>(session.changes.size()) >= m_limits.changesPerMinute)
        return false;
    session.changes.push_back(now);
    return true;
}

} // namespace dotsign
