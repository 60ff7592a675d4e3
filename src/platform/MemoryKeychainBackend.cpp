#include "platform/MemoryKeychainBackend.h"

#include "platform/Keychain.h"

#include <algorithm>

namespace vuvodozu {

MemoryKeychainBackend::Key MemoryKeychainBackend::keyOf(const std::optional<KeychainPlacement> &placement,
                                                        const QString &service, const QString &account)
{
    return {placement.has_value(), placement ? placement->group : QString(), service, account};
}

std::optional<int> MemoryKeychainBackend::enter(const Call &call)
{
    {
        std::lock_guard guard(m_lock);
        m_calls.push_back(call);
    }
    if (beforeCall)
        return beforeCall(call);
    return std::nullopt;
}

void MemoryKeychainBackend::leave(const Call &call)
{
    if (afterCall)
        afterCall(call);
}

KeychainItemRead MemoryKeychainBackend::readItem(const std::optional<KeychainPlacement> &placement,
                                                 const QString &service, const QString &account,
                                                 bool failWithoutInterface)
{
    const Call call{Operation::read, placement, service, account, failWithoutInterface};
    if (const auto failure = enter(call))
        return {*failure, std::nullopt};
    KeychainItemRead result{KeychainStatus::itemNotFound, std::nullopt};
    {
        std::lock_guard guard(m_lock);
        const auto found = m_items.find(keyOf(placement, service, account));
        if (found != m_items.end())
            result = {KeychainStatus::success, found->second.bytes};
    }
    leave(call);
    return result;
}

int MemoryKeychainBackend::itemExists(const std::optional<KeychainPlacement> &placement, const QString &service,
                                      const QString &account)
{
    const Call call{Operation::exists, placement, service, account, false};
    if (const auto failure = enter(call))
        return *failure;
    int status = KeychainStatus::itemNotFound;
    {
        std::lock_guard guard(m_lock);
        if (m_items.contains(keyOf(placement, service, account)))
            status = KeychainStatus::success;
    }
    leave(call);
    return status;
}

int MemoryKeychainBackend::writeItem(const std::optional<KeychainPlacement> &placement, const QByteArray &bytes,
                                     const QString &service, const QString &account, const QVariantMap &attributes)
{
    const Call call{Operation::write, placement, service, account, false};
    if (const auto failure = enter(call))
        return *failure;
    {
        std::lock_guard guard(m_lock);
        auto &item = m_items[keyOf(placement, service, account)];
        item.bytes = bytes;
        // Placements keep no extra attributes; legacy items with attributes
        // are replaced whole, so the new set is exactly the caller's.
        if (!placement)
            item.attributes = attributes;
    }
    leave(call);
    return KeychainStatus::success;
}

int MemoryKeychainBackend::deleteItem(const std::optional<KeychainPlacement> &placement, const QString &service,
                                      const QString &account, bool failWithoutInterface)
{
    const Call call{Operation::remove, placement, service, account, failWithoutInterface};
    if (const auto failure = enter(call))
        return *failure;
    int status = KeychainStatus::itemNotFound;
    {
        std::lock_guard guard(m_lock);
        if (m_items.erase(keyOf(placement, service, account)) > 0)
            status = KeychainStatus::success;
    }
    leave(call);
    return status;
}

KeychainAccountList MemoryKeychainBackend::listAccounts(const std::optional<KeychainPlacement> &placement,
                                                        const QString &service)
{
    const Call call{Operation::list, placement, service, QString(), false};
    if (const auto failure = enter(call))
        return {*failure, {}};
    KeychainAccountList result;
    {
        std::lock_guard guard(m_lock);
        for (const auto &[key, item] : m_items) {
            const auto &[placed, group, itemService, account] = key;
            if (placed == placement.has_value() && group == (placement ? placement->group : QString())
                && itemService == service)
                result.accounts.append(account);
        }
    }
    leave(call);
    return result;
}

void MemoryKeychainBackend::put(const std::optional<KeychainPlacement> &placement, const QString &service,
                                const QString &account, const QByteArray &bytes, const QVariantMap &attributes)
{
    std::lock_guard guard(m_lock);
    m_items[keyOf(placement, service, account)] = {bytes, attributes};
}

std::optional<MemoryKeychainBackend::Item> MemoryKeychainBackend::item(const std::optional<KeychainPlacement> &placement,
                                                                       const QString &service,
                                                                       const QString &account) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_items.find(keyOf(placement, service, account));
    if (found == m_items.end())
        return std::nullopt;
    return found->second;
}

void MemoryKeychainBackend::erase(const std::optional<KeychainPlacement> &placement, const QString &service,
                                  const QString &account)
{
    std::lock_guard guard(m_lock);
    m_items.erase(keyOf(placement, service, account));
}

std::vector<MemoryKeychainBackend::Call> MemoryKeychainBackend::calls() const
{
    std::lock_guard guard(m_lock);
    return m_calls;
}

bool MemoryKeychainBackend::touchedPlacements() const
{
    std::lock_guard guard(m_lock);
    return std::any_of(m_calls.begin(), m_calls.end(), [](const Call &call) { return call.placement.has_value(); });
}

} // namespace vuvodozu
