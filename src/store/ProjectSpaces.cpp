#include "store/ProjectSpaces.h"

#include "model/TeamIdentity.h"
#include "store/Projects.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/StoredDate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

using RecordReferences::indexOfId;

QStringList textsOf(const QJsonValue &value)
{
    QStringList texts;
    for (const QJsonValue &each : value.toArray()) {
        if (each.isString())
            texts.append(each.toString());
    }
    return texts;
}

struct Carving
{
    QString marfoldId;
    QString referenceId;
    QStringList movedTaskIds;
};

// Moves the project with its tasks of the home folder into a new folder and
// files a reference in the home folder; none, changing nothing, when the
// project, its home or the home's record is missing, or a folder is the
// project's space already.
std::optional<Carving> carveProjectSpace(QJsonObject &data, const QString &projectId, const QString &newMarfoldId,
                                         const QString &referenceId, const std::optional<QString> &memberId,
                                         const QString &time)
{
    QJsonArray projects = data.value(u"projects"_s).toArray();
    const qsizetype projectIndex = indexOfId(projects, projectId);
    if (projectIndex < 0)
        return std::nullopt;
    QJsonObject project = projects.at(projectIndex).toObject();
    const QJsonValue sourceValue = project.value(u"marfoldId"_s);
    if (!sourceValue.isString())
        return std::nullopt;
    const QString sourceId = sourceValue.toString();
    QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
    const qsizetype sourceIndex = indexOfId(folders, sourceId);
    if (sourceIndex < 0)
        return std::nullopt;
    for (const QJsonValue &folder : std::as_const(folders)) {
        if (folder.toObject().value(u"projectSpace"_s) == QJsonValue(projectId))
            return std::nullopt;
    }
    QJsonObject source = folders.at(sourceIndex).toObject();
    QStringList sourceTaskIds = textsOf(source.value(u"taskIds"_s));

    // Only the project's tasks at home move; one filed in another folder stays there.
    QJsonArray tasks = data.value(u"tasks"_s).toArray();
    QStringList moved;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        QJsonObject task = tasks.at(i).toObject();
        if (task.value(u"projectId"_s) != QJsonValue(projectId))
            continue;
        const QString taskId = task.value(u"id"_s).toString();
        const bool atHome = task.value(u"marfoldId"_s) == QJsonValue(sourceId) || sourceTaskIds.contains(taskId);
        if (!atHome)
            continue;
        task.insert(u"marfoldId"_s, newMarfoldId);
        tasks.replace(i, task);
        moved.append(taskId);
    }
    if (!moved.isEmpty()) {
        QJsonArray keptIds;
        for (const QJsonValue &id : source.value(u"taskIds"_s).toArray()) {
            if (!id.isString() || !moved.contains(id.toString()))
                keptIds.append(id);
        }
        source.insert(u"taskIds"_s, keptIds);
        folders.replace(sourceIndex, source);
        data.insert(u"tasks"_s, tasks);
    }

    const QString projectName = project.value(u"name"_s).toString();
    const QJsonValue category = source.value(u"category"_s);
    QJsonObject space{{u"id"_s, newMarfoldId},
                      {u"name"_s, projectName.isEmpty() ? u"Shared Project"_s : projectName},
                      {u"category"_s, category.isString() ? category.toString() : u"other"_s},
                      {u"taskIds"_s, QJsonArray::fromStringList(moved)},
                      {u"projectSpace"_s, projectId},
                      {u"origin"_s, u"manual"_s},
                      {u"createdAt"_s, time},
                      {u"carvedFrom"_s, sourceId}};
    if (source.contains(u"tint"_s) && !source.value(u"tint"_s).isNull())
        space.insert(u"tint"_s, source.value(u"tint"_s));
    folders.append(space);
    data.insert(u"vuvodozu"_s, folders);

    project.insert(u"marfoldId"_s, newMarfoldId);
    project.insert(u"updatedAt"_s, time);
    projects.replace(projectIndex, project);
    data.insert(u"projects"_s, projects);

    QJsonObject reference{{u"id"_s, referenceId},         {u"projectId"_s, projectId},
                          {u"sourceMarfoldId"_s, newMarfoldId}, {u"marfoldId"_s, sourceId},
                          {u"createdAt"_s, time},         {u"placedVia"_s, u"carve"_s}};
    if (memberId)
        reference.insert(u"memberId"_s, *memberId);
    QJsonArray references = data.value(u"projectRefs"_s).toArray();
    references.append(reference);
    data.insert(u"projectRefs"_s, references);
    return Carving{newMarfoldId, referenceId, moved};
}

