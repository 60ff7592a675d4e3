#include "store/PeopleAssigned.h"

#include "store/EditLog.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/WorkTask.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kAssignees = u"assignees"_s;

// Whether storing this list would leave the record as it is; an empty list
// and a missing key are the same.
bool holdsAlready(const QJsonObject &record, const QJsonArray &stored)
{
    const QJsonValue current = record.value(kAssignees);
    if (stored.isEmpty())
        return !record.contains(kAssignees);
    return current.isArray() && sameJson(current, stored);
}

qsizetype stepIndex(const QJsonArray &steps, const QString &stepId)
{
    return RecordReferences::indexOfId(steps, stepId);
}

} // namespace

QJsonArray storedAssignees(const QList<TaskAssignee> &assignees)
{
    QJsonArray stored;
    for (const TaskAssignee &assignee : assignees)
        stored.append(assignee.toJson());
    return stored;
}

QString assignedText(const QList<TaskAssignee> &assignees)
{
    if (assignees.isEmpty())
        return u"unassigned"_s;
    QStringList names;
    for (const TaskAssignee &assignee : assignees)
        names.append(assignee.name);
    return u"assigned to "_s + names.join(u", "_s);
}

void putAssignees(QJsonObject &record, const QJsonArray &stored)
{
    if (stored.isEmpty())
        record.remove(kAssignees);
    else
        record.insert(kAssignees, stored);
}

QList<TaskAssignee> uniqueAssignees(const QList<TaskAssignee> &assignees)
{
    QList<TaskAssignee> unique;
    QSet<QString> seen;
    for (const TaskAssignee &assignee : assignees) {
        const QString key = assignee.identityKey();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        unique.append(assignee);
    }
    return unique;
}

std::optional<QString> setEventAssignees(Store &store, const QString &eventId, const QList<TaskAssignee> &assignees)
{
    const QJsonArray stored = storedAssignees(uniqueAssignees(assignees));
    // Outside calendars would not keep the people, whatever is stored here.
    if (eventId.startsWith(u"connected-"))
        return u"People can be assigned only to events made in Vuvodozu."_s;
    const auto raw = Store::rawRecord(u"events", eventId, store.data());
    if (!raw)
        return u"That event is gone."_s;
    if (auto refusal = recordEditRefusal(store, store.data(), u"events", *raw))
        return refusal;
    if (holdsAlready(*raw, stored))
        return std::nullopt;

    const bool kept = store.tryChange([&store, eventId, stored, assignees](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray events = data.value(u"events"_s).toArray();
        const qsizetype index = RecordReferences::indexOfId(events, eventId);
        if (index < 0)
            return;
        QJsonObject event = events.at(index).toObject();
        if (holdsAlready(event, stored))
            return;
        const QJsonValue title = event.value(u"title"_s);
        const QString name = title.isString() ? title.toString() : u"Event"_s;
        const QJsonObject before = Store::fieldSnapshot(event, {kAssignees});
        putAssignees(event, stored);
        events.replace(index, event);
        data.insert(u"events"_s, events);
        const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, u"events"_s}, {u"id"_s, eventId},
                               {u"before"_s, before}};
        store.makeAuditEntry(name + u": "_s + assignedText(uniqueAssignees(assignees)), std::nullopt, u"event"_s,
                             eventId, undo, Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
    });
    if (!kept)
        return droppedChangeSentence(store);
    return std::nullopt;
}

std::optional<QString> setStepAssignees(Store &store, const QString &taskId, const QString &stepId,
                                        const QList<TaskAssignee> &assignees)
{
    const QList<TaskAssignee> unique = uniqueAssignees(assignees);
    const QJsonArray stored = storedAssignees(unique);
    const auto task = store.task(taskId);
    const auto raw = Store::rawRecord(u"tasks", taskId, store.data());
    if (!task || !raw)
        return u"That task is gone."_s;
    const QJsonArray rawSteps = raw->value(u"steps"_s).toArray();
    const qsizetype rawIndex = stepIndex(rawSteps, stepId);
    const QList<TaskStep> steps = task->steps.value_or(QList<TaskStep>());
    const auto step = std::find_if(steps.begin(), steps.end(), [&](const TaskStep &s) { return s.id == stepId; });
    if (step == steps.end() || rawIndex < 0)
        return u"That step is gone."_s;
    if (auto refusal = recordEditRefusal(store, store.data(), u"tasks", *raw))
        return refusal;
    if (holdsAlready(rawSteps.at(rawIndex).toObject(), stored))
        return std::nullopt;
    const QString stepTitle = step->title;
    const QString change = assignedText(unique);

    const bool kept = store.tryChange([&store, taskId, stepId, stored, stepTitle, change](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        const qsizetype index = RecordReferences::indexOfId(tasks, taskId);
        if (index < 0)
            return;
        QJsonObject record = tasks.at(index).toObject();
        QJsonArray steps = record.value(u"steps"_s).toArray();
        const qsizetype at = stepIndex(steps, stepId);
        if (at < 0 || holdsAlready(steps.at(at).toObject(), stored))
            return;
        const QJsonObject before = Store::fieldSnapshot(record, {u"steps"_s, u"status"_s, u"completedAt"_s});
        QJsonObject step = steps.at(at).toObject();
        putAssignees(step, stored);
        steps.replace(at, step);
        record.insert(u"steps"_s, steps);
        tasks.replace(index, record);
        data.insert(u"tasks"_s, tasks);
        const QJsonValue title = record.value(u"title"_s);
        const QString name = title.isString() ? title.toString() : u"Task"_s;
        const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, u"tasks"_s}, {u"id"_s, taskId},
                               {u"before"_s, before}};
        store.makeAuditEntry(name + u" · “"_s + stepTitle + u"”: "_s + change, std::nullopt, u"task"_s, taskId, undo,
                             Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
    });
    if (!kept)
        return droppedChangeSentence(store);
    return std::nullopt;
}

} // namespace vuvodozu
