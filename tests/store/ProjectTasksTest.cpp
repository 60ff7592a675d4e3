#include "store/ProjectTasks.h"

#include "store/Store.h"
#include "store/TaskRules.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 12, 0);

const char *const kSections = R"({
  "vuvodozu": [
    {"id": "m-home", "name": "Home", "category": "work", "taskIds": ["t-open", "t-done", "t-blocker", "t-waiting", "t-single", "t-loose", "t-dated"]},
    {"id": "m-other", "name": "Other", "category": "work", "taskIds": ["t-else"]},
    {"id": "m-shared", "name": "Shared", "category": "work", "taskIds": ["t-shared"]}
  ],
  "tasks": [
    {"id": "t-open", "title": "Dig", "category": "work", "status": "todo", "marfoldId": "m-home", "projectId": "p-board", "projectColumn": "col-todo"},
    {"id": "t-done", "title": "Sow", "category": "work", "status": "done", "completedAt": "2024-03-01T09:00:00Z", "marfoldId": "m-home", "projectId": "p-board", "projectColumn": "col-doing"},
    {"id": "t-blocker", "title": "Buy seeds", "category": "work", "status": "todo", "marfoldId": "m-home"},
    {"id": "t-waiting", "title": "Plant", "category": "work", "status": "waiting", "blockedBy": ["t-blocker"], "marfoldId": "m-home", "projectId": "p-board", "projectColumn": "col-todo"},
    {"id": "t-single", "title": "Only", "category": "work", "status": "todo", "marfoldId": "m-home", "projectId": "p-single", "projectColumn": "col-one"},
    {"id": "t-loose", "title": "Loose", "category": "work", "status": "done", "completedAt": "2024-03-01T09:00:00Z", "marfoldId": "m-home"},
    {"id": "t-dated", "title": "Dated", "category": "work", "status": "todo", "marfoldId": "m-home", "startAt": "2024-04-01", "dueAt": "2024-04-10T15:30:00Z"},
    {"id": "t-else", "title": "Elsewhere", "category": "work", "status": "todo", "marfoldId": "m-other"},
    {"id": "t-shared", "title": "Theirs", "category": "work", "status": "todo", "marfoldId": "m-shared", "projectId": "p-shared", "projectColumn": "col-s1"}
  ],
  "projects": [
    {"id": "p-board", "marfoldId": "m-home", "name": "Garden",
     "columns": [{"id": "col-todo", "name": "To Do"}, {"id": "col-doing", "name": "Doing"}, {"id": "col-done", "name": "Done"}]},
    {"id": "p-single", "marfoldId": "m-home", "name": "Single", "columns": [{"id": "col-one", "name": "Done"}]},
    {"id": "p-shared", "marfoldId": "m-shared", "name": "Shared work",
     "columns": [{"id": "col-s1", "name": "A"}, {"id": "col-s2", "name": "Done"}]}
  ]
})";

class ProjectTasksTest : public test::StoreFixture
{
protected:
    ProjectTasksTest() : test::StoreFixture(kSections, kNow, u"m-shared"_s) {}

    QJsonObject task(const QString &id) const { return record(u"tasks"_s, id); }
    void expectUndoRestores(const QJsonObject &before)
    {
        const QString entryId = newestEntry().value(u"id"_s).toString();
        EXPECT_EQ(m_store->undoAuditEntry(entryId), std::nullopt);
        EXPECT_EQ(records(), before);
    }
};

