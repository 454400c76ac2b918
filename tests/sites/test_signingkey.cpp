// The central's signing key: made, written as two files told apart by their
// first line (the secret one readable by its owner alone), read back, and
// refused with a clear reason when missing, damaged, swapped or readable by
// others; its signatures are Ed25519's.
#include "sites/signingkey.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace dotsign;

namespace {

// Decodes a hex literal into raw bytes; the vectors below are compared byte for byte against what
// the key code produces.
QByteArray fromHex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Keeps only the permission bits, so a regular file with mode 0100600 gives 0600; if stat fails
// the test is marked failed and the zeroed struct yields 0.
int modeOf(const QString& path)
{
    struct stat st = {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return int(st.st_mode & 0777);
}

// The mode is set with chmod after writing, so the umask cannot change it; a failed ASSERT here
// returns from this helper only, not from the calling test.
void writeFile(const QString& path, const QByteArray& bytes, int mode = 0600)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

} // namespace

TEST(SigningKey, SignsAsEd25519Does)
{
    // The first test vector of RFC 8032 (the empty message).
    std::array<uint8_t, 32> seed;
    const QByteArray seedBytes = fromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
    // Assumes the decoded seed is exactly 32 bytes, the size of the array it fills.
    std::copy(seedBytes.begin(), seedBytes.end(), seed.begin());
    const SigningKey key = SigningKey::fromSeed(seed);
    const PublicKey pub = key.publicKey();
    // The public key is compared as raw bytes, so both its size and its content must match the
    // vector.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(pub.data()), int(pub.size())),
              fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"));
    const QByteArray signature = key.sign(QByteArray());
    EXPECT_EQ(signature,
              fromHex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc"
                      "61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"));
    EXPECT_TRUE(verifySignature(pub, QByteArray(), signature));

    const QByteArray message = "南京路店 revision 7";
    const QByteArray signed7 = key.sign(message);
    EXPECT_TRUE(verifySignature(pub, message, signed7));
    QByteArray tampered = message;
    // Flipping the lowest bit of the first byte is enough to make the signature check fail.
    tampered[0] = char(tampered[0] ^ 1);
    EXPECT_FALSE(verifySignature(pub, tampered, signed7));
    // A 63-byte signature is one byte short of Ed25519's 64 and must be rejected rather than read
    // past its end.
    EXPECT_FALSE(verifySignature(pub, message, signed7.left(63)));
    // The same message and signature fail under a freshly generated key's public half.
    EXPECT_FALSE(verifySignature(SigningKey::generate()->publicKey(), message, signed7));
}

TEST(SigningKey, WrittenFilesReadBackAndTheSecretOneIsTheOwnersAlone)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("keys/central"));
    const auto key = SigningKey::generate();
    ASSERT_TRUE(key.has_value());
    // With a zero umask, a file created with a default mode would come out as 0666, so the exact
    // 0600 and 0644 checked below show that the writer sets each mode itself.
    const mode_t oldMask = ::umask(0); // the files' modes do not come from the umask
    const Status written = writeKeyPair(*key, dir);
    ::umask(oldMask);
    ASSERT_TRUE(written.ok) << written.message.toStdString();

    const QString secretPath = dir + QStringLiteral("/signing.key");
    const QString publicPath = dir + QStringLiteral("/signing.pub");
    EXPECT_EQ(modeOf(secretPath), 0600);
    EXPECT_EQ(modeOf(publicPath), 0644);
    QFile secretFile(secretPath), publicFile(publicPath);
    ASSERT_TRUE(secretFile.open(QIODevice::ReadOnly) && publicFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(secretFile.readLine() == "dotsign ed25519 secret key\n");
    EXPECT_TRUE(publicFile.readLine() == "dotsign ed25519 public key\n");
    // The secret line holds 64 bytes, the 32-byte seed followed by the 32-byte public half; the
    // mixed-halves case below relies on this layout.
    EXPECT_EQ(QByteArray::fromBase64(secretFile.readLine().trimmed()).size(), 64);
    EXPECT_EQ(QByteArray::fromBase64(publicFile.readLine().trimmed()).size(), 32);

    Status error;
    const auto loaded = SigningKey::load(secretPath, &error);
    ASSERT_TRUE(loaded.has_value()) << error.message.toStdString();
    const auto pub = loadPublicKey(publicPath, &error);
    ASSERT_TRUE(pub.has_value()) << error.message.toStdString();
    EXPECT_EQ(*pub, key->publicKey());
    EXPECT_TRUE(verifySignature(*pub, "x", loaded->sign("x")));

    // A second key is not written over the first: the agents trust that one.
    const QByteArray before = key->secretKeyText();
    // Writing into a directory that already holds a pair fails, and the message names the secret
    // file.
    const Status again = writeKeyPair(*SigningKey::generate(), dir);
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(again.message.contains(QStringLiteral("signing.key"))) << again.message.toStdString();
    ASSERT_TRUE(QFile::remove(secretPath));
    // With only the public file left, writing is still refused and no new secret file appears, so
    // the check for existing files runs before anything is written.
    EXPECT_FALSE(writeKeyPair(*SigningKey::generate(), dir).ok); // the public one is still there
    EXPECT_FALSE(QFile::exists(secretPath));
}

