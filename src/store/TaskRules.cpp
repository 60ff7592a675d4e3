#include "store/TaskRules.h"

#include "store/EditLog.h"
#include "store/Store.h"

#include <QHash>
#include <QJsonArray>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

bool isClosedText(const QString &status)
{
    return status == u"done" || status == u"cancelled";
}

QString quotedTitle(const QString &title)
{
    return u"“"_s + title + u"”"_s;
}

} // namespace

std::optional<QString> waitingOnNote(const Store &store, const QString &taskId)
{
    const auto task = store.task(taskId);
    if (!task)
        return std::nullopt;

    QStringList openTitles;
    if (task->blockedBy && !task->blockedBy->isEmpty()) {
        QHash<QString, const WorkTask *> byId;
        const auto tasks = store.tasks();
        for (const WorkTask &other : tasks)
            byId.insert(other.id, &other);
        QStringList seen;
        for (const QString &blockerId : *task->blockedBy) {
            if (seen.contains(blockerId))
                continue;
            seen.append(blockerId);
            const WorkTask *blocker = byId.value(blockerId);
            if (blocker && !blocker->isClosed())
                openTitles.append(blocker->title);
        }
    }
    if (openTitles.isEmpty())
        return task->missingAttachmentMessage();

    QStringList shown;
    for (qsizetype i = 0; i < openTitles.size() && i < 3; ++i)
        shown.append(quotedTitle(openTitles.at(i)));
    QString sentence = u"Waiting on "_s + shown.join(u", "_s);
    if (openTitles.size() > 3)
        sentence += u" and "_s + QString::number(openTitles.size() - 3) + u" more"_s;
    const QString pronoun = openTitles.size() == 1 ? u"it"_s : u"them"_s;
    return sentence + u". Finish "_s + pronoun + u" first, or remove "_s + pronoun + u" from Waiting On."_s;
}

std::optional<QStringList> completionBlockers(const Store &store, const QString &taskId)
{
    const auto task = store.task(taskId);
    if (!task || task->isClosed())
        return std::nullopt;
    QStringList lines;
    if (task->blockedBy) {
        QHash<QString, const WorkTask *> byId;
        const auto tasks = store.tasks();
        for (const WorkTask &other : tasks) {
            if (!byId.contains(other.id))
                byId.insert(other.id, &other);
        }
        QStringList seen;
        for (const QString &blockerId : *task->blockedBy) {
            if (seen.contains(blockerId))
                continue;
            seen.append(blockerId);
            const WorkTask *blocker = byId.value(blockerId);
            if (blocker && !blocker->isClosed())
                lines.append(u"Waiting on: "_s + blocker->title);
        }
    }
    if (!lines.isEmpty())
        return lines;
    if (task->hasRequiredAttachment())
        return std::nullopt;
    const QStringList kinds = task->acceptedTypes.value_or(QStringList());
    if (kinds.isEmpty())
        return QStringList{u"Needs a file: any file"_s};
    QString text = kinds.last();
    if (kinds.size() > 1)
        text = QStringList(kinds.begin(), kinds.end() - 1).join(u", "_s) + u" or "_s + kinds.last();
    return QStringList{u"Needs a file: "_s + text};
}

TaskLinks TaskLinks::read(const QJsonArray &tasks)
{
    static const QString kId = u"id"_s;
    static const QString kStatus = u"status"_s;
    static const QString kSteps = u"steps"_s;
    static const QString kTaskId = u"taskId"_s;
    static const QString kBlockedBy = u"blockedBy"_s;
    // Each entry lists an index once, however often it names the same task.
    const auto addOnce = [](QList<qsizetype> &indexes, qsizetype index) {
        if (indexes.isEmpty() || indexes.last() != index)
            indexes.append(index);
    };

    TaskLinks links;
    links.statuses.reserve(tasks.size());
    links.firstIndex.reserve(tasks.size());
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const QJsonValue value = tasks.at(i);
        if (!value.isObject()) {
            links.allObjects = false;
            continue;
        }
        const QJsonObject task = value.toObject();
        const QJsonValue id = task.value(kId);
        if (id.isString()) {
            const QString text = id.toString();
            if (!links.firstIndex.contains(text)) {
                links.firstIndex.insert(text, i);
                const QJsonValue status = task.value(kStatus);
                links.statuses.insert(text, status.isString() ? status.toString() : u"todo"_s);
            }
        }
        const QJsonValue steps = task.value(kSteps);
        if (steps.isArray()) {
            const QJsonArray list = steps.toArray();
            // Steps that are not all objects are read as none.
            const bool objects =
                std::all_of(list.begin(), list.end(), [](const QJsonValue &step) { return step.isObject(); });
            if (objects) {
                for (const QJsonValue &step : list) {
                    const QJsonValue linked = step.toObject().value(kTaskId);
                    if (linked.isString())
                        addOnce(links.stepLinks[linked.toString()], i);
                }
            }
        }
        const QJsonValue blockers = task.value(kBlockedBy);
        if (blockers.isArray()) {
            for (const QJsonValue &blocker : blockers.toArray()) {
                if (blocker.isString())
                    addOnce(links.waitingOn[blocker.toString()], i);
            }
        }
    }
    return links;
}

