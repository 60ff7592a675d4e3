#include "accounts/AccountState.h"

namespace vuvodozu {

AccountState::AccountState(Loader loader, QObject *parent)
    : QObject(parent)
    , m_loader(loader ? std::move(loader) : Loader(&AccountBook::load))
{
    reload();
}

AccountState &AccountState::shared()
{
    static AccountState *state = new AccountState();
    return *state;
}

std::optional<AccountIdentity> AccountState::current() const
{
    if (!m_currentSlot)
        return std::nullopt;
    for (const auto &identity : m_known) {
        if (identity.slot == *m_currentSlot)
            return identity;
    }
    return std::nullopt;
}

void AccountState::setKnown(const QList<AccountIdentity> &known)
{
    if (m_known == known)
        return;
    m_known = known;
    Q_EMIT knownChanged();
}

void AccountState::setCurrentSlot(const std::optional<QString> &slot)
{
    if (m_currentSlot == slot)
        return;
    m_currentSlot = slot;
    Q_EMIT currentSlotChanged();
}

void AccountState::setTier(AccountTier tier)
{
    if (m_tier == tier)
        return;
    m_tier = tier;
    Q_EMIT tierChanged();
}

void AccountState::reload()
{
    const auto book = m_loader();
    setKnown(book.accounts);
    setCurrentSlot(book.current);
}

} // namespace vuvodozu
