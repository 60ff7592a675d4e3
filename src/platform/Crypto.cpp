#include "platform/Crypto.h"

#include "platform/SecureRandom.h"

#include <QLoggingCategory>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <climits>
#include <memory>

namespace vuvodozu {
namespace {
Q_LOGGING_CATEGORY(lcCrypto, "vuvodozu.crypto")

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Fetched once: an implicit fetch on every call costs a lookup per file.
const EVP_CIPHER *aes256Gcm()
{
    static EVP_CIPHER *const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    return cipher;
}

const unsigned char *bytesOf(QByteArrayView view)
{
    // Some EVP calls read a null pointer as "no change"; never hand them one.
    static const unsigned char none = 0;
    return view.isEmpty() ? &none : reinterpret_cast<const unsigned char *>(view.data());
}

unsigned char *bytesOf(char *data)
{
    return reinterpret_cast<unsigned char *>(data);
}

// EVP lengths are ints: long inputs go through in slices.
template<typename Update>
bool inSlices(QByteArrayView input, char *output, Update update)
{
    qsizetype done = 0;
    while (done < input.size()) {
        const int slice = int(std::min<qsizetype>(input.size() - done, INT_MAX / 2));
        int written = 0;
        if (update(bytesOf(output + done), &written, bytesOf(input.sliced(done, slice)), slice) != 1
            || written != slice)
            return false;
        done += slice;
    }
    return true;
}

bool addAad(EVP_CIPHER_CTX *context, QByteArrayView aad, bool encrypting)
{
    if (aad.isEmpty())
        return true;
    int ignored = 0;
    return encrypting ? EVP_EncryptUpdate(context, nullptr, &ignored, bytesOf(aad), int(aad.size())) == 1
                      : EVP_DecryptUpdate(context, nullptr, &ignored, bytesOf(aad), int(aad.size())) == 1;
}

} // namespace

namespace AesGcm {

std::optional<QByteArray> seal(QByteArrayView key, QByteArrayView plain, QByteArrayView aad, QByteArrayView prefix,
                               QByteArrayView nonce)
{
    if (key.size() != kKeySize || aad.size() > INT_MAX)
        return std::nullopt;
    QByteArray freshNonce;
    if (nonce.isEmpty()) {
        freshNonce = secureRandomBytes(kNonceSize);
        nonce = freshNonce;
    }
    if (nonce.size() != kNonceSize || !aes256Gcm())
        return std::nullopt;

    QByteArray out(prefix.size() + kNonceSize + plain.size() + kTagSize, Qt::Uninitialized);
    char *at = out.data();
    std::copy(prefix.begin(), prefix.end(), at);
    at += prefix.size();
    std::copy(nonce.begin(), nonce.end(), at);
    at += kNonceSize;

    const CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_EncryptInit_ex2(context.get(), aes256Gcm(), bytesOf(key), bytesOf(nonce), nullptr) != 1
        || !addAad(context.get(), aad, true)
        || !inSlices(plain, at, [&](unsigned char *o, int *n, const unsigned char *i, int l) {
               return EVP_EncryptUpdate(context.get(), o, n, i, l);
           })) {
        qCWarning(lcCrypto) << "AES-GCM sealing failed in the crypto library";
        return std::nullopt;
    }
    at += plain.size();
    int tail = 0;
    if (EVP_EncryptFinal_ex(context.get(), bytesOf(at), &tail) != 1 || tail != 0
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(kTagSize), at) != 1) {
        qCWarning(lcCrypto) << "AES-GCM sealing failed in the crypto library";
        return std::nullopt;
    }
    return out;
}

std::optional<QByteArray> open(QByteArrayView key, QByteArrayView combined, QByteArrayView aad)
{
    if (key.size() != kKeySize || combined.size() < kOverhead || aad.size() > INT_MAX || !aes256Gcm())
        return std::nullopt;
    const QByteArrayView nonce = combined.first(kNonceSize);
    const QByteArrayView body = combined.sliced(kNonceSize, combined.size() - kOverhead);
    QByteArray tag = combined.last(kTagSize).toByteArray();

    QByteArray plain(body.size(), Qt::Uninitialized);
    const CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_DecryptInit_ex2(context.get(), aes256Gcm(), bytesOf(key), bytesOf(nonce), nullptr) != 1
        || !addAad(context.get(), aad, false)
        || !inSlices(body, plain.data(), [&](unsigned char *o, int *n, const unsigned char *i, int l) {
               return EVP_DecryptUpdate(context.get(), o, n, i, l);
           })
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(kTagSize), tag.data()) != 1) {
        wipe(plain);
        return std::nullopt;
    }
    unsigned char tail[16];
    int tailLength = 0;
    // A wrong key or altered bytes fail here, at the tag; what was decrypted
    // so far is not to be trusted and is wiped.
    if (EVP_DecryptFinal_ex(context.get(), tail, &tailLength) != 1 || tailLength != 0) {
        wipe(plain);
        return std::nullopt;
    }
    return plain;
}

} // namespace AesGcm

QByteArray hkdfSha256(QByteArrayView inputKey, QByteArrayView salt, QByteArrayView info, qsizetype length)
{
    if (length < 1 || length > 255 * 32)
        return {};
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    if (!kdf)
        return {};
    EVP_KDF_CTX *context = EVP_KDF_CTX_new(kdf);
    EVP_KDF_free(kdf);
    if (!context)
        return {};

    char digest[] = "SHA256";
    OSSL_PARAM params[5];
    int n = 0;
    params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<unsigned char *>(bytesOf(inputKey)),
                                                    size_t(inputKey.size()));
    if (!salt.isEmpty())
        params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<unsigned char *>(bytesOf(salt)),
                                                        size_t(salt.size()));
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<unsigned char *>(bytesOf(info)),
                                                    size_t(info.size()));
    params[n] = OSSL_PARAM_construct_end();

    QByteArray out(length, Qt::Uninitialized);
    const bool derived = EVP_KDF_derive(context, bytesOf(out.data()), size_t(length), params) == 1;
    EVP_KDF_CTX_free(context);
    if (!derived) {
        qCWarning(lcCrypto) << "HKDF failed in the crypto library";
        wipe(out);
        return {};
    }
    return out;
}

QByteArray hmacSha256(QByteArrayView key, QByteArrayView message)
{
    QByteArray out(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (key.size() > INT_MAX
        || !HMAC(EVP_sha256(), bytesOf(key), int(key.size()), bytesOf(message), size_t(message.size()),
                 bytesOf(out.data()), &length)) {
        qCWarning(lcCrypto) << "HMAC failed in the crypto library";
        return {};
    }
    out.resize(length);
    return out;
}

bool constantTimeEqual(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    return a.isEmpty() || CRYPTO_memcmp(a.data(), b.data(), size_t(a.size())) == 0;
}

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

} // namespace vuvodozu
