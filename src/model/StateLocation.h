#pragma once

// Where an account's state document lives, and what happens the first time
// it is opened.

#include <QString>
#include <QStringList>

namespace vuvodozu {

class DataVault;
class FileOps;

struct StateLocation
{
    enum class Kind { file, folder, automatic };

    Kind kind = Kind::automatic;
    QString path; // the file or the folder; empty for automatic

    static StateLocation file(QString path) { return {Kind::file, std::move(path)}; }
    static StateLocation folder(QString path) { return {Kind::folder, std::move(path)}; }
    static StateLocation automatic() { return {}; }

    // The path of state.json: the file itself, "state.json" in the folder, or
    // "state.json" in the user's data folder ($XDG_DATA_HOME/Vuvodozu).
    // Empty for automatic when the system names no data folder.
    QString stateFile() const;

    // Writes the blank document of a new account to `stateFile`, only when
    // nothing is there and no backup (a ".json" file) lies in the "zalohy"
    // folder beside it: missing data with backups is for the user to
    // restore, not to start afresh. Creates the folder (mode 0700, with
    // parents); the file gets mode 0600, is sealed by the vault and never
    // replaces anything, even a file that appears meanwhile. True when it
    // wrote; every failure gives false.
    static bool prepareFile(const QString &stateFile, FileOps &ops, const DataVault &vault);

    friend bool operator==(const StateLocation &, const StateLocation &) = default;
};

// The name of the backups folder beside state.json.
inline const QString kBackupsFolderName = QStringLiteral("zalohy");

// Why the state file failed to load, and which backups could replace it.
struct StateFileProblem
{
    QString path;          // the state file
    QString backupsFolder; // "zalohy" beside it
    QStringList backups;   // the newest 10 ".json" files there, newest first
    bool missing = false;  // nothing exists at `path`
    QString reason;        // why loading failed, as shown to the user

    // Looks at the disk now. Backups are ordered by modification time, then
    // by name, both descending; an unreadable folder lists none.
    static StateFileProblem forFile(const QString &stateFile, const QString &reason);

    friend bool operator==(const StateFileProblem &, const StateFileProblem &) = default;
};

} // namespace vuvodozu
