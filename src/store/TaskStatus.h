#pragma once

// Ticking, reopening, cancelling or starting a task, and the status a user
// gives a conversation by hand. Each is one store edit with one undoable
// entry; a task that lives only in a connected source is updated through the
// store's outside status hook instead.

#include "store/MailThread.h"
#include "store/WorkTask.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

class Store;

// Sets the task's status ("completedAt" follows "done") and frees the tasks
// that waited only on it. Ticking an open task that waits on open tasks, or
// needs a file it lacks, is refused; so is any change the edit gate refuses.
// A refusal is answered and also put into the store's tickRefusal, and
// changes nothing.
//
// A task not in the document is handed to the outside status hook. For tasks
// of Notion and Reminders the write becomes an undo step; `previous` is the
// status the caller showed for such a task, so undo writes exactly that back.
// A failure the hook reports at once is answered and records no step.
//
// Ticking a task of the document with open steps is refused with the
// titles of those steps, one a line. A task that other tasks hold as a step
// gets its status in the same edit that settles those tasks.
[[nodiscard]] std::optional<QString> setTaskStatus(Store &store, const QString &taskId, TaskStatus status,
                                                   std::optional<TaskStatus> previous = std::nullopt);

// The titles of the task's open steps (required ones, or all when none is
// required); a step standing for a known task is open while that task is.
// Nothing for a task without steps.
std::optional<QStringList> openStepsBlocking(const Store &store, const WorkTask &task);

// Ticks every open required step, finishes the open tasks its steps stand
// for and marks the task done (a cancelled task stays cancelled), as one
// edit. Refused, with the sentence also put into tickRefusal, when the task
// or a task it would finish waits on open tasks or lacks a file it needs;
// the edit gate refuses too. Nothing for an unknown task.
[[nodiscard]] std::optional<QString> completeRemainingSteps(Store &store, const QString &taskId);

// Sets "manualStatus" of a conversation, with the entry "<subject>: <status
// in lower case>". Answers the gate's refusal, or that the store dropped
// the edit. An unknown id changes nothing.
[[nodiscard]] std::optional<QString> setConversationStatus(Store &store, const QString &conversationId,
                                                           MailStatus status);

} // namespace vuvodozu
