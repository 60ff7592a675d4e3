#pragma once

// The to-do board's stage of a task, who a task is assigned to, and taking
// a task for oneself. The stage is never stored: it follows from the
// status and the "available" flag, so moving a task writes those.

#include "model/QuickEntry.h"
#include "store/TaskParts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

class Store;

// Todo with the flag: available; todo: todo; waiting, in progress: doing;
// done, cancelled: closed.
TaskStage stageOf(const WorkTask &task);

struct StageStatus
{
    TaskStatus status;
    bool available;
    friend bool operator==(const StageStatus &, const StageStatus &) = default;
};
// What a move to the stage writes: doing keeps a waiting task waiting and
// closed keeps a cancelled one cancelled; only available sets the flag.
StageStatus stageStatus(TaskStage stage, TaskStatus current);

// "Available", "To Do", "In Progress", "Done & Dropped".
QString stageLabel(TaskStage stage);

// Moves the task to the stage ("<title>: <label>"). Nothing when done, when
// it already stands there or is unknown; else the lines that keep it from
// closing (what it waits on, the file it needs, or its open steps), or the
// edit gate's sentence as the one line. Nothing is written then.
[[nodiscard]] std::optional<QStringList> setTaskStage(Store &store, const QString &taskId, TaskStage stage);

// Replaces the assignees, repeats dropped ("<title>: assigned to A, B", or
// ": unassigned"); written even when unchanged. False when the task is
// unknown or its folder may not be edited.
[[nodiscard]] bool setAssignees(Store &store, const QString &taskId, const QList<TaskAssignee> &assignees);

// The user as a local assignee: named after the account's full name, or "Me".
TaskAssignee localMeAssignee();

// Puts the user first among the assignees (unless listed already) and
// makes the task a plain To Do task ("<title>: taken"). Unknown tasks and
// folders that may not be edited are left alone.
void takeTask(Store &store, const QString &taskId);

} // namespace vuvodozu
