#pragma once

// Folding a duplicate task into the task that is kept, and separating the
// two again. The kept task carries one record per merge in "mergedFrom":
// the whole dropped task, what the merge changed on the kept task and every
// reference of other records moved from one to the other, so separating
// can bring the duplicate back and leave alone what the user changed since.
//
// Every writer runs as one recorded merge (one change-log entry per changed
// record, one group) and first asks the edit gate of the folders of both
// tasks; the gate's sentence is the only refusal. Otherwise nothing done
// answers nothing: equal ids, a missing task, no such merge, or a dropped
// task that exists again.

#include "model/MergeRules.h"
#include "store/MergeLog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vuvodozu {

class Store;

// The edits run inside the recorded merge; `stamp` is the time text the
// kept task gets as "updatedAt". Nothing when the merge cannot be made.
std::optional<MergeMain> applyTaskMerge(QJsonObject &data, const QString &keepId, const QString &dropId,
                                        const MergeChoices &choices, bool combine, const QString &stamp);
std::optional<MergeMain> undoTaskMerge(QJsonObject &data, const QString &keepId, const QString &dropId,
                                       const QString &stamp);

// The kept task's "mergedRefs" joined with the dropped task's, then its
// "appleRef": no element twice, never the kept task's own "appleRef".
QJsonArray unionMergedRefs(const QJsonObject &kept, const QJsonObject &dropped);

[[nodiscard]] MergeOutcome mergeTaskDuplicate(Store &store, const QString &keepId, const QString &dropId,
                                              const MergeChoices &choices);
// Combines field by field and keeps the outside references of both.
[[nodiscard]] MergeOutcome combineTaskDuplicate(Store &store, const QString &keepId, const QString &dropId,
                                                const MergeChoices &choices = {});
[[nodiscard]] MergeOutcome separateMergedTasks(Store &store, const QString &keepId, const QString &dropId);
// Separates and merges again, keeping `newKeepId` (the dropped task when
// none) with the new choices.
[[nodiscard]] MergeOutcome changeTaskMerge(Store &store, const QString &keepId, const QString &dropId,
                                           const std::optional<QString> &newKeepId, const MergeChoices &choices);

// The kept task as combining would leave it; the store is not changed.
std::optional<QJsonObject> previewTaskCombine(const Store &store, const QString &keepId, const QString &dropId,
                                              const MergeChoices &choices = {});
// (the restored dropped task, the kept task) as separating would leave them.
std::optional<std::pair<QJsonObject, QJsonObject>> previewTaskSeparation(const Store &store, const QString &keepId,
                                                                         const QString &dropId);
// The dropped task as it was saved by its newest merge into the kept task.
std::optional<QJsonObject> taskMergeRecord(const Store &store, const QString &keepId, const QString &dropId);
// The merges that can still be separated, in task order.
QList<TaskMergeMark> taskMergeMarks(const Store &store);

// The category display names of the two tasks added to the names.
MergeNames mergeCategoryNames(MergeNames names, const QList<QJsonObject> &tasks);
QList<MergeRow> taskMergeRows(const Store &store, const QJsonObject &kept, const QJsonObject &other);
QList<MergeRow> taskPairRows(const Store &store, const QJsonObject &kept, const QJsonObject &other);

} // namespace vuvodozu
