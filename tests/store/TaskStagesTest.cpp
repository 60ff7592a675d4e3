#include "store/TaskStages.h"

#include "store/Store.h"
#include "store/TaskStatus.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QString kNowText = u"2024-03-05T14:07:00Z"_s;

const char *const kSections = R"({
  "vuvodozu": [{"id": "fold-s", "name": "Team", "category": "work", "taskIds": ["t-shared"]}],
  "projects": [{"id": "proj", "name": "House", "columns": [
    {"id": "col-todo", "name": "To do"}, {"id": "col-done", "name": "Done"}]}],
  "tasks": [
    {"id": "t-avail", "title": "Rent", "category": "personal", "status": "todo", "available": true},
    {"id": "t-todo", "title": "Call", "category": "personal", "status": "todo"},
    {"id": "t-wait", "title": "Paint", "category": "personal", "status": "waiting", "projectId": "proj",
     "projectColumn": "col-todo"},
    {"id": "t-cancel", "title": "Old", "category": "personal", "status": "cancelled",
     "completedAt": "2024-03-01T08:00:00Z"},
    {"id": "t-done", "title": "Fixed", "category": "personal", "status": "done", "completedAt": "2024-03-01T08:00:00Z",
     "available": true, "assignees": [{"name": "Ann"}]},
    {"id": "t-blocked", "title": "Host", "category": "personal", "status": "todo", "blockedBy": ["t-todo"]},
    {"id": "t-steps", "title": "Pack", "category": "personal", "status": "todo",
     "steps": [{"id": "s1", "title": "Shirts", "done": false}, {"id": "s2", "title": "Shoes", "done": false}]},
    {"id": "t-holder", "title": "Trip", "category": "personal", "status": "todo",
     "steps": [{"id": "h1", "title": "Call step", "taskId": "t-todo"}]},
    {"id": "t-shared", "title": "Review", "category": "work", "status": "todo", "marfoldId": "fold-s"}
  ]
})";

class TaskStagesTest : public test::StoreFixture
{
protected:
    TaskStagesTest() : StoreFixture(kSections) {}

    QJsonObject task(const QString &id) const { return Store::rawRecord(u"tasks", id, data()).value(); }
    QString summary(int index = 0) const { return audit().at(index).toObject().value(u"summary"_s).toString(); }
    void undoAll()
    {
        const QJsonArray entries = audit();
        for (const QJsonValue &entry : entries)
            ASSERT_EQ(store().undoAuditEntry(entry.toObject().value(u"id"_s).toString()), std::nullopt);
    }
    static TaskAssignee named(const QString &name)
    {
        TaskAssignee person;
        person.name = name;
        return person;
    }
};

