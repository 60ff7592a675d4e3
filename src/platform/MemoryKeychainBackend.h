#pragma once

// A keyring kept in memory, for tests of the keychain store: it holds the
// legacy items and every placement's items apart, records each call and can
// be told to fail calls, or to change its contents around a call.

#include "platform/KeychainBackend.h"

#include <functional>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace vuvodozu {

class MemoryKeychainBackend final : public KeychainBackend
{
public:
    enum class Operation { read, exists, write, remove, list };

    struct Call
    {
        Operation operation = Operation::read;
        std::optional<KeychainPlacement> placement;
        QString service;
        QString account; // empty for a listing
        bool failWithoutInterface = false;
    };

    struct Item
    {
        QByteArray bytes;
        QVariantMap attributes;
    };

    // Runs before a call, outside the backend's lock; a status fails the call
    // with it and leaves the items alone.
    std::function<std::optional<int>(const Call &)> beforeCall;
    // Runs after a call that was not failed, outside the lock.
    std::function<void(const Call &)> afterCall;

    KeychainItemRead readItem(const std::optional<KeychainPlacement> &placement, const QString &service,
                              const QString &account, bool failWithoutInterface) override;
    int itemExists(const std::optional<KeychainPlacement> &placement, const QString &service,
                   const QString &account) override;
    int writeItem(const std::optional<KeychainPlacement> &placement, const QByteArray &bytes, const QString &service,
                  const QString &account, const QVariantMap &attributes) override;
    int deleteItem(const std::optional<KeychainPlacement> &placement, const QString &service, const QString &account,
                   bool failWithoutInterface) override;
    KeychainAccountList listAccounts(const std::optional<KeychainPlacement> &placement,
                                     const QString &service) override;

    // Direct access for tests, bypassing the hooks and the call record.
    void put(const std::optional<KeychainPlacement> &placement, const QString &service, const QString &account,
             const QByteArray &bytes, const QVariantMap &attributes = {});
    std::optional<Item> item(const std::optional<KeychainPlacement> &placement, const QString &service,
                             const QString &account) const;
    void erase(const std::optional<KeychainPlacement> &placement, const QString &service, const QString &account);
    std::vector<Call> calls() const;
    // True when some recorded call carried a placement.
    bool touchedPlacements() const;

private:
    // Legacy items have an empty group; placements are told apart by group.
    using Key = std::tuple<bool, QString, QString, QString>; // placed, group, service, account
    static Key keyOf(const std::optional<KeychainPlacement> &placement, const QString &service,
                     const QString &account);
    std::optional<int> enter(const Call &call);
    void leave(const Call &call);

    mutable std::mutex m_lock;
    std::map<Key, Item> m_items;
    std::vector<Call> m_calls;
};

} // namespace vuvodozu
