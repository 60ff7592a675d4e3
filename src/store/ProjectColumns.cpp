#include "store/ProjectColumns.h"

#include "store/Projects.h"
#include "store/Store.h"
#include "store/StoredDate.h"

#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

constexpr qsizetype kColumnNameLimit = 60;

bool hasId(const QJsonValue &column, const QString &id)
{
    const QJsonValue columnId = column.toObject().value(u"id");
    return columnId.isString() && columnId.toString() == id;
}

// The first element with this text id: a column, or a record of a list.
qsizetype indexOfColumn(const QJsonArray &columns, const QString &id)
{
    for (qsizetype index = 0; index < columns.size(); ++index) {
        if (hasId(columns.at(index), id))
            return index;
    }
    return -1;
}

// Anything but an array reads as no columns at all.
QJsonArray storedColumns(const QJsonObject &project)
{
    return project.value(u"columns").toArray();
}

QString textOr(const QJsonValue &value, const QString &fallback)
{
    return value.isString() ? value.toString() : fallback;
}

bool isTaskInColumn(const QJsonObject &task, const QString &projectId, const QString &columnId)
{
    return task.value(u"projectId") == QJsonValue(projectId) && task.value(u"projectColumn") == QJsonValue(columnId);
}

} // namespace

QString cleanColumnName(const QString &name)
{
    QString cleaned = name.trimmed();
    if (cleaned.size() > kColumnNameLimit) {
        // Never leave half of a surrogate pair at the end.
        const qsizetype cut = cleaned.at(kColumnNameLimit - 1).isHighSurrogate() ? kColumnNameLimit - 1
                                                                                  : kColumnNameLimit;
        cleaned.truncate(cut);
        cleaned = cleaned.trimmed();
    }
    return cleaned.isEmpty() ? u"Untitled"_s : cleaned;
}

QJsonArray insertProjectColumn(QJsonArray columns, const QString &id, const QString &name,
                               std::optional<qsizetype> position)
{
    const QJsonObject column{{u"id"_s, id}, {u"name"_s, cleanColumnName(name)}};
    const qsizetype at = position ? std::clamp<qsizetype>(*position, 0, columns.size()) : columns.size();
    columns.insert(at, column);
    return columns;
}

QJsonArray renameColumnEntries(QJsonArray columns, const QString &id, const QString &name)
{
    const QString cleaned = cleanColumnName(name);
    for (qsizetype index = 0; index < columns.size(); ++index) {
        if (!hasId(columns.at(index), id))
            continue;
        QJsonObject column = columns.at(index).toObject();
        column.insert(u"name"_s, cleaned);
        columns.replace(index, column);
    }
    return columns;
}

QJsonArray moveColumnEntry(QJsonArray columns, const QString &id, qsizetype position)
{
    const qsizetype from = indexOfColumn(columns, id);
    if (from < 0)
        return columns;
    const QJsonValue column = columns.takeAt(from);
    columns.insert(std::clamp<qsizetype>(position, 0, columns.size()), column);
    return columns;
}

std::optional<std::pair<QJsonArray, QString>> removeColumnEntry(const QJsonArray &columns, const QString &id)
{
    QJsonArray remaining;
    bool found = false;
    for (const QJsonValue &column : columns) {
        if (hasId(column, id))
            found = true;
        else
            remaining.append(column);
    }
    if (!found || remaining.isEmpty())
        return std::nullopt;
    const QJsonValue firstId = remaining.first().toObject().value(u"id");
    if (!firstId.isString())
        return std::nullopt;
    return std::pair{remaining, firstId.toString()};
}

ProjectWriteResult addProjectColumn(Store &store, const QString &projectId, const QString &name,
                                    std::optional<qsizetype> position)
{
    const QString id = store.newID(u"col");
    const QString cleaned = cleanColumnName(name);
    const ProjectEditResult result = editProject(
        store, projectId, {u"columns"_s},
        [cleaned](const QString &projectName) { return projectName + u": added column "_s + cleaned; },
        [id, cleaned, position](QJsonObject &project) {
            const QJsonArray columns = storedColumns(project);
            if (indexOfColumn(columns, id) >= 0)
                return false;
            project.insert(u"columns"_s, insertProjectColumn(columns, id, cleaned, position));
            return true;
        });
    if (!result)
        return std::unexpected(result.error());
    // Only an id this call really wrote: the edit may have been dropped or
    // the project may be gone.
    if (!*result)
        return std::optional<QString>();
    const auto stored = store.currentRecord(u"projects", projectId);
    if (!stored || indexOfColumn(storedColumns(*stored), id) < 0)
        return std::optional<QString>();
    return std::optional<QString>(id);
}

