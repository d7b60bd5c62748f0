/*
 * Decodes the base64 release key and checks detached Ed25519 signatures through libsodium,
 * refusing a key or signature of the wrong size before the library is used.
 */
#include "ReleaseSignature.h"

#include <sodium.h>

#include <stdexcept>

namespace {

void initialiseSodium() {
    // The static initialiser runs sodium_init once, on first use, even across threads; a failure
    // is remembered and raised on every later call.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

QByteArray DecodeReleasePublicKey(const QString& base64) {
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != ReleasePublicKeySize)
        return {};
    return *decoded;
}

bool VerifyReleaseSignature(const QByteArray& message, const QByteArray& signature,
                            const QByteArray& publicKey) {
    // These assertions tie the header's sizes to libsodium's, so a mismatch stops compilation.
    static_assert(ReleasePublicKeySize == crypto_sign_PUBLICKEYBYTES);
    static_assert(ReleaseSignatureSize == crypto_sign_BYTES);
    if (signature.size() != ReleaseSignatureSize || publicKey.size() != ReleasePublicKeySize)
        return false;
    initialiseSodium();
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}
