#include "accounts/KeychainStore.h"

#include "platform/Keychain.h"

#include <QLoggingCategory>

#include <algorithm>

namespace vuvodozu {

namespace {
Q_LOGGING_CATEGORY(lcKeychain, "cz.ozrinvosgrave.vuvodozu.keychain")

// Statuses that say the keyring could not answer, as opposed to an answer.
bool isUnanswered(int status)
{
    return status != KeychainStatus::success && status != KeychainStatus::itemNotFound;
}
} // namespace

bool keychainUsesDataProtection(const std::optional<QVariantMap> &info)
{
    if (!info)
        return false;
    const auto value = info->value(QStringLiteral("VuvodozuDataProtectionKeychain"));
    return value.typeId() == QMetaType::Bool && value.toBool();
}

KeychainStore::KeychainStore(std::shared_ptr<KeychainBackend> backend, bool migrates)
    : m_backend(std::move(backend))
    , m_migrates(migrates)
{
}

std::optional<KeychainPlacement> KeychainStore::placement(const QString &service) const
{
    if (!m_migrates)
        return std::nullopt;
    auto placement = KeychainPlacement::forService(service);
    std::lock_guard guard(m_lock);
    if (m_missing.contains(placement.group))
        return std::nullopt;
    return placement;
}

void KeychainStore::note(int status, const std::optional<KeychainPlacement> &placement)
{
    if (status != KeychainStatus::missingEntitlement || !placement)
        return;
    std::lock_guard guard(m_lock);
    if (!m_missing.contains(placement->group))
        qCWarning(lcKeychain) << "keyring group" << placement->group << "is not available; using legacy items";
    m_missing.insert(placement->group);
}

void KeychainStore::sweep(const QString &service)
{
    if (!m_migrates)
        return;
    {
        std::lock_guard guard(m_lock);
        if (m_swept.contains(service))
            return;
        m_swept.insert(service);
    }
    if (!placement(service))
        return;
    const auto legacy = m_backend->listAccounts(std::nullopt, service);
    if (isUnanswered(legacy.status)) {
        // A keyring that could not answer has not been swept: try again on a
        // later touch rather than leaving legacy items behind for the run.
        std::lock_guard guard(m_lock);
        m_swept.remove(service);
        return;
    }
    for (const auto &account : legacy.accounts) {
        const auto item = m_backend->readItem(std::nullopt, service, account, true);
        if (item.status != KeychainStatus::success || !item.bytes)
            continue;
        move(service, account, *item.bytes);
        if (!placement(service))
            return;
    }
}

bool KeychainStore::move(const QString &service, const QString &account, const QByteArray &bytes)
{
    const auto target = placement(service);
    if (!target)
        return false;
    const auto existing = m_backend->readItem(target, service, account, true);
    note(existing.status, target);
    if (existing.status != KeychainStatus::success) {
        if (isUnanswered(existing.status) && existing.status != KeychainStatus::missingEntitlement)
            return false; // the placement may hold another copy we cannot see: leave both alone
        const int written = m_backend->writeItem(target, bytes, service, account, {});
        note(written, target);
        if (written != KeychainStatus::success)
            return false;
        const auto back = m_backend->readItem(target, service, account, true);
        if (back.status != KeychainStatus::success || back.bytes != bytes) {
            m_backend->deleteItem(target, service, account, true);
            return false;
        }
        return finishMove(*target, service, account, bytes);
    }
    if (existing.bytes != bytes)
        return false; // the placement's copy wins on reads; both stay
    return finishMove(*target, service, account, bytes);
}

bool KeychainStore::finishMove(const KeychainPlacement &target, const QString &service, const QString &account,
                               const QByteArray &bytes)
{
    const auto check = m_backend->readItem(target, service, account, true);
    if (check.status != KeychainStatus::success || check.bytes != bytes)
        return false;
    if (m_backend->deleteItem(std::nullopt, service, account, true) != KeychainStatus::success)
        return false;
    const auto after = m_backend->readItem(target, service, account, true);
    if (after.status == KeychainStatus::success && after.bytes == bytes)
        return true;
    // The placement copy vanished after the legacy one was deleted: restore it.
    qCWarning(lcKeychain) << "restoring a legacy item of" << service << "after a failed move";
    m_backend->writeItem(std::nullopt, bytes, service, account, {});
    return false;
}

KeychainStore::Lookup KeychainStore::readResolved(const QString &service, const QString &account)
{
    sweep(service);
    int placementStatus = KeychainStatus::itemNotFound;
    if (const auto target = placement(service)) {
        const auto placed = m_backend->readItem(target, service, account, false);
        note(placed.status, target);
        if (placed.status == KeychainStatus::success && placed.bytes)
            return {KeychainStatus::success, *placed.bytes};
        if (placed.status != KeychainStatus::missingEntitlement)
            placementStatus = placed.status;
    }
    const auto legacy = m_backend->readItem(std::nullopt, service, account, false);
    if (legacy.status != KeychainStatus::success || !legacy.bytes) {
        // An unanswered placement outranks an absent legacy item: the item
        // may well be in the placement.
        if (isUnanswered(placementStatus))
            return {placementStatus, {}};
        if (isUnanswered(legacy.status))
            return {legacy.status, {}};
        return {KeychainStatus::itemNotFound, {}};
    }
    move(service, account, *legacy.bytes);
    return {KeychainStatus::success, *legacy.bytes};
}

std::optional<QByteArray> KeychainStore::read(const QString &service, const QString &account)
{
    auto result = readResolved(service, account);
    if (result.status != KeychainStatus::success)
        return std::nullopt;
    return std::move(result.bytes);
}

KeychainStore::Lookup KeychainStore::lookup(const QString &service, const QString &account)
{
    return readResolved(service, account);
}

bool KeychainStore::contains(const QString &service, const QString &account)
{
    if (const auto target = placement(service)) {
        const int status = m_backend->itemExists(target, service, account);
        note(status, target);
        if (status == KeychainStatus::success)
            return true;
    }
    return m_backend->itemExists(std::nullopt, service, account) == KeychainStatus::success;
}

int KeychainStore::write(const QByteArray &bytes, const QString &service, const QString &account,
                         const QVariantMap &attributes)
{
    const auto target = placement(service);
    if (!target)
        return m_backend->writeItem(std::nullopt, bytes, service, account, attributes);

    const int written = m_backend->writeItem(target, bytes, service, account, {});
    note(written, target);
    if (written == KeychainStatus::success) {
        const auto back = m_backend->readItem(target, service, account, true);
        if (back.status == KeychainStatus::success && back.bytes == bytes) {
            if (m_backend->itemExists(std::nullopt, service, account) != KeychainStatus::success)
                return KeychainStatus::success;
            if (finishMove(*target, service, account, bytes))
                return KeychainStatus::success;
        } else {
            m_backend->deleteItem(target, service, account, true);
        }
    }
    const int legacy = m_backend->writeItem(std::nullopt, bytes, service, account, attributes);
    if (legacy != KeychainStatus::success)
        return legacy;
    // Reads prefer the placement: an older copy left there would hide the
    // new bytes while the write claimed success.
    if (const auto still = placement(service)) {
        const auto stale = m_backend->readItem(still, service, account, true);
        note(stale.status, still);
        if (stale.status == KeychainStatus::success && stale.bytes != bytes) {
            const int removed = m_backend->deleteItem(still, service, account, true);
            note(removed, still);
            if (removed != KeychainStatus::success && removed != KeychainStatus::itemNotFound)
                return removed;
        }
    }
    return KeychainStatus::success;
}

QStringList KeychainStore::accounts(const QString &service)
{
    sweep(service);
    QStringList result = m_backend->listAccounts(std::nullopt, service).accounts;
    if (const auto target = placement(service)) {
        const auto placed = m_backend->listAccounts(target, service);
        note(placed.status, target);
        result += placed.accounts;
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

int KeychainStore::remove(const QString &service, const QString &account)
{
    if (const auto target = placement(service)) {
        const int status = m_backend->deleteItem(target, service, account, false);
        note(status, target);
    }
    return m_backend->deleteItem(std::nullopt, service, account, false);
}

int KeychainStore::removeEverywhere(const QString &service, const QString &account)
{
    int placed = KeychainStatus::itemNotFound;
    if (const auto target = placement(service)) {
        placed = m_backend->deleteItem(target, service, account, false);
        note(placed, target);
        if (placed == KeychainStatus::missingEntitlement)
            placed = KeychainStatus::itemNotFound;
    }
    const int legacy = m_backend->deleteItem(std::nullopt, service, account, false);
    if (isUnanswered(placed))
        return placed;
    if (isUnanswered(legacy))
        return legacy;
    if (placed == KeychainStatus::success || legacy == KeychainStatus::success)
        return KeychainStatus::success;
    return KeychainStatus::itemNotFound;
}

} // namespace vuvodozu
