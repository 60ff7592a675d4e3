#include "accounts/DataVault.h"

#include "accounts/VaultConfig.h"
#include "platform/Crypto.h"
#include "platform/Keychain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {
Q_LOGGING_CATEGORY(lcVault, "vuvodozu.vault")

// Info of the key that names sealed files. Never changes: existing sealed
// names depend on it.
constexpr QByteArrayView kNamesLabel = "vuvodozu.vault.names.v1";
static_assert(kNamesLabel.size() == 23);

QString vaultService()
{
    return QString::fromLatin1(VaultKeys::kService);
}

bool holdsConfig(const QString &folder)
{
    const QFileInfo info(QDir(folder).filePath(QString::fromLatin1(DataVault::kConfigName)));
    return info.exists() || info.isSymLink();
}

} // namespace

QString description(DataVaultProblem problem)
{
    switch (problem.kind) {
    case DataVaultProblem::Kind::keychain:
        return u"The keyring couldn’t store the encryption key ("_s + QString::number(problem.status) + u")."_s;
    case DataVaultProblem::Kind::locked:
        return QStringLiteral("Your data is encrypted and its key isn’t in this computer’s keyring. Open Settings › "
                              "Privacy & Data and enter your recovery key.");
    case DataVaultProblem::Kind::damaged:
        return u"An encrypted data file couldn’t be read. It may be damaged."_s;
    case DataVaultProblem::Kind::wrongRecoveryKey:
        return u"That recovery key doesn’t match this data."_s;
    }
    return {};
}

// ---- Keys ------------------------------------------------------------------

VaultKeychain VaultKeychain::facade()
{
    return {
        [](const QString &service, const QString &account) { return keychainLookup(service, account); },
        [](const QByteArray &bytes, const QString &service, const QString &account) {
            return keychainWrite(bytes, service, account);
        },
        [](const QString &service, const QString &account) { keychainDelete(service, account); },
    };
}

VaultKeys::VaultKeys(VaultKeychain keychain) : m_keychain(std::move(keychain)) {}

const std::shared_ptr<VaultKeys> &VaultKeys::shared()
{
    static const auto keys = std::make_shared<VaultKeys>();
    return keys;
}

std::optional<QByteArray> VaultKeys::key(const QString &keyID)
{
    {
        const std::lock_guard lock(m_mutex);
        if (const auto hit = m_cache.constFind(keyID); hit != m_cache.cend())
            return *hit;
    }
    // The keyring is asked outside the lock: it may take its time, and two
    // threads that miss at once simply both store the same key.
    const KeychainLookup found = m_keychain.lookup(vaultService(), keyID);
    if (!found.found()) {
        if (!found.absent())
            qCWarning(lcVault) << "The keyring did not answer for a vault key; status" << found.status;
        return std::nullopt;
    }
    if (found.bytes.size() != AesGcm::kKeySize) {
        qCWarning(lcVault) << "A vault key in the keyring has the wrong length";
        return std::nullopt;
    }
    const std::lock_guard lock(m_mutex);
    m_cache.insert(keyID, found.bytes);
    return found.bytes;
}

std::expected<void, DataVaultProblem> VaultKeys::storeKey(const QByteArray &key, const QString &keyID)
{
    if (const int status = m_keychain.write(key, vaultService(), keyID); status != KeychainStatus::success)
        return std::unexpected(DataVaultProblem::keychain(status));
    const KeychainLookup back = m_keychain.lookup(vaultService(), keyID);
    if (!back.found() || !constantTimeEqual(back.bytes, key))
        return std::unexpected(DataVaultProblem::keychain(0));
    const std::lock_guard lock(m_mutex);
    m_cache.insert(keyID, key);
    return {};
}

void VaultKeys::forgetKey(const QString &keyID)
{
    m_keychain.remove(vaultService(), keyID);
    const std::lock_guard lock(m_mutex);
    m_cache.remove(keyID);
}

// ---- The vault -------------------------------------------------------------

DataVault::DataVault() : m_keys(VaultKeys::shared()) {}

DataVault::DataVault(std::shared_ptr<VaultKeys> keys) : m_keys(keys ? std::move(keys) : VaultKeys::shared()) {}

DataVault::~DataVault() = default;

bool DataVault::isSealed(QByteArrayView bytes)
{
    return bytes.size() >= kSmallestSealedSize && bytes.startsWith(kMagic);
}

bool DataVault::isSealed(const std::optional<QByteArray> &bytes)
{
    return bytes && isSealed(QByteArrayView(*bytes));
}

