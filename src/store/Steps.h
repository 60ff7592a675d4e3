#pragma once

// A task's steps and the completion they imply. A step edit settles the
// task from its steps in the same store change, and a task that finishes or
// reopens carries that to the tasks whose steps stand for it, at most four
// levels up (which also ends loops of tasks linking to each other).
//
// The raw helpers work on the JSON of one task entry; the store operations
// run as one store change each, with one change-log entry per changed task.

#include "store/WorkTask.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

namespace Steps {

enum class Outcome { completed, reopened };

// True unless the step's "required" is the Boolean false.
bool isRequired(const QJsonObject &step);
// The entry's "steps" as step objects; missing or malformed gives none.
QJsonArray stepsOfTask(const QJsonObject &task);
// Task id to its "status" ("todo" when it has none); the first of a
// repeated id wins, entries without a text id are left out.
QHash<QString, QString> statusByStepID(const QJsonArray &tasks);
// The required steps that are open. A step standing for another task is
// judged by that task's status (closed when done or cancelled), or by its
// own "done" when the task is unknown.
QJsonArray openRequiredSteps(const QJsonObject &task, const QHash<QString, QString> &statuses);
// The titles of the open steps among the required ones (all steps when
// none is required).
QStringList openStepTitles(const WorkTask &task, const QHash<QString, TaskStatus> &statuses);
// Reopens a done task with an open required step; with `completes`,
// finishes an open task with none open whose file requirement is met.
// A task without steps, and a cancelled one, are left alone.
std::optional<Outcome> settleCompletion(QJsonObject &task, bool completes, const QString &stamp,
                                        const QHash<QString, QString> &statuses);

} // namespace Steps

// Moves a project task into the done column when its status is closed, or
// out of it when open (projects of two or more columns only). The previous
// "projectColumn" (null when none) when it moved; nothing otherwise.
std::optional<QJsonValue> projectColumnForStatus(QJsonObject &task, const QJsonObject &data);

// The status map the typed readers use.
QHash<QString, TaskStatus> taskStatusesById(const Store &store);

using StepSummary = std::function<QString(const QString &taskTitle)>;
using StepsCompleteTest = std::function<bool(const QJsonArray &stepsBefore)>;
using StepsEdit = std::function<void(QJsonArray &steps)>;

// One step edit: changes the task's steps, settles the task and writes one
// entry ("<summary>", plus " — task done" or " — task reopened"). Without a
// summary maker only a changed completion is logged. A missing task changes
// nothing; a folder the user may only view refuses.
[[nodiscard]] std::optional<QString> editSteps(Store &store, const QString &taskId, const StepSummary &summary,
                                               const StepsCompleteTest &completes, const StepsEdit &edit);

// Ticks or unticks a step. A step standing for another task finishes or
// reopens that task instead; a tick that task's waiting-on or file check
// refuses is answered and put into the store's tickRefusal.
[[nodiscard]] std::optional<QString> tickStep(Store &store, const QString &taskId, const QString &stepId, bool done);

// Inside an edit: frees the tasks waiting on the task, then re-settles the
// tasks whose steps stand for it and carries their outcome further, up to
// depth 3. Tasks in folders the user may only view are left as they are.
void setStepDone(Store &store, const QString &taskId, bool done, QJsonObject &data, int depth);

// Inside an edit: writes the status ("completedAt" follows done), moves the
// task on its project board and logs "<title>: <status>". With carryOn the
// tasks linking to it follow.
void writeTaskStatus(Store &store, const QString &taskId, TaskStatus status, bool carryOn, QJsonObject &data);

// The edit gate for one task of the document; nothing for an unknown task.
[[nodiscard]] std::optional<QString> taskEditRefusal(const Store &store, const QString &taskId);

// "title" of a raw record, or the fallback.
QString rawTaskTitle(const QJsonObject &task);

} // namespace vuvodozu
