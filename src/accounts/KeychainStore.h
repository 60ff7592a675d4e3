#pragma once

// All access to keyring items. Each service has a placement (its group of
// the keyring); items that earlier builds left among the legacy items are
// moved into the placement on first touch, and nothing is ever deleted from
// one side before its copy on the other has been read back equal. One switch
// in the information dictionary turns placements on; without it every item
// stays with the legacy items.
//
// Every operation may be called from any thread. Statuses are those of
// platform/Keychain.h.

#include "platform/KeychainBackend.h"

#include <QSet>

#include <memory>
#include <mutex>

namespace vuvodozu {

// True only when `info` holds "VuvodozuDataProtectionKeychain" as a Boolean true.
bool keychainUsesDataProtection(const std::optional<QVariantMap> &info);

class KeychainStore final
{
public:
    KeychainStore(std::shared_ptr<KeychainBackend> backend, bool migrates);

    std::optional<QByteArray> read(const QString &service, const QString &account);
    // Like read, but a keyring that could not answer is told apart from an
    // absent item: `itemNotFound` only when neither side holds the item.
    struct Lookup
    {
        int status = 0;
        QByteArray bytes;
    };
    Lookup lookup(const QString &service, const QString &account);
    bool contains(const QString &service, const QString &account);
    int write(const QByteArray &bytes, const QString &service, const QString &account,
              const QVariantMap &attributes = {});
    // Ascending, without duplicates.
    QStringList accounts(const QString &service);
    // The status of the removal from the legacy items: an item that lived only
    // in the placement answers `itemNotFound` although it is gone.
    int remove(const QString &service, const QString &account);
    // The status of removing the item wherever it was: 0 when something was
    // removed and nothing failed, `itemNotFound` when nothing was there, and
    // the first failure otherwise.
    int removeEverywhere(const QString &service, const QString &account);
    std::optional<KeychainPlacement> placement(const QString &service) const;

    bool migrates() const { return m_migrates; }
    KeychainBackend &backend() const { return *m_backend; }

private:
    void note(int status, const std::optional<KeychainPlacement> &placement);
    void sweep(const QString &service);
    bool move(const QString &service, const QString &account, const QByteArray &bytes);
    bool finishMove(const KeychainPlacement &placement, const QString &service, const QString &account,
                    const QByteArray &bytes);
    Lookup readResolved(const QString &service, const QString &account);

    std::shared_ptr<KeychainBackend> m_backend;
    const bool m_migrates;
    mutable std::mutex m_lock; // guards m_missing and m_swept only
    QSet<QString> m_missing;
    QSet<QString> m_swept;
};

// The process-wide switch: the real keyring only when the program runs as
// itself (or under the earlier product's identifier). Decided once.
bool useRealKeychain();
// The store the facade uses under the real keyring, built once from the
// program's information dictionary.
KeychainStore &sharedKeychainStore();

} // namespace vuvodozu
