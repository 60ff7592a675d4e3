#pragma once

// The change-log side of field edits of tasks and events: one "field" entry
// per edit, folded into the entry that created the record or merged into the
// entry of the same run of typing when that is what the user did. All of it
// runs inside a store edit, on the edit's copy of "data".
//
// Also the folder gate of single records: which folders a record belongs to,
// so an edit can ask the store whether the user may change it.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <expected>
#include <optional>

namespace vuvodozu {

class Store;

// Whether two JSON values are the same, numbers compared by value at any
// depth (1 and 1.0 are equal).
bool sameJson(const QJsonValue &a, const QJsonValue &b);

// Keys whose values differ between the two states, sorted. A missing key
// and a null are the same: removing a null changes nothing.
QStringList changedKeys(const QJsonObject &before, const QJsonObject &after);

// How a changed key is named in an entry's detail: "dueAt" is "due date",
// "completedAt" is "status", and so on; any other key names itself.
QString fieldLabel(const QString &key);
// The labels of the keys in key order, each once, joined by ", ".
QString fieldLabels(QStringList keys);
// The labels of the keys in the order given, each once, joined by ", ".
QString changedFieldLabels(const QStringList &keys);

// When the newest entry still standing that created this record remembers
// it exactly as `before`, that entry now remembers `after`: an edit right
// after adding stays part of the addition. True when folded.
// Only the newest such entry is looked at.
bool foldIntoCreationEntry(const QString &list, const QString &id, const QJsonObject &before,
                           const QJsonObject &after, QJsonObject &data);

// When the newest entry is a field edit of the same record, not undone,
// over exactly these keys and less than a minute old, it takes the new
// values and the current time: a run of typing is one change. True when merged.
bool mergeTypingEdit(const Store &store, QJsonObject &data, const QString &list, const QString &id,
                     const QStringList &changed, const QJsonObject &after);

// Writes the entry of a task edit ("Edited task: <title>"), with the folder
// move when "marfoldId" changed. `foldersBefore` is "vuvodozu" as it was
// before the edit. Nothing when nothing changed.
// Edits of the title, description or notes alone may merge into the entry
// of the same run of typing.
void recordTaskEdit(Store &store, const QString &id, const QJsonObject &before, const QJsonObject &after,
                    const QJsonArray &foldersBefore, bool foldIntoCreation, QJsonObject &data);

// The same for an event ("Edited event: <title>"); `relink` is the folder
// move, if the edit made one.
// Events are never folded into their creation; the place merges like text.
void recordEventEdit(Store &store, const QString &id, const QJsonObject &before, const QJsonObject &after,
                     const std::optional<QJsonObject> &relink, QJsonObject &data);

// Inside the edit that deletes a task: takes "taskId" off every payment
// that points at it and answers their references ({"list": "costs", "id",
// "key": "taskId", "value"}, in payment order) for the deletion's undo
// record. No "costs" list gives an empty array.
QJsonArray detachPaymentsFromTask(const QString &taskId, QJsonObject &data);

// Gives a folder a new name, with the entry "Renamed folder: <name>" that
// puts the old one back. Answers the refusal: "That folder is gone." or the
// store's edit gate. Only the record changes; the folder's files stay where
// they are.
[[nodiscard]] std::optional<QString> renameMarfold(Store &store, const QString &marfoldId, const QString &name);

// ---- Who may change a record --------------------------------------------------

// The folders a record of `list` belongs to: its own id for a folder, its
// "marfoldId", and every folder whose id list for that kind holds it.
QStringList owningFolderIds(const QJsonObject &data, QStringView list, const QJsonObject &record);
// The store's edit gate for those folders (and for `target`, a folder the
// record is about to join): the first refusal, or nothing.
[[nodiscard]] std::optional<QString> recordEditRefusal(const Store &store, const QJsonObject &data, QStringView list,
                                                       const QJsonObject &record,
                                                       const std::optional<QString> &target = std::nullopt);

// What a writer answers when the store dropped its edit.
QString droppedChangeSentence(const Store &store);

} // namespace vuvodozu
