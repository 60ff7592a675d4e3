#include "store/TaskProjects.h"

#include "model/ProjectLookups.h"
#include "store/ProjectTasks.h"
#include "store/Projects.h"
#include "store/RecordEdits.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/TaskAttachments.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

std::optional<QString> moveTaskIntoProject(Store &store, const QString &taskId,
                                           const std::optional<QString> &projectId,
                                           const std::optional<QString> &columnId)
{
    const std::optional<WorkTask> task = store.task(taskId);
    if (!task)
        return u"That task is gone."_s;
    const std::optional<QString> taskFolder = marfoldOfTask(store, taskId);

    if (!projectId) {
        if (!task->projectId || task->projectId->isEmpty())
            return std::nullopt;
        if (store.editRefusal(taskFolder))
            return QString(Store::kViewOnlyRefusal);
        const auto removed = removeTaskFromProject(store, taskId);
        return removed ? std::nullopt : std::optional(removed.error());
    }

    const std::optional<Project> target = project(store, *projectId);
    if (!target)
        return u"That project is gone."_s;
    if (store.editRefusal(target->marfoldId) || store.editRefusal(taskFolder))
        return u"You can only view one of these shared folders."_s;

    std::optional<QString> refusal;
    StoreSteps::record(store, {u"Move to Project"_s, task->title + u": added to "_s + target->name, {}, {}}, [&] {
        if (target->marfoldId && taskFolder != target->marfoldId) {
            TaskUpdate move;
            move.marfoldId = *target->marfoldId;
            if ((refusal = updateTask(store, taskId, move)))
                return;
        }
        refusal = putTaskInProject(store, taskId, *projectId, columnId);
    });
    const std::optional<WorkTask> after = store.task(taskId);
    if (after && after->projectId == *projectId)
        return std::nullopt;
    return refusal.value_or(u"The task could not be moved into "_s + target->name + u'.');
}

} // namespace vuvodozu
