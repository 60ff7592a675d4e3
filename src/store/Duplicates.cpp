#include "store/Duplicates.h"

#include "model/MonthKeys.h"
#include "store/CostItem.h"
#include "store/EditLog.h"
#include "store/FolderLists.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoredDate.h"
#include "store/WorkTask.h"

#include <QJsonArray>

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kTasks = u"tasks"_s;
const QString kEvents = u"events"_s;
const QString kCosts = u"costs"_s;

std::optional<QString> textIn(const QJsonObject &record, const QString &key)
{
    const QJsonValue value = record.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// Puts the copy into the source's folder; the reference goes into the undo
// record so undoing takes the id out of the list again.
QJsonArray joinFolder(const QString &sourceId, const QJsonObject &source, QJsonObject &copy, const QString &copyId,
                      const QString &listKey, QJsonObject &data, std::optional<QString> *folderOut = nullptr)
{
    QJsonArray refs;
    const auto folder = owningMarfoldId(sourceId, source, listKey, data);
    if (folderOut)
        *folderOut = folder;
    if (!folder)
        return refs;
    copy.insert(u"marfoldId"_s, *folder);
    if (const auto ref = FolderLists::linkIDToMarfold(copyId, listKey, *folder, data))
        refs.append(*ref);
    return refs;
}

QJsonObject createdRecord(const QString &list, const QString &id, const QJsonObject &after, const QJsonArray &refs)
{
    return QJsonObject{{u"how"_s, u"created"_s}, {u"list"_s, list}, {u"id"_s, id}, {u"after"_s, after},
                       {u"refs"_s, refs}};
}

// A refusal found inside the edit, or the store's problem when it dropped it.
std::expected<QString, QString> outcome(const Store &store, bool kept, const std::optional<QString> &refusal,
                                        const QString &newId)
{
    if (refusal)
        return std::unexpected(*refusal);
    if (!kept)
        return std::unexpected(droppedChangeSentence(store));
    return newId;
}

std::optional<QJsonObject> rawOf(const Store &store, QStringView list, QStringView id)
{
    return Store::rawRecord(list, id, store.data());
}

} // namespace

QString copyTitle(const std::optional<QString> &title)
{
    const QString trimmed = title.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? u"Copy"_s : trimmed + u" copy"_s;
}

std::optional<QString> owningMarfoldId(const QString &recordId, const QJsonObject &record, const QString &listKey,
                                       const QJsonObject &data)
{
    if (const auto own = textIn(record, u"marfoldId"_s))
        return own;
    for (const QJsonValue &value : data.value(u"vuvodozu"_s).toArray()) {
        const QJsonObject folder = value.toObject();
        if (!folder.value(listKey).toArray().contains(QJsonValue(recordId)))
            continue;
        if (const auto id = textIn(folder, u"id"_s))
            return id;
    }
    return std::nullopt;
}

QJsonObject stepCopy(qsizetype index, const QJsonObject &step, const QStringList &preparedIds,
                     const QString &newTaskId)
{
    QJsonObject copy = step;
    copy.insert(u"id"_s, index < preparedIds.size() ? preparedIds.at(index)
                                                    : newTaskId + u"-step-"_s + QString::number(index));
    copy.insert(u"done"_s, false);
    copy.remove(u"taskId"_s);
    return copy;
}

QJsonObject taskCopy(const QJsonObject &source, const QString &newId, const QStringList &preparedStepIds,
                     const QString &time)
{
    QJsonObject copy = source;
    for (const QString &key : {u"appleRef"_s, u"sources"_s, u"eventId"_s, u"costId"_s, u"pays"_s, u"fromBundle"_s,
                               u"completedAt"_s})
        copy.remove(key);
    // A copy does not pay anything, so it has nothing to repeat for.
    if (source.value(u"pays"_s) == QJsonValue(true))
        copy.remove(u"recurrence"_s);
    copy.insert(u"id"_s, newId);
    copy.insert(u"title"_s, copyTitle(textIn(source, u"title"_s)));
    copy.insert(u"origin"_s, u"manual"_s);
    copy.insert(u"createdAt"_s, time);
    const QJsonValue status = source.value(u"status"_s);
    if (status == QJsonValue(u"done"_s) || status == QJsonValue(u"cancelled"_s))
        copy.insert(u"status"_s, u"todo"_s);
    const QJsonArray steps = source.value(u"steps"_s).toArray();
    if (steps.isEmpty()) {
        copy.remove(u"steps"_s);
        return copy;
    }
    QJsonArray copies;
    for (qsizetype i = 0; i < steps.size(); ++i)
        copies.append(stepCopy(i, steps.at(i).toObject(), preparedStepIds, newId));
    copy.insert(u"steps"_s, copies);
    return copy;
}

