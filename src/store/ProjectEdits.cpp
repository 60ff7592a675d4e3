#include "store/ProjectEdits.h"

#include "model/Category.h"
#include "model/TeamIdentity.h"
#include "store/FolderLists.h"
#include "store/Projects.h"
#include "store/Store.h"
#include "store/StoredDate.h"

#include <QJsonArray>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

constexpr qsizetype kProjectNameLimit = 120;
constexpr qsizetype kTaskTitleLimit = 300;

QJsonObject createdUndo(const QString &list, const QString &id, const QJsonObject &after,
                        const std::optional<QJsonArray> &refs = std::nullopt)
{
    QJsonObject undo{{u"how"_s, u"created"_s}, {u"list"_s, list}, {u"id"_s, id}, {u"after"_s, after}};
    if (refs)
        undo.insert(u"refs"_s, *refs);
    return undo;
}

// The id only when the record now in its list is the one this call wrote:
// the edit may have been dropped, or found the id taken.
std::optional<QString> writtenID(const Store &store, bool kept, QStringView list, const QString &id,
                                 const QJsonObject &written)
{
    if (kept && store.currentRecord(list, id) == written)
        return id;
    return std::nullopt;
}

qsizetype indexOfObjectWithId(const QJsonArray &records, const QString &id)
{
    for (qsizetype index = 0; index < records.size(); ++index) {
        const QJsonValue recordId = records.at(index).toObject().value(u"id");
        if (recordId.isString() && recordId.toString() == id)
            return index;
    }
    return -1;
}

std::optional<QString> homeOf(const Store &store, const QString &projectId)
{
    const auto record = store.currentRecord(u"projects", projectId);
    if (!record)
        return std::nullopt;
    const QJsonValue home = record->value(u"marfoldId");
    return home.isString() ? std::optional<QString>(home.toString()) : std::nullopt;
}

QString nameOr(const QJsonValue &name, const QString &fallback)
{
    return name.isString() ? name.toString() : fallback;
}

// A flag edit that changes nothing when the stored flag already says so; an
// absent or non-flag value counts as off.
bool flagDiffers(const QJsonObject &project, const QString &key, bool flag)
{
    const QJsonValue stored = project.value(key);
    if (stored.isBool())
        return stored.toBool() != flag;
    return flag;
}

} // namespace

