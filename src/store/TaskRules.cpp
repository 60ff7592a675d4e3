#include "store/TaskRules.h"

#include "store/EditLog.h"
#include "store/Store.h"

#include <QHash>
#include <QJsonArray>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

bool isClosedRaw(const QJsonValue &status)
{
    return status == QJsonValue(u"done"_s) || status == QJsonValue(u"cancelled"_s);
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

void releaseWaitingTasks(Store &store, const QString &closedTaskId, QJsonObject &data)
{
    QJsonArray tasks = data.value(u"tasks"_s).toArray();
    QHash<QString, bool> closedById;
    for (const QJsonValue &value : std::as_const(tasks)) {
        const QJsonObject task = value.toObject();
        const QJsonValue id = task.value(u"id"_s);
        if (id.isString() && !closedById.contains(id.toString()))
            closedById.insert(id.toString(), isClosedRaw(task.value(u"status"_s)));
    }
    if (!closedById.value(closedTaskId, false))
        return;

    QStringList released;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        QJsonObject task = tasks.at(i).toObject();
        const QJsonValue id = task.value(u"id"_s);
        if (!id.isString() || id.toString() == closedTaskId || task.value(u"status"_s) != QJsonValue(u"waiting"_s))
            continue;
        const QJsonArray blockers = task.value(u"blockedBy"_s).toArray();
        if (!blockers.contains(QJsonValue(closedTaskId)))
            continue;
        bool allClosed = true;
        for (const QJsonValue &blocker : blockers)
            allClosed = allClosed && closedById.value(blocker.toString(), true);
        if (!allClosed || recordEditRefusal(store, data, u"tasks", task))
            continue;
        task.insert(u"status"_s, u"todo"_s);
        tasks.replace(i, task);
        released.append(id.toString());
    }
    if (released.isEmpty())
        return;
    data.insert(u"tasks"_s, tasks);

    for (const QString &id : std::as_const(released)) {
        const auto task = Store::rawRecord(u"tasks", id, data);
        const QJsonValue title = task ? task->value(u"title"_s) : QJsonValue();
        const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, u"tasks"_s}, {u"id"_s, id},
                               {u"before"_s, QJsonObject{{u"status"_s, u"waiting"_s}}}};
        store.makeAuditEntry((title.isString() ? title.toString() : u"Task"_s)
                                 + u": ready — everything it waited on is done"_s,
                             std::nullopt, u"task"_s, id, undo, Store::kUndoSizeLimit, true, data);
    }
}

} // namespace vuvodozu
