#pragma once
// The key the central signs each site's content with, and its public half
// that the agents trust: Ed25519 (libsodium). Two small text files in one
// folder, told apart by their first line:
//
//   signing.key   "dotsign ed25519 secret key" then the 64-byte secret key
//                 (seed and public key) in base64; mode 0600
//   signing.pub   "dotsign ed25519 public key" then the 32-byte public key
//                 in base64
//
// A secret key file that others may read is refused: whoever read it could
// sign content every agent of the fleet would show.

#include "project/status.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace dotsign {

constexpr int kPublicKeyBytes = 32;
constexpr int kSecretKeyBytes = 64;
constexpr int kSignatureBytes = 64;

extern const char* const kSigningKeyFileName; // "signing.key"
extern const char* const kPublicKeyFileName;  // "signing.pub"
extern const char* const kSecretKeyFirstLine; // "dotsign ed25519 secret key"
extern const char* const kPublicKeyFirstLine; // "dotsign ed25519 public key"

using PublicKey = std::array<uint8_t, kPublicKeyBytes>;

class SigningKey
{
public:
    // A new random key; empty only when the system has no randomness to give.
    static std::optional<SigningKey> generate();
    // Reads a signing.key file (see above); refuses one others may read.
    static std::optional<SigningKey> load(const QString& path, Status* error);
    // The key whose 32-byte seed is `seed` (tests use fixed keys).
    static SigningKey fromSeed(const std::array<uint8_t, 32>& seed);

    SigningKey(const SigningKey& other) = default;
    SigningKey& operator=(const SigningKey& other) = default;
    ~SigningKey();

    PublicKey publicKey() const;
    // The 64-byte detached signature of `message`.
    QByteArray sign(const QByteArray& message) const;

    // The files' text.
    QByteArray secretKeyText() const;

private:
    SigningKey() = default;
    std::array<uint8_t, kSecretKeyBytes> m_secret{};
};

// Whether `signature` is the signature of `message` by the key's owner.
bool verifySignature(const PublicKey& key, const QByteArray& message, const QByteArray& signature);

QByteArray publicKeyText(const PublicKey& key);
// Reads a signing.pub file; `path` names it in messages.
std::optional<PublicKey> loadPublicKey(const QString& path, Status* error);
std::optional<PublicKey> parsePublicKey(const QByteArray& text, const QString& path, Status* error);

// Writes DIR/signing.key (mode 0600 from its first byte on) and
// DIR/signing.pub, both or neither; creates DIR when missing. Refuses when
// either file is already there: a new key in place of one the agents trust
// would have every agent refuse everything published after it, and the old
// key would be gone.
Status writeKeyPair(const SigningKey& key, const QString& dir);

} // namespace dotsign
