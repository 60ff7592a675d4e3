#include "store/TaskProjects.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const char *const kSections = R"({
  "vuvodozu": [
    {"id": "m-home", "name": "Home", "category": "work", "taskIds": ["t-home", "t-in"]},
    {"id": "m-away", "name": "Away", "category": "work", "taskIds": ["t-away"]},
    {"id": "m-shared", "name": "Shared", "category": "work", "taskIds": ["t-shared"]}
  ],
  "tasks": [
    {"id": "t-home", "title": "Dig", "category": "work", "status": "todo", "marfoldId": "m-home"},
    {"id": "t-in", "title": "Sow", "category": "work", "status": "todo", "marfoldId": "m-home", "projectId": "p-garden", "projectColumn": "c-todo"},
    {"id": "t-away", "title": "Buy seeds", "category": "work", "status": "done", "marfoldId": "m-away"},
    {"id": "t-shared", "title": "Theirs", "category": "work", "status": "todo", "marfoldId": "m-shared"}
  ],
  "projects": [
    {"id": "p-garden", "marfoldId": "m-home", "name": "Garden",
     "columns": [{"id": "c-todo", "name": "To Do"}, {"id": "c-done", "name": "Done"}]},
    {"id": "p-shared", "marfoldId": "m-shared", "name": "Theirs", "columns": []}
  ]
})";

class TaskProjectsTest : public test::StoreFixture
{
protected:
    TaskProjectsTest() : test::StoreFixture(kSections, clock(), u"m-shared"_s) {}

    QJsonObject taskRecord(const QString &id) { return *store().currentRecord(u"tasks"_s, id); }
    QJsonArray taskIds(const QString &folder)
    {
        return store().currentRecord(u"vuvodozu"_s, folder)->value(u"taskIds"_s).toArray();
    }
};

TEST_F(TaskProjectsTest, refusalsWriteNothing)
{
    struct Row
    {
        const char *name;
        QString task;
        std::optional<QString> project;
        std::optional<QString> refusal;
    };
    const std::vector<Row> rows{
        {"task gone", u"t-gone"_s, u"p-garden"_s, u"That task is gone."_s},
        {"project gone", u"t-home"_s, u"p-gone"_s, u"That project is gone."_s},
        {"project in a view-only folder", u"t-home"_s, u"p-shared"_s,
         u"You can only view one of these shared folders."_s},
        {"task in a view-only folder", u"t-shared"_s, u"p-garden"_s,
         u"You can only view one of these shared folders."_s},
        {"out of no project", u"t-home"_s, std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = data();
        EXPECT_EQ(moveTaskIntoProject(store(), row.task, row.project), row.refusal);
        EXPECT_EQ(data(), before);
    }
}

TEST_F(TaskProjectsTest, aTaskOfTheProjectsFolderJoinsItsFirstOpenColumn)
{
    const QJsonObject before = records();
    ASSERT_EQ(moveTaskIntoProject(store(), u"t-home"_s, u"p-garden"_s), std::nullopt);
    EXPECT_EQ(taskRecord(u"t-home"_s).value(u"projectId"_s), QJsonValue(u"p-garden"_s));
    EXPECT_EQ(taskRecord(u"t-home"_s).value(u"projectColumn"_s), QJsonValue(u"c-todo"_s));
    EXPECT_EQ(audit().first().toObject().value(u"summary"_s), QJsonValue(u"Dig: added to Garden"_s));
    ASSERT_EQ(store().undoAuditEntry(audit().first().toObject().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(TaskProjectsTest, aTaskOfAnotherFolderMovesThereFirstAsOneStep)
{
    const QJsonObject before = records();
    ASSERT_EQ(moveTaskIntoProject(store(), u"t-away"_s, u"p-garden"_s), std::nullopt);
    const QJsonObject task = taskRecord(u"t-away"_s);
    EXPECT_EQ(task.value(u"marfoldId"_s), QJsonValue(u"m-home"_s));
    EXPECT_EQ(task.value(u"projectColumn"_s), QJsonValue(u"c-done"_s)); // a finished task goes to done
    EXPECT_TRUE(taskIds(u"m-home"_s).contains(QJsonValue(u"t-away"_s)));
    EXPECT_FALSE(taskIds(u"m-away"_s).contains(QJsonValue(u"t-away"_s)));
    ASSERT_EQ(store().undoAuditEntry(audit().first().toObject().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(TaskProjectsTest, noProjectTakesTheTaskOutAndKeepsItsFolder)
{
    ASSERT_EQ(moveTaskIntoProject(store(), u"t-in"_s, std::nullopt), std::nullopt);
    const QJsonObject task = taskRecord(u"t-in"_s);
    EXPECT_FALSE(task.contains(u"projectId"_s));
    EXPECT_FALSE(task.contains(u"projectColumn"_s));
    EXPECT_EQ(task.value(u"marfoldId"_s), QJsonValue(u"m-home"_s));
    EXPECT_EQ(audit().first().toObject().value(u"summary"_s), QJsonValue(u"Sow: removed from project"_s));
}

} // namespace
} // namespace vuvodozu
