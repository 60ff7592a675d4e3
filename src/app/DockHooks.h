#pragma once

// The toolbar module reaches the data vault and the keyring only through
// these hooks, which the application installs once at start-up. They may be
// called from any thread of the module. While a hook is empty (or nothing is
// installed) the module's operation finds nothing and stores nothing.

#include "accounts/DataVault.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace vuvodozu {

class AICloudConnections;

struct DockHooks
{
    // Vault: sealed data opened, plain data unchanged; problems passed on as they are.
    std::function<std::expected<QByteArray, DataVaultProblem>(const QByteArray &bytes)> openHook;
    std::function<std::expected<QByteArray, DataVaultProblem>(const QByteArray &bytes, const QString &filePath)>
        sealHook;

    // Keyring by service and account.
    std::function<std::optional<QByteArray>(const QString &service, const QString &account)> readHook;
    std::function<bool(const QString &service, const QString &account)> existsHook;
    std::function<int(const QByteArray &bytes, const QString &service, const QString &account)> writeHook;
    std::function<void(const QString &service, const QString &account)> deleteHook;

    // Model keys by engine name ("apple", "anthropic", "openai", "gemini").
    std::function<std::optional<QString>(const QString &engine)> modelKeyRead;
    std::function<bool(const QString &engine)> modelKeyExists;
    // None on success, else the sentence saying why nothing was stored.
    std::function<std::optional<QString>(const QString &key, const QString &engine)> modelKeyWrite;
    std::function<void(const QString &engine)> modelKeyDelete;

    // Replaces every hook at once.
    static void install(DockHooks hooks);
    // The installed hooks; null before the first install.
    static std::shared_ptr<const DockHooks> installed();
};

// The application's hooks: the vault's open and seal, the keychain facade,
// and the model keys of `keys` by engine name.
DockHooks applicationDockHooks(std::shared_ptr<const DataVault> vault, std::shared_ptr<const AICloudConnections> keys);

} // namespace vuvodozu
