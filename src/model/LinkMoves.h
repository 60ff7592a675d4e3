#pragma once

// Links that other records hold to a task, moved to another task when the
// first one is merged away, and put back when the merge is separated.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace vuvodozu {

// Per list of "data", the positions of the records that may name a task.
using TaskNaming = QHash<QString, QList<qsizetype>>;

// The records of "tasks", "events", "vuvodozu", "mail" and "costs" that hold
// the task's id anywhere relinking (relinkTaskReferences) or moving links
// reads: one walk per list, shared by both, so neither reads the rest. The
// positions stay right while neither reorders a list.
TaskNaming recordsNamingTask(const QJsonObject &data, const QString &taskId);

// Points every "task" reference entry naming the dropped task (in the
// "references" of tasks, task steps, events, folders and their workspace
// pages and documents) and every step whose "taskId" names it at the kept
// task. One object per moved link: "where" ("task", "step", "subtask",
// "event", "page", "document" or "marfold"), "id" of the holding record,
// "owner" (the task or folder holding a step, page or document) and "ref"
// (the reference entry's id, when it has one). Empty when nothing pointed
// at the dropped task.
// `naming`, when given, is recordsNamingTask for the dropped task on data as
// it is now: only those records are read.
QJsonArray moveIncomingLinks(QJsonObject &data, const QString &dropId, const QString &keptId,
                             const TaskNaming *naming = nullptr);

// Points each listed link back at the dropped task, where it still names
// the kept one; links whose holder is gone are skipped.
void restoreIncomingLinks(QJsonObject &data, const QJsonArray &moved, const QString &dropId, const QString &keptId);

} // namespace vuvodozu
