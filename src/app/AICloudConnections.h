#pragma once

// The user's own keys for the cloud model providers, one keyring item per
// provider under the program's AI service. The on-device engine never has a
// key. Safe to call from any thread: it keeps no state of its own beyond the
// functions it reaches the keyring through.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace vuvodozu {

enum class AIEngineKind { apple, anthropic, openai, gemini };

// "apple", "anthropic", "openai", "gemini"; an unknown text gives none.
std::optional<AIEngineKind> aiEngineKindFromRaw(const QString &raw);
QString rawValue(AIEngineKind kind);
// The keyring account of the kind's key; none for the on-device engine.
std::optional<QString> keyAccount(AIEngineKind kind);

class AICloudConnections
{
public:
    static inline const QString kKeyService = QStringLiteral("cz.ozrinvosgrave.vuvodozu.chatgpt");
    // Where the maker's other product kept its Anthropic key.
    static inline const QString kEarlierKeyService = QStringLiteral("cz.ozrinvosgrave.quop.apikeys");
    static inline const QString kEarlierKeyAccount = QStringLiteral("anthropic");

    // The keyring, by service and account; the keychain facade by default.
    struct Keyring
    {
        std::function<std::optional<QByteArray>(const QString &service, const QString &account)> read;
        std::function<bool(const QString &service, const QString &account)> contains;
        std::function<int(const QByteArray &bytes, const QString &service, const QString &account)> write;
        std::function<void(const QString &service, const QString &account)> remove;
    };

    AICloudConnections();
    explicit AICloudConnections(Keyring keyring);

    // The stored key, trimmed; none when missing, unreadable or blank.
    std::optional<QString> apiKey(AIEngineKind kind) const;
    // Whether an item is stored for the kind (its content is not read).
    bool hasKey(AIEngineKind kind) const;
    // Stores the trimmed key and reads it back; none on success, else
    // "Apple Intelligence doesn’t use a key." or "The Keychain refused to save
    // the key. Nothing was changed.".
    [[nodiscard]] std::optional<QString> storeKey(const QString &key, AIEngineKind kind) const;
    // Removes the kind's key; for Anthropic also the earlier product's copy.
    void deleteKey(AIEngineKind kind) const;

private:
    Keyring m_keyring;
};

} // namespace vuvodozu
