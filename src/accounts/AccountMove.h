#pragma once

// Moving the data kept before accounts existed into the first account that
// claims it. The data is archived, copied into a staging folder, verified
// file by file (sizes and SHA-256 digests), and only then moved into the
// account's folder; the root loses an item only once the account folder
// holds an equal copy of it. Any step may be interrupted: the next run picks
// up where it stopped, and running again after success changes nothing.
// Synchronous file work, meant to run away from the main thread.

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

struct W6AcctMigration
{
    struct Outcome
    {
        enum class Kind { notFirst, moved, failed, nothingToDo };

        Kind kind = Kind::nothingToDo;
        QString owner;     // notFirst: the account holding the claim
        QStringList names; // moved: entries taken from the root, state.json last
        QString message;   // failed: what stopped the move

        static Outcome notFirst(QString owner) { return {Kind::notFirst, std::move(owner), {}, {}}; }
        static Outcome moved(QStringList names) { return {Kind::moved, {}, std::move(names), {}}; }
        static Outcome failed(QString message) { return {Kind::failed, {}, {}, std::move(message)}; }
        static Outcome nothingToDo() { return {}; }

        bool operator==(const Outcome &) const = default;
    };

    // The move for the program's own data folder, at the present time;
    // nothingToDo at once when the process is not the program itself.
    static Outcome run(const QString &accountID);

    // The whole move for `root` (algorithm in the .cpp). A failure never
    // removes anything from the root.
    static Outcome moveIntoAccount(const QString &accountID, const QString &root, const QDateTime &time);

    // Archives the named entries of the root with /usr/bin/tar (gzip), or
    // writes "empty\n" when there are none. The description of the failure,
    // or nothing; a failed archive is removed.
    static std::optional<QString> tarBackup(const QString &root, const QStringList &names, const QString &archive);

    // The entries of the root that take part: every name in it, sorted,
    // without "Accounts", ".DS_Store", the store's ".state." temporary files
    // and ".tmp" files. None when the root cannot be listed.
    static QStringList listEntries(const QString &root);

    // "pred-ucty-" + the UTC time as ISO 8601 with ":" turned into "-" + ".tgz".
    static QString archiveName(const QDateTime &time);

    // What an item holds, for comparing copies: every relative path at any
    // depth (the empty path for the item itself) mapped to a fingerprint of
    // a file's size and SHA-256, a link's target, or a folder. Links are never
    // followed. An unreadable file makes the manifest match nothing.
    using Manifest = QMap<QString, QByteArray>;
    static Manifest contentManifest(const QString &path);
    static bool sameContent(const QString &first, const QString &second);

    // The program's data folder: $XDG_DATA_HOME/Vuvodozu (not created).
    static QString dataFolderRoot();
};

} // namespace vuvodozu
