#pragma once

// The account book as the views see it: the known identities, the current
// slot and the plan tier. It changes only through reload (after an account
// operation saved the book) or its setters, and each signal fires only when
// its value really changed. Used on the main thread.

#include "accounts/AccountBook.h"

#include <QObject>

#include <functional>

namespace vuvodozu {

class AccountState final : public QObject
{
    Q_OBJECT
public:
    using Loader = std::function<AccountBook()>;

    // Starts empty and signed out, then reloads from `loader`
    // (AccountBook::load when empty).
    explicit AccountState(Loader loader = {}, QObject *parent = nullptr);

    // The process's one instance, made on first use.
    static AccountState &shared();

    const QList<AccountIdentity> &known() const { return m_known; }
    const std::optional<QString> &currentSlot() const { return m_currentSlot; }
    AccountTier tier() const { return m_tier; }

    // The first known identity whose slot is the current slot.
    std::optional<AccountIdentity> current() const;
    bool hasCurrent() const { return current().has_value(); }
    bool isSignedIn() const { return hasCurrent(); }

    void setKnown(const QList<AccountIdentity> &known);
    void setCurrentSlot(const std::optional<QString> &slot);
    void setTier(AccountTier tier);

    // Reads the book again.
    void reload();

Q_SIGNALS:
    void knownChanged();
    void currentSlotChanged();
    void tierChanged();

private:
    Loader m_loader;
    QList<AccountIdentity> m_known;
    std::optional<QString> m_currentSlot;
    AccountTier m_tier = AccountTier::free;
};

} // namespace vuvodozu
