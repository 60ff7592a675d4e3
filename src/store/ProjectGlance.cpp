#include "store/ProjectGlance.h"

#include "model/TeamIdentity.h"
#include "store/Marfold.h"
#include "store/Store.h"
#include "store/StoreAreas.h"
#include "store/StoredDate.h"

#include <QSet>

#include <unordered_map>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

struct MemoEntry
{
    Project project;
    ProjectGlance glance;
};

// The project tasks of the whole store, gathered in one walk per key so a
// screen of tiles does not walk every task once per project.
struct TaskIndex
{
    bool built = false;
    std::unordered_map<QString, QList<WorkTask>> byProject;
    // The "taskIds" of the first folder with each id, made into sets on demand.
    std::unordered_map<QString, QStringList> folderTaskIds;
    std::unordered_map<QString, QSet<QString>> listed;

    void clear()
    {
        built = false;
        byProject.clear();
        folderTaskIds.clear();
        listed.clear();
    }
};

struct GlanceMemo
{
    std::optional<ProjectGlance::Key> key;
    TaskIndex index;
    // std::unordered_map keeps its buckets when cleared, so a screen of tiles
    // does not reallocate after every edit.
    std::unordered_map<QString, MemoEntry> entries;
    quint64 computed = 0;
};

GlanceMemo &memo()
{
    static GlanceMemo instance;
    return instance;
}

constexpr int kGlanceAreas = StoreAreas::tasks | StoreAreas::folders | StoreAreas::other;

bool allFinished(const QList<WorkTask> &tasks)
{
    return std::all_of(tasks.cbegin(), tasks.cend(), [](const WorkTask &task) { return task.isClosed(); });
}

bool assignedTo(const WorkTask &task, const std::optional<QString> &me)
{
    if (!task.assignees)
        return false;
    return std::any_of(task.assignees->cbegin(), task.assignees->cend(), [&](const TaskAssignee &assignee) {
        if (assignee.source == u"team"_s)
            return me && assignee.memberId && *assignee.memberId == *me;
        return assignee.me.value_or(false);
    });
}

bool hasOpenBlocker(const WorkTask &task, const QSet<QString> &openIds)
{
    if (!task.blockedBy)
        return false;
    return std::any_of(task.blockedBy->cbegin(), task.blockedBy->cend(),
                       [&](const QString &id) { return id != task.id && openIds.contains(id); });
}

void buildIndex(TaskIndex &index, const Store &store)
{
    index.built = true;
    const auto state = store.snapshot(StoreAreas::tasks | StoreAreas::folders);
    if (!state)
        return;
    for (const WorkTask &task : state->tasks) {
        if (task.projectId)
            index.byProject[*task.projectId].append(task);
    }
    for (const Marfold &folder : state->vuvodozu)
        index.folderTaskIds.try_emplace(folder.id, folder.taskIds);
}

// The same tasks as tasksInProject(): those pointing at the project that live
// in its home folder, by their "marfoldId" or the folder's "taskIds".
QList<WorkTask> projectTasks(TaskIndex &index, const Store &store, const Project &project)
{
    if (!index.built)
        buildIndex(index, store);
    const auto candidates = index.byProject.find(project.id);
    if (candidates == index.byProject.end() || !project.marfoldId)
        return {};
    const QString &home = *project.marfoldId;
    auto listed = index.listed.find(home);
    if (listed == index.listed.end()) {
        QSet<QString> ids;
        if (const auto folder = index.folderTaskIds.find(home); folder != index.folderTaskIds.end())
            ids = QSet<QString>(folder->second.cbegin(), folder->second.cend());
        listed = index.listed.emplace(home, std::move(ids)).first;
    }
    QList<WorkTask> result;
    for (const WorkTask &task : candidates->second) {
        if (task.marfoldId == home || listed->second.contains(task.id))
            result.append(task);
    }
    return result;
}

ProjectGlance compute(const Project &project, const Store &store, const QDateTime &now,
                      const std::optional<QString> &me)
{
    const QList<WorkTask> tasks = projectTasks(memo().index, store, project);
    ProjectGlance glance;
    glance.progress = ProjectPlan::progress(tasks);
    glance.next = ProjectPlan::nearestDeadline(project, tasks);
    if (project.phase) {
        glance.status = ProjectStatus{*project.phase, true};
    } else if (const auto phase =
                   ProjectPlan::automaticPhase(project, tasks, me, now, QTimeZone::systemTimeZone())) {
        glance.status = ProjectStatus{*phase, false};
    }
    return glance;
}

} // namespace

