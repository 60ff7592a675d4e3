#pragma once

// Links that other records hold to a task, moved to another task when the
// first one is merged away, and put back when the merge is separated.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace vuvodozu {

// Points every "task" reference entry naming the dropped task (in the
// "references" of tasks, task steps, events, folders and their workspace
// pages and documents) and every step whose "taskId" names it at the kept
// task. One object per moved link: "where" ("task", "step", "subtask",
// "event", "page", "document" or "marfold"), "id" of the holding record,
// "owner" (the task or folder holding a step, page or document) and "ref"
// (the reference entry's id, when it has one). Empty when nothing pointed
// at the dropped task.
QJsonArray moveIncomingLinks(QJsonObject &data, const QString &dropId, const QString &keptId);

// Points each listed link back at the dropped task, where it still names
// the kept one; links whose holder is gone are skipped.
void restoreIncomingLinks(QJsonObject &data, const QJsonArray &moved, const QString &dropId, const QString &keptId);

} // namespace vuvodozu
