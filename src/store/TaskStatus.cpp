#include "store/TaskStatus.h"

#include "store/EditLog.h"
#include "store/ExternalUndo.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/Steps.h"
#include "store/StoreSteps.h"
#include "store/StoredDate.h"
#include "store/TaskRules.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

// The connected sources whose status writes can be undone, by id prefix.
std::optional<QString> undoableService(const QString &taskId)
{
    if (taskId.startsWith(u"connected-notion-"))
        return u"Notion"_s;
    if (taskId.startsWith(u"connected-reminders-"))
        return u"Reminders"_s;
    return std::nullopt;
}

std::optional<QString> refuseTick(Store &store, const QString &sentence)
{
    store.setTickRefusal(sentence);
    return sentence;
}

bool isLinkedFromOtherTask(const Store &store, const QString &taskId)
{
    for (const WorkTask &task : store.tasks()) {
        if (task.id == taskId || !task.steps)
            continue;
        for (const TaskStep &step : *task.steps) {
            if (step.taskId == taskId)
                return true;
        }
    }
    return false;
}

} // namespace

std::optional<QString> setTaskStatus(Store &store, const QString &taskId, TaskStatus status,
                                     std::optional<TaskStatus> previous)
{
    if (status == TaskStatus::done) {
        const auto task = store.task(taskId);
        if (task && !task->isClosed()) {
            if (auto note = waitingOnNote(store, taskId))
                return refuseTick(store, *note);
        }
        if (task) {
            if (const auto open = openStepsBlocking(store, *task); open && !open->isEmpty())
                return open->join(u'\n');
        }
    }

    const QJsonObject data = store.data();
    const auto current = Store::rawRecord(u"tasks", taskId, data);
    if (current) {
        if (auto refusal = recordEditRefusal(store, data, u"tasks", *current))
            return refuseTick(store, *refusal);
    }

    // The status and the tasks that hold this one as a step change together.
    if (current && isLinkedFromOtherTask(store, taskId)) {
        Store *owner = &store;
        const bool kept = store.tryChange([owner, taskId, status](QJsonObject &tree) {
            if (!tree.value(u"data"_s).isObject())
                return;
            QJsonObject data = tree.value(u"data"_s).toObject();
            writeTaskStatus(*owner, taskId, status, true, data);
            tree.insert(u"data"_s, data);
        });
        if (!kept)
            return droppedChangeSentence(store);
        return std::nullopt;
    }

    const QDateTime now = store.now();
    Store *owner = &store;
    auto found = std::make_shared<bool>(false);
    const bool kept = store.tryChange([owner, taskId, status, now, found](QJsonObject &tree) {
        *found = false;
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        auto tasks = RecordReferences::listOfObjects(data.value(u"tasks"_s));
        if (!tasks)
            return;
        const qsizetype index = RecordReferences::indexOfId(*tasks, taskId);
        if (index < 0)
            return;
        *found = true;
        QJsonObject task = tasks->at(index).toObject();
        const QJsonValue title = task.value(u"title"_s);
        const QJsonObject before = Store::fieldSnapshot(task, {u"status"_s, u"completedAt"_s});

        task.insert(u"status"_s, rawValue(status));
        if (status == TaskStatus::done)
            task.insert(u"completedAt"_s, storedDateTimeText(now));
        else
            task.remove(u"completedAt"_s);
        tasks->replace(index, task);
        data.insert(u"tasks"_s, *tasks);

        const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, u"tasks"_s}, {u"id"_s, taskId},
                               {u"before"_s, before}};
        owner->makeAuditEntry((title.isString() ? title.toString() : u"Task"_s) + u": "_s + rawValue(status),
                              std::nullopt, u"task"_s, taskId, undo, Store::kUndoSizeLimit, true, data);
        if (isClosed(status))
            releaseWaitingTasks(*owner, taskId, data);
        tree.insert(u"data"_s, data);
    });

    if (current) {
        // A task of the document whose edit was dropped must not go on to
        // the outside hook as if it lived there.
        if (!kept || !*found)
            return droppedChangeSentence(store);
        if (const auto &mirrored = store.mirroredTaskStatus())
            mirrored(taskId, status);
        return std::nullopt;
    }

    const auto &hook = store.externalTaskStatus();
    if (!hook)
        return std::nullopt;
    if (auto failure = hook(taskId, status))
        return failure;
    const auto service = undoableService(taskId);
    if (!service)
        return std::nullopt;
    const QString title = isClosed(status) ? u"Tick Task"_s : u"Untick Task"_s;
    const QString summary = u"Task in "_s + *service + u": "_s + rawValue(status);
    const UndoExternalWrite write{u"task-status"_s,
                                  taskId,
                                  u"status"_s,
                                  previous ? std::optional(rawValue(*previous)) : std::nullopt,
                                  rawValue(status),
                                  *service};
    StoreSteps::recordOutsideWrites(store, {title, summary, EntryTarget{u"task"_s, taskId}, std::nullopt}, {write});
    return std::nullopt;
}

