#include "store/ProjectMove.h"

#include "model/ProjectLookups.h"
#include "model/Texts.h"
#include "store/FolderLists.h"
#include "store/Projects.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoredDate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kProjects = u"projects"_s;
const QString kTasks = u"tasks"_s;
const QString kEvents = u"events"_s;
const QString kFolders = u"vuvodozu"_s;
const QString kTaskIds = u"taskIds"_s;
const QString kEventIds = u"eventIds"_s;
const QString kMarfoldId = u"marfoldId"_s;
const QString kProjectGone = u"That project is gone."_s;
const QString kFolderGone = u"That folder is gone."_s;
const QString kNotMoved = u"The project could not be moved."_s;

using RecordReferences::textOf;

QStringList sortedIds(const QSet<QString> &ids)
{
    QStringList list(ids.cbegin(), ids.cend());
    std::sort(list.begin(), list.end());
    return list;
}

QJsonArray withoutIds(const QJsonArray &ids, const QSet<QString> &drop)
{
    QJsonArray kept;
    for (const QJsonValue &id : ids) {
        if (!(id.isString() && drop.contains(id.toString())))
            kept.append(id);
    }
    return kept;
}

QJsonArray withIds(QJsonArray ids, const QStringList &add)
{
    for (const QString &id : add) {
        if (!ids.contains(QJsonValue(id)))
            ids.append(id);
    }
    return ids;
}

bool listsAny(const QJsonValue &ids, const QSet<QString> &candidates)
{
    if (candidates.isEmpty() || !ids.isArray())
        return false;
    const QJsonArray array = ids.toArray();
    return std::any_of(array.cbegin(), array.cend(),
                       [&](const QJsonValue &id) { return id.isString() && candidates.contains(id.toString()); });
}

void addOnce(QStringList &folders, const std::optional<QString> &folder)
{
    if (folder && !folder->isEmpty() && !folders.contains(*folder))
        folders.append(*folder);
}

// Every folder the move writes into: the old home, the target, the folders
// the moved records belong to now, and the folders whose id lists change.
QStringList touchedFolders(const QJsonObject &data, const std::optional<QString> &home, const QString &target,
                           const QSet<QString> &tasks, const QSet<QString> &events)
{
    QStringList folders;
    addOnce(folders, home);
    addOnce(folders, target);
    for (const auto &[list, candidates] : {std::pair(kTasks, &tasks), std::pair(kEvents, &events)}) {
        for (const QJsonValue &value : data.value(list).toArray()) {
            const QJsonObject record = value.toObject();
            const auto id = textOf(record, "id"_L1);
            if (id && candidates->contains(*id))
                addOnce(folders, textOf(record, "marfoldId"_L1));
        }
    }
    for (const QJsonValue &value : data.value(kFolders).toArray()) {
        const QJsonObject folder = value.toObject();
        if (listsAny(folder.value(kTaskIds), tasks) || listsAny(folder.value(kEventIds), events))
            addOnce(folders, textOf(folder, "id"_L1));
    }
    return folders;
}

std::optional<QString> gateRefusal(const Store &store, const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (auto refusal = store.editRefusal(folder))
            return refusal;
    }
    return std::nullopt;
}

struct MoveInput
{
    QString projectId;
    QString target;
    QSet<QString> tasks;
    QSet<QString> events;
    QStringList sortedTasks;
    QStringList sortedEvents;
    QString group;
};

// The change-log entry of one step of the move: a "field" record that also
// keeps what the move wrote, so undoing after a later edit of the same keys
// refuses instead of overwriting it.
void logStep(Store &store, const QString &summary, const QString &kind, const QString &list, const QString &id,
             const QJsonObject &before, const QJsonObject &after, const QString &group, QJsonObject &data)
{
    const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, list}, {u"id"_s, id}, {u"before"_s, before},
                           {u"after"_s, after}};
    store.makeAuditEntry(summary, std::nullopt, kind, id, undo, Store::kUndoSizeLimit, true, data);
    FolderLists::markStructureEdit(data, group);
}

