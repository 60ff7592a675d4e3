#include "store/ProjectTasks.h"

#include "store/Marfold.h"
#include "store/Projects.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/StoredDate.h"
#include "store/TaskRules.h"
#include "store/TaskStatus.h"
#include "store/WorkTask.h"

#include <QJsonArray>

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

qsizetype indexOfTask(const QJsonArray &tasks, const QString &id)
{
    for (qsizetype index = 0; index < tasks.size(); ++index) {
        const QJsonValue taskId = tasks.at(index).toObject().value(u"id");
        if (taskId.isString() && taskId.toString() == id)
            return index;
    }
    return -1;
}

QDate localDay(const QDateTime &instant)
{
    return instant.toLocalTime().date();
}

// Whether a stored due text already falls on this local day; a bare day
// text is that day wherever the user is.
bool dueFallsOn(const QJsonValue &stored, QDate day)
{
    if (!stored.isString())
        return false;
    const QString text = stored.toString();
    if (text == storedDayText(day))
        return true;
    if (text.size() <= 10)
        return false;
    const auto instant = parseStoredDate(text);
    return instant && localDay(*instant) == day;
}

} // namespace

ProjectEditResult editTask(Store &store, const QString &taskId, const QStringList &keys,
                           const std::function<QString(const QString &title)> &summary,
                           const std::function<bool(QJsonObject &task)> &mutation)
{
    const std::optional<QJsonObject> current = store.currentRecord(u"tasks", taskId);
    if (!current)
        return false;
    const QJsonValue home = current->value(u"marfoldId");
    if (const auto refusal = store.editRefusal(home.isString() ? std::optional<QString>(home.toString()) : std::nullopt))
        return std::unexpected(*refusal);
    // The edit may run again when the store merges, long after this returns.
    const auto changed = std::make_shared<bool>(false);
    const bool kept = store.tryChange([&store, taskId, keys, summary, mutation, changed](QJsonObject &tree) {
        *changed = false;
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        if (!data.value(u"tasks"_s).isArray())
            return;
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        const qsizetype index = indexOfTask(tasks, taskId);
        if (index < 0)
            return;
        const QJsonObject original = tasks.at(index).toObject();
        const QJsonObject before = Store::fieldSnapshot(original, keys);
        QJsonObject edited = original;
        if (!mutation(edited) || edited == original)
            return;
        tasks.replace(index, edited);
        data.insert(u"tasks"_s, tasks);
        const QJsonValue title = edited.value(u"title"_s);
        const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, u"tasks"_s}, {u"id"_s, taskId},
                               {u"before"_s, before}};
        store.makeAuditEntry(summary(title.isString() ? title.toString() : u"Task"_s), std::nullopt, u"task"_s,
                             taskId, undo, Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
        *changed = true;
    });
    return kept && *changed;
}

std::optional<QString> moveTaskToColumn(Store &store, const QString &taskId, const QString &columnId)
{
    const std::optional<WorkTask> task = store.task(taskId);
    if (!task || !task->projectId)
        return std::nullopt;
    const std::optional<Project> home = project(store, *task->projectId);
    if (!home)
        return std::nullopt;
    std::optional<ProjectColumn> target;
    for (const ProjectColumn &column : home->columns) {
        if (!target && column.id == columnId)
            target = column;
    }
    if (!target)
        return std::nullopt;
    // Ask before completing, so a refused move leaves the status alone too.
    if (const auto refusal = store.editRefusal(task->marfoldId))
        return refusal;

    const std::optional<QString> doneColumn = home->doneColumnID();
    const bool finished = isClosed(task->status);
    const bool completes = doneColumn && *doneColumn == columnId && !finished;
    const bool reopens = doneColumn && *doneColumn != columnId && finished;
    const QString summary = (task->title.isEmpty() ? u"Task"_s : task->title) + u": moved to "_s + target->name;

    const StoreSteps::StepInfo info{u"Move Task"_s, summary, EntryTarget{u"task"_s, taskId}, std::nullopt};
    return StoreSteps::recorded(store, info, [&]() -> std::optional<QString> {
        if (completes) {
            if (auto waiting = waitingOnNote(store, taskId))
                return waiting;
            if (auto refusal = setTaskStatus(store, taskId, TaskStatus::done))
                return refusal;
            const std::optional<WorkTask> after = store.task(taskId);
            if (!after || !isClosed(after->status))
                return store.tickRefusal();
        }
        if (reopens) {
            if (auto refusal = setTaskStatus(store, taskId, TaskStatus::todo))
                return refusal;
        }
        const QString name = target->name;
        const auto moved = editTask(
            store, taskId, {u"projectColumn"_s}, [name](const QString &title) { return title + u": moved to "_s + name; },
            [columnId](QJsonObject &object) {
                object.insert(u"projectColumn"_s, columnId);
                return true;
            });
        if (!moved)
            return moved.error();
        return std::nullopt;
    });
}

