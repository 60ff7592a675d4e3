#include "store/Projects.h"

#include "model/TeamIdentity.h"
#include "store/Store.h"
#include "store/StoreAreas.h"
#include "store/StoredDate.h"

#include <QCollator>
#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

struct ProjectsMemo
{
    std::optional<QPair<quint64, qint64>> key;
    QList<Project> value;
    quint64 decodes = 0;
};

// Main thread only, like every reader here.
ProjectsMemo &projectsMemo()
{
    static ProjectsMemo memo;
    return memo;
}

QString projectIdOf(const LenientString &text)
{
    return text.wrappedValue.value_or(QString());
}

qint64 startKey(const CalendarEvent &event)
{
    if (const auto start = parseStoredDateMSecs(event.startsAt))
        return *start;
    return std::numeric_limits<qint64>::max();
}

} // namespace

QList<Project> projects(const Store &store)
{
    // Reading the revision also tells the active scope that projects were read.
    const QPair<quint64, qint64> key{store.instance(), store.observe(StoreAreas::other)};
    ProjectsMemo &memo = projectsMemo();
    if (memo.key == key)
        return memo.value;
    const QJsonArray raw = store.rawList(u"projects");
    QList<Project> decoded;
    decoded.reserve(raw.size());
    for (const QJsonValue &element : raw) {
        if (auto project = Project::fromJson(element))
            decoded.append(std::move(*project));
    }
    ++memo.decodes;
    memo.key = key;
    memo.value = decoded;
    return decoded;
}

quint64 projectsDecodeCount()
{
    return projectsMemo().decodes;
}

std::optional<Project> project(const Store &store, QStringView id)
{
    for (const QJsonValue &element : store.rawList(u"projects")) {
        const QJsonValue elementId = element.toObject().value(u"id");
        if (elementId.isString() && elementId.toString() == id)
            return Project::fromJson(element);
    }
    return std::nullopt;
}

QList<ProjectRef> projectRefs(const Store &store)
{
    QList<ProjectRef> refs;
    for (const QJsonValue &element : store.rawList(u"projectRefs")) {
        if (auto ref = ProjectRef::decode(element.toObject()))
            refs.append(std::move(*ref));
    }
    return refs;
}

std::optional<QString> projectSpaceID(const Store &store, QStringView marfoldId)
{
    for (const QJsonValue &element : store.rawList(u"vuvodozu")) {
        const QJsonObject folder = element.toObject();
        const QJsonValue folderId = folder.value(u"id");
        if (!folderId.isString() || folderId.toString() != marfoldId)
            continue;
        const QString space = folder.value(u"projectSpace").toString();
        if (space.isEmpty())
            return std::nullopt;
        return space;
    }
    return std::nullopt;
}

QList<Project> projectsOfMarfold(const Store &store, QStringView marfoldId)
{
    QList<Project> result;
    for (const Project &candidate : projects(store)) {
        if (candidate.marfoldId && *candidate.marfoldId == marfoldId)
            result.append(candidate);
    }
    return result;
}

QList<QPair<ProjectRef, Project>> referencedProjects(const Store &store, QStringView marfoldId)
{
    QList<ProjectRef> filed;
    for (const ProjectRef &ref : projectRefs(store)) {
        if (ref.marfoldId == marfoldId)
            filed.append(ref);
    }
    if (filed.isEmpty())
        return {};
    const QList<Project> all = projects(store);
    QHash<QString, qsizetype> byId;
    for (qsizetype index = 0; index < all.size(); ++index)
    {
        if (!byId.contains(all.at(index).id))
            byId.insert(all.at(index).id, index);
    }
    QList<QPair<ProjectRef, Project>> result;
    for (const ProjectRef &ref : filed) {
        const auto found = byId.constFind(ref.projectId);
        if (found == byId.constEnd())
            continue;
        const Project &home = all.at(*found);
        if (home.marfoldId && *home.marfoldId == marfoldId)
            continue;
        result.append({ref, home});
    }
    return result;
}

QList<WorkTask> tasksInProject(const Store &store, const Project &project)
{
    const auto state = store.snapshot(StoreAreas::tasks | StoreAreas::folders);
    if (!state)
        return {};
    QSet<QString> listed;
    for (const Marfold &folder : state->vuvodozu) {
        if (project.marfoldId && folder.id == *project.marfoldId) {
            listed = QSet<QString>(folder.taskIds.cbegin(), folder.taskIds.cend());
            break;
        }
    }
    QList<WorkTask> result;
    for (const WorkTask &task : state->tasks) {
        if (task.projectId != project.id)
            continue;
        if ((project.marfoldId && task.marfoldId == project.marfoldId) || listed.contains(task.id))
            result.append(task);
    }
    return result;
}

QList<WorkTask> tasksForProject(const Store &store, const Project &project)
{
    const auto state = store.snapshot(StoreAreas::tasks | StoreAreas::other);
    if (!state)
        return {};
    QSet<QString> listed;
    if (const auto record = store.currentRecord(u"projects", project.id)) {
        for (const QJsonValue &id : record->value(u"taskIds").toArray()) {
            if (id.isString())
                listed.insert(id.toString());
        }
    }
    QList<WorkTask> result;
    for (const WorkTask &task : state->tasks) {
        if (task.projectId == project.id || listed.contains(task.id))
            result.append(task);
    }
    return result;
}

