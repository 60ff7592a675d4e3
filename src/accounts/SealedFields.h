#pragma once

// Single sealed fields and keyed digests for a store that is not sealed as a
// whole file (the message-intelligence database). Each store has its own
// 256-bit field key in the keyring, independent of the data vault's key:
// field sealing is on whether or not file encryption is.
//
// A sealed field is the AES-GCM combined box of the text's UTF-8 bytes, with
// no header. A digest is "h1" and 24 lower-case hex digits of an HMAC under a
// key derived from the field key, so equal texts can be matched unread.

#include "accounts/DataVault.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <optional>

namespace vuvodozu {

class SealedFields
{
public:
    explicit SealedFields(VaultKeychain keychain = VaultKeychain::facade());

    // The process's own, over the keychain facade.
    static SealedFields &shared();

    // The keyring account of a store's field key.
    static QString keyAccount(const QString &storeID);

    // Makes `storeID` (the last path component of the store's data folder)
    // current; another store's cached key is dropped.
    void useFieldStore(const QString &storeID);
    QString currentStore() const;

    // The current store's key, made and stored only when the keyring truly
    // has no such item; a keyring that cannot answer, a malformed item or a
    // write that does not read back gives none and replaces nothing, so
    // fields sealed earlier are never orphaned by a passing failure.
    std::optional<QByteArray> fieldKey();
    // Deletes the store's key from the keyring and, if it is the current
    // store, from the cache.
    void forgetFieldKey(const QString &storeID);

    // None for none, or when the key cannot be had.
    std::optional<QByteArray> sealField(const std::optional<QString> &text);
    // None for none, bytes shorter than nonce and tag, bytes that do not
    // open, or when the key cannot be had. Invalid UTF-8 becomes U+FFFD.
    std::optional<QString> openField(const std::optional<QByteArray> &bytes);
    // The 26-character digest; `foldCase` lower-cases the text first. None
    // when the key cannot be had.
    std::optional<QString> fieldDigest(const QString &text, bool foldCase);

private:
    VaultKeychain m_keychain;
    mutable std::mutex m_mutex;
    QString m_store = QStringLiteral("default");
    std::optional<QByteArray> m_key;
};

} // namespace vuvodozu
