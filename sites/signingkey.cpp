/*
 * Creates, loads, checks and writes the Ed25519 key pair, using libsodium for the key math and two
 * small text files for storage. `keyText` writes a file's text and `keyBytes` reads it back;
 * `keyBytes` serves both the secret-key reader (`SigningKey::load`) and the public-key reader
 * (`parsePublicKey`). Each entry point that uses libsodium for randomness, seeds or verification
 * first goes through `sodiumReady`. `load` trusts a secret key only after three checks pass: the
 * file's permissions, its size, and a rebuild of the key from its seed.
 */
#include "sites/signingkey.h"

#include "project/atomicfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sodium.h>
#include <sys/stat.h>

namespace dotsign {

const char* const kSigningKeyFileName = "signing.key";
const char* const kPublicKeyFileName = "signing.pub";
const char* const kSecretKeyFirstLine = "dotsign ed25519 secret key";
const char* const kPublicKeyFirstLine = "dotsign ed25519 public key";

// These tie the header's sizes to libsodium's, so a mismatch fails to compile rather than
// overrunning a buffer; the 32 backs the `std::array<uint8_t, 32>` seeds used in `fromSeed` and
// `load`.
static_assert(kPublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(kSecretKeyBytes == crypto_sign_SECRETKEYBYTES);
static_assert(kSignatureBytes == crypto_sign_BYTES);
static_assert(32 == crypto_sign_SEEDBYTES);

namespace {

// A key file is two short lines; anything much longer is not one.
constexpr qint64 kMostKeyFileBytes = 4096;

bool sodiumReady()
{
    // The function-local static runs `sodium_init` once, on first use. It returns 0 when it
    // initialises and 1 when it was already initialised, so any non-negative result means the
    // library is ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The operator's messages, translated in the "SigningKey" context.
struct Message
{
    Q_DECLARE_TR_FUNCTIONS(SigningKey)
};

// Builds the first line, a newline, the key in base64 and a final newline; `keyBytes` accepts
// exactly this form back.
QByteArray keyText(const char* firstLine, const uint8_t* bytes, int size)
{
    return QByteArray(firstLine) + '\n' + QByteArray(reinterpret_cast<const char*>(bytes), size).toBase64() +
           '\n';
}

// The key bytes of a key file's text, or why it is not the file asked for.
std::optional<QByteArray> keyBytes(const QByteArray& text, const char* firstLine, const char* otherFirstLine,
                                   int size, const QString& path, Status* error)
{
    auto refuse = [&](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = Status::failure(why);
        return std::nullopt;
    };
    // Lines are trimmed and trailing blank lines dropped, so "header\nkey\n\n" or CRLF endings
    // still count as two lines.
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // A file of the opposite kind gets its own message naming the expected file, instead of the
    // generic "not a key file" refusal below.
    if (!lines.isEmpty() && lines.first() == otherFirstLine)
        return refuse(QString::fromUtf8(firstLine) == QLatin1String(kSecretKeyFirstLine)
                          ? Message::tr("%1 是签名公钥，这里要的是私钥（%2）")
                                .arg(path, QLatin1String(kSigningKeyFileName))
                          : Message::tr("%1 是签名私钥，这里要的是公钥（%2）；私钥不应交给显示屏所在的站点")
                                .arg(path, QLatin1String(kPublicKeyFileName)));
    if (lines.size() != 2 || lines.first() != firstLine)
        return refuse(Message::tr("%1 不是 DotSign 的签名密钥文件（第一行应为“%2”，第二行为密钥）")
                          .arg(path, QString::fromLatin1(firstLine)));
    // Strict decoding refuses any stray character instead of skipping it; the length check then
    // rejects, for example, 32 public-key bytes where the secret key needs 64.
    const auto decoded = QByteArray::fromBase64Encoding(lines.at(1), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        return refuse(Message::tr("%1 的密钥已损坏：应为 %2 字节的 base64").arg(path).arg(size));
    return decoded.decoded;
}

} // namespace

std::optional<SigningKey> SigningKey::generate()
{
    if (!sodiumReady())
        return std::nullopt;
    SigningKey key;
    PublicKey pub;
    // Only the secret half is kept, because libsodium's 64-byte secret key already contains the
    // public key; `pub` is discarded.
    crypto_sign_keypair(pub.data(), key.m_secret.data());
    return key;
}

SigningKey SigningKey::fromSeed(const std::array<uint8_t, 32>& seed)
{
    sodiumReady();
    SigningKey key;
    PublicKey pub;
    // The same seed always yields the same 64-byte secret key; `load` relies on this to check a
    // file.
    crypto_sign_seed_keypair(pub.data(), key.m_secret.data(), seed.data());
    return key;
}

SigningKey::~SigningKey()
{
    // Wipes the secret when each copy dies, so a copied key leaves no readable bytes behind it.
    sodium_memzero(m_secret.data(), m_secret.size());
}

std::optional<SigningKey> SigningKey::load(const QString& path, Status* error)
{
    auto refuse = [&](const QString& why) -> std::optional<SigningKey> {
        if (error)
            *error = Status::failure(why);
        return std::nullopt;
    };
    if (!sodiumReady())
        return refuse(Message::tr("无法初始化加密库 libsodium"));
    QFile file(path);
    if (!file.exists())
        return refuse(Message::tr("找不到签名私钥 %1（用 dotsign-cli keys generate 生成）").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        return refuse(Message::tr("无法读取签名私钥 %1：%2").arg(path, file.errorString()));
    // The mode of the file that was opened, not of whatever the name points
    // to a moment later.
    struct stat st = {};
    // `fstat` on the open handle checks the file that will be read. A directory or device at the
    // path is refused.
    if (::fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(Message::tr("签名私钥 %1 不是普通文件").arg(path));
    // Any permission bit for other users refuses the key. For example, mode 0644 has 0644 & 0007 =
    // 4, so the message shows "0644", printed as four octal digits.
    if (st.st_mode & (S_IRWXO))
        return refuse(Message::tr("签名私钥 %1 其他用户也能读写（权限 %2），拒绝使用：请执行 chmod 600 %1；"
                                  "若它曾被他人读到，请生成新的密钥")
                          .arg(path)
                          .arg(st.st_mode & 0777, 4, 8, QLatin1Char('0')));
    // Reading one byte past the limit lets a file longer than 4096 bytes be told apart from one
    // exactly at the limit.
    const QByteArray text = file.read(kMostKeyFileBytes + 1);
    if (text.size() > kMostKeyFileBytes)
        return refuse(Message::tr("%1 不是 DotSign 的签名密钥文件（太大）").arg(path));
    const auto bytes = keyBytes(text, kSecretKeyFirstLine, kPublicKeyFirstLine, kSecretKeyBytes, path, error);
    if (!bytes)
        return std::nullopt;
    // The seed is the first 32 bytes of libsodium's secret key.
    std::array<uint8_t, 32> seed;
    std::copy_n(reinterpret_cast<const uint8_t*>(bytes->constData()), seed.size(), seed.begin());
    SigningKey key = fromSeed(seed);
    sodium_memzero(seed.data(), seed.size());
    // The secret key carries its public half; a file whose halves disagree
    // was damaged or pieced together, and would sign what no agent accepts.
    if (sodium_memcmp(key.m_secret.data(), bytes->constData(), kSecretKeyBytes) != 0)
        return refuse(Message::tr("%1 的密钥已损坏：私钥与其中的公钥不符").arg(path));
    return key;
}

PublicKey SigningKey::publicKey() const
{
    PublicKey pub;
    // Copies the public key out of the secret key's last 32 bytes; no random numbers or file
    // access are involved.
    crypto_sign_ed25519_sk_to_pk(pub.data(), m_secret.data());
    return pub;
}

QByteArray SigningKey::sign(const QByteArray& message) const
{
    QByteArray signature(kSignatureBytes, '\0');
    // The null argument skips the length output, which is always 64 bytes for a detached
    // signature.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()), m_secret.data());
    return signature;
}

QByteArray SigningKey::secretKeyText() const
{
    return keyText(kSecretKeyFirstLine, m_secret.data(), kSecretKeyBytes);
}

bool verifySignature(const PublicKey& key, const QByteArray& message, const QByteArray& signature)
{
    // A signature of the wrong length is refused before libsodium reads a fixed 64 bytes from it.
    if (!sodiumReady() || signature.size() != kSignatureBytes)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       static_cast<unsigned long long>(message.size()), key.data()) == 0;
}

QByteArray publicKeyText(const PublicKey& key)
{
    return keyText(kPublicKeyFirstLine, key.data(), kPublicKeyBytes);
}

std::optional<PublicKey> parsePublicKey(const QByteArray& text, const QString& path, Status* error)
{
    const auto bytes = keyBytes(text, kPublicKeyFirstLine, kSecretKeyFirstLine, kPublicKeyBytes, path, error);
    if (!bytes)
        return std::nullopt;
    PublicKey key;
    std::copy_n(reinterpret_cast<const uint8_t*>(bytes->constData()), key.size(), key.begin());
    return key;
}

std::optional<PublicKey> loadPublicKey(const QString& path, Status* error)
{
    QFile file(path);
    if (!file.exists()) {
        if (error)
            *error = Status::failure(Message::tr("找不到签名公钥 %1").arg(path));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = Status::failure(Message::tr("无法读取签名公钥 %1：%2").arg(path, file.errorString()));
        return std::nullopt;
    }
    const QByteArray text = file.read(kMostKeyFileBytes + 1);
    if (text.size() > kMostKeyFileBytes) {
        if (error)
            *error = Status::failure(Message::tr("%1 不是 DotSign 的签名密钥文件（太大）").arg(path));
        return std::nullopt;
    }
    return parsePublicKey(text, path, error);
}

Status writeKeyPair(const SigningKey& key, const QString& dir)
{
    const QString secretPath = QDir(dir).filePath(QLatin1String(kSigningKeyFileName));
    const QString publicPath = QDir(dir).filePath(QLatin1String(kPublicKeyFileName));
    // `QFileInfo::exists` follows symbolic links, so a dangling link reports false; `isSymLink`
    // catches that case, so nothing is written through a link.
    for (const QString& path : {secretPath, publicPath})
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            return Status::failure(
                Message::tr("%1 已存在，不会覆盖：各站点信任的是它的公钥。要换新密钥，请先把旧的两个"
                            "文件移走（并保留备份）")
                    .arg(path));
    if (!QDir().mkpath(dir))
        return Status::failure(Message::tr("无法创建文件夹 %1").arg(dir));
    // Both files are staged before anything is committed; the secret gets mode 0600 and the public
    // key 0644.
    FileTransaction files;
    files.stage(secretPath, key.secretKeyText(), 0600);
    files.stage(publicPath, publicKeyText(key.publicKey()), 0644);
    return files.commit();
}

} // namespace dotsign
