#pragma once

// The keychain facade: every secret of the program is one item of the
// keyring, named by a service and an account. The rest of the program calls
// only these free functions. They reach the real keyring (the Secret Service)
// only when the program runs as itself; anywhere else (tests, other tools
// linking the core) they keep items in a table in memory.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace vuvodozu {

// Statuses in the platform's numbering, so callers can compare with 0.
namespace KeychainStatus {
inline constexpr int success = 0;
inline constexpr int itemNotFound = -25300;     // no such item
inline constexpr int missingEntitlement = -34018;
inline constexpr int interactionNotAllowed = -25308; // locked keyring, no prompt allowed
inline constexpr int notAvailable = -25291;      // no keyring service, or it did not answer in time
} // namespace KeychainStatus

// A read that tells an absent item from a keyring that could not answer:
// callers that would make a new secret when one is absent must only do so
// for `itemNotFound`.
struct KeychainLookup
{
    int status = KeychainStatus::itemNotFound;
    QByteArray bytes; // only with `success`

    bool found() const { return status == KeychainStatus::success; }
    bool absent() const { return status == KeychainStatus::itemNotFound; }
};

std::optional<QByteArray> keychainRead(const QString &service, const QString &account);
KeychainLookup keychainLookup(const QString &service, const QString &account);
bool keychainContains(const QString &service, const QString &account);
// 0 on success. `attributes` are extra item attributes such as a label.
int keychainWrite(const QByteArray &bytes, const QString &service, const QString &account,
                  const QVariantMap &attributes = {});
void keychainDelete(const QString &service, const QString &account);
// Like keychainDelete, with the status of the removal (0, or itemNotFound when
// nothing was there).
int keychainRemove(const QString &service, const QString &account);
// The accounts of a service, ascending, without duplicates.
QStringList keychainAccounts(const QString &service);

} // namespace vuvodozu