qint64 dayNumber(const QDateTime &instant, const QTimeZone &zone)
{
    return QDate(1970, 1, 1).daysTo(instant.toTimeZone(zone).date());
}

std::optional<qint64> dayNumberFromText(const std::optional<QString> &text, const QTimeZone &zone)
{
    const auto date = parseStoredDate(text);
    if (!date)
        return std::nullopt;
    return dayNumber(*date, zone);
}

namespace ProjectPlan {

Progress progress(const QList<WorkTask> &tasks)
{
    Progress result;
    result.total = int(tasks.size());
    result.done = int(std::count_if(tasks.cbegin(), tasks.cend(), [](const WorkTask &task) { return task.isClosed(); }));
    return result;
}

std::optional<Deadline> nearestDeadline(const Project &project, const QList<WorkTask> &tasks)
{
    std::optional<Deadline> best;
    // Strictly earlier only, so the first candidate in order wins a tie.
    const auto consider = [&](const QString &title, const std::optional<QString> &due, bool milestone) {
        const auto date = parseStoredDate(due);
        if (!date)
            return;
        if (!best || *date < best->date)
            best = Deadline{title, *date, milestone};
    };
    for (const WorkTask &task : tasks) {
        if (!task.isClosed())
            consider(task.title, task.dueAt, false);
    }
    if (!tasks.isEmpty() && allFinished(tasks))
        return best;
    for (const ProjectMilestone &milestone : project.milestones)
        consider(milestone.title, milestone.dueAt, true);
    consider(project.name, project.dueAt, true);
    return best;
}

std::optional<ProjectPhase> automaticPhase(const Project &project, const QList<WorkTask> &tasks,
                                           const std::optional<QString> &me, const QDateTime &now,
                                           const QTimeZone &zone)
{
    if (tasks.isEmpty())
        return std::nullopt;
    if (allFinished(tasks))
        return ProjectPhase::done;

    const qint64 today = dayNumber(now, zone);
    const auto isPast = [&](const std::optional<QString> &due) {
        const auto day = dayNumberFromText(due, zone);
        return day && *day < today;
    };
    if (isPast(project.dueAt))
        return ProjectPhase::overdue;

    QSet<QString> openIds;
    bool started = false;
    for (const WorkTask &task : tasks) {
        if (task.isClosed()) {
            started = true;
            continue;
        }
        if (isPast(task.dueAt))
            return ProjectPhase::overdue;
        openIds.insert(task.id);
        started = started || task.status == TaskStatus::inProgress;
    }

    bool workable = false;
    for (const WorkTask &task : tasks) {
        if (task.isClosed() || task.status == TaskStatus::waiting || hasOpenBlocker(task, openIds))
            continue;
        if (assignedTo(task, me))
            return ProjectPhase::waitingOnYou;
        workable = true;
    }
    if (!workable)
        return ProjectPhase::waiting;
    return started ? ProjectPhase::inProgress : ProjectPhase::notStarted;
}

} // namespace ProjectPlan

ProjectGlance ProjectGlance::forProject(const Project &project, const Store &store, const QDateTime &now)
{
    return forProject(project, store, now, TeamIdentity::shared().memberId());
}

ProjectGlance ProjectGlance::forProject(const Project &project, const Store &store, const QDateTime &now,
                                        const std::optional<QString> &me)
{
    GlanceMemo &state = memo();
    // observe() also registers the areas with the active observation scope.
    const Key key{store.instance(), store.observe(kGlanceAreas), me, dayNumber(now, QTimeZone::systemTimeZone())};
    if (state.key != key) {
        state.key = key;
        state.entries.clear();
        state.index.clear();
    }
    if (const auto found = state.entries.find(project.id); found != state.entries.end()) {
        if (found->second.project == project)
            return found->second.glance;
    }
    ++state.computed;
    const ProjectGlance glance = compute(project, store, now, me);
    state.entries.insert_or_assign(project.id, MemoEntry{project, glance});
    return glance;
}

quint64 ProjectGlance::computeCount()
{
    return memo().computed;
}

} // namespace vuvodozu
