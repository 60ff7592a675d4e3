#pragma once

// Steps that stand for other tasks: a step whose "taskId" names a task is
// done when that task is done. Turning a plain step into such a link, and
// finding the plain steps that repeat a task.

#include "store/TaskParts.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vuvodozu {

class Store;

// True when `inner` is `outer` itself or is reached from it through steps
// linked to tasks (each task followed once, so loops in the data end).
bool stepTreeContains(const QJsonArray &tasks, const QString &outer, const QString &inner);

// Makes the step of the parent a link to the child task, reopening the
// parent (and, through their linked steps, the tasks that hold it) when the
// child is still open. Nothing when done or when the step already links the
// child; otherwise the sentence why not (gone, a thing to bring, already
// linked, a loop, or a folder the user may only view).
[[nodiscard]] std::optional<QString> linkStepToTask(Store &store, const QString &parentId, const QString &stepId,
                                                    const QString &childId);

// The plain steps of task B (no linked task, not a thing to bring) whose
// title is task A's, ignoring case, accents and surrounding white space.
QList<TaskStep> plainStepsMatchingTask(const Store &store, const QString &taskA, const QString &taskB);

// Case and accents folded, surrounding white space trimmed.
QString foldedStepTitle(const QString &text);

} // namespace vuvodozu
