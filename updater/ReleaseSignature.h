// Ed25519 signatures of release control files (libsodium).
#pragma once

#include <QByteArray>
#include <QString>

inline constexpr int ReleasePublicKeySize = 32;
inline constexpr int ReleaseSignatureSize = 64;

// The 32-byte key from its base64 text; empty when the text is not exactly
// that.
QByteArray DecodeReleasePublicKey(const QString& base64);

// True when `signature` (64 bytes) is the Ed25519 signature of `message`
// made with the secret key belonging to `publicKey` (32 bytes).
bool VerifyReleaseSignature(const QByteArray& message, const QByteArray& signature,
                            const QByteArray& publicKey);