ProjectWriteResult createProject(Store &store, const QString &marfoldId, const QString &name,
                                 const QStringList &columnNames, const QList<ProjectMember> &members,
                                 const std::optional<QDateTime> &dueAt)
{
    if (const auto refusal = store.editRefusal(marfoldId))
        return std::unexpected(*refusal);
    const QString id = store.newID(u"project");
    const QString trimmed = name.trimmed();
    const QString projectName = trimmed.isEmpty() ? u"Untitled Project"_s : trimmed.left(kProjectNameLimit);
    const QStringList names = columnNames.isEmpty() ? QStringList{u"To Do"_s} : columnNames;
    QStringList columnIds;
    for (qsizetype index = 0; index < names.size(); ++index)
        columnIds.append(store.newID(u"col"));
    QJsonObject object = Project::makeObject(id, marfoldId, projectName, members, names, columnIds,
                                             storedDateTimeText(store.now()), TeamIdentity::shared().memberId());
    if (dueAt)
        object.insert(u"dueAt"_s, dateKey(*dueAt));

    const bool kept = store.tryChange([&store, id, object, projectName](QJsonObject &tree) {
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        const QJsonValue list = data.value(u"projects"_s);
        if (!list.isUndefined() && !list.isArray())
            return;
        QJsonArray projects = list.toArray();
        if (indexOfObjectWithId(projects, id) >= 0)
            return;
        projects.append(object);
        data.insert(u"projects"_s, projects);
        store.makeAuditEntry(u"Added project: "_s + projectName, std::nullopt, u"project"_s, id,
                             createdUndo(u"projects"_s, id, object), Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
    });
    return writtenID(store, kept, u"projects", id, object);
}

ProjectWriteResult addProjectTask(Store &store, const ProjectTaskDraft &draft)
{
    const std::optional<Project> home = project(store, draft.projectId);
    if (!home)
        return std::optional<QString>();
    if (const auto refusal = store.editRefusal(home->marfoldId))
        return std::unexpected(*refusal);
    const QString title = draft.title.trimmed().left(kTaskTitleLimit);
    if (title.isEmpty())
        return std::optional<QString>();

    const QString id = store.newID(u"task");
    const auto folder = home->marfoldId ? store.marfold(*home->marfoldId) : std::nullopt;
    const QString category = normalizedCategory(folder ? folder->category.rawValue : kPersonalCategory);

    std::optional<QString> column;
    for (const ProjectColumn &candidate : home->columns) {
        if (draft.columnId && candidate.id == *draft.columnId)
            column = candidate.id;
    }
    if (!column)
        column = home->fallbackColumnID();
    const bool startsDone = column && column == home->doneColumnID();

    QStringList blockers = draft.blockedBy;
    blockers.sort();
    blockers.removeDuplicates();

    const QString now = storedDateTimeText(store.now());
    QJsonObject task{{u"id"_s, id},
                     {u"title"_s, title},
                     {u"category"_s, category},
                     {u"status"_s, startsDone ? u"done"_s : u"todo"_s},
                     {u"blockedBy"_s, QJsonArray::fromStringList(blockers)},
                     {u"links"_s, QJsonArray()},
                     {u"origin"_s, u"manual"_s},
                     {u"priority"_s, u"normal"_s},
                     {u"hardDeadline"_s, false},
                     {u"createdAt"_s, now},
                     {u"projectId"_s, home->id}};
    if (home->marfoldId)
        task.insert(u"marfoldId"_s, *home->marfoldId);
    if (column)
        task.insert(u"projectColumn"_s, *column);
    if (startsDone)
        task.insert(u"completedAt"_s, now);
    if (!draft.assignees.isEmpty()) {
        QJsonArray assignees;
        for (const ProjectMember &member : draft.assignees) {
            QJsonObject assignee{{u"name"_s, member.name}, {u"source"_s, u"team"_s}, {u"memberId"_s, member.memberId}};
            if (!member.email.isEmpty())
                assignee.insert(u"email"_s, member.email);
            assignees.append(assignee);
        }
        task.insert(u"assignees"_s, assignees);
    }
    if (draft.startAt)
        task.insert(u"startAt"_s, dateKey(*draft.startAt));
    if (draft.dueAt) {
        const QDateTime due = draft.startAt ? std::max(*draft.dueAt, *draft.startAt) : *draft.dueAt;
        task.insert(u"dueAt"_s, dateKey(due));
    }

    const QString detail = u"in "_s + home->name;
    const bool kept = store.tryChange([&store, id, task, title, detail](QJsonObject &tree) {
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        if (!data.value(u"tasks"_s).isArray())
            return;
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        if (indexOfObjectWithId(tasks, id) >= 0)
            return;
        tasks.append(task);
        data.insert(u"tasks"_s, tasks);

        QJsonArray refs;
        const QString folderId = task.value(u"marfoldId"_s).toString();
        if (!folderId.isEmpty() && FolderLists::addIDToMarfoldList(id, u"taskIds"_s, folderId, data))
            refs.append(FolderLists::referenceRecord(folderId, u"taskIds"_s, id));
        store.makeAuditEntry(u"Added task: "_s + title, detail, u"task"_s, id,
                             createdUndo(u"tasks"_s, id, task, refs), Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
    });
    return writtenID(store, kept, u"tasks", id, task);
}

ProjectEditResult editProject(Store &store, const QString &projectId, const QStringList &keys,
                              const std::function<QString(const QString &name)> &summary,
                              const std::function<bool(QJsonObject &project)> &mutation)
{
    if (!store.currentRecord(u"projects", projectId))
        return false;
    if (const auto refusal = store.editRefusal(homeOf(store, projectId)))
        return std::unexpected(*refusal);
    const QString now = storedDateTimeText(store.now());
    // The edit may run again when the store merges, long after this returns.
    const auto changed = std::make_shared<bool>(false);
    const bool kept = store.tryChange([&store, projectId, keys, summary, mutation, now, changed](QJsonObject &tree) {
        *changed = false;
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        if (!data.value(u"projects"_s).isArray())
            return;
        QJsonArray projects = data.value(u"projects"_s).toArray();
        const qsizetype index = indexOfObjectWithId(projects, projectId);
        if (index < 0)
            return;
        const QJsonObject original = projects.at(index).toObject();
        QJsonObject before;
        for (const QString &key : keys + QStringList{u"updatedAt"_s})
            before.insert(key, original.contains(key) ? original.value(key) : QJsonValue(QJsonValue::Null));
        QJsonObject edited = original;
        if (!mutation(edited) || edited == original)
            return;
        edited.insert(u"updatedAt"_s, now);
        projects.replace(index, edited);
        data.insert(u"projects"_s, projects);
        const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, u"projects"_s}, {u"id"_s, projectId},
                               {u"before"_s, before}};
        store.makeAuditEntry(summary(nameOr(edited.value(u"name"_s), u"Project"_s)), std::nullopt, u"project"_s,
                             projectId, undo, Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
        *changed = true;
    });
    return kept && *changed;
}

ProjectEditResult renameProject(Store &store, const QString &projectId, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    return editProject(
        store, projectId, {u"name"_s}, [trimmed](const QString &) { return u"Renamed project to "_s + trimmed; },
        [trimmed](QJsonObject &project) {
            if (project.value(u"name"_s) == QJsonValue(trimmed))
                return false;
            project.insert(u"name"_s, trimmed.left(kProjectNameLimit));
            return true;
        });
}

ProjectEditResult setProjectSummary(Store &store, const QString &projectId, const QString &text)
{
    const QString trimmed = text.trimmed();
    return editProject(
        store, projectId, {u"summary"_s}, [](const QString &name) { return name + u": description"_s; },
        [trimmed](QJsonObject &project) {
            if (trimmed.isEmpty())
                project.remove(u"summary"_s);
            else
                project.insert(u"summary"_s, trimmed);
            return true;
        });
}

ProjectEditResult setProjectDue(Store &store, const QString &projectId, const std::optional<QDateTime> &dueAt)
{
    const std::optional<QString> day = dueAt ? std::optional<QString>(dateKey(*dueAt)) : std::nullopt;
    return editProject(
        store, projectId, {u"dueAt"_s},
        [day](const QString &name) { return day ? name + u": due "_s + *day : name + u": no due date"_s; },
        [day](QJsonObject &project) {
            if (day)
                project.insert(u"dueAt"_s, *day);
            else
                project.remove(u"dueAt"_s);
            return true;
        });
}

ProjectEditResult setProjectWebVisible(Store &store, const QString &projectId, bool visible)
{
    return editProject(
        store, projectId, {u"webVisible"_s},
        [visible](const QString &name) {
            return name + (visible ? u": shown in a browser"_s : u": no longer shown in a browser"_s);
        },
        [visible](QJsonObject &project) {
            if (!flagDiffers(project, u"webVisible"_s, visible))
                return false;
            project.insert(u"webVisible"_s, visible);
            return true;
        });
}

ProjectEditResult setProjectWebEditable(Store &store, const QString &projectId, bool editable)
{
    return editProject(
        store, projectId, {u"webEditable"_s},
        [editable](const QString &name) {
            return name + (editable ? u": editable in a browser"_s : u": no longer editable in a browser"_s);
        },
        [editable](QJsonObject &project) {
            if (!flagDiffers(project, u"webEditable"_s, editable))
                return false;
            if (editable)
                project.insert(u"webEditable"_s, true);
            else
                project.remove(u"webEditable"_s);
            return true;
        });
}

ProjectEditResult setProjectPhase(Store &store, const QString &projectId, const std::optional<ProjectPhase> &phase)
{
    return editProject(
        store, projectId, {u"phase"_s},
        [phase](const QString &name) { return name + u": phase "_s + (phase ? title(*phase) : u"automatic"_s); },
        [phase](QJsonObject &project) {
            if (!phase) {
                if (!project.contains(u"phase"_s))
                    return false;
                project.remove(u"phase"_s);
                return true;
            }
            const QString raw = rawValue(*phase);
            if (project.value(u"phase"_s) == QJsonValue(raw))
                return false;
            project.insert(u"phase"_s, raw);
            return true;
        });
}

ProjectEditResult editProjectBoard(Store &store, const QString &projectId, const QString &phrase,
                                   const std::function<QJsonObject(const QJsonObject &project)> &boardChange)
{
    return editProject(
        store, projectId, {u"board"_s}, [phrase](const QString &name) { return name + u": "_s + phrase; },
        [boardChange](QJsonObject &project) {
            if (!boardChange)
                return false;
            // Only "board" is taken over: the undo record keeps nothing else.
            const QJsonObject changed = boardChange(project);
            if (changed.contains(u"board"_s))
                project.insert(u"board"_s, changed.value(u"board"_s));
            else
                project.remove(u"board"_s);
            return true;
        });
}

std::optional<QString> removeProjectRecord(Store &store, QJsonObject &tree, const QString &projectId)
{
    if (!tree.value(u"data"_s).isObject())
        return std::nullopt;
    QJsonObject data = tree.value(u"data"_s).toObject();
    if (!data.value(u"projects"_s).isArray())
        return std::nullopt;
    QJsonArray projects = data.value(u"projects"_s).toArray();
    const qsizetype index = indexOfObjectWithId(projects, projectId);
    if (index < 0)
        return std::nullopt;
    const QJsonObject removed = projects.at(index).toObject();
    const QJsonValue home = removed.value(u"marfoldId"_s);
    if (const auto refusal = store.editRefusal(home.isString() ? std::optional<QString>(home.toString()) : std::nullopt))
        return refusal;
    projects.removeAt(index);
    data.insert(u"projects"_s, projects);
    const QJsonObject undo{{u"how"_s, u"record"_s}, {u"list"_s, u"projects"_s}, {u"id"_s, projectId},
                           {u"before"_s, removed}, {u"at"_s, index}};
    store.makeAuditEntry(u"Deleted project: "_s + nameOr(removed.value(u"name"_s), u"Project"_s), std::nullopt,
                         u"project"_s, projectId, undo, Store::kUndoSizeLimit, true, data);
    tree.insert(u"data"_s, data);
    return std::nullopt;
}

} // namespace vuvodozu
