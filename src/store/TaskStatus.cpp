#include "store/TaskStatus.h"

#include "store/EditLog.h"
#include "store/ExternalUndo.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/StoredDate.h"
#include "store/TaskRules.h"

#include <QJsonArray>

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
    }

    const QJsonObject data = store.data();
    const auto current = Store::rawRecord(u"tasks", taskId, data);
    if (current) {
        if (auto refusal = recordEditRefusal(store, data, u"tasks", *current))
            return refuseTick(store, *refusal);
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

} // namespace vuvodozu
