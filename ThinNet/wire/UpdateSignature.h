#pragma once
// Signed program updates: a program file pushed by a server is taken only with a
// detached Ed25519 signature over its version and bytes, checked against a public key
// the client holds itself.  The signature file beside the program file reads
//   version 3.300
//   ed25519 <base64 of the 64-byte signature>
// and the signed bytes are "qvn program update\n" + version + "\n" + the file.

#include <QByteArray>
#include <optional>
#include <string>

/// The file in the client program's folder that holds the public key its updates are
/// checked with (base64, one line); the server never supplies it.
inline constexpr const char* kUpdateKeyFileName = "qvn-update.pub";

constexpr int kUpdatePublicKeyBytes = 32;
constexpr int kUpdateSecretKeyBytes = 64;

struct TUpdateSignature {
    std::string version;
    QByteArray signature;  // 64 bytes
};

/// The signature file's text.
QByteArray UpdateSignatureText(const TUpdateSignature& signature);
/// Nothing when the text is no signature file.
std::optional<TUpdateSignature> ParseUpdateSignature(const QByteArray& text);

/// A new key pair: a 32-byte public and a 64-byte secret key.  False when the crypto
/// library cannot start.
bool NewUpdateKeys(QByteArray& publicKey, QByteArray& secretKey);
/// Signs `file` as `version` with a 64-byte secret key; nothing on a bad key.
std::optional<TUpdateSignature> SignUpdate(const QByteArray& file, const std::string& version,
                                           const QByteArray& secretKey);
/// True when `signature` was made over `file` and its version with the secret key of
/// the 32-byte `publicKey`.
bool VerifyUpdate(const QByteArray& file, const TUpdateSignature& signature, const QByteArray& publicKey);

/// Key files hold the key in base64 on one line; nothing when the text is not a key of
/// `size` bytes.
std::optional<QByteArray> ParseKeyText(const QByteArray& text, int size);