void TaskLinks::setStatus(qsizetype index, const QString &id, const QString &status)
{
    if (firstIndex.value(id, -1) == index)
        statuses.insert(id, status);
}

void releaseWaitingTasks(Store &store, const QString &closedTaskId, QJsonObject &data)
{
    TaskLinks links = TaskLinks::read(data.value(u"tasks"_s).toArray());
    releaseWaitingTasks(store, closedTaskId, data, links);
}

void releaseWaitingTasks(Store &store, const QString &closedTaskId, QJsonObject &data, TaskLinks &links)
{
    const auto closed = [&links](const QString &id) {
        const auto status = links.statuses.constFind(id);
        return status != links.statuses.constEnd() && isClosedText(*status);
    };
    if (!closed(closedTaskId))
        return;
    const QList<qsizetype> waiting = links.waitingOn.value(closedTaskId);
    if (waiting.isEmpty())
        return;

    struct Released
    {
        qsizetype index;
        QString id;
        QJsonObject task;
    };
    QList<Released> released;
    {
        const QJsonArray tasks = data.value(u"tasks"_s).toArray();
        for (const qsizetype i : waiting) {
            QJsonObject task = tasks.at(i).toObject();
            const QJsonValue id = task.value(u"id"_s);
            if (!id.isString() || id.toString() == closedTaskId
                || task.value(u"status"_s) != QJsonValue(u"waiting"_s))
                continue;
            const QJsonArray blockers = task.value(u"blockedBy"_s).toArray();
            // A blocker naming no task counts as closed.
            const bool allClosed = std::all_of(blockers.begin(), blockers.end(), [&](const QJsonValue &blocker) {
                const QString blockerId = blocker.toString();
                return !links.statuses.contains(blockerId) || closed(blockerId);
            });
            if (!allClosed || recordEditRefusal(store, data, u"tasks", task))
                continue;
            task.insert(u"status"_s, u"todo"_s);
            released.append({i, id.toString(), task});
        }
    }
    if (released.isEmpty())
        return;
    // Taken out while written so the list is not copied for each entry.
    QJsonArray tasks = data.take(u"tasks"_s).toArray();
    for (const Released &entry : std::as_const(released)) {
        tasks.replace(entry.index, entry.task);
        links.setStatus(entry.index, entry.id, u"todo"_s);
    }
    data.insert(u"tasks"_s, tasks);
    tasks = QJsonArray();

    for (const Released &entry : std::as_const(released)) {
        const QString &id = entry.id;
        const qsizetype first = links.firstIndex.value(id, -1);
        const QJsonValue title = first >= 0 ? data.value(u"tasks"_s).toArray().at(first).toObject().value(u"title"_s)
                                            : QJsonValue();
        QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, u"tasks"_s}, {u"id"_s, id},
                         {u"before"_s, QJsonObject{{u"status"_s, u"waiting"_s}}}};
        // The entry written is the first of its id: its state after is at hand.
        if (first == entry.index)
            undo.insert(u"after"_s, QJsonObject{{u"status"_s, u"todo"_s}});
        store.makeAuditEntry((title.isString() ? title.toString() : u"Task"_s)
                                 + u": ready — everything it waited on is done"_s,
                             std::nullopt, u"task"_s, id, undo, Store::kUndoSizeLimit, true, data);
    }
}

} // namespace vuvodozu
