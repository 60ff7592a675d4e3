#pragma once

// A keyring in memory for the vault's tests that can also behave like a
// locked, unavailable or misbehaving keyring.

#include "accounts/DataVault.h"
#include "platform/Keychain.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <ostream>

namespace vuvodozu {

inline void PrintTo(const DataVaultProblem &problem, std::ostream *os)
{
    *os << description(problem).toStdString();
}

} // namespace vuvodozu

namespace vuvodozu::test {

class TestKeyring
{
public:
    enum class Mode {
        working,
        locked,        // answers nothing, stores nothing: a locked collection, no prompt allowed
        unavailable,   // no keyring service at all, or it timed out
        writesVanish,  // accepts writes, then has nothing to read back
        readsFail,     // stores, but cannot answer reads
    };

    void setMode(Mode mode)
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->mode = mode;
    }
    void put(const QString &account, const QByteArray &bytes)
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->items.insert(account, bytes);
    }
    std::optional<QByteArray> item(const QString &account) const
    {
        const std::lock_guard lock(m_state->mutex);
        if (!m_state->items.contains(account))
            return std::nullopt;
        return m_state->items.value(account);
    }
    QHash<QString, QByteArray> items() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->items;
    }
    int writes() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->writes;
    }
    int lookups() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->lookups;
    }

    // Only the vault service is kept; other services would be a mistake.
    VaultKeychain keychain() const
    {
        auto state = m_state;
        return {
            [state](const QString &service, const QString &account) {
                const std::lock_guard lock(state->mutex);
                ++state->lookups;
                EXPECT_EQ(service, QString::fromLatin1(VaultKeys::kService));
                switch (state->mode) {
                case Mode::locked:
                    return KeychainLookup{KeychainStatus::interactionNotAllowed, {}};
                case Mode::unavailable:
                case Mode::readsFail:
                    return KeychainLookup{KeychainStatus::notAvailable, {}};
                case Mode::working:
                case Mode::writesVanish:
                    break;
                }
                if (!state->items.contains(account))
                    return KeychainLookup{KeychainStatus::itemNotFound, {}};
                return KeychainLookup{KeychainStatus::success, state->items.value(account)};
            },
            [state](const QByteArray &bytes, const QString &service, const QString &account) {
                const std::lock_guard lock(state->mutex);
                ++state->writes;
                EXPECT_EQ(service, QString::fromLatin1(VaultKeys::kService));
                switch (state->mode) {
                case Mode::locked:
                    return KeychainStatus::interactionNotAllowed;
                case Mode::unavailable:
                    return KeychainStatus::notAvailable;
                case Mode::writesVanish:
                    return KeychainStatus::success;
                case Mode::working:
                case Mode::readsFail:
                    break;
                }
                state->items.insert(account, bytes);
                return KeychainStatus::success;
            },
            [state](const QString &, const QString &account) {
                const std::lock_guard lock(state->mutex);
                if (state->mode == Mode::working)
                    state->items.remove(account);
            },
        };
    }

    std::shared_ptr<VaultKeys> keys() const { return std::make_shared<VaultKeys>(keychain()); }

private:
    struct State
    {
        std::mutex mutex;
        Mode mode = Mode::working;
        QHash<QString, QByteArray> items; // by account
        int writes = 0;
        int lookups = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// 32 bytes counting up from `first`: a key that is easy to tell apart.
inline QByteArray testKey(char first = 1)
{
    QByteArray key(32, Qt::Uninitialized);
    for (int i = 0; i < 32; ++i)
        key[i] = char(first + i);
    return key;
}

} // namespace vuvodozu::test
