#pragma once

// The rules that tie tasks to each other when one is finished: a task that
// waits on open tasks (its "blockedBy") cannot be ticked, and closing the
// last task another one waited on makes that one ready again.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

class Store;

// The sentence that keeps the task from being ticked, or nothing:
// Waiting on “A”, “B”, “C” and 2 more. Finish them first, or remove them
// from Waiting On. When it waits on nothing open, the missing-file sentence
// of a task that needs a file and has none. Blockers that name no task, or a
// closed one, do not count. Nothing for an unknown task.
std::optional<QString> waitingOnNote(const Store &store, const QString &taskId);

// The lines that keep an open task from closing: "Waiting on: <title>" for
// each open task it waits on, in that order; else, when it lacks a file it
// needs, "Needs a file: <kinds>" ("a, b or c", or "any file"). Nothing when
// none applies or the task is unknown or closed.
std::optional<QStringList> completionBlockers(const Store &store, const QString &taskId);

// From inside an edit, after the task `closedTaskId` was written: when it is
// done or cancelled, every other "waiting" task that it blocked and whose
// blockers are now all closed (a blocker naming no task counts as closed)
// becomes "todo", each with its own undoable entry. Tasks in folders the
// user may only view are left as they are.
void releaseWaitingTasks(Store &store, const QString &closedTaskId, QJsonObject &data);

} // namespace vuvodozu
