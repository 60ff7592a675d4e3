#include "store/ProjectGlance.h"

#include "store/Projects.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 12, 0);

Project projectFrom(const char *json)
{
    return *Project::decode(test::parseObject(json));
}

QList<WorkTask> tasksFrom(const char *json)
{
    QList<WorkTask> tasks;
    for (const QJsonValue &value : test::parseJson(json).toArray())
        tasks.append(WorkTask::fromJson(value));
    return tasks;
}

struct PlanRow
{
    const char *name;
    const char *project;
    const char *tasks;
    std::optional<QString> me;
    ProjectPlan::Progress progress;
    std::optional<QString> nextTitle;
    bool nextIsMilestone;
    std::optional<ProjectPhase> phase;
};

const char *const kPlain = R"({"id": "p", "name": "Garden"})";
const char *const kDated = R"({"id": "p", "name": "Garden", "dueAt": "2024-03-20",
  "milestones": [{"id": "ms", "title": "Beds dug", "dueAt": "2024-03-10"},
                 {"id": "ms-bad", "title": "Unreadable", "dueAt": "soon"}]})";

TEST(ProjectPlanTest, progressDeadlineAndPhaseFollowTheTasks)
{
    const std::vector<PlanRow> rows = {
        {"no tasks: nothing done, deadline from milestones, no phase", kDated, "[]", {}, {0, 0}, u"Beds dug"_s, true,
         std::nullopt},
        {"no tasks and no dates", kPlain, "[]", {}, {0, 0}, std::nullopt, false, std::nullopt},
        {"all finished: no milestone or project due day, done", kDated, R"([
           {"id": "a", "title": "Dig", "category": "personal", "status": "done", "dueAt": "2024-03-01"},
           {"id": "b", "title": "Sow", "category": "personal", "status": "cancelled"}])",
         {}, {2, 2}, std::nullopt, false, ProjectPhase::done},
        {"same date: the task wins over the milestone", kDated, R"([
           {"id": "a", "title": "Buy seeds", "category": "personal", "status": "todo", "dueAt": "2024-03-10"}])",
         {}, {0, 1}, u"Buy seeds"_s, false, ProjectPhase::notStarted},
        {"same date: the milestone wins over the project's due day",
         R"({"id": "p", "name": "Garden", "dueAt": "2024-03-10",
             "milestones": [{"id": "ms", "title": "Beds dug", "dueAt": "2024-03-10"}]})",
         "[]", {}, {0, 0}, u"Beds dug"_s, true, std::nullopt},
        {"finished tasks' due dates are not next", kDated, R"([
           {"id": "a", "title": "Old", "category": "personal", "status": "done", "dueAt": "2024-03-06"},
           {"id": "b", "title": "Open", "category": "personal", "status": "in_progress"}])",
         {}, {1, 2}, u"Beds dug"_s, true, ProjectPhase::inProgress},
        {"an open task due yesterday is overdue", kPlain, R"([
           {"id": "a", "title": "Late", "category": "personal", "status": "todo", "dueAt": "2024-03-04"}])",
         {}, {0, 1}, u"Late"_s, false, ProjectPhase::overdue},
        {"the project's due day passed", R"({"id": "p", "name": "Garden", "dueAt": "2024-03-01"})", R"([
           {"id": "a", "title": "Dig", "category": "personal", "status": "todo"}])",
         {}, {0, 1}, u"Garden"_s, true, ProjectPhase::overdue},
        {"due today is not overdue", kPlain, R"([
           {"id": "a", "title": "Today", "category": "personal", "status": "todo", "dueAt": "2024-03-05"}])",
         {}, {0, 1}, u"Today"_s, false, ProjectPhase::notStarted},
        {"a workable task of mine", kPlain, R"([
           {"id": "a", "title": "Mine", "category": "personal", "status": "todo",
            "assignees": [{"name": "Me", "source": "team", "memberId": "m-1"}]}])",
         u"m-1"_s, {0, 1}, std::nullopt, false, ProjectPhase::waitingOnYou},
        {"another member's task is not mine", kPlain, R"([
           {"id": "a", "title": "Theirs", "category": "personal", "status": "todo",
            "assignees": [{"name": "Eva", "source": "team", "memberId": "m-2"}]}])",
         u"m-1"_s, {0, 1}, std::nullopt, false, ProjectPhase::notStarted},
        {"my task blocked by an open task waits", kPlain, R"([
           {"id": "a", "title": "Mine", "category": "personal", "status": "todo", "blockedBy": ["b"],
            "assignees": [{"name": "Me", "source": "team", "memberId": "m-1"}]},
           {"id": "b", "title": "Theirs", "category": "personal", "status": "waiting"}])",
         u"m-1"_s, {0, 2}, std::nullopt, false, ProjectPhase::waiting},
    };
    for (const PlanRow &row : rows) {
        SCOPED_TRACE(row.name);
        const Project project = projectFrom(row.project);
        const QList<WorkTask> tasks = tasksFrom(row.tasks);
        EXPECT_EQ(ProjectPlan::progress(tasks), row.progress);
        const auto next = ProjectPlan::nearestDeadline(project, tasks);
        EXPECT_EQ(next.has_value(), row.nextTitle.has_value());
        if (next && row.nextTitle) {
            EXPECT_EQ(next->title, *row.nextTitle);
            EXPECT_EQ(next->milestone, row.nextIsMilestone);
        }
        EXPECT_EQ(ProjectPlan::automaticPhase(project, tasks, row.me, kNow, QTimeZone::systemTimeZone()), row.phase);
    }
}