// The edit itself; answers its refusal, and then `data` must not be written.
std::optional<QString> moveInData(Store &store, const MoveInput &in, QJsonObject &data)
{
    QJsonArray projects = data.value(kProjects).toArray();
    const qsizetype projectIndex = RecordReferences::indexOfId(projects, in.projectId);
    if (!data.value(kProjects).isArray() || projectIndex < 0)
        return kProjectGone;
    QJsonArray folders = data.value(kFolders).toArray();
    const qsizetype targetIndex = RecordReferences::indexOfId(folders, in.target);
    if (targetIndex < 0)
        return kFolderGone;

    const QJsonObject project = projects.at(projectIndex).toObject();
    // Asked again on the tree the edit gets: it may be another program's version.
    const auto home = textOf(project, "marfoldId"_L1);
    if (auto refusal = gateRefusal(store, touchedFolders(data, home, in.target, in.tasks, in.events)))
        return refusal;

    const QString projectName = textOf(project, "name"_L1).value_or(u"Project"_s);
    const QString targetName = textOf(folders.at(targetIndex).toObject(), "name"_L1).value_or(u"folder"_s);
    const QString now = storedDateTimeText(store.now());

    for (const auto &[list, candidates, kind] :
         {std::tuple(kTasks, &in.tasks, u"task"_s), std::tuple(kEvents, &in.events, u"event"_s)}) {
        if (!data.contains(list))
            continue;
        QJsonArray records = data.value(list).toArray();
        for (qsizetype i = 0; i < records.size(); ++i) {
            QJsonObject record = records.at(i).toObject();
            const auto id = textOf(record, "id"_L1);
            if (!id || !candidates->contains(*id) || record.value(kMarfoldId) == QJsonValue(in.target))
                continue;
            const QJsonObject before = Store::fieldSnapshot(record, {kMarfoldId});
            record.insert(kMarfoldId, in.target);
            records.replace(i, record);
            data.insert(list, records);
            logStep(store, textOf(record, "title"_L1).value_or(u"Item"_s) + u": moved with project "_s + quoted(projectName),
                    kind, list, *id, before, Store::fieldSnapshot(record, {kMarfoldId}), in.group, data);
        }
    }

    for (qsizetype i = 0; i < folders.size(); ++i) {
        QJsonObject folder = folders.at(i).toObject();
        const auto folderId = textOf(folder, "id"_L1);
        // A folder without an id could not be put back by undo; it holds no lists we keep.
        if (!folderId)
            continue;
        const bool isTarget = *folderId == in.target;
        const QJsonArray oldTasks = folder.value(kTaskIds).toArray();
        const std::optional<QJsonArray> oldEvents =
            folder.value(kEventIds).isArray() ? std::optional(folder.value(kEventIds).toArray()) : std::nullopt;
        QJsonArray newTasks;
        std::optional<QJsonArray> newEvents = oldEvents;
        if (isTarget) {
            newTasks = withIds(oldTasks, in.sortedTasks);
            if (!in.events.isEmpty())
                newEvents = withIds(oldEvents.value_or(QJsonArray()), in.sortedEvents);
        } else {
            newTasks = withoutIds(oldTasks, in.tasks);
            if (oldEvents)
                newEvents = withoutIds(*oldEvents, in.events);
        }
        if (newTasks == oldTasks && newEvents == oldEvents)
            continue;
        const QJsonObject before = Store::fieldSnapshot(folder, {kTaskIds, kEventIds});
        folder.insert(kTaskIds, newTasks);
        if (newEvents)
            folder.insert(kEventIds, *newEvents);
        folders.replace(i, folder);
        data.insert(kFolders, folders);
        const QString name = textOf(folder, "name"_L1).value_or(u"Folder"_s);
        logStep(store,
                name + u": project "_s + quoted(projectName) + (isTarget ? u" moved in"_s : u" moved out"_s),
                u"marfold"_s, kFolders, *folderId, before, Store::fieldSnapshot(folder, {kTaskIds, kEventIds}),
                in.group, data);
    }

    if (data.value(kProjects).isArray())
        projects = data.value(kProjects).toArray();
    const qsizetype index = RecordReferences::indexOfId(projects, in.projectId);
    if (index < 0)
        return kProjectGone;
    QJsonObject moved = projects.at(index).toObject();
    const QStringList projectKeys{kMarfoldId, u"updatedAt"_s};
    const QJsonObject before = Store::fieldSnapshot(moved, projectKeys);
    moved.insert(kMarfoldId, in.target);
    moved.insert(u"updatedAt"_s, now);
    projects.replace(index, moved);
    data.insert(kProjects, projects);
    logStep(store, u"Moved project "_s + quoted(projectName) + u" to "_s + targetName, u"project"_s, kProjects,
            in.projectId, before, Store::fieldSnapshot(moved, projectKeys), in.group, data);
    return std::nullopt;
}

} // namespace

ProjectMoveResult moveProjectToMarfold(Store &store, const QString &projectId, const QString &targetMarfoldId)
{
    // The raw record, so a project whose name is missing can still move.
    const auto record = store.currentRecord(kProjects, projectId);
    if (!record)
        return {{}, {}, kProjectGone};
    if (!store.marfold(targetMarfoldId))
        return {{}, {}, kFolderGone};
    const auto home = textOf(*record, "marfoldId"_L1);
    if (home == targetMarfoldId)
        return {};

    Project lookup;
    lookup.id = projectId;
    lookup.marfoldId = home;
    MoveInput in;
    in.projectId = projectId;
    in.target = targetMarfoldId;
    for (const WorkTask &task : tasksInProject(store, lookup))
        in.tasks.insert(task.id);
    for (const CalendarEvent &event : eventsInProject(store, lookup))
        in.events.insert(event.id);
    in.sortedTasks = sortedIds(in.tasks);
    in.sortedEvents = sortedIds(in.events);

    if (auto refusal = gateRefusal(store, touchedFolders(store.data(), home, targetMarfoldId, in.tasks, in.events)))
        return {{}, {}, refusal};

    in.group = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    auto refusal = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, in, refusal](QJsonObject &tree) {
        refusal->reset();
        if (!tree.value(u"data"_s).isObject()) {
            *refusal = kProjectGone;
            return;
        }
        QJsonObject data = tree.value(u"data"_s).toObject();
        if ((*refusal = moveInData(store, in, data)))
            return;
        tree.insert(u"data"_s, data);
    });
    if (!*refusal && !kept)
        *refusal = store.problem().value_or(kNotMoved);
    return {in.sortedTasks, in.sortedEvents, *refusal};
}

} // namespace vuvodozu
