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
// for each. Only statuses may change while it is in use: they are read from
// the list as it stands when asked, so each question takes the list.
class TaskLinks
{
public:
    static TaskLinks read(const QJsonArray &tasks);

    // Whether every entry is an object.
    bool allObjects() const { return m_nonObjects == 0; }
    // Index of the first entry with this text id; -1 when none.
    qsizetype firstIndex(const QJsonArray &tasks, QStringView id) const;
    // That entry's "status" ("todo" when it has none); nothing when no
    // entry has the id.
    std::optional<QString> status(const QJsonArray &tasks, QStringView id) const;
    // Task id to status for the tasks the steps of `task` stand for: all that
    // settling its completion reads.
    QHash<QString, QString> stepStatuses(const QJsonArray &tasks, const QJsonObject &task) const;
    // The entries (in list order) with a step standing for the task; entries
    // whose "steps" are not all objects are left out.
    QList<qsizetype> stepLinks(const QJsonArray &tasks, QStringView id) const;
    // The entries (in list order) whose "blockedBy" names the task.
    QList<qsizetype> waitingOn(const QJsonArray &tasks, QStringView id) const;

private:
    // An entry naming a task, under the hash of that task's id.
    struct Link
    {
        quint64 hash;
        qsizetype index;
    };
    // Per entry, the hash of its text id (0: none). Hashes only narrow the
    // search; every answer is checked against the list itself.
    QList<quint64> m_idHashes;
    QList<Link> m_stepLinks;
    QList<Link> m_waitingOn;
    qsizetype m_nonObjects = 0;

    // Adds what entry i holds; its earlier links must be gone.
    void readEntry(const QJsonArray &tasks, qsizetype i);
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
// The same over links read from the current task list.
void releaseWaitingTasks(Store &store, const QString &closedTaskId, QJsonObject &data, const TaskLinks &links);

} // namespace vuvodozu
