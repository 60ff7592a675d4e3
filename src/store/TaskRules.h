#pragma once

// The rules that tie tasks to each other when one is finished: a task that
// waits on open tasks (its "blockedBy") cannot be ticked, and closing the
// last task another one waited on makes that one ready again.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

class Store;

// What the rules between tasks need of the task list, read in one pass so a
// change that carries through several tasks does not rescan the whole list
// for each. Only statuses change while it is in use; setStatus keeps up.
struct TaskLinks
{
    // Task id to its "status" ("todo" when it has none); the first entry of
    // a repeated id wins, entries without a text id are left out.
    QHash<QString, QString> statuses;
    // Task id to the index of its first entry.
    QHash<QString, qsizetype> firstIndex;
    // Task id to the entries (in list order) with a step standing for it;
    // entries whose "steps" are not all objects are left out.
    QHash<QString, QList<qsizetype>> stepLinks;
    // Task id to the entries (in list order) whose "blockedBy" names it.
    QHash<QString, QList<qsizetype>> waitingOn;
    // Whether every entry is an object.
    bool allObjects = true;

    static TaskLinks read(const QJsonArray &tasks);
    // After the entry at `index` got this status.
    void setStatus(qsizetype index, const QString &id, const QString &status);
};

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
// The same over links read from the current task list; keeps them up to date.
void releaseWaitingTasks(Store &store, const QString &closedTaskId, QJsonObject &data, TaskLinks &links);

} // namespace vuvodozu
