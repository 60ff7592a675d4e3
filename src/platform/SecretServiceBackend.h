#pragma once

// The keyring of a Linux desktop: the freedesktop Secret Service (served by
// gnome-keyring, KWallet and others), reached through libsecret. Items carry
// the attributes "service" and "account"; an item of a placement also
// carries "group" (and "synced" and "portable", kept as plain attributes),
// and a legacy item carries "legacy" = "1" instead, so the two kinds never
// match each other's queries.
//
// No call ever prompts: a locked collection answers `interactionNotAllowed`
// and stays locked. Every call is bounded by a timeout; a keyring that does
// not answer in time, or no Secret Service at all, answers `notAvailable`,
// and a later call connects afresh, so a keyring that comes back is used
// again.

#include "platform/KeychainBackend.h"

#include <chrono>
#include <memory>

namespace vuvodozu {

class SecretServiceBackend final : public KeychainBackend
{
public:
    struct Options
    {
        std::chrono::milliseconds timeout{5000};
        // After a call ran out of time, calls within this span answer
        // `notAvailable` at once instead of waiting out the timeout again:
        // one operation of the store makes several calls.
        std::chrono::milliseconds quietAfterTimeout{10000};
        // The collection new items go into.
        QString collectionAlias = QStringLiteral("default");
    };

    // Legacy items are always kept apart by their attribute, so
    // `isolatesLegacy` only records the program's switch.
    explicit SecretServiceBackend(bool isolatesLegacy, Options options);
    explicit SecretServiceBackend(bool isolatesLegacy = false);
    ~SecretServiceBackend() override;

    bool isolatesLegacy() const;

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

    // The label and every attribute of the matching item, for checks of what
    // was stored; nothing when the item cannot be found.
    struct ItemDetails
    {
        QString label;
        QVariantMap attributes;
    };
    std::optional<ItemDetails> details(const std::optional<KeychainPlacement> &placement, const QString &service,
                                       const QString &account);

    // Locks the collection new items go into (no prompt is needed to lock).
    int lockCollection();
    // Unlocks that collection with its password, without a prompt; only
    // gnome-keyring offers this, and only tests use it.
    int unlockCollectionWithPassword(const QByteArray &password);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vuvodozu