std::expected<QString, QString> duplicateTask(Store &store, const QString &taskId)
{
    const QString gone = u"That task is gone."_s;
    const auto typed = store.task(taskId);
    const auto raw = rawOf(store, kTasks, taskId);
    if (!typed || !raw)
        return std::unexpected(gone);
    if (auto refusal = recordEditRefusal(store, store.data(), kTasks, *raw))
        return std::unexpected(*refusal);

    const QString newId = store.newID(u"task");
    QStringList stepIds;
    for (qsizetype i = 0; i < typed->steps.value_or(QList<TaskStep>()).size(); ++i)
        stepIds.append(store.newID(u"step"));

    auto refusal = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, taskId, newId, stepIds, gone, refusal](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray tasks = data.value(kTasks).toArray();
        const qsizetype index = RecordReferences::indexOfId(tasks, taskId);
        *refusal = index < 0 ? std::optional<QString>(gone) : std::nullopt;
        if (*refusal)
            return;
        const QJsonObject source = tasks.at(index).toObject();
        QJsonObject copy = taskCopy(source, newId, stepIds, storedDateTimeText(store.now()));
        const QJsonArray refs = joinFolder(taskId, source, copy, newId, u"taskIds"_s, data);
        tasks.insert(index + 1, copy);
        data.insert(kTasks, tasks);
        store.makeAuditEntry(u"Duplicated task: "_s + textIn(source, u"title"_s).value_or(u"Task"_s), std::nullopt,
                             u"task"_s, newId, createdRecord(kTasks, newId, copy, refs), Store::kUndoSizeLimit, true,
                             data);
        tree.insert(u"data"_s, data);
    });
    return outcome(store, kept, *refusal, newId);
}

std::expected<QString, QString> duplicateEvent(Store &store, const QString &eventId)
{
    const QString gone = u"That event is gone."_s;
    const auto raw = rawOf(store, kEvents, eventId);
    if (!raw)
        return std::unexpected(gone);
    if (auto refusal = recordEditRefusal(store, store.data(), kEvents, *raw))
        return std::unexpected(*refusal);

    const QString newId = store.newID(u"event");
    auto refusal = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, eventId, newId, gone, refusal](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray events = data.value(kEvents).toArray();
        const qsizetype index = RecordReferences::indexOfId(events, eventId);
        *refusal = index < 0 ? std::optional<QString>(gone) : std::nullopt;
        if (*refusal)
            return;
        const QJsonObject source = events.at(index).toObject();
        QJsonObject copy = source;
        for (const QString &key : {u"appleRef"_s, u"sources"_s, u"externalSource"_s, u"externallyManaged"_s,
                                   u"duplicateOf"_s, u"distinctFrom"_s, u"taskId"_s})
            copy.remove(key);
        copy.insert(u"id"_s, newId);
        copy.insert(u"title"_s, copyTitle(textIn(source, u"title"_s)));
        copy.insert(u"origin"_s, u"manual"_s);
        if (source.value(u"status"_s) == QJsonValue(u"cancelled"_s))
            copy.remove(u"status"_s);
        const QJsonArray refs = joinFolder(eventId, source, copy, newId, u"eventIds"_s, data);
        events.insert(index + 1, copy);
        data.insert(kEvents, events);
        store.makeAuditEntry(u"Duplicated event: "_s + textIn(source, u"title"_s).value_or(u"Event"_s),
                             std::nullopt, u"event"_s, newId, createdRecord(kEvents, newId, copy, refs),
                             Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
    });
    return outcome(store, kept, *refusal, newId);
}

std::optional<WorkTask> payingTask(const Store &store, const QString &paymentId)
{
    for (const WorkTask &task : store.tasks()) {
        if (task.pays == true && task.costId == paymentId)
            return task;
    }
    return std::nullopt;
}

std::optional<WorkTask> paymentTask(const Store &store, const CostItem &payment)
{
    if (payment.taskId) {
        if (auto task = store.task(*payment.taskId))
            return task;
    }
    return payingTask(store, payment.id);
}

std::optional<QString> nextUnpaidDueDate(const QJsonObject &payment, const QDate &day)
{
    if (payment.value(u"kind"_s) != QJsonValue(u"recurring"_s) || !day.isValid())
        return std::nullopt;
    const QJsonValue dueDay = payment.value(u"recurrence"_s).toObject().value(u"dueDayOfMonth"_s);
    int dayOfMonth = 0;
    if (dueDay.isDouble() && dueDay.toDouble() >= 1 && dueDay.toDouble() <= 31)
        dayOfMonth = int(dueDay.toDouble());
    else if (const auto dueAt = parseStoredDate(textIn(payment, u"dueAt"_s)))
        dayOfMonth = dueAt->toLocalTime().date().day();
    if (dayOfMonth == 0)
        return std::nullopt;
    const QStringList paid = MonthKeys::fromJson(payment.value(u"paidMonths"_s)).keys;
    const QDate first(day.year(), day.month(), 1);
    for (int offset = 0; offset <= 120; ++offset) {
        const QDate month = first.addMonths(offset);
        if (paid.contains(month.toString(u"yyyy-MM"_s)))
            continue;
        return storedDayText(QDate(month.year(), month.month(), std::min(dayOfMonth, month.daysInMonth())));
    }
    return std::nullopt;
}

