#include "app/DockHooks.h"

#include "app/AICloudConnections.h"
#include "platform/Keychain.h"

#include <mutex>

namespace vuvodozu {

namespace {

std::mutex hooksLock;
std::shared_ptr<const DockHooks> currentHooks;

} // namespace

void DockHooks::install(DockHooks hooks)
{
    auto installed = std::make_shared<const DockHooks>(std::move(hooks));
    std::lock_guard guard(hooksLock);
    currentHooks = std::move(installed);
}

std::shared_ptr<const DockHooks> DockHooks::installed()
{
    std::lock_guard guard(hooksLock);
    return currentHooks;
}

DockHooks applicationDockHooks(std::shared_ptr<const DataVault> vault, std::shared_ptr<const AICloudConnections> keys)
{
    DockHooks hooks;
    hooks.openHook = [vault](const QByteArray &bytes) { return vault->open(bytes); };
    hooks.sealHook = [vault](const QByteArray &bytes, const QString &filePath) { return vault->seal(bytes, filePath); };

    // The facade picks the real keyring or its in-memory table by itself.
    hooks.readHook = [](const QString &service, const QString &account) { return keychainRead(service, account); };
    hooks.existsHook = [](const QString &service, const QString &account) {
        return keychainContains(service, account);
    };
    hooks.writeHook = [](const QByteArray &bytes, const QString &service, const QString &account) {
        return keychainWrite(bytes, service, account);
    };
    hooks.deleteHook = [](const QString &service, const QString &account) { keychainDelete(service, account); };

    hooks.modelKeyRead = [keys](const QString &engine) -> std::optional<QString> {
        const std::optional<AIEngineKind> kind = aiEngineKindFromRaw(engine);
        return kind ? keys->apiKey(*kind) : std::nullopt;
    };
    hooks.modelKeyExists = [keys](const QString &engine) {
        const std::optional<AIEngineKind> kind = aiEngineKindFromRaw(engine);
        return kind && keys->hasKey(*kind);
    };
    hooks.modelKeyWrite = [keys](const QString &key, const QString &engine) -> std::optional<QString> {
        const std::optional<AIEngineKind> kind = aiEngineKindFromRaw(engine);
        if (!kind)
            return QStringLiteral("Unknown provider.");
        return keys->storeKey(key, *kind);
    };
    hooks.modelKeyDelete = [keys](const QString &engine) {
        if (const std::optional<AIEngineKind> kind = aiEngineKindFromRaw(engine))
            keys->deleteKey(*kind);
    };
    return hooks;
}

} // namespace vuvodozu
