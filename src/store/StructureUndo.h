#pragma once

// Undoing a folder-structure change: entries marked "structure" are undone
// together with every entry of the same "group" not undone yet (the entry
// alone when it has none), as one store edit. Folders renamed on disk by the
// change get their names back first, and only inside the account's folders
// root; when the document cannot be put back they are renamed again, so
// disk and document stay in step. The first record that cannot be put back
// refuses the whole change, and nothing is written.

#include "store/Store.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace vuvodozu {

// A folder rename on disk recorded in an undo record ("folderRename"):
// root/marfold/from was root/marfold/to before the edit.
struct RecordedFolderRename
{
    QString root;
    QString marfold;
    QString from;
    QString to;
};

// The rename an undo record holds; none when it holds none or lacks a text.
std::optional<RecordedFolderRename> recordedFolderRename(const QJsonObject &undo);

// Nothing when the rename stays inside the folders root (it renames the
// root's own folders or the folders of one of them), else the sentence.
[[nodiscard]] std::optional<QString> foldersRootRefusal(const RecordedFolderRename &rename,
                                                        const QString &foldersRoot);

// Renames the folders of the records on disk, from -> to (back when
// `reverse`), in order. A failure renames the ones done so far back (errors
// ignored) and answers the failure's sentence; otherwise the renames done,
// already turned so that reverseFolderRenames() takes them back.
[[nodiscard]] std::expected<QList<RecordedFolderRename>, QString>
renameRecordedFolders(const QList<RecordedFolderRename> &renames, bool reverse);
// Renames each folder from -> to, newest first, ignoring failures.
void reverseFolderRenames(const QList<RecordedFolderRename> &done);

// The folder the record of an undo record belongs to: the record itself on
// "vuvodozu", else its "marfoldId" now or as recorded. None outside folders.
std::optional<QString> folderOfUndoRecord(const QJsonObject &undo, const QJsonObject &data);

// The entries of the entry's step in change-log order (newest first): with
// a "group" text every entry of that group not undone yet, else the entry.
QList<QJsonObject> structureGroupMembers(const QJsonObject &entry, const QJsonArray &audit);

// Puts the undo records (newest entry first) back on `data`: nothing when
// all went back, else the first refusal (and `data` may be half changed).
[[nodiscard]] std::optional<QString> applyStructureUndo(const QList<QJsonObject> &undoRecords, QJsonObject &data);

// Why the entry cannot be undone now: undoable, a refusal, or no verdict
// (noUndoRecord) for a single entry that never had an undo record. Records
// from another folders root, and folders the user may only view, refuse.
[[nodiscard]] Store::UndoDecision structureUndoProblem(const QJsonObject &entry, const Store &store,
                                                       const QString &foldersRoot);
[[nodiscard]] Store::UndoDecision checkStructureUndo(const Store &store, const QJsonObject &entry);

// Undoes the step of the entry with this id: nothing when done, else the
// sentence ("That entry is gone.", "Already undone.", ...). Renames on disk
// are made only inside `foldersRoot`.
[[nodiscard]] std::optional<QString> undoStructureChange(Store &store, const QString &entryId,
                                                         const QString &foldersRoot);
// The same for the store's general undo, inside the default folders root.
[[nodiscard]] Store::UndoPutBack undoStructureChange(Store &store, const QJsonObject &entry);

// Routes the store's structure entries here with another folders root (the
// default, "slozky" beside the state file, when none).
void installStructureUndo(Store &store, const std::optional<QString> &foldersRoot = std::nullopt);

} // namespace vuvodozu
