#pragma once

// The id lists of folder records ("taskIds", "eventIds", "mailIds", ...) that
// tie records to their folder, changed inside a store edit on the raw data
// object, and the folder edits that many operations share.

#include "store/EntryTarget.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

namespace FolderLists {

// One reference a folder held to a record, as undo records keep it:
// {"list": "vuvodozu", "id": folder, "key": key, "value": id}, with
// "fresh": true when the folder had no such list before.
QJsonObject referenceRecord(const QString &folderId, const QString &key, const QString &value, bool fresh = false);

// Appends id to the folder's list under key unless it is there; true when
// the folder changed. A missing folders list or folder changes nothing.
bool addIDToMarfoldList(const QString &id, const QString &key, const QString &folderId, QJsonObject &data);
// The same, giving the reference record when the folder changed.
std::optional<QJsonObject> linkIDToMarfold(const QString &id, const QString &key, const QString &folderId,
                                           QJsonObject &data);
// Removes every occurrence of id from the list under key of every folder;
// one reference record per folder that held it.
QJsonArray unlinkIDFromVuvodozu(const QString &id, const QString &key, QJsonObject &data);
// Moves id into the list under key of newFolderId (or out of every folder
// when none): {"key", "value", "from" (the first folder that held it),
// "to" (the new folder)}.
QJsonObject relinkToMarfold(const QString &id, const QString &key, const std::optional<QString> &newFolderId,
                            QJsonObject &data);

// Marks the newest change-log entry as part of a folder-structure change.
void markStructureEdit(QJsonObject &data, const std::optional<QString> &group = std::nullopt);

// Changes one folder record as one store edit with one undoable entry
// ("field" on "vuvodozu", before = the keys given, marked as a structure
// edit when asked). The edit may refuse with a sentence, and then nothing is written.
// Answers the new entry's id, or the refusal ("That folder is gone.", or the
// store's edit gate).
struct FolderEdit
{
    QString folderId;
    QStringList keys; // snapshot for undo
    QString summary;
    std::optional<QString> detail;
    std::optional<EntryTarget> target;
    std::function<std::optional<QString>(QJsonObject &folder)> edit;
    // Folder-structure entries are undone together with the rest of their
    // structure change; plain ones on their own.
    bool structure = true;
    // More keys of the undo record (a folder rename on disk, say); they win
    // over the record's own keys.
    QJsonObject extraUndo = {};
    // For edits that also change other lists of the data object; runs after
    // `edit` (either may be empty). The folder goes back in its place after.
    std::function<std::optional<QString>(QJsonObject &folder, QJsonObject &data)> dataEdit = {};
    // Entries of one user action share a group and are undone together.
    std::optional<QString> group = std::nullopt;
};
[[nodiscard]] std::expected<QString, QString> editMarfoldRecords(Store &store, const FolderEdit &edit);

} // namespace FolderLists
} // namespace vuvodozu