std::expected<QString, QString> duplicatePayment(Store &store, const QString &paymentId, const QDateTime &day)
{
    const QString gone = u"That payment is gone."_s;
    const auto raw = rawOf(store, kCosts, paymentId);
    if (!raw)
        return std::unexpected(gone);
    const auto paying = payingTask(store, paymentId);
    if (auto refusal = recordEditRefusal(store, store.data(), kCosts, *raw))
        return std::unexpected(*refusal);
    if (paying) {
        if (const auto task = rawOf(store, kTasks, paying->id)) {
            if (auto refusal = recordEditRefusal(store, store.data(), kTasks, *task))
                return std::unexpected(*refusal);
        }
    }

    const QString newId = store.newID(u"cost");
    const std::optional<QString> sourceTaskId = paying ? std::optional<QString>(paying->id) : std::nullopt;
    const QString newTaskId = paying ? store.newID(u"task") : QString();
    const QString group = store.newID(u"group");

    auto refusal = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, paymentId, newId, sourceTaskId, newTaskId, group, day, gone,
                                       refusal](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray costs = data.value(kCosts).toArray();
        const qsizetype index = RecordReferences::indexOfId(costs, paymentId);
        *refusal = index < 0 ? std::optional<QString>(gone) : std::nullopt;
        if (*refusal)
            return;
        const QJsonObject source = costs.at(index).toObject();
        QJsonObject copy = source;
        for (const QString &key : {u"taskId"_s, u"sources"_s, u"cancelled"_s, u"paidMonths"_s, u"transactionId"_s})
            copy.remove(key);
        copy.insert(u"id"_s, newId);
        const QString label = copyTitle(textIn(source, u"label"_s));
        copy.insert(u"label"_s, label);
        copy.insert(u"origin"_s, u"manual"_s);
        const QJsonValue state = source.value(u"payment"_s);
        if (state.isObject()) {
            // A copy is a new payment still to make: only how to pay it carries over.
            QJsonObject fresh{{u"status"_s, u"unpaid"_s}};
            for (const QString &key : {u"accountId"_s, u"reference"_s, u"mustBeSeparate"_s}) {
                if (state.toObject().contains(key))
                    fresh.insert(key, state.toObject().value(key));
            }
            copy.insert(u"payment"_s, fresh);
        }

        QJsonArray tasks = data.value(kTasks).toArray();
        const qsizetype taskIndex = sourceTaskId ? RecordReferences::indexOfId(tasks, *sourceTaskId) : -1;
        if (taskIndex >= 0)
            copy.insert(u"taskId"_s, newTaskId);
        std::optional<QString> folder;
        const QJsonArray refs = joinFolder(paymentId, source, copy, newId, u"costIds"_s, data, &folder);
        costs.insert(index + 1, copy);
        data.insert(kCosts, costs);
        store.makeAuditEntry(u"Duplicated payment "_s + textIn(source, u"label"_s).value_or(QString()), std::nullopt,
                             u"cost"_s, newId, createdRecord(kCosts, newId, copy, refs), Store::kUndoSizeLimit, true,
                             data);

        if (taskIndex >= 0) {
            const QJsonObject sourceTask = tasks.at(taskIndex).toObject();
            QJsonObject task = taskCopy(sourceTask, newTaskId, {}, storedDateTimeText(day));
            task.insert(u"title"_s, label);
            task.insert(u"costId"_s, newId);
            task.insert(u"pays"_s, true);
            task.insert(u"status"_s, u"todo"_s);
            std::optional<QString> dueAt;
            if (source.value(u"kind"_s) == QJsonValue(u"recurring"_s)) {
                task.insert(u"recurrence"_s, QJsonObject{{u"period"_s, u"monthly"_s}});
                dueAt = nextUnpaidDueDate(copy, day.toUTC().date());
            } else {
                dueAt = textIn(copy, u"dueAt"_s);
            }
            if (dueAt)
                task.insert(u"dueAt"_s, *dueAt);
            else
                task.remove(u"dueAt"_s);
            QJsonArray taskRefs;
            if (folder) {
                task.insert(u"marfoldId"_s, *folder);
                if (const auto ref = FolderLists::linkIDToMarfold(newTaskId, u"taskIds"_s, *folder, data))
                    taskRefs.append(*ref);
            }
            tasks.insert(taskIndex + 1, task);
            data.insert(kTasks, tasks);
            FolderLists::markStructureEdit(data, group);
            store.makeAuditEntry(u"Duplicated task: "_s + textIn(sourceTask, u"title"_s).value_or(u"Task"_s),
                                 std::nullopt, u"task"_s, newTaskId,
                                 createdRecord(kTasks, newTaskId, task, taskRefs), Store::kUndoSizeLimit, true, data);
            FolderLists::markStructureEdit(data, group);
        }
        tree.insert(u"data"_s, data);
    });
    return outcome(store, kept, *refusal, newId);
}

} // namespace vuvodozu
