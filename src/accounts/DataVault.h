#pragma once

// The data vault: encryption at rest of the data files. A data folder whose
// `vault.json` exists has encryption on: every file written into it (or up to
// three folders below it) is sealed with the folder's key, and sealed files
// are recognised by their header when read. Files without the header are
// read as plain, so a folder may hold both while encryption is switched on
// or off. The key lives in the keyring, never in the folder.
//
// Sealed file: "MFVAULT1", the 16 bytes of the key's UUID, then the AES-GCM
// box (12-byte nonce, ciphertext, 16-byte tag) with those 24 header bytes as
// associated data.
//
// Everything here may be called from any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vuvodozu {

struct KeychainLookup;
struct VaultConfig;

struct DataVaultProblem
{
    enum class Kind {
        keychain,         // the keyring refused to store the key; `status` says how
        locked,           // sealed data whose key is not available
        damaged,          // sealed data that does not authenticate
        wrongRecoveryKey, // a typed recovery key that does not open the folder's check value
    };

    Kind kind = Kind::locked;
    int status = 0; // with `keychain` only

    static const DataVaultProblem locked;
    static const DataVaultProblem damaged;
    static const DataVaultProblem wrongRecoveryKey;
    static constexpr DataVaultProblem keychain(int status) { return {Kind::keychain, status}; }

    friend bool operator==(const DataVaultProblem &, const DataVaultProblem &) = default;
};

inline constexpr DataVaultProblem DataVaultProblem::locked{Kind::locked, 0};
inline constexpr DataVaultProblem DataVaultProblem::damaged{Kind::damaged, 0};
inline constexpr DataVaultProblem DataVaultProblem::wrongRecoveryKey{Kind::wrongRecoveryKey, 0};

// The sentence the person sees. It never holds key material.
QString description(DataVaultProblem problem);

// The keyring calls of the vault, replaceable so tests can play a locked or
// failing keyring. The defaults go through the keychain facade.
struct VaultKeychain
{
    std::function<KeychainLookup(const QString &service, const QString &account)> lookup;
    // 0 on success, else the keyring's status.
    std::function<int(const QByteArray &bytes, const QString &service, const QString &account)> write;
    std::function<void(const QString &service, const QString &account)> remove;

    static VaultKeychain facade();
};

// The cache of vault keys by key identifier text, in front of the keyring.
// A key that cannot be had is never cached, so the next call asks the keyring
// again: a keyring that comes back is noticed without a restart.
class VaultKeys
{
public:
    static constexpr const char *kService = "cz.ozrinvosgrave.vuvodozu.vault";

    explicit VaultKeys(VaultKeychain keychain = VaultKeychain::facade());

    // The process's own cache, over the keychain facade.
    static const std::shared_ptr<VaultKeys> &shared();

    // From the cache, else from the keyring (only exactly 32 bytes count).
    // None when absent, malformed, or the keyring could not answer.
    std::optional<QByteArray> key(const QString &keyID);
    // Writes the key to the keyring and reads it back; only a key read back
    // equal is cached. `keychain` with the write's status, or 0 when the read
    // back failed or differed.
    std::expected<void, DataVaultProblem> storeKey(const QByteArray &key, const QString &keyID);
    // Removes the keyring item (its outcome is not reported) and the cache entry.
    void forgetKey(const QString &keyID);

    const VaultKeychain &keychain() const { return m_keychain; }

private:
    VaultKeychain m_keychain;
    std::mutex m_mutex;
    QHash<QString, QByteArray> m_cache;
};

class DataVault
{
public:
    using Problem = DataVaultProblem;
    using Config = VaultConfig;
    enum class Status { off, on, locked };

    // Every sealed file begins with these 8 bytes.
    static constexpr QByteArrayView kMagic = "MFVAULT1";
    static constexpr qsizetype kHeaderSize = 24;
    // Magic, 16-byte key id, 12-byte nonce, at least 1 byte of data, 16-byte tag.
    static constexpr qsizetype kSmallestSealedSize = 53;
    static constexpr const char *kConfigName = "vault.json";
    static constexpr const char *kOffMarkerName = "vault-off.json";