TEST_F(ProjectTasksTest, moveTaskToColumnCompletesInTheDoneColumnAndReopensOutOfIt)
{
    struct Row
    {
        const char *name;
        QString taskId;
        QString columnId;
        QString expectedStatus;
        QString expectedColumn;
    };
    const QList<Row> rows = {
        {"into the done column completes", u"t-open"_s, u"col-done"_s, u"done"_s, u"col-done"_s},
        {"a finished task between open columns reopens", u"t-done"_s, u"col-todo"_s, u"todo"_s, u"col-todo"_s},
        {"a single column is never the done column", u"t-single"_s, u"col-one"_s, u"todo"_s, u"col-one"_s},
        {"plain move", u"t-open"_s, u"col-doing"_s, u"todo"_s, u"col-doing"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = records();
        EXPECT_EQ(moveTaskToColumn(*m_store, row.taskId, row.columnId), std::nullopt);
        EXPECT_EQ(task(row.taskId).value(u"status"_s).toString(), row.expectedStatus);
        EXPECT_EQ(task(row.taskId).value(u"projectColumn"_s).toString(), row.expectedColumn);
        EXPECT_EQ(task(row.taskId).contains(u"completedAt"_s), row.expectedStatus == u"done");
        if (records() != before)
            expectUndoRestores(before); // status and column come back together
    }
}

TEST_F(ProjectTasksTest, moveTaskToColumnRefusesATaskWaitingOnAnOpenTask)
{
    const std::optional<QString> waiting = waitingOnNote(*m_store, u"t-waiting"_s);
    ASSERT_TRUE(waiting.has_value());
    const QJsonObject before = data();
    EXPECT_EQ(moveTaskToColumn(*m_store, u"t-waiting"_s, u"col-done"_s), waiting);
    EXPECT_EQ(data(), before);
}

TEST_F(ProjectTasksTest, moveTaskToColumnIntoItsOwnDoneColumnStillCompletes)
{
    m_store->change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        QJsonObject open = tasks.at(0).toObject();
        open.insert(u"projectColumn"_s, u"col-done"_s);
        tasks.replace(0, open);
        data.insert(u"tasks"_s, tasks);
        tree.insert(u"data"_s, data);
    });
    EXPECT_EQ(moveTaskToColumn(*m_store, u"t-open"_s, u"col-done"_s), std::nullopt);
    EXPECT_EQ(task(u"t-open"_s).value(u"status"_s).toString(), u"done"_s);
    EXPECT_EQ(task(u"t-open"_s).value(u"projectColumn"_s).toString(), u"col-done"_s);
}

TEST_F(ProjectTasksTest, unknownTaskProjectOrColumnAndStayingPutChangeNothing)
{
    const QJsonObject before = data();
    EXPECT_EQ(moveTaskToColumn(*m_store, u"t-gone"_s, u"col-done"_s), std::nullopt);
    EXPECT_EQ(moveTaskToColumn(*m_store, u"t-loose"_s, u"col-done"_s), std::nullopt);
    EXPECT_EQ(moveTaskToColumn(*m_store, u"t-open"_s, u"col-gone"_s), std::nullopt);
    EXPECT_EQ(moveTaskToColumn(*m_store, u"t-open"_s, u"col-todo"_s), std::nullopt) << "already there";
    EXPECT_EQ(putTaskInProject(*m_store, u"t-open"_s, u"p-gone"_s), std::nullopt);
    EXPECT_EQ(putTaskInProject(*m_store, u"t-else"_s, u"p-board"_s), std::nullopt);
    EXPECT_EQ(data(), before);
}

