#include "platform/Keychain.h"

#include "accounts/KeychainStore.h"
#include "platform/BundleInfo.h"
#include "platform/SecretServiceBackend.h"

#include <QHash>

#include <algorithm>
#include <mutex>

namespace vuvodozu {

namespace {

const QChar kUnitSeparator(0x1F);

struct MemoryTable
{
    std::mutex lock;
    QHash<QString, QByteArray> items;
};

MemoryTable &memoryTable()
{
    static MemoryTable table;
    return table;
}

QString memoryKey(const QString &service, const QString &account)
{
    return service + kUnitSeparator + account;
}

} // namespace

bool useRealKeychain()
{
    static const bool real = [] {
        const auto &identifier = BundleInfo::main().identifier;
        return identifier == QLatin1String(BundleInfo::kProgramIdentifier)
            || identifier == QLatin1String("com.brasquent.vantrel.swiftui");
    }();
    return real;
}

KeychainStore &sharedKeychainStore()
{
    static KeychainStore store = [] {
        const bool dataProtection = keychainUsesDataProtection(BundleInfo::main().info);
        return KeychainStore(std::make_shared<SecretServiceBackend>(dataProtection), dataProtection);
    }();
    return store;
}

std::optional<QByteArray> keychainRead(const QString &service, const QString &account)
{
    if (useRealKeychain())
        return sharedKeychainStore().read(service, account);
    auto &table = memoryTable();
    std::lock_guard guard(table.lock);
    const auto found = table.items.constFind(memoryKey(service, account));
    if (found == table.items.cend())
        return std::nullopt;
    return *found;
}

KeychainLookup keychainLookup(const QString &service, const QString &account)
{
    if (useRealKeychain()) {
        auto result = sharedKeychainStore().lookup(service, account);
        return {result.status, std::move(result.bytes)};
    }
    if (auto bytes = keychainRead(service, account))
        return {KeychainStatus::success, std::move(*bytes)};
    return {KeychainStatus::itemNotFound, {}};
}

bool keychainContains(const QString &service, const QString &account)
{
    if (useRealKeychain())
        return sharedKeychainStore().contains(service, account);
    auto &table = memoryTable();
    std::lock_guard guard(table.lock);
    return table.items.contains(memoryKey(service, account));
}

int keychainWrite(const QByteArray &bytes, const QString &service, const QString &account,
                  const QVariantMap &attributes)
{
    if (useRealKeychain())
        return sharedKeychainStore().write(bytes, service, account, attributes);
    auto &table = memoryTable();
    std::lock_guard guard(table.lock);
    table.items.insert(memoryKey(service, account), bytes);
    return KeychainStatus::success;
}

void keychainDelete(const QString &service, const QString &account)
{
    if (useRealKeychain()) {
        sharedKeychainStore().remove(service, account);
        return;
    }
    keychainRemove(service, account);
}

int keychainRemove(const QString &service, const QString &account)
{
    if (useRealKeychain())
        return sharedKeychainStore().removeEverywhere(service, account);
    auto &table = memoryTable();
    std::lock_guard guard(table.lock);
    return table.items.remove(memoryKey(service, account)) ? KeychainStatus::success : KeychainStatus::itemNotFound;
}

QStringList keychainAccounts(const QString &service)
{
    if (useRealKeychain())
        return sharedKeychainStore().accounts(service);
    const QString prefix = service + kUnitSeparator;
    QStringList accounts;
    {
        auto &table = memoryTable();
        std::lock_guard guard(table.lock);
        for (auto it = table.items.cbegin(); it != table.items.cend(); ++it) {
            if (it.key().startsWith(prefix))
                accounts.append(it.key().mid(prefix.size()));
        }
    }
    std::sort(accounts.begin(), accounts.end());
    return accounts;
}

} // namespace vuvodozu
