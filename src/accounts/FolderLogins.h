#pragma once

// Logins kept for the apps and websites of a folder. Each login is one
// keyring item whose data is the whole record, secrets included; logins never
// enter the state document. Every call reads or writes the keyring; there is
// no cache.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QDebug;

namespace vuvodozu {

class KeychainStore;

// What the logins need of the rest of the program, set once at start-up by
// the owner of the account session; tests pass their own.
struct FolderLoginEnvironment
{
    // The open account's keyring scope (its ID), or none.
    std::function<std::optional<QString>()> currentScope;
    // Whether the program may share through the cloud at all.
    std::function<bool()> cloudSharingAvailable;
    // Whether the user may edit the given shared folder (a viewer may not).
    std::function<bool(const QString &marfold)> allowsEditing;
    std::function<QDateTime()> now;
    // The keyring to use; the program's keychain facade when null.
    std::shared_ptr<KeychainStore> keychain;

    // With defaults filled in: the account session's scope, no cloud
    // sharing (there is no cloud service here yet), every folder editable,
    // the system clock.
    static FolderLoginEnvironment current();
    static void setCurrent(FolderLoginEnvironment environment);
};

struct W9SrcCredential
{
    QString id;
    QString marfold;
    QString app;
    QString label;
    QString username;
    QString password;
    QString note;
    QString url;
    bool shareWithMembers = false;
    QDateTime updatedAt;
    std::optional<bool> fromFolder; // true when it came from the folder's shared copy

    bool operator==(const W9SrcCredential &) const = default;

    static constexpr const char *kService = "cz.ozrinvosgrave.vuvodozu.credentials";

    // Every key but "fromFolder" is required.
    static std::optional<W9SrcCredential> fromJson(const QJsonObject &object);
    static std::optional<W9SrcCredential> decode(const QByteArray &bytes);
    QJsonObject toJson() const;
    QByteArray encoded() const;
    // Never shows a secret.
    QString description() const;

    // "cred-" and eight lowercase characters of a new random id.
    static QString makeId();
    // No user name (white space aside) and no password.
    static bool isBlank(const W9SrcCredential &login);
    // The login's key within the service, without the account scope.
    static QString keychainAccount(const QString &marfold, const QString &app, const QString &id);

    // One app entry's logins, newest first; unreadable items are left out.
    static QList<W9SrcCredential> appLogins(const QString &marfold, const QString &app,
                                            const FolderLoginEnvironment &environment = FolderLoginEnvironment::current());
    // appLogins on a worker thread; `done` runs on `context`'s thread.
    static void loadAppLogins(const QString &marfold, const QString &app, QObject *context,
                              std::function<void(QList<W9SrcCredential>)> done,
                              const FolderLoginEnvironment &environment = FolderLoginEnvironment::current());
    // Every login of a folder, in listing order.
    static QList<W9SrcCredential> folderLogins(const QString &marfold,
                                               const FolderLoginEnvironment &environment = FolderLoginEnvironment::current());
    // The stored copy under the login's own key, or none.
    static std::optional<W9SrcCredential> stored(const W9SrcCredential &login,
                                                 const FolderLoginEnvironment &environment = FolderLoginEnvironment::current());

    // False when a viewer touches a shared login, or the keyring failed.
    [[nodiscard]] static bool save(const W9SrcCredential &login,
                                   const FolderLoginEnvironment &environment = FolderLoginEnvironment::current());
    // True when the item is gone (or was never there); false when refused or
    // when the keyring could not remove it.
    [[nodiscard]] static bool remove(const W9SrcCredential &login,
                                     const FolderLoginEnvironment &environment = FolderLoginEnvironment::current());
    // Writes the record unchanged: no gate, same time and origin. For cloud sync.
    [[nodiscard]] static bool put(const W9SrcCredential &login,
                                  const FolderLoginEnvironment &environment = FolderLoginEnvironment::current());
    // Removes the item under the login's key, with no gate. For cloud sync.
    [[nodiscard]] static bool removeStored(const W9SrcCredential &login,
                                           const FolderLoginEnvironment &environment = FolderLoginEnvironment::current());

    // Stored times are seconds since 1 January 2001 UTC.
    static double timeToJson(const QDateTime &time);
    static QDateTime timeFromJson(double seconds);

    // Who can see the folder's logins, in one line.
    static QString sharingLine(bool shared, int memberCount, bool folderShared, bool cloudReady);
};

QDebug operator<<(QDebug debug, const W9SrcCredential &login);

} // namespace vuvodozu
