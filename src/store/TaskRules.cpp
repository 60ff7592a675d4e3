#include "store/TaskRules.h"

#include "model/Texts.h"
#include "store/EditLog.h"
#include "store/JsonScan_p.h"
#include "store/RawValues.h"
#include "store/Store.h"

#include <QHash>
#include <QJsonArray>
#include <QMutex>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

bool isClosedText(const QString &status)
{
    return status == u"done" || status == u"cancelled";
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
        shown.append(quoted(openTitles.at(i)));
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

namespace {

using namespace jsonscan;

// Hash 0 marks an entry without a text id.
quint64 idHash(quint64 hash)
{
    return hash == 0 ? 1 : hash;
}

quint64 idHash(QStringView id)
{
    return idHash(textHash(id));
}

// The "steps" of an entry when every one is an object; null otherwise.
const Storage *objectSteps(const Storage *task)
{
    const Element *steps = member(task, QLatin1StringView("steps"));
    if (!steps || !isArray(*steps))
        return nullptr;
    const Storage *list = containerOf(*steps);
    if (!list)
        return nullptr;
    for (const Element &step : list->elements) {
        if (!isObject(step))
            return nullptr;
    }
    return list;
}

const Storage *entryAt(const QJsonArray &tasks, qsizetype index)
{
    const Element *e = elementAt(jsonStorage(tasks), index);
    return e && isObject(*e) ? containerOf(*e) : nullptr;
}

} // namespace

void TaskLinks::readEntry(const QJsonArray &tasks, qsizetype i)
{
    // Each entry is listed once under a hash, however often it names the task.
    const auto addOnce = [](QList<Link> &links, quint64 hash, qsizetype index) {
        if (links.isEmpty() || links.last().index != index || links.last().hash != hash)
            links.append({hash, index});
    };
    const Storage *d = jsonStorage(tasks);
    const Element &e = d->elements.at(i);
    m_idHashes[i] = 0;
    if (!isObject(e)) {
        ++m_nonObjects;
        return;
    }
    const Storage *task = containerOf(e);
    const Element *id = member(task, QLatin1StringView("id"));
    if (id && isText(*id))
        m_idHashes[i] = idHash(textHash(task, *id));
    if (const Storage *steps = objectSteps(task)) {
        for (const Element &step : steps->elements) {
            const Storage *object = containerOf(step);
            const Element *linked = member(object, QLatin1StringView("taskId"));
            if (linked && isText(*linked))
                addOnce(m_stepLinks, idHash(textHash(object, *linked)), i);
        }
    }
    const Element *blockers = member(task, QLatin1StringView("blockedBy"));
    if (blockers && isArray(*blockers)) {
        if (const Storage *list = containerOf(*blockers)) {
            for (const Element &blocker : list->elements) {
                if (isText(blocker))
                    addOnce(m_waitingOn, idHash(textHash(list, blocker)), i);
            }
        }
    }
}

TaskLinks TaskLinks::read(const QJsonArray &tasks)
{
    // The list read last, held so none of its records can go away while
    // kept: a record of the new list stored at the same place as one of the
    // held list is that very record, unchanged. A change then rereads only
    // the records it wrote instead of the whole list.
    static QMutex lock;
    static QJsonArray heldTasks;
    static TaskLinks heldLinks;
    constexpr qsizetype kMostRereads = 256;

    const Storage *d = jsonStorage(tasks);
    if (!d)
        return TaskLinks();
    QMutexLocker locker(&lock);
    const Storage *held = jsonStorage(heldTasks);
    if (held == d)
        return heldLinks;

    QList<qsizetype> changed;
    if (held && held->elements.size() == d->elements.size()) {
        for (qsizetype i = 0; i < d->elements.size() && changed.size() <= kMostRereads; ++i) {
            if (!elementsEqual(tasks, i, heldTasks, i))
                changed.append(i);
        }
    }

    TaskLinks links;
    if (held && held->elements.size() == d->elements.size() && changed.size() <= kMostRereads) {
        links = heldLinks;
        for (const qsizetype i : std::as_const(changed)) {
            if (!isObject(held->elements.at(i)))
                --links.m_nonObjects;
        }
        const auto rewritten = [&changed](const Link &link) {
            return std::binary_search(changed.begin(), changed.end(), link.index);
        };
        links.m_stepLinks.removeIf(rewritten);
        links.m_waitingOn.removeIf(rewritten);
        for (const qsizetype i : std::as_const(changed))
            links.readEntry(tasks, i);
        const auto byIndex = [](const Link &a, const Link &b) { return a.index < b.index; };
        std::stable_sort(links.m_stepLinks.begin(), links.m_stepLinks.end(), byIndex);
        std::stable_sort(links.m_waitingOn.begin(), links.m_waitingOn.end(), byIndex);
    } else {
        links.m_idHashes.resize(d->elements.size());
        for (qsizetype i = 0; i < d->elements.size(); ++i) {
            prefetchAhead(d, i);
            links.readEntry(tasks, i);
        }
    }
    heldTasks = tasks;
    heldLinks = links;
    return links;
}

qsizetype TaskLinks::firstIndex(const QJsonArray &tasks, QStringView id) const
{
    const quint64 hash = idHash(id);
    for (qsizetype i = 0; i < m_idHashes.size(); ++i) {
        if (m_idHashes.at(i) != hash)
            continue;
        const Storage *task = entryAt(tasks, i);
        const Element *own = member(task, QLatin1StringView("id"));
        if (own && textEquals(task, *own, id))
            return i;
    }
    return -1;
}

std::optional<QString> TaskLinks::status(const QJsonArray &tasks, QStringView id) const
{
    const qsizetype index = firstIndex(tasks, id);
    if (index < 0)
        return std::nullopt;
    const Storage *task = entryAt(tasks, index);
    const Element *status = member(task, QLatin1StringView("status"));
    return status && isText(*status) ? textAt(task, *status) : u"todo"_s;
}

QHash<QString, QString> TaskLinks::stepStatuses(const QJsonArray &tasks, const QJsonObject &task) const
{
    QHash<QString, QString> statuses;
    const Storage *steps = objectSteps(jsonStorage(task));
    if (!steps)
        return statuses;
    for (const Element &step : steps->elements) {
        const Storage *object = containerOf(step);
        const Element *linked = member(object, QLatin1StringView("taskId"));
        if (!linked || !isText(*linked))
            continue;
        const QString id = textAt(object, *linked);
        if (statuses.contains(id))
            continue;
        if (const auto status = this->status(tasks, id))
            statuses.insert(id, *status);
    }
    return statuses;
}

QList<qsizetype> TaskLinks::stepLinks(const QJsonArray &tasks, QStringView id) const
{
    const quint64 hash = idHash(id);
    QList<qsizetype> entries;
    for (const Link &link : m_stepLinks) {
        if (link.hash != hash || (!entries.isEmpty() && entries.last() == link.index))
            continue;
        const Storage *steps = objectSteps(entryAt(tasks, link.index));
        if (!steps)
            continue;
        const bool names = std::any_of(steps->elements.begin(), steps->elements.end(), [&](const Element &step) {
            const Storage *object = containerOf(step);
            const Element *linked = member(object, QLatin1StringView("taskId"));
            return linked && textEquals(object, *linked, id);
        });
        if (names)
            entries.append(link.index);
    }
    return entries;
}

QList<qsizetype> TaskLinks::waitingOn(const QJsonArray &tasks, QStringView id) const
{
    const quint64 hash = idHash(id);
    QList<qsizetype> entries;
    for (const Link &link : m_waitingOn) {
        if (link.hash != hash || (!entries.isEmpty() && entries.last() == link.index))
            continue;
        const Element *blockers = member(entryAt(tasks, link.index), QLatin1StringView("blockedBy"));
        if (blockers && isArray(*blockers) && containsText(containerOf(*blockers), id))
            entries.append(link.index);
    }
    return entries;
}

void releaseWaitingTasks(Store &store, const QString &closedTaskId, QJsonObject &data)
{
    TaskLinks links = TaskLinks::read(data.value(u"tasks"_s).toArray());
    releaseWaitingTasks(store, closedTaskId, data, links);
}

void releaseWaitingTasks(Store &store, const QString &closedTaskId, QJsonObject &data, const TaskLinks &links)
{
    struct Released
    {
        qsizetype index;
        QString id;
        QJsonObject task;
    };
    QList<Released> released;
    {
        const QJsonArray tasks = data.value(u"tasks"_s).toArray();
        const auto closed = [&](const QString &id) {
            const auto status = links.status(tasks, id);
            return status && isClosedText(*status);
        };
        if (!closed(closedTaskId))
            return;
        const QList<qsizetype> waiting = links.waitingOn(tasks, closedTaskId);
        if (waiting.isEmpty())
            return;
        for (const qsizetype i : waiting) {
            QJsonObject task = tasks.at(i).toObject();
            const QJsonValue id = task.value(u"id"_s);
            if (!id.isString() || id.toString() == closedTaskId
                || task.value(u"status"_s) != QJsonValue(u"waiting"_s))
                continue;
            const QJsonArray blockers = task.value(u"blockedBy"_s).toArray();
            // A blocker naming no task counts as closed.
            const bool allClosed = std::all_of(blockers.begin(), blockers.end(), [&](const QJsonValue &blocker) {
                const auto status = links.status(tasks, blocker.toString());
                return !status || isClosedText(*status);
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
    for (const Released &entry : std::as_const(released))
        tasks.replace(entry.index, entry.task);
    data.insert(u"tasks"_s, tasks);
    tasks = QJsonArray();

    for (const Released &entry : std::as_const(released)) {
        const QString &id = entry.id;
        QJsonValue title;
        qsizetype first = -1;
        {
            const QJsonArray written = data.value(u"tasks"_s).toArray();
            first = links.firstIndex(written, id);
            if (first >= 0)
                title = written.at(first).toObject().value(u"title"_s);
        }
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