TEST(SigningKey, UnusableKeyFilesAreRefusedWithTheReason)
{
    QTemporaryDir tmp;
    const auto key = SigningKey::generate();
    // The key text is a header line, a base64 line and a newline; cases below take it apart with
    // split('\n').
    const QByteArray secret = key->secretKeyText();
    const QByteArray pub = publicKeyText(key->publicKey());
    // The secret key of another seed with this key's public half.
    QByteArray mixed = QByteArray::fromBase64(secret.split('\n').at(1));
    // Bytes 32 to 63 are overwritten with another key's public half, so the seed no longer matches
    // the stored public key.
    mixed.replace(
        32, 32, QByteArray::fromBase64(publicKeyText(SigningKey::generate()->publicKey()).split('\n').at(1)));

    const struct
    {
        const char* what;
        QByteArray text;
        int mode;
        const char* says;
    } secrets[] = {
        {"others may read it", secret, 0604, "chmod 600"},
        {"others may write it", secret, 0602, "chmod 600"},
        {"the public key", pub, 0600, "公钥"},
        {"no first line", secret.split('\n').at(1) + '\n', 0600, "第一行"},
        {"bad base64", "dotsign ed25519 secret key\n!!!!\n", 0600, "base64"},
        {"short key", "dotsign ed25519 secret key\nAAAA\n", 0600, "64"},
        {"mixed halves", "dotsign ed25519 secret key\n" + mixed.toBase64() + '\n', 0600, "不符"},
        {"a third line", secret + "more\n", 0600, "第一行"},
        {"too large", QByteArray(5000, 'A'), 0600, "太大"},
        {"empty", QByteArray(), 0600, "第一行"},
    };
    for (const auto& c : secrets) {
        SCOPED_TRACE(c.what);
        const QString path = tmp.filePath(QStringLiteral("signing.key"));
        // Every case reuses the same path; writeFile truncates it and sets that case's mode.
        writeFile(path, c.text, c.mode);
        Status error;
        EXPECT_FALSE(SigningKey::load(path, &error).has_value());
        // Each refusal must name the file it read, as well as the reason given in says.
        EXPECT_TRUE(error.message.contains(path)) << error.message.toStdString();
        EXPECT_TRUE(error.message.contains(QString::fromUtf8(c.says))) << error.message.toStdString();
    }
    // Group members may read it (a service's group), and CR LF line ends are read.
    writeFile(tmp.filePath(QStringLiteral("signing.key")), QByteArray(secret).replace("\n", "\r\n"), 0640);
    // Mode 0640 and CR LF line ends are accepted, unlike the world-readable or world-writable
    // cases above.
    Status error;
    EXPECT_TRUE(SigningKey::load(tmp.filePath(QStringLiteral("signing.key")), &error).has_value())
        << error.message.toStdString();

    const struct
    {
        const char* what;
        QByteArray text;
        const char* says;
    } publics[] = {
        {"the secret key", secret, "私钥"},
        {"long key", "dotsign ed25519 public key\n" + QByteArray(33, 'k').toBase64() + '\n', "32"},
        {"other file", "[shop]\nlink = x\n", "第一行"},
    };
    for (const auto& c : publics) {
        SCOPED_TRACE(c.what);
        Status why;
        // Parses text directly, with site.pub given only as the name shown in the message, so no
        // file is touched.
        EXPECT_FALSE(parsePublicKey(c.text, QStringLiteral("site.pub"), &why).has_value());
        EXPECT_TRUE(why.message.contains(QString::fromUtf8(c.says))) << why.message.toStdString();
    }

    Status missing;
    // A missing secret key is refused with a message that points to the keys generate command.
    EXPECT_FALSE(SigningKey::load(tmp.filePath(QStringLiteral("none.key")), &missing).has_value());
    EXPECT_TRUE(missing.message.contains(QStringLiteral("keys generate"))) << missing.message.toStdString();
    EXPECT_FALSE(loadPublicKey(tmp.filePath(QStringLiteral("none.pub")), &missing).has_value());
    EXPECT_TRUE(missing.message.contains(QStringLiteral("none.pub")));
}
