/*
 * Makes, writes, reads and checks detached Ed25519 signatures with libsodium. SignUpdate and
 * VerifyUpdate both sign or check the byte string built by SignedBytes, so the version is covered
 * along with the file. UpdateSignatureText and ParseUpdateSignature turn the result into text and
 * back, while ParseKeyText supplies the raw keys.
 */
#include "UpdateSignature.h"

#include <QList>

#include <sodium.h>

namespace {

// Any change to this layout makes existing signatures fail. The fixed first line ties a signature
// to this use, so one made over bare file bytes does not match.
QByteArray SignedBytes(const QByteArray& file, const std::string& version)
{
    return QByteArray("qvn program update\n") + QByteArray::fromStdString(version) + '\n' + file;
}

// sodium_init returns 0 the first time, 1 when already initialised and -1 on failure, so calling
// this before each operation is fine.
bool SodiumReady() { return sodium_init() >= 0; }

const auto* Bytes(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }

}  // namespace

QByteArray UpdateSignatureText(const TUpdateSignature& signature)
{
    return "version " + QByteArray::fromStdString(signature.version) + "\ned25519 " +
           signature.signature.toBase64() + "\n";
}

std::optional<TUpdateSignature> ParseUpdateSignature(const QByteArray& text)
{
    TUpdateSignature out;
    bool haveSignature = false;
    for (const QByteArray& raw : text.split('\n')) {
        // Trimming also removes the carriage return of a file saved with Windows line ends.
        const QByteArray line = raw.trimmed();
        if (line.startsWith("version "))
            out.version = line.mid(8).trimmed().toStdString();
        else if (line.startsWith("ed25519 ")) {
            // Both prefixes are 8 characters long, hence mid(8). One malformed signature line
            // rejects the whole text, while unknown lines are skipped.
            const auto decoded = QByteArray::fromBase64Encoding(line.mid(8).trimmed(),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded || decoded.decoded.size() != crypto_sign_BYTES)
                return std::nullopt;
            out.signature = decoded.decoded;
            haveSignature = true;
        }
    }
    // The two lines may come in either order, but both must be present.
    if (!haveSignature || out.version.empty())
        return std::nullopt;
    return out;
}

bool NewUpdateKeys(QByteArray& publicKey, QByteArray& secretKey)
{
    if (!SodiumReady())
        return false;
    // libsodium writes through raw pointers, so both buffers need their full size beforehand.
    publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    secretKey.resize(crypto_sign_SECRETKEYBYTES);
    return crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                               reinterpret_cast<unsigned char*>(secretKey.data())) == 0;
}

std::optional<TUpdateSignature> SignUpdate(const QByteArray& file, const std::string& version,
                                           const QByteArray& secretKey)
{
    // An empty version is refused here because ParseUpdateSignature would not accept it back.
    if (!SodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES || version.empty())
        return std::nullopt;
    const QByteArray message = SignedBytes(file, version);
    TUpdateSignature out;
    out.version = version;
    out.signature.resize(crypto_sign_BYTES);
    // The length output is null because a detached signature has a fixed size.
    if (crypto_sign_detached(reinterpret_cast<unsigned char*>(out.signature.data()), nullptr, Bytes(message),
                             static_cast<unsigned long long>(message.size()), Bytes(secretKey)) != 0)
        return std::nullopt;
    return out;
}

bool VerifyUpdate(const QByteArray& file, const TUpdateSignature& signature, const QByteArray& publicKey)
{
    // The verify call takes no lengths for key and signature and reads fixed sizes, so shorter
    // arrays must be turned away first.
    if (!SodiumReady() || publicKey.size() != crypto_sign_PUBLICKEYBYTES ||
        signature.signature.size() != crypto_sign_BYTES)
        return false;
    const QByteArray message = SignedBytes(file, signature.version);
    return crypto_sign_verify_detached(Bytes(signature.signature), Bytes(message),
                                       static_cast<unsigned long long>(message.size()), Bytes(publicKey)) == 0;
}

// Serves both key kinds through size; surrounding blanks and a final line end are ignored, other
// stray characters are not.
std::optional<QByteArray> ParseKeyText(const QByteArray& text, int size)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        return std::nullopt;
    return decoded.decoded;
}