ProjectEditResult renameProjectColumn(Store &store, const QString &projectId, const QString &columnId,
                                      const QString &name)
{
    const QString cleaned = cleanColumnName(name);
    return editProject(
        store, projectId, {u"columns"_s},
        [cleaned](const QString &projectName) { return projectName + u": renamed column to "_s + cleaned; },
        [columnId, cleaned](QJsonObject &project) {
            const QJsonArray columns = storedColumns(project);
            const QJsonArray renamed = renameColumnEntries(columns, columnId, cleaned);
            if (renamed == columns)
                return false;
            project.insert(u"columns"_s, renamed);
            return true;
        });
}

ProjectEditResult moveProjectColumn(Store &store, const QString &projectId, const QString &columnId,
                                    qsizetype position)
{
    return editProject(
        store, projectId, {u"columns"_s},
        [](const QString &projectName) { return projectName + u": reordered columns"_s; },
        [columnId, position](QJsonObject &project) {
            const QJsonArray columns = storedColumns(project);
            const QJsonArray moved = moveColumnEntry(columns, columnId, position);
            if (moved == columns)
                return false;
            project.insert(u"columns"_s, moved);
            return true;
        });
}

std::optional<QString> deleteProjectColumn(Store &store, const QString &projectId, const QString &columnId)
{
    const std::optional<Project> found = project(store, projectId);
    if (!found)
        return u"That project is gone."_s;
    if (found->columns.size() < 2)
        return u"A project needs at least one column."_s;

    // The project's folder and the folders of the tasks that will move.
    if (const auto refusal = store.editRefusal(found->marfoldId))
        return refusal;
    QSet<QString> taskFolders;
    for (const QJsonValue &task : store.data().value(u"tasks").toArray()) {
        const QJsonObject object = task.toObject();
        if (isTaskInColumn(object, projectId, columnId) && object.value(u"marfoldId").isString())
            taskFolders.insert(object.value(u"marfoldId").toString());
    }
    for (const QString &folder : std::as_const(taskFolders)) {
        if (const auto refusal = store.editRefusal(folder))
            return refusal;
    }

    const QString now = storedDateTimeText(store.now());
    // The edit may run again when the store merges, long after this returns.
    const auto refusal = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, projectId, columnId, now, refusal](QJsonObject &tree) {
        *refusal = std::nullopt;
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        if (!data.value(u"projects"_s).isArray())
            return;
        QJsonArray projects = data.value(u"projects"_s).toArray();
        const qsizetype index = indexOfColumn(projects, projectId);
        if (index < 0)
            return;
        QJsonObject projectObject = projects.at(index).toObject();
        const QJsonArray columns = storedColumns(projectObject);
        const auto removed = removeColumnEntry(columns, columnId);
        if (!removed) {
            *refusal = u"A project needs at least one column."_s;
            return;
        }
        const auto &[remaining, targetId] = *removed;
        const QString deletedName =
            textOr(columns.at(indexOfColumn(columns, columnId)).toObject().value(u"name"), u"column"_s);
        const QJsonObject before = Store::fieldSnapshot(projectObject, {u"columns"_s, u"updatedAt"_s});

        projectObject.insert(u"columns"_s, remaining);
        projectObject.insert(u"updatedAt"_s, now);
        projects.replace(index, projectObject);
        data.insert(u"projects"_s, projects);

        qsizetype moved = 0;
        if (data.value(u"tasks"_s).isArray()) {
            QJsonArray tasks = data.value(u"tasks"_s).toArray();
            for (qsizetype at = 0; at < tasks.size(); ++at) {
                QJsonObject task = tasks.at(at).toObject();
                if (!tasks.at(at).isObject() || !isTaskInColumn(task, projectId, columnId))
                    continue;
                task.insert(u"projectColumn"_s, targetId);
                tasks.replace(at, task);
                ++moved;
            }
            if (moved > 0)
                data.insert(u"tasks"_s, tasks);
        }

        const QString targetName = textOr(remaining.first().toObject().value(u"name"), u"the first column"_s);
        const QString summary =
            textOr(projectObject.value(u"name"), u"Project"_s) + u": deleted column "_s + deletedName;
        std::optional<QString> detail;
        if (moved > 0)
            detail = QString::number(moved) + (moved == 1 ? u" task"_s : u" tasks"_s) + u" moved to "_s + targetName;
        const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, u"projects"_s}, {u"id"_s, projectId},
                               {u"before"_s, before}};
        store.makeAuditEntry(summary, detail, u"project"_s, projectId, undo, Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
    });
    if (*refusal)
        return *refusal;
    // A dropped edit is not a deleted column.
    if (!kept)
        return store.problem().value_or(u"The change could not be saved."_s);
    return std::nullopt;
}

} // namespace vuvodozu
