#pragma once

// Edits of single records in place: one record of a data list by its id,
// tasks, events and conversations field by field, and one field of a folder.
// Every key an edit does not name stays exactly as it was, keys unknown to
// the typed records included.
//
// Every writer asks the store's edit gate for the folders the record belongs
// to (and the folder it moves into) and changes nothing when refused.

#include "store/MailThread.h"
#include "store/TaskParts.h"
#include "store/WorkTask.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <optional>
#include <utility>

namespace vuvodozu {

class Store;

// One field of an update: not given (left alone), cleared (the key is
// removed) or given a value (the key is set).
template<typename T>
class FieldUpdate
{
public:
    FieldUpdate() = default;
    FieldUpdate(T value) : m_given(true), m_value(std::move(value)) {}
    static FieldUpdate cleared()
    {
        FieldUpdate update;
        update.m_given = true;
        return update;
    }

    bool isGiven() const { return m_given; }
    bool isCleared() const { return m_given && !m_value; }
    bool hasValue() const { return m_value.has_value(); }
    const T &value() const { return *m_value; }

private:
    bool m_given = false;
    std::optional<T> m_value;
};

// ---- One record by id ------------------------------------------------------------

// Runs body on the first record of data[list] whose "id" is this text and
// puts it back in its place. False when the list or the record is missing
// or the store dropped the edit; the gate's sentence when refused.
[[nodiscard]] std::expected<bool, QString> editRecord(Store &store, const QString &list, const QString &id,
                                                      const std::function<void(QJsonObject &record)> &body);

// ---- Conversations -----------------------------------------------------------------

struct ConversationUpdate
{
    FieldUpdate<QString> subject = {};
    FieldUpdate<QString> summary = {};
    FieldUpdate<QString> marfoldId = {};
    FieldUpdate<MailStatus> manualStatus = {};
};

// Sets or removes "subject", "summary", "marfoldId" and "manualStatus" as
// given; nothing else of the record changes.
void applyConversationFields(QJsonObject &record, const ConversationUpdate &update);

// Edits a conversation as one undo step ("Edit Conversation"). While the
// user types in a text field, edits of the same conversation join the step
// still held back, so they undo together. Answers the gate's refusal.
[[nodiscard]] std::optional<QString> editConversation(Store &store, const QString &conversationId,
                                                      const ConversationUpdate &update);

// ---- Folders -------------------------------------------------------------------------

// Sets "name", "subtitle", "status", "sections" or "toolbar" of a folder
// (null removes the key) as one undoable entry; a name must be text, and
// any other value for it changes nothing. False for any other key. The
// refusal: "That folder is gone.", or the store's edit gate.
[[nodiscard]] std::expected<bool, QString> setMarfoldField(Store &store, const QString &marfoldId,
                                                           const QString &key, const QJsonValue &value);

// ---- Tasks and events ------------------------------------------------------------------

struct TaskUpdate
{
    FieldUpdate<QString> title = {};
    FieldUpdate<QString> description = {};
    FieldUpdate<QString> notes = {};
    FieldUpdate<QString> category = {}; // "other" is stored as "personal"
    FieldUpdate<bool> hardDeadline = {};
    FieldUpdate<Priority> priority = {};
    FieldUpdate<QList<TaskLink>> links = {}; // cleared stores an empty list
    FieldUpdate<TaskStatus> status = {};     // cleared changes nothing
    FieldUpdate<QDateTime> dueAt = {};
    bool dueHasTime = false; // false: "dueAt" is stored as the user's day
    FieldUpdate<QString> marfoldId = {};
    // An edit right after adding the task becomes part of the addition.
    bool foldIntoCreation = false;
};

// Changes the named fields of a task with one entry "Edited task: <title>".
// Refuses to set "done" on an open task that still waits on open tasks (the
// waiting-on sentence), and answers the gate's refusal. Nothing when done,
// also when the task is not there or nothing changed.
[[nodiscard]] std::optional<QString> updateTask(Store &store, const QString &taskId, const TaskUpdate &update);

struct EventUpdate
{
    FieldUpdate<QString> title = {};
    FieldUpdate<QString> description = {};
    FieldUpdate<QString> notes = {};
    FieldUpdate<QString> location = {};
    FieldUpdate<QString> category = {};
    FieldUpdate<QString> status = {};
    FieldUpdate<Priority> priority = {};
    FieldUpdate<QList<TaskLink>> links = {};
    FieldUpdate<QString> marfoldId = {};
    FieldUpdate<QString> kind = {}; // only "appointment" and "deadline" are written
    FieldUpdate<bool> allDay = {};
    FieldUpdate<QDateTime> startsAt = {}; // cleared changes nothing
    FieldUpdate<QDateTime> endsAt = {};
};

// Changes the named fields of an event with one entry "Edited event:
// <title>". A new start without a new end keeps the event's length. Answers
// the gate's refusal.
[[nodiscard]] std::optional<QString> updateEvent(Store &store, const QString &eventId, const EventUpdate &update);

} // namespace vuvodozu
