#pragma once

// Where a keychain service keeps its items, and the raw item calls of one
// keyring. A call with a placement goes to the placement's group of the
// keyring; a call without one goes to the legacy items that earlier builds
// wrote. Statuses are those of Keychain.h (0 on success).

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace vuvodozu {

struct KeychainPlacement
{
    QString group;
    // Items are meant to travel between the user's devices.
    bool synced = false;
    // Items may be restored onto another device (the vault key only).
    bool portable = false;

    bool operator==(const KeychainPlacement &) const = default;

    // The table's placement of a service, or the default one.
    static KeychainPlacement forService(const QString &service);
};

size_t qHash(const KeychainPlacement &placement, size_t seed = 0);

struct KeychainItemRead
{
    int status = 0;
    std::optional<QByteArray> bytes; // only with status 0 and data in the item
};

struct KeychainAccountList
{
    int status = 0;
    QStringList accounts; // in the order the keyring returned them; empty unless status 0
};

class KeychainBackend
{
public:
    virtual ~KeychainBackend();

    // `failWithoutInterface`: the keyring must not ask the user anything.
    virtual KeychainItemRead readItem(const std::optional<KeychainPlacement> &placement, const QString &service,
                                      const QString &account, bool failWithoutInterface) = 0;
    virtual int itemExists(const std::optional<KeychainPlacement> &placement, const QString &service,
                           const QString &account) = 0;
    // Extra attributes are kept only on legacy items.
    virtual int writeItem(const std::optional<KeychainPlacement> &placement, const QByteArray &bytes,
                          const QString &service, const QString &account, const QVariantMap &attributes) = 0;
    virtual int deleteItem(const std::optional<KeychainPlacement> &placement, const QString &service,
                           const QString &account, bool failWithoutInterface) = 0;
    virtual KeychainAccountList listAccounts(const std::optional<KeychainPlacement> &placement,
                                             const QString &service) = 0;
};

} // namespace vuvodozu
