#include "accounts/SealedFields.h"

#include "platform/Crypto.h"
#include "platform/Keychain.h"
#include "platform/SecureRandom.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {
Q_LOGGING_CATEGORY(lcFields, "vuvodozu.vault.fields")

// Info of the digest key. Never changes: stored digests depend on it.
constexpr QByteArrayView kDigestLabel = "vuvodozu.field.digest.v1";
static_assert(kDigestLabel.size() == 24);

QString service()
{
    return QString::fromLatin1(VaultKeys::kService);
}

} // namespace

SealedFields::SealedFields(VaultKeychain keychain) : m_keychain(std::move(keychain)) {}

SealedFields &SealedFields::shared()
{
    static SealedFields fields;
    return fields;
}

QString SealedFields::keyAccount(const QString &storeID)
{
    return u"intelligence-fields-"_s + storeID;
}

void SealedFields::useFieldStore(const QString &storeID)
{
    const std::lock_guard lock(m_mutex);
    if (storeID == m_store)
        return;
    m_store = storeID;
    if (m_key)
        wipe(*m_key);
    m_key.reset();
}

QString SealedFields::currentStore() const
{
    const std::lock_guard lock(m_mutex);
    return m_store;
}

std::optional<QByteArray> SealedFields::fieldKey()
{
    // Held across the keyring calls, so two threads never make two keys.
    const std::lock_guard lock(m_mutex);
    if (m_key)
        return m_key;
    const QString account = keyAccount(m_store);
    const KeychainLookup found = m_keychain.lookup(service(), account);
    if (found.found()) {
        if (found.bytes.size() != AesGcm::kKeySize) {
            qCWarning(lcFields) << "The field key in the keyring has the wrong length; it is left as it is";
            return std::nullopt;
        }
        m_key = found.bytes;
        return m_key;
    }
    if (!found.absent()) {
        qCWarning(lcFields) << "The keyring did not answer for the field key; status" << found.status;
        return std::nullopt;
    }

    QByteArray fresh = secureRandomBytes(AesGcm::kKeySize);
    if (fresh.size() != AesGcm::kKeySize)
        return std::nullopt;
    if (const int status = m_keychain.write(fresh, service(), account); status != KeychainStatus::success) {
        qCWarning(lcFields) << "The keyring did not store a new field key; status" << status;
        wipe(fresh);
        return std::nullopt;
    }
    const KeychainLookup back = m_keychain.lookup(service(), account);
    if (!back.found() || !constantTimeEqual(back.bytes, fresh)) {
        qCWarning(lcFields) << "A new field key did not read back from the keyring";
        wipe(fresh);
        return std::nullopt;
    }
    m_key = fresh;
    return m_key;
}

void SealedFields::forgetFieldKey(const QString &storeID)
{
    m_keychain.remove(service(), keyAccount(storeID));
    const std::lock_guard lock(m_mutex);
    if (storeID == m_store && m_key) {
        wipe(*m_key);
        m_key.reset();
    }
}

std::optional<QByteArray> SealedFields::sealField(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const auto key = fieldKey();
    if (!key)
        return std::nullopt;
    return AesGcm::seal(*key, text->toUtf8());
}

std::optional<QString> SealedFields::openField(const std::optional<QByteArray> &bytes)
{
    if (!bytes || bytes->size() < AesGcm::kOverhead)
        return std::nullopt;
    const auto key = fieldKey();
    if (!key)
        return std::nullopt;
    const auto plain = AesGcm::open(*key, *bytes);
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

std::optional<QString> SealedFields::fieldDigest(const QString &text, bool foldCase)
{
    const auto key = fieldKey();
    if (!key)
        return std::nullopt;
    QByteArray digestKey = hkdfSha256(*key, {}, kDigestLabel, 32);
    const QByteArray mac = hmacSha256(digestKey, (foldCase ? text.toLower() : text).toUtf8());
    wipe(digestKey);
    if (mac.size() < 12)
        return std::nullopt;
    return u"h1"_s + QString::fromLatin1(mac.first(12).toHex());
}

} // namespace vuvodozu