TEST_F(ProjectTasksTest, setTaskDatesWritesDaysAndKeepsADueTimeOnTheSameDay)
{
    struct Row
    {
        const char *name;
        std::optional<QDateTime> start;
        std::optional<QDateTime> due;
        std::optional<QString> refusal;
        QJsonValue expectedStart;
        QJsonValue expectedDue;
        bool writes;
    };
    const QList<Row> rows = {
        {"due before start", test::utc(2024, 4, 5, 12), test::utc(2024, 4, 4, 12), u"The start is after the due date."_s,
         u"2024-04-01"_s, u"2024-04-10T15:30:00Z"_s, false},
        {"same day for both", test::utc(2024, 4, 10, 12), test::utc(2024, 4, 10, 12), std::nullopt, u"2024-04-10"_s,
         u"2024-04-10T15:30:00Z"_s, true},
        {"nothing changes", test::utc(2024, 4, 1, 12), test::utc(2024, 4, 10, 12), std::nullopt, u"2024-04-01"_s,
         u"2024-04-10T15:30:00Z"_s, false},
        {"new due day", std::nullopt, test::utc(2024, 4, 20, 12), std::nullopt, QJsonValue(), u"2024-04-20"_s, true},
        {"clearing both", std::nullopt, std::nullopt, std::nullopt, QJsonValue(), QJsonValue(), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = records();
        const qsizetype entries = audit().size();
        EXPECT_EQ(setTaskDates(*m_store, u"t-dated"_s, row.start, row.due), row.refusal);
        const QJsonObject dated = task(u"t-dated"_s);
        EXPECT_EQ(dated.value(u"startAt"_s).isUndefined() ? QJsonValue() : dated.value(u"startAt"_s), row.expectedStart);
        EXPECT_EQ(dated.value(u"dueAt"_s).isUndefined() ? QJsonValue() : dated.value(u"dueAt"_s), row.expectedDue);
        if (!row.writes) {
            EXPECT_EQ(audit().size(), entries);
            continue;
        }
        EXPECT_EQ(newestEntry().value(u"summary"_s).toString(), u"Dated: schedule"_s);
        expectUndoRestores(before);
    }
}

TEST_F(ProjectTasksTest, putAndRemoveSetTheProjectKeysAndUndo)
{
    struct Row
    {
        const char *name;
        std::function<void(Store &)> run;
        QString taskId;
        QJsonValue expectedProject;
        QJsonValue expectedColumn;
        QString expectedSummary;
    };
    const QList<Row> rows = {
        {"a finished task goes to the done column", [](Store &store) { EXPECT_EQ(putTaskInProject(store, u"t-loose"_s, u"p-board"_s), std::nullopt); },
         u"t-loose"_s, u"p-board"_s, u"col-done"_s, u"Loose: added to Garden"_s},
        {"an open task goes to the first open column", [](Store &store) { EXPECT_EQ(putTaskInProject(store, u"t-blocker"_s, u"p-board"_s), std::nullopt); },
         u"t-blocker"_s, u"p-board"_s, u"col-todo"_s, u"Buy seeds: added to Garden"_s},
        {"a named column", [](Store &store) { EXPECT_EQ(putTaskInProject(store, u"t-blocker"_s, u"p-board"_s, u"col-doing"_s), std::nullopt); },
         u"t-blocker"_s, u"p-board"_s, u"col-doing"_s, u"Buy seeds: added to Garden"_s},
        {"removed", [](Store &store) { EXPECT_EQ(removeTaskFromProject(store, u"t-open"_s), ProjectEditResult(true)); },
         u"t-open"_s, QJsonValue(), QJsonValue(), u"Dig: removed from project"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = records();
        row.run(*m_store);
        const QJsonObject placed = task(row.taskId);
        EXPECT_EQ(placed.value(u"projectId"_s).isUndefined() ? QJsonValue() : placed.value(u"projectId"_s), row.expectedProject);
        EXPECT_EQ(placed.value(u"projectColumn"_s).isUndefined() ? QJsonValue() : placed.value(u"projectColumn"_s), row.expectedColumn);
        EXPECT_EQ(newestEntry().value(u"summary"_s).toString(), row.expectedSummary);
        EXPECT_EQ(newestEntry().value(u"target"_s).toObject(), (QJsonObject{{u"kind"_s, u"task"_s}, {u"id"_s, row.taskId}}));
        expectUndoRestores(before);
    }
}

TEST_F(ProjectTasksTest, viewOnlyFoldersRefuseEveryTaskPlacement)
{
    struct Row
    {
        const char *name;
        std::function<std::optional<QString>(Store &)> run;
    };
    const QList<Row> rows = {
        {"move", [](Store &store) { return moveTaskToColumn(store, u"t-shared"_s, u"col-s2"_s); }},
        {"dates", [](Store &store) { return setTaskDates(store, u"t-shared"_s, std::nullopt, kNow); }},
        {"put", [](Store &store) { return putTaskInProject(store, u"t-shared"_s, u"p-shared"_s, u"col-s2"_s); }},
        {"remove", [](Store &store) {
             const auto result = removeTaskFromProject(store, u"t-shared"_s);
             return result ? std::nullopt : std::optional<QString>(result.error());
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = data();
        EXPECT_EQ(row.run(*m_store), std::optional<QString>(Store::kViewOnlyRefusal));
        EXPECT_EQ(data(), before);
    }
}

} // namespace
} // namespace vuvodozu