TEST_F(TaskStagesTest, stageMoves)
{
    struct Row
    {
        const char *name;
        QString task;
        TaskStage stage;
        QJsonObject expected; // the keys checked; undefined means absent
        QString summary;
    };
    const QJsonValue absent(QJsonValue::Undefined);
    const QList<Row> rows{
        {"available to todo", u"t-avail"_s, TaskStage::todo,
         {{u"status"_s, u"todo"_s}, {u"available"_s, absent}}, u"Rent: To Do"_s},
        {"todo to available", u"t-todo"_s, TaskStage::available,
         {{u"status"_s, u"todo"_s}, {u"available"_s, true}}, u"Call: Available"_s},
        {"waiting to closed moves the project column", u"t-wait"_s, TaskStage::closed,
         {{u"status"_s, u"done"_s}, {u"completedAt"_s, kNowText}, {u"projectColumn"_s, u"col-done"_s}},
         u"Paint: Done & Dropped"_s},
        {"cancelled to todo", u"t-cancel"_s, TaskStage::todo,
         {{u"status"_s, u"todo"_s}, {u"completedAt"_s, absent}}, u"Old: To Do"_s},
        {"todo to doing", u"t-todo"_s, TaskStage::doing, {{u"status"_s, u"in_progress"_s}}, u"Call: In Progress"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();
        ASSERT_EQ(setTaskStage(store(), row.task, row.stage), std::nullopt);
        for (auto it = row.expected.begin(); it != row.expected.end(); ++it)
            EXPECT_EQ(task(row.task).value(it.key()), it.value()) << it.key().toStdString();
        ASSERT_EQ(audit().size(), 1);
        EXPECT_EQ(summary(), row.summary);
        undoAll();
        EXPECT_EQ(records(), before);
    }
}

TEST_F(TaskStagesTest, aMoveToTheCurrentStageWritesNothing)
{
    const QJsonObject before = data();
    EXPECT_EQ(setTaskStage(store(), u"t-todo"_s, TaskStage::todo), std::nullopt);
    EXPECT_EQ(setTaskStage(store(), u"t-avail"_s, TaskStage::available), std::nullopt);
    EXPECT_EQ(setTaskStage(store(), u"t-wait"_s, TaskStage::doing), std::nullopt);
    EXPECT_EQ(setTaskStage(store(), u"t-cancel"_s, TaskStage::closed), std::nullopt);
    EXPECT_EQ(setTaskStage(store(), u"gone"_s, TaskStage::closed), std::nullopt);
    EXPECT_EQ(data(), before);
}

TEST_F(TaskStagesTest, closingIsRefusedWhileTheTaskWaitsOrHasOpenSteps)
{
    const QJsonObject before = data();
    EXPECT_EQ(setTaskStage(store(), u"t-blocked"_s, TaskStage::closed), QStringList{u"Waiting on: Call"_s});
    ASSERT_TRUE(store().tickRefusal().has_value());
    EXPECT_TRUE(store().tickRefusal()->startsWith(u"Waiting on “Call”"_s));
    EXPECT_EQ(setTaskStage(store(), u"t-steps"_s, TaskStage::closed), (QStringList{u"Shirts"_s, u"Shoes"_s}));
    EXPECT_EQ(data(), before);
}

TEST_F(TaskStagesTest, closingCarriesToTheTasksHoldingIt)
{
    ASSERT_EQ(setTaskStage(store(), u"t-todo"_s, TaskStage::closed), std::nullopt);
    EXPECT_EQ(task(u"t-holder"_s).value(u"status"_s), QJsonValue(u"done"_s));
    EXPECT_EQ(summary(), u"Trip: done — all steps done"_s);
}

TEST_F(TaskStagesTest, assigneesAreDeduplicatedAndUndone)
{
    const QJsonObject before = records();
    ASSERT_TRUE(setAssignees(store(), u"t-todo"_s, {named(u"Ann"_s), named(u"Ann"_s), named(u"Bob"_s)}));
    EXPECT_EQ(task(u"t-todo"_s).value(u"assignees"_s),
              QJsonValue(QJsonArray{QJsonObject{{u"name"_s, u"Ann"_s}}, QJsonObject{{u"name"_s, u"Bob"_s}}}));
    EXPECT_EQ(summary(), u"Call: assigned to Ann, Bob"_s);

    ASSERT_TRUE(setAssignees(store(), u"t-todo"_s, {}));
    EXPECT_FALSE(task(u"t-todo"_s).contains(u"assignees"_s));
    EXPECT_EQ(summary(), u"Call: unassigned"_s);
    undoAll();
    EXPECT_EQ(records(), before);
}

TEST_F(TaskStagesTest, assigneesOfAMissingTaskOrAViewOnlyFolderAreRefused)
{
    const QJsonObject before = data();
    EXPECT_FALSE(setAssignees(store(), u"gone"_s, {named(u"Ann"_s)}));
    store().setEditGate([](const QString &) { return Store::kViewOnlyRefusal; });
    EXPECT_FALSE(setAssignees(store(), u"t-shared"_s, {named(u"Ann"_s)}));
    EXPECT_EQ(setTaskStage(store(), u"t-shared"_s, TaskStage::doing), QStringList{Store::kViewOnlyRefusal});
    takeTask(store(), u"t-shared"_s);
    EXPECT_EQ(data(), before);
}

TEST_F(TaskStagesTest, takingATaskPutsTheUserFirstAndReopensIt)
{
    const QJsonObject before = records();
    takeTask(store(), u"t-done"_s);
    const QJsonObject taken = task(u"t-done"_s);
    EXPECT_EQ(taken.value(u"status"_s), QJsonValue(u"todo"_s));
    EXPECT_FALSE(taken.contains(u"available"_s));
    EXPECT_FALSE(taken.contains(u"completedAt"_s));
    const QJsonArray people = taken.value(u"assignees"_s).toArray();
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people.first().toObject().value(u"me"_s), QJsonValue(true));
    EXPECT_EQ(people.last().toObject().value(u"name"_s), QJsonValue(u"Ann"_s));
    EXPECT_EQ(summary(), u"Fixed: taken"_s);
    undoAll();
    EXPECT_EQ(records(), before);

    // Taken again: the list already holds the user, yet the entry is written.
    takeTask(store(), u"t-done"_s);
    const QJsonArray again = task(u"t-done"_s).value(u"assignees"_s).toArray();
    takeTask(store(), u"t-done"_s);
    EXPECT_EQ(task(u"t-done"_s).value(u"assignees"_s).toArray(), again);
    EXPECT_EQ(summary(), u"Fixed: taken"_s);
}

TEST_F(TaskStagesTest, stageOfAndStageStatusAgree)
{
    struct Row
    {
        TaskStage stage;
        TaskStatus current;
        StageStatus expected;
    };
    const QList<Row> rows{
        {TaskStage::doing, TaskStatus::waiting, {TaskStatus::waiting, false}},
        {TaskStage::doing, TaskStatus::todo, {TaskStatus::inProgress, false}},
        {TaskStage::closed, TaskStatus::cancelled, {TaskStatus::cancelled, false}},
        {TaskStage::closed, TaskStatus::inProgress, {TaskStatus::done, false}},
        {TaskStage::available, TaskStatus::done, {TaskStatus::todo, true}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(stageStatus(row.stage, row.current), row.expected);
}

} // namespace
} // namespace vuvodozu
