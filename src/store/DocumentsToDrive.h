#pragma once

// Moving the workspace's document files out of the data folder into the
// documents folder the user chose ("documents.driveFolder" in the program's
// defaults), one folder per marfold, once.
//
// Nothing is ever lost on the way: the state document is backed up first;
// each file is copied into that backup and into the documents folder, and both
// copies are checked against the original's SHA-256 digest; only then does the
// store learn the new place (one edit: the reference list and the folder's
// workspace links), and only after that edit was kept is the original removed.
// A file that fails anywhere before that stays where it was, with the store
// unchanged for it, and is reported as one line.
//
// The file work runs on the global thread pool; every store read and write,
// and the answer, happen on the main thread.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vuvodozu {

class Store;
class UserDefaults;

// A document the program keeps track of outside its workspace files.
struct DocumentReference
{
    enum class Location { local, iCloudDrive };

    QString id;
    QString marfoldID;
    QString filename;
    std::optional<QString> type; // a uniform type identifier
    Location location = Location::local;
    QString path; // relative to the location's root
    QDateTime createdAt;
    QDateTime updatedAt;
    QString source;
    std::optional<QString> originalPath;
    QStringList relatedTasks;
    QStringList relatedEvents;

    // Nothing when a key is missing or of the wrong type, or the location is unknown.
    static std::optional<DocumentReference> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    friend bool operator==(const DocumentReference &, const DocumentReference &) = default;
};

struct ICloudDocumentsMigrationReport
{
    int moved = 0;
    QStringList failed;            // one line per file not moved, or the one backup line
    std::optional<QString> backup; // the backup folder; none when none was made

    friend bool operator==(const ICloudDocumentsMigrationReport &, const ICloudDocumentsMigrationReport &) = default;
};

// The defaults key naming the folder documents move into (an absolute path).
inline const QString kDriveFolderKey = QStringLiteral("documents.driveFolder");

// The settings "intelligence" / "keepDocumentsInICloudDrive"; false when
// absent or not a Boolean.
bool keepsDocumentsInICloudDrive(const Store &store);
// The settings "intelligence" / "documentReferences"; empty when absent or
// when any entry does not read.
QList<DocumentReference> documentReferences(const Store &store);
void setDocumentReferences(Store &store, const QList<DocumentReference> &references);

// Points the folder's workspace file links ("vuvodozu-file:" + the old
// relative path) at the moved file ("vuvodozu-icloud:" + its path, "storage"
// "iCloudDrive"). Other links stay. Refused by the edit gate.
[[nodiscard]] std::optional<QString> relinkWorkspaceDocument(Store &store, const QString &marfoldId,
                                                             const QString &oldPath,
                                                             const DocumentReference &reference);

// What the move needs from outside; tests replace any of it.
struct DriveMoveHooks
{
    // Told once at the end, so the workspace file sync scans again.
    std::function<void()> markSyncStale;
    // Makes one new file at `destination` (nothing there yet) with the bytes of
    // `source`; the error sentence on failure. A plain copy when empty. Runs
    // off the main thread. Every copy is checked afterwards whatever this says.
    std::function<std::optional<QString>(const QString &source, const QString &destination)> copy;
};

using DriveMoveDone = std::function<void(const ICloudDocumentsMigrationReport &)>;

// Moves every file under "soubory" and "slozky" of the data folder into
// `root` (an existing folder outside the data folder). `done` is called once,
// later, on the main thread; never from inside this call. Nothing is done
// when the move already finished once without failures.
void moveDocumentsIntoICloudDrive(Store &store, const QString &root, DriveMoveDone done, DriveMoveHooks hooks = {});

// The move into the folder set under kDriveFolderKey. Refusals (nothing
// started, `done` not called): no folder set, the folder missing, or the
// folder inside the data folder. After a finished move it answers at once
// with an empty report, folder or not.
[[nodiscard]] std::optional<QString> moveDocumentsIntoDriveFolder(Store &store, const UserDefaults &defaults,
                                                                  DriveMoveDone done, DriveMoveHooks hooks = {});

} // namespace vuvodozu