const char *const kSections = R"({
  "vuvodozu": [
    {"id": "m-home", "name": "Home", "category": "personal", "taskIds": ["task-listed"]},
    {"id": "m-work", "name": "Work", "category": "work", "taskIds": []}
  ],
  "projects": [
    {"id": "project-a", "marfoldId": "m-home", "name": "Garden"},
    {"id": "project-b", "marfoldId": "m-home", "name": "Shed", "phase": "waiting"}
  ],
  "tasks": [
    {"id": "task-a", "title": "Dig", "category": "personal", "status": "todo", "dueAt": "2024-03-06",
     "projectId": "project-a", "marfoldId": "m-home"},
    {"id": "task-listed", "title": "Listed", "category": "personal", "status": "done", "projectId": "project-a"},
    {"id": "task-away", "title": "Away", "category": "work", "status": "todo", "dueAt": "2024-03-01",
     "projectId": "project-a", "marfoldId": "m-work"},
    {"id": "task-b", "title": "Paint", "category": "personal", "status": "in_progress",
     "projectId": "project-b", "marfoldId": "m-home"}
  ]
})";

class ProjectGlanceTest : public ::testing::Test
{
protected:
    void SetUp() override { m_store = openStore(u"state.json"_s); }

    std::unique_ptr<Store> openStore(const QString &name)
    {
        return test::openStoreOn(m_dir.filePath(name), test::documentWithData(test::parseObject(kSections)),
                                 [] { return kNow; });
    }

    Project projectA() const { return *project(*m_store, u"project-a"); }
    Project projectB() const { return *project(*m_store, u"project-b"); }

