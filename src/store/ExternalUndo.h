#pragma once

// Writes that a user action made in an outside service (a task's status in a
// connected source, a task of an outside task service), kept with the undo
// step so that undo can write the old value back and redo the new one.

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace vuvodozu {

class Store;
struct TaskFeedChange;

struct UndoExternalWrite
{
    QString service; // "task-status" or "taskfeed"
    QString id;      // the outside item
    QString field;   // "status"; or "done", "title", "due"
    std::optional<QString> before;
    std::optional<QString> after;
    QString app;     // the outside app's name, for messages

    // Nothing unless "service", "id" and "field" are texts; "app" falls back
    // to "the other app".
    static std::optional<UndoExternalWrite> fromJson(const QJsonObject &object);
    // "service", "id", "field", "app", and "b"/"a" only when known.
    QJsonObject toJson() const;

    friend bool operator==(const UndoExternalWrite &, const UndoExternalWrite &) = default;
};

namespace StoreExternalUndo {

struct Handler
{
    // Nothing when the value can be written back now, else why not.
    std::function<std::optional<QString>(const UndoExternalWrite &, const Store &)> check;
    // Sends the value. A failure known at once is answered as the sentence to
    // show; one that comes later is reported through Store::reportWriteBackFailure.
    std::function<std::optional<QString>(const UndoExternalWrite &, const std::optional<QString> &value, Store &)>
        send;
};

// The handler of a service; nothing for a service that cannot be written back.
const Handler *handlerFor(const QString &service);

// "It was written to <app>, and Vuvodozu can’t write it back."
QString missingHandlerSentence(const UndoExternalWrite &write);

// ---- The handlers ----------------------------------------------------------

// "<app> is not connected any more." while the store has no outside task
// status hook; nothing otherwise.
std::optional<QString> checkTaskStatus(const UndoExternalWrite &write, const Store &store);
// Writes the value when it is a task status. Without a value (records that
// kept no earlier status) a closed `after` reopens as todo and anything else
// becomes done. A value that is no status, or no hook, is answered as a failure.
std::optional<QString> sendTaskStatus(const UndoExternalWrite &write, const std::optional<QString> &value,
                                      Store &store);

// The change that writes the `before` value: "<app> can’t be changed back
// from Vuvodozu." when there is none, else the task feeds' refusal, if any.
std::optional<QString> checkTaskFeed(const UndoExternalWrite &write, const Store &store);
// Sends the change to the task feeds. A change that cannot be made or that
// the feeds refuse now is answered; the service's later failure goes to
// Store::reportWriteBackFailure.
std::optional<QString> sendTaskFeed(const UndoExternalWrite &write, const std::optional<QString> &value,
                                    Store &store);

// "done": done exactly when the value is "true"; "title": the value, nothing
// without one; "due": the value, or no date without one; other fields: nothing.
std::optional<TaskFeedChange> taskFeedChange(const QString &field, const std::optional<QString> &value);

// "Vuvodozu couldn’t write it back to <app>: <reason>"
QString writeBackFailureSentence(const QString &app, const QString &reason);

} // namespace StoreExternalUndo
} // namespace vuvodozu