std::optional<QString> setConversationStatus(Store &store, const QString &conversationId, MailStatus status)
{
    const QJsonObject data = store.data();
    const auto current = Store::rawRecord(u"mail", conversationId, data);
    if (current) {
        if (auto refusal = recordEditRefusal(store, data, u"mail", *current))
            return refusal;
    }

    Store *owner = &store;
    const bool kept = store.tryChange([owner, conversationId, status](QJsonObject &tree) {
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        auto threads = RecordReferences::listOfObjects(data.value(u"mail"_s));
        if (!threads)
            return;
        const qsizetype index = RecordReferences::indexOfId(*threads, conversationId);
        if (index < 0)
            return;
        QJsonObject thread = threads->at(index).toObject();
        const QJsonValue subject = thread.value(u"subject"_s);
        const QJsonObject before = Store::fieldSnapshot(thread, {u"manualStatus"_s});
        thread.insert(u"manualStatus"_s, rawValue(status));
        threads->replace(index, thread);
        data.insert(u"mail"_s, *threads);

        const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, u"mail"_s}, {u"id"_s, conversationId},
                               {u"before"_s, before}};
        owner->makeAuditEntry((subject.isString() ? subject.toString() : u"Conversation"_s) + u": "_s
                                  + label(status).toLower(),
                              std::nullopt, u"mail"_s, conversationId, undo, Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
    });
    if (current && !kept)
        return droppedChangeSentence(store);
    return std::nullopt;
}

std::optional<QStringList> openStepsBlocking(const Store &store, const WorkTask &task)
{
    if (!task.steps || task.steps->isEmpty())
        return std::nullopt;
    return Steps::openStepTitles(task, taskStatusesById(store));
}

std::optional<QString> completeRemainingSteps(Store &store, const QString &taskId)
{
    if (auto note = waitingOnNote(store, taskId))
        return refuseTick(store, *note);
    const auto task = store.task(taskId);
    if (!task)
        return std::nullopt;
    if (auto refusal = taskEditRefusal(store, taskId))
        return refuseTick(store, *refusal);
    for (const TaskStep &step : task->steps.value_or(QList<TaskStep>())) {
        if (!step.taskId || *step.taskId == taskId)
            continue;
        const auto linked = store.task(*step.taskId);
        if (!linked || linked->isClosed())
            continue;
        if (auto note = waitingOnNote(store, linked->id))
            return refuseTick(store, *note);
        if (auto refusal = taskEditRefusal(store, linked->id))
            return refuseTick(store, *refusal);
    }

    Store *owner = &store;
    const bool kept = store.tryChange([owner, taskId](QJsonObject &tree) {
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        auto tasks = RecordReferences::listOfObjects(data.value(u"tasks"_s));
        if (!tasks)
            return;
        qsizetype index = RecordReferences::indexOfId(*tasks, taskId);
        if (index < 0)
            return;
        QJsonObject entry = tasks->at(index).toObject();
        const QString title = rawTaskTitle(entry);
        const QJsonObject before = Store::fieldSnapshot(entry, {u"steps"_s, u"status"_s, u"completedAt"_s});
        const QHash<QString, QString> statuses = Steps::statusByStepID(*tasks);

        QJsonArray steps = Steps::stepsOfTask(entry);
        QSet<QString> toFinish;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            QJsonObject step = steps.at(i).toObject();
            if (step.value(u"required"_s) == QJsonValue(false))
                continue;
            const QJsonValue linked = step.value(u"taskId"_s);
            if (linked.isString() && linked.toString() != taskId && statuses.contains(linked.toString())) {
                const QString status = statuses.value(linked.toString());
                if (status != u"done" && status != u"cancelled")
                    toFinish.insert(linked.toString());
                continue;
            }
            if (step.value(u"done"_s) == QJsonValue(true))
                continue;
            step.insert(u"done"_s, true);
            steps.replace(i, step);
        }
        if (!steps.isEmpty())
            entry.insert(u"steps"_s, steps);
        tasks->replace(index, entry);
        data.insert(u"tasks"_s, *tasks);

        QStringList finished(toFinish.begin(), toFinish.end());
        std::sort(finished.begin(), finished.end());
        for (const QString &id : std::as_const(finished))
            writeTaskStatus(*owner, id, TaskStatus::done, false, data);

        tasks = RecordReferences::listOfObjects(data.value(u"tasks"_s));
        index = tasks ? RecordReferences::indexOfId(*tasks, taskId) : -1;
        if (index < 0)
            return;
        entry = tasks->at(index).toObject();
        const QString stamp = storedDateTimeText(owner->now());
        if (entry.value(u"status"_s) != QJsonValue(u"cancelled"_s)) {
            entry.insert(u"status"_s, u"done"_s);
            entry.insert(u"completedAt"_s, stamp);
        }
        Steps::settleCompletion(entry, false, stamp, Steps::statusByStepID(*tasks));
        tasks->replace(index, entry);
        data.insert(u"tasks"_s, *tasks);
        const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, u"tasks"_s}, {u"id"_s, taskId},
                               {u"before"_s, before}};
        owner->makeAuditEntry(title + u": done — remaining steps ticked"_s, std::nullopt, u"task"_s, taskId, undo,
                              Store::kUndoSizeLimit, true, data);
        setStepDone(*owner, taskId, true, data, 0);
        for (const QString &id : std::as_const(finished))
            setStepDone(*owner, id, true, data, 0);
        tree.insert(u"data"_s, data);
    });
    if (!kept)
        return droppedChangeSentence(store);
    return std::nullopt;
}

} // namespace vuvodozu
