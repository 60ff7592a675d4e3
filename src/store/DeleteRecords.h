#pragma once

// Deleting a task, an event or a conversation. Each is one store edit with
// one change-log entry whose undo record ("how": "record") holds the record
// as it was and every reference the deletion cut, so putting it back relinks
// it. An id that names no record is not an error: nothing is logged (a task's
// dangling references are still cleared).
//
// Reference records: {"list": the list holding the pointing record, "id": its
// id (empty text when it has none), "key": "taskIds", "eventIds", "taskId"
// or "blockedBy", "value": the deleted id}.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

// Whether the raw record's "id" is a text equal to id.
bool recordHasID(const QJsonValue &record, QStringView id);

// Inside an edit: removes "taskId" from every payment of data "costs" that
// points at the task, one reference record per payment. The list is written
// back only when a payment changed; no list gives nothing.
QJsonArray unlinkCostsFromTask(const QString &taskId, QJsonObject &data);

// Runs one store edit whose body gets the raw tree and the id; true when the
// store kept it.
using EditByIDBody = std::function<void(QJsonObject &tree, const QString &id)>;
[[nodiscard]] bool editByID(Store &store, const QString &id, const EditByIDBody &body);

// Deletes the task and clears every place that points at it: folders'
// "taskIds", events' and conversations' "taskId", other tasks' "blockedBy"
// and payments' "taskId". The undo record keeps the task's position in the
// list ("at"). With keepInTrash the task is also kept in the
// Trash. Refused by the edit gate of the task's folder (or of any folder
// listing it), or with the store's problem when the edit was not kept.
[[nodiscard]] std::optional<QString> deleteTask(Store &store, const QString &taskId, bool keepInTrash);

// Deletes the event and takes it out of every folder's "eventIds"; the undo
// record keeps its position. A task's "eventId" is left alone.
[[nodiscard]] std::optional<QString> deleteEvent(Store &store, const QString &eventId);

// Deletes the conversation. Tasks made from it keep their source.
[[nodiscard]] std::optional<QString> deleteConversation(Store &store, const QString &conversationId);

} // namespace vuvodozu
