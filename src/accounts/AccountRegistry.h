#pragma once

// The registry of account data folders: `Accounts/accounts.json` under the
// data folder root. It says which account took over the data kept before
// accounts existed (the claim), which took over the keyring items stored
// without an account, and what is remembered per account.
//
// Layout of the root: `state.json` (data of the time before accounts, used in
// place by the claiming account until it has been moved), `zalohy`,
// `Accounts/accounts.json`, `Accounts/local`, `Accounts/apple-…` and, only
// while data is being moved, `Accounts/.<id>-move-<UUID>`.

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <expected>
#include <optional>

namespace vuvodozu {

struct W6AcctRegistry
{
    struct Entry
    {
        // The iCloud user seen on this computer when the account first
        // opened with iCloud available.
        std::optional<QString> iCloudUser;
        // The account's first opening.
        std::optional<QDateTime> created;
        // The sign-in user identifier that owns the folder: two identifiers
        // can share a folder name, and a folder must never change hands.
        // Absent in entries written before it was kept.
        std::optional<QString> appleUser;

        bool operator==(const Entry &) const = default;

        // Nothing when a value has the wrong type.
        static std::optional<Entry> fromJson(const QJsonObject &object);
        QJsonObject toJson() const;
    };

    std::optional<QString> claim;
    std::optional<QString> keychainClaimed;
    QMap<QString, Entry> accounts;

    bool operator==(const W6AcctRegistry &) const = default;

    static constexpr const char *kFolder = "Accounts";
    static constexpr const char *kFileName = "accounts.json";
    static constexpr const char *kLocalID = "local";

    // Nothing when a value has the wrong type; a missing "accounts" is empty.
    static std::optional<W6AcctRegistry> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    static QString filePath(const QString &root);
    // `root/Accounts/<accountID>`.
    static QString accountFolder(const QString &root, const QString &accountID);

    // The registry of `root`. A missing file is the empty registry; a file
    // that exists but cannot be read or decoded gives the sentence saying so,
    // so that nobody writes an empty registry over it.
    static std::expected<W6AcctRegistry, QString> read(const QString &root);
    // Like read, with any problem read as the empty registry: only for
    // callers that never write the registry back.
    static W6AcctRegistry load(const QString &root);
    // Creates `Accounts` (mode 0700, with parents) and replaces the file
    // atomically (mode 0600), pretty-printed with sorted keys. The sentence
    // of the failure, or nothing.
    [[nodiscard]] std::optional<QString> save(const QString &root) const;

    // The folder name of a sign-in user identifier: "apple-" and the first
    // 120 characters, everything but ASCII letters, digits, ".", "_" and "-"
    // turned into "_", leading dots dropped, "unknown" when nothing is left.
    static QString folderName(const QString &appleUser);
    // The account ID (folder name) the user gets in this registry: the folder
    // name, unless an entry there belongs to a different user; then a name
    // made distinct with a digest of the identifier (and a number, should
    // even that be taken). The same user always gets the same answer.
    QString accountID(const QString &appleUser) const;

    // The data folder to open for an account: its own folder when that holds
    // state.json; the root while the account holds the claim and the root
    // still holds state.json; else its own folder. Creates nothing.
    static QString accountRoot(const QString &accountID, const QString &root);

    // Moves the keyring items stored without an account to the claiming
    // account, once, and records that in the registry. The number of items
    // moved; 0 when the registry is missing or unreadable, the account holds
    // no claim, or the items were taken over before.
    static int claimKeychain(const QString &accountID, const QString &root);
    // The move itself, over the services of connections, Notion and folder
    // logins: every item whose name has no "/" goes under accountID + "/" +
    // name. An unscoped item is removed only once its scoped copy has been
    // read back equal (or the scoped name already held data); an item the
    // keyring could not answer for stays where it is.
    static int moveKeychainItems(const QString &accountID);
};

// The sentence a gate shows when the registry exists but cannot be used.
QString unreadableRegistrySentence(const QString &path, const QString &reason);

} // namespace vuvodozu
