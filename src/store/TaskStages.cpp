#include "store/TaskStages.h"

#include "model/TeamIdentity.h"
#include "store/PeopleAssigned.h"
#include "store/RecordReferences.h"
#include "store/Steps.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/StoredDate.h"
#include "store/TaskAvailability.h"
#include "store/TaskRules.h"
#include "store/TaskStatus.h"

#include <QJsonArray>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kTasks = u"tasks"_s;

bool listsMe(const QList<TaskAssignee> &assignees)
{
    const std::optional<QString> myId = TeamIdentity::shared().memberId();
    return std::any_of(assignees.begin(), assignees.end(), [&](const TaskAssignee &assignee) {
        if (assignee.source == u"team" && assignee.memberId && myId && *assignee.memberId == *myId)
            return true;
        return assignee.me == true;
    });
}

// Runs `change` on the raw task inside one store change and logs it with
// the keys of `before` as the field undo record.
using TaskChange = std::function<QString(QJsonObject &task, QJsonObject &before, const QJsonObject &data)>;

bool changeTask(Store &store, const QString &taskId, const QStringList &beforeKeys, const TaskChange &change,
                const std::function<void(Store &, QJsonObject &)> &after = {})
{
    Store *owner = &store;
    return store.tryChange([owner, taskId, beforeKeys, change, after](QJsonObject &tree) {
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        auto tasks = RecordReferences::listOfObjects(data.value(kTasks));
        if (!tasks)
            return;
        const qsizetype index = RecordReferences::indexOfId(*tasks, taskId);
        if (index < 0)
            return;
        QJsonObject task = tasks->at(index).toObject();
        QJsonObject before = Store::fieldSnapshot(task, beforeKeys);
        const QString summary = change(task, before, data);
        tasks->replace(index, task);
        data.insert(kTasks, *tasks);
        const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, kTasks}, {u"id"_s, taskId}, {u"before"_s, before}};
        owner->makeAuditEntry(summary, std::nullopt, u"task"_s, taskId, undo, Store::kUndoSizeLimit, true, data);
        if (after)
            after(*owner, data);
        tree.insert(u"data"_s, data);
    });
}

} // namespace

TaskStage stageOf(const WorkTask &task)
{
    switch (task.status) {
    case TaskStatus::todo:
        return task.available == true ? TaskStage::available : TaskStage::todo;
    case TaskStatus::waiting:
    case TaskStatus::inProgress:
        return TaskStage::doing;
    case TaskStatus::done:
    case TaskStatus::cancelled:
        return TaskStage::closed;
    }
    return TaskStage::todo;
}

StageStatus stageStatus(TaskStage stage, TaskStatus current)
{
    switch (stage) {
    case TaskStage::available:
        return {TaskStatus::todo, true};
    case TaskStage::todo:
        return {TaskStatus::todo, false};
    case TaskStage::doing:
        return {current == TaskStatus::waiting ? TaskStatus::waiting : TaskStatus::inProgress, false};
    case TaskStage::closed:
        return {current == TaskStatus::cancelled ? TaskStatus::cancelled : TaskStatus::done, false};
    }
    return {TaskStatus::todo, false};
}

QString stageLabel(TaskStage stage)
{
    switch (stage) {
    case TaskStage::available:
        return u"Available"_s;
    case TaskStage::todo:
        return u"To Do"_s;
    case TaskStage::doing:
        return u"In Progress"_s;
    case TaskStage::closed:
        return u"Done & Dropped"_s;
    }
    return {};
}