std::optional<QString> setTaskDates(Store &store, const QString &taskId, const std::optional<QDateTime> &start,
                                    const std::optional<QDateTime> &due)
{
    const std::optional<QDate> startDay = start ? std::optional<QDate>(localDay(*start)) : std::nullopt;
    const std::optional<QDate> dueDay = due ? std::optional<QDate>(localDay(*due)) : std::nullopt;
    if (startDay && dueDay && *dueDay < *startDay)
        return u"The start is after the due date."_s;
    const auto result = editTask(
        store, taskId, {u"startAt"_s, u"dueAt"_s}, [](const QString &title) { return title + u": schedule"_s; },
        [startDay, dueDay](QJsonObject &task) {
            if (startDay)
                task.insert(u"startAt"_s, storedDayText(*startDay));
            else
                task.remove(u"startAt"_s);
            if (!dueDay)
                task.remove(u"dueAt"_s);
            else if (!dueFallsOn(task.value(u"dueAt"_s), *dueDay))
                task.insert(u"dueAt"_s, storedDayText(*dueDay));
            return true;
        });
    if (!result)
        return result.error();
    return std::nullopt;
}

std::optional<QString> putTaskInProject(Store &store, const QString &taskId, const QString &projectId,
                                        const std::optional<QString> &columnId)
{
    const std::optional<Project> home = project(store, projectId);
    const std::optional<WorkTask> task = store.task(taskId);
    if (!home || !task)
        return std::nullopt;
    if (task->projectId != projectId) {
        // A task joins only a project of the folder that lists it.
        const auto folder = home->marfoldId ? store.marfold(*home->marfoldId) : std::nullopt;
        if (!folder || !folder->taskIds.contains(taskId))
            return std::nullopt;
    }
    std::optional<QString> column = columnId;
    if (!column) {
        const auto doneColumn = home->doneColumnID();
        column = isClosed(task->status) && doneColumn ? doneColumn : home->fallbackColumnID();
    }
    const QString projectName = home->name;
    const auto result = editTask(
        store, taskId, {u"projectId"_s, u"projectColumn"_s},
        [projectName](const QString &title) { return title + u": added to "_s + projectName; },
        [projectId, column](QJsonObject &object) {
            object.insert(u"projectId"_s, projectId);
            // A project without columns gives its tasks none.
            if (column)
                object.insert(u"projectColumn"_s, *column);
            else
                object.remove(u"projectColumn"_s);
            return true;
        });
    if (!result)
        return result.error();
    return std::nullopt;
}

ProjectEditResult removeTaskFromProject(Store &store, const QString &taskId)
{
    return editTask(
        store, taskId, {u"projectId"_s, u"projectColumn"_s},
        [](const QString &title) { return title + u": removed from project"_s; },
        [](QJsonObject &object) {
            object.remove(u"projectId"_s);
            object.remove(u"projectColumn"_s);
            return true;
        });
}

} // namespace vuvodozu
