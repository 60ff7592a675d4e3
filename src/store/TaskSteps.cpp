#include "store/TaskSteps.h"

#include "store/EditLog.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/Steps.h"
#include "store/StoredDate.h"
#include "store/TaskAttachments.h"
#include "store/WorkTask.h"

#include <QSet>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kTasks = u"tasks"_s;

QString titleOf(const QJsonObject &record, const QString &fallback)
{
    const QJsonValue title = record.value(u"title"_s);
    return title.isString() ? title.toString() : fallback;
}

std::optional<QString> linkedTask(const QJsonObject &step)
{
    const QJsonValue id = step.value(u"taskId"_s);
    return id.isString() ? std::optional<QString>(id.toString()) : std::nullopt;
}

} // namespace

bool stepTreeContains(const QJsonArray &tasks, const QString &outer, const QString &inner)
{
    QHash<QString, QJsonObject> byId;
    for (const QJsonValue &value : tasks) {
        const QJsonObject task = value.toObject();
        const QJsonValue id = task.value(u"id"_s);
        if (id.isString() && !byId.contains(id.toString()))
            byId.insert(id.toString(), task);
    }
    QSet<QString> seen;
    QList<QString> queue{outer};
    while (!queue.isEmpty()) {
        const QString current = queue.takeFirst();
        if (current == inner)
            return true;
        if (seen.contains(current))
            continue;
        seen.insert(current);
        for (const QJsonValue &step : byId.value(current).value(u"steps"_s).toArray()) {
            if (const auto linked = linkedTask(step.toObject()))
                queue.append(*linked);
        }
    }
    return false;
}

std::optional<QString> linkStepToTask(Store &store, const QString &parentId, const QString &stepId,
                                      const QString &childId)
{
    const auto parent = store.task(parentId);
    if (!parent)
        return u"The parent task is gone."_s;
    const auto child = store.task(childId);
    if (!child)
        return u"That task is gone."_s;
    const QList<TaskStep> steps = parent->steps.value_or(QList<TaskStep>());
    const auto step = std::find_if(steps.begin(), steps.end(), [&](const TaskStep &s) { return s.id == stepId; });
    if (step == steps.end())
        return u"The task has no step with id “"_s + stepId + u"”."_s;
    if (step->kind == u"carry"_s)
        return u"“"_s + step->title + u"” is a thing to bring, not a step."_s;
    if (step->taskId) {
        if (*step->taskId == childId)
            return std::nullopt;
        return u"“"_s + step->title + u"” is already a task step. Unlink it first (unlink_step_task)."_s;
    }
    for (const TaskStep &other : steps) {
        if (other.taskId == childId)
            return u"“"_s + child->title + u"” is already step “"_s + other.title
                 + u"” of this task. Delete the plain step instead of converting it."_s;
    }
    const QJsonObject data = store.data();
    if (stepTreeContains(data.value(kTasks).toArray(), childId, parentId)) {
        if (parentId == childId)
            return u"A task can't be a step of itself."_s;
        return u"“"_s + parent->title + u"” is already inside “"_s + child->title + u"” — that would make a loop."_s;
    }
    if (const auto raw = Store::rawRecord(kTasks, parentId, data)) {
        if (recordEditRefusal(store, data, kTasks, *raw))
            return u"You can only view the parent task's shared folder."_s;
    }

    auto refusal = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, parentId, stepId, childId, refusal](QJsonObject &tree) {
        *refusal = u"The step could not be changed."_s;
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray tasks = data.value(kTasks).toArray();
        const qsizetype index = RecordReferences::indexOfId(tasks, parentId);
        if (index < 0)
            return;
        const qsizetype childIndex = RecordReferences::indexOfId(tasks, childId);
        if (childIndex < 0)
            return;
        QJsonObject parentTask = tasks.at(index).toObject();
        QJsonArray steps = parentTask.value(u"steps"_s).toArray();
        const qsizetype at = RecordReferences::indexOfId(steps, stepId);
        if (at < 0 || linkedTask(steps.at(at).toObject()))
            return;
        const QJsonObject before = Store::fieldSnapshot(parentTask, {u"steps"_s, u"status"_s, u"completedAt"_s});
        QJsonObject step = steps.at(at).toObject();
        step.insert(u"taskId"_s, childId);
        steps.replace(at, step);
        parentTask.insert(u"steps"_s, steps);
        const QString time = storedDateTimeText(store.now());
        const auto outcome = Steps::settleCompletion(parentTask, false, time, Steps::statusByStepID(tasks));
        tasks.replace(index, parentTask);
        data.insert(kTasks, tasks);
        const QString childTitle = titleOf(tasks.at(childIndex).toObject(), u"Task"_s);
        QString summary = titleOf(parentTask, u"Task"_s) + u": step now is the task “"_s + childTitle + u"”"_s;
        if (outcome == Steps::Outcome::reopened)
            summary += u" — task reopened"_s;
        const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, kTasks}, {u"id"_s, parentId},
                               {u"before"_s, before}};
        store.makeAuditEntry(summary, std::nullopt, u"task"_s, parentId, undo, Store::kUndoSizeLimit, true, data);
        if (outcome == Steps::Outcome::reopened)
            setStepDone(store, parentId, false, data, 0);
        tree.insert(u"data"_s, data);
        refusal->reset();
    });
    if (*refusal)
        return *refusal;
    if (!kept)
        return droppedChangeSentence(store);
    return std::nullopt;
}

QString foldedStepTitle(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    return folded.toCaseFolded().trimmed();
}

QList<TaskStep> plainStepsMatchingTask(const Store &store, const QString &taskA, const QString &taskB)
{
    const auto a = store.task(taskA);
    if (!a)
        return {};
    const QString key = foldedStepTitle(a->title);
    const auto b = store.task(taskB);
    if (!b || !b->steps)
        return {};
    QList<TaskStep> matching;
    for (const TaskStep &step : *b->steps) {
        if (!step.taskId && step.kind != u"carry"_s && foldedStepTitle(step.title) == key)
            matching.append(step);
    }
    return matching;
}

} // namespace vuvodozu