std::optional<QStringList> setTaskStage(Store &store, const QString &taskId, TaskStage stage)
{
    const auto task = store.task(taskId);
    if (!task || stageOf(*task) == stage)
        return std::nullopt;
    const StageStatus target = stageStatus(stage, task->status);
    if (target.status == TaskStatus::done && !task->isClosed()) {
        if (const auto lines = completionBlockers(store, taskId)) {
            store.setTickRefusal(waitingOnNote(store, taskId));
            return lines;
        }
        if (const auto open = openStepsBlocking(store, *task); open && !open->isEmpty())
            return open;
    }
    if (const auto refusal = taskEditRefusal(store, taskId))
        return QStringList{*refusal};

    const bool statusChanges = target.status != task->status;
    const QString label = stageLabel(stage);
    const QDateTime now = store.now();
    changeTask(
        store, taskId, {u"status"_s, u"completedAt"_s, u"available"_s},
        [target, statusChanges, label, now](QJsonObject &raw, QJsonObject &before, const QJsonObject &data) {
            raw.insert(u"status"_s, rawValue(target.status));
            if (statusChanges) {
                if (target.status == TaskStatus::done)
                    raw.insert(u"completedAt"_s, storedDateTimeText(now));
                else if (!isClosed(target.status))
                    raw.remove(u"completedAt"_s);
                if (const auto previous = projectColumnForStatus(raw, data))
                    before.insert(u"projectColumn"_s, *previous);
            }
            if (target.available)
                raw.insert(u"available"_s, true);
            else
                raw.remove(u"available"_s);
            return rawTaskTitle(raw) + u": "_s + label;
        },
        [taskId, target, statusChanges](Store &owner, QJsonObject &data) {
            if (statusChanges)
                setStepDone(owner, taskId, target.status == TaskStatus::done, data, 0);
        });
    return std::nullopt;
}

bool setAssignees(Store &store, const QString &taskId, const QList<TaskAssignee> &assignees)
{
    if (!store.task(taskId))
        return false;
    if (taskEditRefusal(store, taskId))
        return false;
    const QList<TaskAssignee> unique = uniqueAssignees(assignees);
    const QJsonArray stored = storedAssignees(unique);
    const QString assigned = assignedText(unique);
    return changeTask(store, taskId, {u"assignees"_s},
                      [stored, assigned](QJsonObject &raw, QJsonObject &, const QJsonObject &) {
                          putAssignees(raw, stored);
                          return rawTaskTitle(raw) + u": "_s + assigned;
                      });
}

TaskAssignee localMeAssignee()
{
    QString name;
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_gecos)
        name = QString::fromLocal8Bit(entry->pw_gecos).section(u',', 0, 0).trimmed();
    TaskAssignee me;
    me.name = name.isEmpty() ? u"Me"_s : name;
    me.me = true;
    return me;
}

void takeTask(Store &store, const QString &taskId)
{
    const auto task = store.task(taskId);
    if (!task || taskEditRefusal(store, taskId))
        return;
    QList<TaskAssignee> assignees = task->assignees.value_or(QList<TaskAssignee>());
    if (!listsMe(assignees))
        assignees.prepend(localMeAssignee());
    const QJsonArray stored = storedAssignees(uniqueAssignees(assignees));
    const bool reopens = task->isClosed();
    // A reopened task loses its completion time like any other reopening,
    // and the tasks holding it as a step follow.
    const auto take = [&store, taskId, stored, reopens] {
        return changeTask(
            store, taskId, {u"status"_s, u"completedAt"_s, u"available"_s, u"assignees"_s},
            [stored](QJsonObject &raw, QJsonObject &, const QJsonObject &) {
                raw.insert(u"status"_s, u"todo"_s);
                raw.remove(u"completedAt"_s);
                raw.remove(u"available"_s);
                raw.insert(u"assignees"_s, stored);
                return rawTaskTitle(raw) + u": taken"_s;
            },
            [taskId, reopens](Store &owner, QJsonObject &data) {
                if (reopens)
                    setStepDone(owner, taskId, false, data, 0);
            });
    };
    // Only a task waiting on the planner's Available list leaves it; the
    // two writes then undo as one step.
    if (!parkedTaskFlags(store).value(taskId, false)) {
        take();
        return;
    }
    const QString summary = task->title + u": taken"_s;
    StoreSteps::record(store, {u"Take Task"_s, summary, EntryTarget{u"task"_s, taskId}, std::nullopt},
                       [&store, &take, taskId] {
                           if (take())
                               setTaskAvailable(store, taskId, false);
                       });
}

} // namespace vuvodozu