QList<CalendarEvent> eventsInProject(const Store &store, const Project &project)
{
    const auto state = store.snapshot(StoreAreas::events | StoreAreas::folders);
    if (!state || !state->events || !project.marfoldId)
        return {};
    QSet<QString> listed;
    for (const Marfold &folder : state->vuvodozu) {
        if (folder.id == *project.marfoldId) {
            if (folder.eventIds)
                listed = QSet<QString>(folder.eventIds->cbegin(), folder.eventIds->cend());
            break;
        }
    }
    QList<CalendarEvent> result;
    for (const CalendarEvent &event : *state->events) {
        if (event.projectId.wrappedValue != project.id)
            continue;
        if (event.marfoldId == project.marfoldId || listed.contains(event.id))
            result.append(event);
    }
    return result;
}

QList<CalendarEvent> projectEvents(const Store &store, const Project &project,
                                   const QList<CalendarEvent> &outsideEvents)
{
    const auto state = store.snapshot(StoreAreas::events);
    QList<CalendarEvent> result;
    QSet<QString> taken;
    QSet<QString> annotated;
    if (state && state->events) {
        for (const CalendarEvent &event : *state->events) {
            if (projectIdOf(event.projectId) == project.id && !event.isCancelled()) {
                result.append(event);
                taken.insert(event.id);
            }
        }
    }
    if (state && state->eventAnnotations) {
        for (const EventAnnotation &annotation : *state->eventAnnotations) {
            if (projectIdOf(annotation.projectId) == project.id)
                annotated.insert(annotation.id);
        }
    }
    for (const CalendarEvent &event : outsideEvents) {
        if (taken.contains(event.id) || event.isCancelled() || !annotated.contains(event.id))
            continue;
        CalendarEvent filed = event;
        filed.projectId.wrappedValue = project.id;
        taken.insert(event.id);
        result.append(filed);
    }
    sortEventsByStart(result);
    return result;
}

QList<WorkTask> referencedProjectTasks(const Store &store, QStringView marfoldId, const QList<WorkTask> &listed,
                                       bool countSharedProjects,
                                       const std::function<ReferencedTaskScope(const QString &me)> &buildScope)
{
    QSet<QString> filedProjects;
    for (const ProjectRef &ref : projectRefs(store)) {
        if (ref.marfoldId == marfoldId)
            filedProjects.insert(ref.projectId);
    }
    if (filedProjects.isEmpty())
        return {};
    const std::optional<QString> me = TeamIdentity::shared().memberId();
    if (!me || !buildScope)
        return {};
    const ReferencedTaskScope scope = buildScope(*me);

    QHash<QString, QString> homeOfProject;
    for (const QJsonValue &element : store.rawList(u"projects")) {
        const QJsonObject object = element.toObject();
        const QJsonValue id = object.value(u"id");
        const QJsonValue home = object.value(u"marfoldId");
        if (!id.isString() || !filedProjects.contains(id.toString()) || homeOfProject.contains(id.toString()))
            continue;
        if (!home.isString() || home.toString() == marfoldId)
            continue;
        homeOfProject.insert(id.toString(), home.toString());
    }
    if (homeOfProject.isEmpty())
        return {};

    QSet<QString> listedIds;
    for (const WorkTask &task : listed)
        listedIds.insert(task.id);
    const auto state = store.snapshot(StoreAreas::tasks);
    if (!state)
        return {};
    QList<WorkTask> result;
    for (const WorkTask &task : state->tasks) {
        if (!task.projectId || !homeOfProject.contains(*task.projectId))
            continue;
        if (task.marfoldId != homeOfProject.value(*task.projectId) || listedIds.contains(task.id))
            continue;
        const bool counts = (countSharedProjects && scope.sharedProjects.contains(*task.projectId))
                            || scope.showsAllOf == task.projectId || (scope.contains && scope.contains(task));
        if (counts)
            result.append(task);
    }
    return result;
}

bool projectSharedWithOthers(const Project &project, const ProjectFolderShareLookup &shareOf)
{
    if (!project.isShared(shareOf))
        return false;
    const ProjectFolderShare folder = shareOf(*project.marfoldId);
    if (folder.memberIds.isEmpty())
        return true;
    return std::any_of(folder.memberIds.cbegin(), folder.memberIds.cend(),
                       [&folder](const QString &member) { return member != folder.me; });
}

QJsonObject projectBoardSource(const Store &store, QStringView projectId)
{
    for (const QJsonValue &element : store.rawList(u"projects")) {
        const QJsonObject object = element.toObject();
        const QJsonValue id = object.value(u"id");
        if (id.isString() && id.toString() == projectId)
            return object;
    }
    return {};
}

void sortEventsByStart(QList<CalendarEvent> &events)
{
    QList<QPair<qint64, CalendarEvent>> keyed;
    keyed.reserve(events.size());
    for (const CalendarEvent &event : events)
        keyed.append({startKey(event), event});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &left, const auto &right) {
        if (left.first != right.first)
            return left.first < right.first;
        return left.second.title < right.second.title;
    });
    events.clear();
    for (const auto &entry : keyed)
        events.append(entry.second);
}

void sortProjectsByName(QList<Project> &projects)
{
    // The C locale's collation knows no numeric mode; English orders names as people expect.
    const QLocale system = QLocale::system();
    QCollator collator(system.language() == QLocale::C ? QLocale(QLocale::English) : system);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(projects.begin(), projects.end(), [&collator](const Project &left, const Project &right) {
        return collator.compare(left.name, right.name) < 0;
    });
}

QString eventIDFromTarget(const QString &target)
{
    if (target.startsWith(u"event:"))
        return target.mid(6);
    return target;
}

} // namespace vuvodozu
