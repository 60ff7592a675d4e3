#pragma once

// The few cryptographic operations the program needs, over OpenSSL's EVP
// interface. Keys are raw bytes; nothing here logs or keeps them. Every
// operation answers none (or an empty result) on failure instead of throwing.

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace vuvodozu {

// AES-256 in GCM mode with a 12-byte nonce and a 16-byte tag. A sealed box is
// kept in its "combined" form: nonce, ciphertext (as long as the plain text),
// tag.
namespace AesGcm {
inline constexpr qsizetype kKeySize = 32;
inline constexpr qsizetype kNonceSize = 12;
inline constexpr qsizetype kTagSize = 16;
inline constexpr qsizetype kOverhead = kNonceSize + kTagSize;

// `prefix` followed by the combined box of `plain`, authenticating `aad`.
// The nonce is fresh random bytes unless one is given (known-answer tests).
// None when the key is not 32 bytes, a given nonce is not 12, or the library
// fails.
std::optional<QByteArray> seal(QByteArrayView key, QByteArrayView plain, QByteArrayView aad = {},
                               QByteArrayView prefix = {}, QByteArrayView nonce = {});
// The plain text of a combined box, or none when the box is shorter than
// nonce and tag, the key is wrong, or the box or `aad` were altered.
std::optional<QByteArray> open(QByteArrayView key, QByteArrayView combined, QByteArrayView aad = {});
} // namespace AesGcm

// HKDF with SHA-256 (extract and expand). An empty salt means no salt, i.e.
// 32 zero bytes. Empty on failure or when `length` is not 1 to 8160.
QByteArray hkdfSha256(QByteArrayView inputKey, QByteArrayView salt, QByteArrayView info, qsizetype length);

// HMAC with SHA-256: 32 raw bytes, empty on failure.
QByteArray hmacSha256(QByteArrayView key, QByteArrayView message);

// Compares in time that does not depend on where the bytes differ.
bool constantTimeEqual(QByteArrayView a, QByteArrayView b);

// Overwrites the bytes with zeros in a way the compiler keeps.
void wipe(QByteArray &bytes);

} // namespace vuvodozu
