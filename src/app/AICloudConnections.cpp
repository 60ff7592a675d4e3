#include "app/AICloudConnections.h"

#include "platform/Keychain.h"

namespace vuvodozu {

namespace {

const QString kRefusedSentence = QStringLiteral("The Keychain refused to save the key. Nothing was changed.");

} // namespace

std::optional<AIEngineKind> aiEngineKindFromRaw(const QString &raw)
{
    for (const AIEngineKind kind : {AIEngineKind::apple, AIEngineKind::anthropic, AIEngineKind::openai,
                                    AIEngineKind::gemini}) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

QString rawValue(AIEngineKind kind)
{
    switch (kind) {
    case AIEngineKind::apple:
        return QStringLiteral("apple");
    case AIEngineKind::anthropic:
        return QStringLiteral("anthropic");
    case AIEngineKind::openai:
        return QStringLiteral("openai");
    case AIEngineKind::gemini:
        return QStringLiteral("gemini");
    }
    return {};
}

std::optional<QString> keyAccount(AIEngineKind kind)
{
    switch (kind) {
    case AIEngineKind::apple:
        return std::nullopt;
    case AIEngineKind::openai:
        // Shared with the ChatGPT connection's own-key mode.
        return QStringLiteral("openai.api-key");
    case AIEngineKind::anthropic:
    case AIEngineKind::gemini:
        return QStringLiteral("ai.cloud.") + rawValue(kind);
    }
    return std::nullopt;
}

AICloudConnections::AICloudConnections()
    : AICloudConnections(Keyring{
          .read = [](const QString &service, const QString &account) { return keychainRead(service, account); },
          .contains = [](const QString &service,
                         const QString &account) { return keychainContains(service, account); },
          .write = [](const QByteArray &bytes, const QString &service,
                      const QString &account) { return keychainWrite(bytes, service, account); },
          .remove = [](const QString &service, const QString &account) { keychainDelete(service, account); },
      })
{
}

AICloudConnections::AICloudConnections(Keyring keyring)
    : m_keyring(std::move(keyring))
{
}

std::optional<QString> AICloudConnections::apiKey(AIEngineKind kind) const
{
    const std::optional<QString> account = keyAccount(kind);
    if (!account)
        return std::nullopt;
    const std::optional<QByteArray> bytes = m_keyring.read(kKeyService, *account);
    if (!bytes)
        return std::nullopt;
    const QString key = QString::fromUtf8(*bytes).trimmed();
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

bool AICloudConnections::hasKey(AIEngineKind kind) const
{
    const std::optional<QString> account = keyAccount(kind);
    return account && m_keyring.contains(kKeyService, *account);
}

std::optional<QString> AICloudConnections::storeKey(const QString &key, AIEngineKind kind) const
{
    const std::optional<QString> account = keyAccount(kind);
    if (!account)
        return QStringLiteral("Apple Intelligence doesn’t use a key.");
    const QByteArray bytes = key.trimmed().toUtf8();
    if (m_keyring.write(bytes, kKeyService, *account) != KeychainStatus::success)
        return kRefusedSentence;
    // A keyring that answers success without keeping the item counts as a refusal.
    if (m_keyring.read(kKeyService, *account) != bytes)
        return kRefusedSentence;
    return std::nullopt;
}

void AICloudConnections::deleteKey(AIEngineKind kind) const
{
    const std::optional<QString> account = keyAccount(kind);
    if (!account)
        return;
    m_keyring.remove(kKeyService, *account);
    // Otherwise the earlier product's copy would bring the removed key back.
    if (kind == AIEngineKind::anthropic)
        m_keyring.remove(kEarlierKeyService, kEarlierKeyAccount);
}

} // namespace vuvodozu