std::optional<QString> carve(Store &store, const QString &projectId, const FolderShareRoleLookup &role)
{
    const std::optional<Project> found = project(store, projectId);
    if (!found)
        return std::nullopt;
    if (found->marfoldId && projectSpaceID(store, *found->marfoldId) == projectId)
        return found->marfoldId;
    if (role) {
        const std::optional<FolderShareRole> mine = role(found->marfoldId);
        if (mine == FolderShareRole::editor || mine == FolderShareRole::viewer)
            return std::nullopt;
    }
    if (store.editRefusal(found->marfoldId))
        return std::nullopt;

    const QString newMarfoldId = store.newID(u"marfold");
    const QString referenceId = store.newID(u"pref");
    const std::optional<QString> memberId = TeamIdentity::shared().memberId();
    const QString time = storedDateTimeText(store.now());

    // The edit may run again when the store merges, long after this returns.
    const auto made = std::make_shared<bool>(false);
    const bool kept = store.tryChange(
        [&store, projectId, newMarfoldId, referenceId, memberId, time, made](QJsonObject &tree) {
            *made = false;
            QJsonObject data = tree.value(u"data"_s).toObject();
            const std::optional<Carving> carving =
                carveProjectSpace(data, projectId, newMarfoldId, referenceId, memberId, time);
            if (!carving)
                return;
            const QJsonObject carvedProject = data.value(u"projects"_s).toArray().at(
                indexOfId(data.value(u"projects"_s).toArray(), projectId)).toObject();
            const qsizetype count = carving->movedTaskIds.size();
            const QString detail =
                QString::number(count) + (count == 1 ? u" task"_s : u" tasks"_s) + u" moved with it"_s;
            store.makeAuditEntry(u"Shared project space for "_s + carvedProject.value(u"name"_s).toString(), detail,
                                 u"project"_s, projectId, std::nullopt, Store::kUndoSizeLimit, true, data);
            tree.insert(u"data"_s, data);
            *made = true;
        });
    if (!kept || !*made)
        return std::nullopt;
    return newMarfoldId;
}

} // namespace

std::optional<QString> makeProjectSpace(Store &store, const QString &projectId, const FolderShareRoleLookup &role)
{
    const StoreSteps::StepInfo info{u"Make Project Space"_s, std::nullopt, EntryTarget{u"project"_s, projectId},
                                    std::nullopt};
    return StoreSteps::recorded(store, info, [&] { return carve(store, projectId, role); });
}

std::optional<QString> removeProjectRef(Store &store, const QString &referenceId)
{
    const QJsonArray current = store.rawList(u"projectRefs");
    const qsizetype found = indexOfId(current, referenceId);
    if (found < 0)
        return std::nullopt;
    const QJsonValue folder = current.at(found).toObject().value(u"marfoldId"_s);
    if (const auto refusal = store.editRefusal(folder.isString() ? std::optional(folder.toString()) : std::nullopt))
        return refusal;

    store.change([&store, referenceId](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        const QJsonValue listValue = data.value(u"projectRefs"_s);
        if (!listValue.isArray())
            return;
        QJsonArray references = listValue.toArray();
        for (const QJsonValue &each : std::as_const(references)) {
            if (!each.isObject())
                return;
        }
        const qsizetype index = indexOfId(references, referenceId);
        if (index < 0)
            return;
        const QJsonObject removed = references.at(index).toObject();
        references.removeAt(index);
        data.insert(u"projectRefs"_s, references);
        const QJsonValue projectId = removed.value(u"projectId"_s);
        const QJsonObject undo{{u"how"_s, u"record"_s},
                               {u"list"_s, u"projectRefs"_s},
                               {u"id"_s, referenceId},
                               {u"before"_s, removed},
                               {u"at"_s, index}};
        store.makeAuditEntry(u"Removed a project from a folder"_s, std::nullopt, u"project"_s,
                             projectId.isString() ? projectId.toString() : referenceId, undo, Store::kUndoSizeLimit,
                             true, data);
        tree.insert(u"data"_s, data);
    });
    return std::nullopt;
}

bool hasMarfold(const Store &store, const std::optional<QString> &marfoldId)
{
    return marfoldId && store.marfold(*marfoldId).has_value();
}

bool isProjectSpace(const Store &store, const QString &marfoldId)
{
    return projectSpaceID(store, marfoldId).has_value();
}

bool canStartProject(const Store &store, const QString &marfoldId)
{
    return hasMarfold(store, marfoldId) && !store.editRefusal(marfoldId) && !isProjectSpace(store, marfoldId);
}

} // namespace vuvodozu
