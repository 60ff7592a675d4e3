#include "platform/Sha256.h"

#include <QLoggingCategory>

#include <openssl/evp.h>

namespace vuvodozu {
namespace {
Q_LOGGING_CATEGORY(lcCrypto, "vuvodozu.crypto")
} // namespace

QByteArray sha256(QByteArrayView bytes)
{
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), size_t(bytes.size()), reinterpret_cast<unsigned char *>(digest.data()), &length,
                   EVP_sha256(), nullptr) != 1) {
        qCCritical(lcCrypto) << "SHA-256 failed in the crypto library";
        return {};
    }
    digest.resize(length);
    return digest;
}

} // namespace vuvodozu
