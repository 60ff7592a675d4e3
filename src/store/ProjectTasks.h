#pragma once

// A task's place in a project: putting it in, taking it out, moving it
// between the columns of the project's board, and its start and due days on
// the project timeline. Every write goes through editTask(): one store change
// with one undoable change-log entry on the task.
//
// Every write asks the edit gate of the task's folder and hands back its
// refusal without writing.

#include "store/ProjectEdits.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

// Whether the task changed; the error is the edit gate's sentence. `keys` are
// the keys the mutation may change: their old values (null when absent) make
// the undo record. A missing task, or a mutation that leaves it equal,
// records nothing.
[[nodiscard]] ProjectEditResult editTask(Store &store, const QString &taskId, const QStringList &keys,
                                         const std::function<QString(const QString &title)> &summary,
                                         const std::function<bool(QJsonObject &task)> &mutation);

// Moving into the project's done column completes the task; moving a
// finished task anywhere else reopens it. Completing and the move form one
// undo step. The refusal (the gate's, a task still waiting on open tasks,
// or why it could not be ticked) leaves the column as it was. An unknown
// task, project or column does nothing.
[[nodiscard]] std::optional<QString> moveTaskToColumn(Store &store, const QString &taskId, const QString &columnId);

// Days in the local time zone; a due day before the start day is refused.
// A due day equal to the stored due date's day keeps its time of day.
[[nodiscard]] std::optional<QString> setTaskDates(Store &store, const QString &taskId,
                                                  const std::optional<QDateTime> &start,
                                                  const std::optional<QDateTime> &due);

// Only into a project of the folder that lists the task. Without a column,
// a finished task goes to the done column, others to the first open one.
// Nothing for an unknown task or project; otherwise the gate's refusal.
[[nodiscard]] std::optional<QString> putTaskInProject(Store &store, const QString &taskId, const QString &projectId,
                                                      const std::optional<QString> &columnId = std::nullopt);

// The task stays in its folder.
[[nodiscard]] ProjectEditResult removeTaskFromProject(Store &store, const QString &taskId);

} // namespace vuvodozu