bool DataVault::isSealedFile(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = in.read(kSmallestSealedSize);
    return in.error() == QFileDevice::NoError && isSealed(QByteArrayView(head));
}

std::optional<QUuid> DataVault::keyID(QByteArrayView bytes)
{
    if (bytes.size() < kHeaderSize)
        return std::nullopt;
    return QUuid::fromRfc4122(bytes.sliced(kMagic.size(), 16));
}

QString DataVault::keyIDText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::expected<QByteArray, DataVaultProblem> DataVault::open(const QByteArray &bytes) const
{
    if (!isSealed(QByteArrayView(bytes)))
        return bytes;
    const auto id = keyID(bytes);
    if (!id)
        return std::unexpected(Problem::damaged);
    const auto found = key(keyIDText(*id));
    if (!found)
        return std::unexpected(Problem::locked);
    return openWith(bytes, *found);
}

std::expected<QByteArray, DataVaultProblem> DataVault::seal(const QByteArray &bytes, const QString &filePath) const
{
    const auto root = vaultRoot(filePath);
    if (!root)
        return bytes;
    const VaultConfigFile file = VaultConfigFile::read(*root);
    switch (file.state) {
    case VaultConfigFile::State::absent: // removed since the search: encryption was switched off
        return bytes;
    case VaultConfigFile::State::unreadable:
        qCWarning(lcVault) << "vault.json cannot be read; nothing is written in the clear";
        return std::unexpected(Problem::locked);
    case VaultConfigFile::State::present:
        break;
    }
    const auto found = key(file.config->keyID);
    const auto id = parseVaultKeyID(file.config->keyID);
    if (!found || !id)
        return std::unexpected(Problem::locked);
    return sealWith(bytes, *found, *id);
}

std::expected<QByteArray, DataVaultProblem> DataVault::openWith(const QByteArray &bytes, QByteArrayView key)
{
    if (!isSealed(QByteArrayView(bytes)))
        return bytes;
    const QByteArrayView all(bytes);
    auto plain = AesGcm::open(key, all.sliced(kHeaderSize), all.first(kHeaderSize));
    if (!plain)
        return std::unexpected(Problem::damaged);
    return std::move(*plain);
}

std::expected<QByteArray, DataVaultProblem> DataVault::sealWith(QByteArrayView bytes, QByteArrayView key,
                                                                const QUuid &id)
{
    // Sealed, empty data would be 52 bytes: too short to be recognised, so it
    // would read back as those 52 bytes instead of nothing.
    if (bytes.isEmpty())
        return QByteArray();
    const QByteArray header = QByteArray(kMagic.data(), kMagic.size()) + id.toRfc4122();
    auto sealed = AesGcm::seal(key, bytes, header, header);
    if (!sealed)
        return std::unexpected(Problem::damaged);
    return std::move(*sealed);
}

std::optional<QString> DataVault::vaultRoot(const QString &file)
{
    QString folder = QFileInfo(file).absolutePath();
    for (int level = 0; level < 4; ++level) {
        if (folder == u"/"_s || QFileInfo(folder).fileName() == u"Accounts"_s)
            return std::nullopt;
        if (holdsConfig(folder))
            return folder;
        folder = QFileInfo(folder).absolutePath();
    }
    return std::nullopt;
}

DataVault::Status DataVault::status(const QString &folder) const
{
    const VaultConfigFile file = VaultConfigFile::read(folder);
    switch (file.state) {
    case VaultConfigFile::State::absent:
        return Status::off;
    case VaultConfigFile::State::unreadable:
        return Status::locked;
    case VaultConfigFile::State::present:
        break;
    }
    return key(file.config->keyID) ? Status::on : Status::locked;
}

QString DataVault::sealedNameWith(const QString &name, QByteArrayView key)
{
    QByteArray nameKey = hkdfSha256(key, {}, kNamesLabel, 32);
    const QByteArray digest = hmacSha256(nameKey, name.toUtf8());
    wipe(nameKey);
    return QString::fromLatin1(digest.first(16).toHex()) + u".mfv"_s;
}

std::optional<QString> DataVault::sealedName(const QString &name, const QString &file) const
{
    const auto root = vaultRoot(file);
    if (!root)
        return std::nullopt;
    const VaultConfigFile config = VaultConfigFile::read(*root);
    if (config.state != VaultConfigFile::State::present)
        return std::nullopt;
    const auto found = key(config.config->keyID);
    if (!found)
        return std::nullopt;
    return sealedNameWith(name, *found);
}

std::optional<QString> DataVault::diskName(const QString &folder, const QString &name) const
{
    return sealedName(name, QDir(folder).filePath(name));
}

} // namespace vuvodozu