    // The process's own key cache.
    DataVault();
    explicit DataVault(std::shared_ptr<VaultKeys> keys);
    virtual ~DataVault();

    // Sealed means at least kSmallestSealedSize bytes that begin with the
    // magic; anything shorter is plain, whatever it begins with.
    static bool isSealed(QByteArrayView bytes);
    static bool isSealed(const QByteArray &bytes) { return isSealed(QByteArrayView(bytes)); }
    static bool isSealed(const char *bytes) { return isSealed(QByteArrayView(bytes)); }
    // False for none.
    static bool isSealed(const std::optional<QByteArray> &bytes);
    // The recognition rule on the first bytes of the file; false when it
    // cannot be read.
    static bool isSealedFile(const QString &file);
    // The UUID in bytes 8 to 23, whatever the first 8 bytes are; none for
    // fewer than 24 bytes.
    static std::optional<QUuid> keyID(QByteArrayView bytes);
    // The upper-case text form of a key identifier, as the keyring account.
    static QString keyIDText(const QUuid &id);

    // Plain bytes come back unchanged; sealed ones are opened with the key
    // their header names: `locked` when that key is not available, `damaged`
    // when they do not authenticate.
    virtual std::expected<QByteArray, Problem> open(const QByteArray &bytes) const;
    // The bytes to store at `filePath`: sealed under the governing folder's key
    // while encryption is on there, unchanged while it is off. `locked` when
    // the key is missing or the folder's configuration cannot be read, so a
    // folder with encryption on never gets plain data. Empty data stays empty:
    // its sealed form would be too short to be recognised again.
    virtual std::expected<QByteArray, Problem> seal(const QByteArray &bytes, const QString &filePath) const;
    std::expected<QByteArray, Problem> sealForFile(const QByteArray &bytes, const QString &filePath) const
    {
        return seal(bytes, filePath);
    }

    // Opens with a given key; plain bytes come back unchanged. The header's
    // key identifier is authenticated but not compared with the key.
    static std::expected<QByteArray, Problem> openWith(const QByteArray &bytes, QByteArrayView key);
    // Header and box. Empty bytes come back empty (see `seal`).
    static std::expected<QByteArray, Problem> sealWith(QByteArrayView bytes, QByteArrayView key, const QUuid &id);

    // The folder holding the `vault.json` that governs the file: its own
    // folder or up to three above, never climbing past a folder named
    // "Accounts" or the root. None when there is none.
    static std::optional<QString> vaultRoot(const QString &file);

    std::optional<QByteArray> key(const QString &keyID) const { return m_keys->key(keyID); }
    std::expected<void, Problem> storeKey(const QByteArray &key, const QString &keyID) const
    {
        return m_keys->storeKey(key, keyID);
    }
    void forgetKey(const QString &keyID) const { m_keys->forgetKey(keyID); }
    const std::shared_ptr<VaultKeys> &keys() const { return m_keys; }

    // The folder's own `vault.json` only (no search upward): `off` without
    // one, `locked` when it cannot be read or its key is not available.
    Status status(const QString &folder) const;

    // The stored name of a file that must not reveal its plain name: 32 hex
    // digits of a keyed digest of the name, then ".mfv".
    static QString sealedNameWith(const QString &name, QByteArrayView key);
    // The sealed name under the governing folder's key; none while
    // encryption is off or locked there.
    std::optional<QString> sealedName(const QString &name, const QString &file) const;
    // The sealed name of `name` in the data folder; none while encryption is
    // off or locked, and callers use the plain name.
    std::optional<QString> diskName(const QString &folder, const QString &name) const;

private:
    std::shared_ptr<VaultKeys> m_keys;
};

} // namespace vuvodozu