    void setTaskStatus(const QString &id, const QString &status)
    {
        m_store->change([=](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonArray tasks = data.value(u"tasks"_s).toArray();
            for (qsizetype index = 0; index < tasks.size(); ++index) {
                QJsonObject task = tasks.at(index).toObject();
                if (task.value(u"id"_s).toString() == id) {
                    task.insert(u"status"_s, status);
                    tasks.replace(index, task);
                }
            }
            data.insert(u"tasks"_s, tasks);
            tree.insert(u"data"_s, data);
        });
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

TEST_F(ProjectGlanceTest, glanceCountsOnlyTheTasksInTheProjectsHome)
{
    // The task filed in another folder is neither counted nor overdue.
    const ProjectGlance glance = ProjectGlance::forProject(projectA(), *m_store, kNow, std::nullopt);
    EXPECT_EQ(glance.progress, (ProjectPlan::Progress{1, 2}));
    ASSERT_TRUE(glance.next.has_value());
    EXPECT_EQ(glance.next->title, u"Dig"_s);
    EXPECT_EQ(glance.status, (ProjectStatus{ProjectPhase::inProgress, false}));
    EXPECT_EQ(glance.progress, ProjectPlan::progress(tasksInProject(*m_store, projectA())));
}

TEST_F(ProjectGlanceTest, manualPhaseWinsOverTheTasks)
{
    const ProjectGlance glance = ProjectGlance::forProject(projectB(), *m_store, kNow, std::nullopt);
    EXPECT_EQ(glance.status, (ProjectStatus{ProjectPhase::waiting, true}));
}

TEST_F(ProjectGlanceTest, repeatedGlanceIsServedFromTheMemo)
{
    (void)ProjectGlance::forProject(projectA(), *m_store, kNow, std::nullopt);
    const quint64 computed = ProjectGlance::computeCount();
    (void)ProjectGlance::forProject(projectA(), *m_store, kNow, std::nullopt);
    EXPECT_EQ(ProjectGlance::computeCount(), computed);

    // A caller holding a different copy of the project gets it recomputed.
    Project renamed = projectA();
    renamed.name = u"Orchard"_s;
    (void)ProjectGlance::forProject(renamed, *m_store, kNow, std::nullopt);
    EXPECT_EQ(ProjectGlance::computeCount(), computed + 1);
}

TEST_F(ProjectGlanceTest, editingAnotherProjectsTaskRecomputesEveryGlance)
{
    (void)ProjectGlance::forProject(projectA(), *m_store, kNow, std::nullopt);
    (void)ProjectGlance::forProject(projectB(), *m_store, kNow, std::nullopt);
    const quint64 computed = ProjectGlance::computeCount();

    setTaskStatus(u"task-b"_s, u"done"_s);
    (void)ProjectGlance::forProject(projectA(), *m_store, kNow, std::nullopt);
    const ProjectGlance shed = ProjectGlance::forProject(projectB(), *m_store, kNow, std::nullopt);
    EXPECT_EQ(ProjectGlance::computeCount(), computed + 2);
    EXPECT_EQ(shed.progress, (ProjectPlan::Progress{1, 1}));
}

TEST_F(ProjectGlanceTest, keyChangesOutsideTheStoreRecompute)
{
    struct Row
    {
        const char *name;
        QDateTime now;
        std::optional<QString> me;
        bool otherStore;
        bool recomputes;
        ProjectPhase phase;
    };
    const std::vector<Row> rows = {
        {"same key", kNow, std::nullopt, false, false, ProjectPhase::inProgress},
        {"after midnight the task is overdue", test::utc(2024, 3, 7, 12, 0), std::nullopt, false, true,
         ProjectPhase::overdue},
        {"another member id", test::utc(2024, 3, 7, 12, 0), u"m-1"_s, false, true, ProjectPhase::overdue},
        {"another store with the same revisions", test::utc(2024, 3, 7, 12, 0), u"m-1"_s, true, true,
         ProjectPhase::overdue},
    };
    const auto other = openStore(u"other.json"_s);
    const Project garden = projectA();
    (void)ProjectGlance::forProject(garden, *m_store, kNow, std::nullopt);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const quint64 computed = ProjectGlance::computeCount();
        const ProjectGlance glance = ProjectGlance::forProject(garden, row.otherStore ? *other : *m_store, row.now, row.me);
        EXPECT_EQ(ProjectGlance::computeCount(), computed + (row.recomputes ? 1 : 0));
        ASSERT_TRUE(glance.status.has_value());
        EXPECT_EQ(glance.status->phase, row.phase);
    }
}

} // namespace
} // namespace vuvodozu
