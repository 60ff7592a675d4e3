#include "store/TaskSteps.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);

const char *const kTasks = R"([
    {"id": "task-p", "title": "Trip", "category": "personal", "status": "done",
     "completedAt": "2024-03-01T10:00:00Z", "marfoldId": "fold-a",
     "steps": [{"id": "s1", "title": "Book hotel", "done": true},
               {"id": "s2", "title": "Passport", "kind": "carry", "done": true},
               {"id": "s3", "title": "Get visa", "taskId": "task-visa"}]},
    {"id": "task-c", "title": "Book hotel", "category": "personal", "status": "todo"},
    {"id": "task-visa", "title": "Visa", "category": "personal", "status": "done"},
    {"id": "task-g", "title": "Year", "category": "personal", "status": "done",
     "completedAt": "2024-03-02T10:00:00Z", "steps": [{"id": "g1", "title": "Trip", "taskId": "task-p"}]},
    {"id": "task-b", "title": "Errands", "category": "personal", "status": "todo",
     "steps": [{"id": "b1", "title": " BÖOK hotel\n", "done": false},
               {"id": "b2", "title": "Book hotel", "kind": "carry"},
               {"id": "b3", "title": "Book hotel", "taskId": "task-c"},
               {"id": "b4", "title": "Book a hotel"}]}])";

class TasksAsStepsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QJsonObject sections{
            {u"vuvodozu"_s, test::parseJson(R"([{"id": "fold-a", "name": "Home", "category": "personal",
                                                 "taskIds": ["task-p"]}])")},
            {u"tasks"_s, test::parseJson(kTasks)},
        };
        m_store = test::openStoreOn(m_dir.filePath(u"state.json"_s), test::documentWithData(sections),
                                    [] { return kNow; });
    }

    Store &store() { return *m_store; }
    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonObject dataWithoutLog() const
    {
        QJsonObject plain = data();
        plain.remove(u"audit"_s);
        return plain;
    }
    QJsonArray audit() const { return data().value(u"audit"_s).toArray(); }
    QJsonObject task(const QString &id) const { return Store::rawRecord(u"tasks", id, data()).value(); }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

TEST_F(TasksAsStepsTest, linkingAnOpenTaskReopensTheParentAndItsParents)
{
    const QJsonObject before = dataWithoutLog();
    ASSERT_EQ(linkStepToTask(store(), u"task-p"_s, u"s1"_s, u"task-c"_s), std::nullopt);

    const QJsonObject parent = task(u"task-p"_s);
    EXPECT_EQ(parent.value(u"steps"_s).toArray().first().toObject().value(u"taskId"_s), QJsonValue(u"task-c"_s));
    EXPECT_EQ(parent.value(u"status"_s), QJsonValue(u"todo"_s));
    EXPECT_FALSE(parent.contains(u"completedAt"_s));
    EXPECT_EQ(task(u"task-g"_s).value(u"status"_s), QJsonValue(u"todo"_s));
    EXPECT_FALSE(task(u"task-g"_s).contains(u"completedAt"_s));

    ASSERT_EQ(audit().size(), 2);
    EXPECT_EQ(audit().at(1).toObject().value(u"summary"_s),
              QJsonValue(u"Trip: step now is the task “Book hotel” — task reopened"_s));
    // Newest first: the grandparent's own entry, then the link.
    const QString grandEntry = audit().at(0).toObject().value(u"id"_s).toString();
    const QString linkEntry = audit().at(1).toObject().value(u"id"_s).toString();
    ASSERT_EQ(store().undoAuditEntry(grandEntry), std::nullopt);
    ASSERT_EQ(store().undoAuditEntry(linkEntry), std::nullopt);
    EXPECT_EQ(dataWithoutLog(), before);
}

TEST_F(TasksAsStepsTest, linkingADoneTaskLeavesTheParentDone)
{
    ASSERT_EQ(linkStepToTask(store(), u"task-g"_s, u"g1"_s, u"task-p"_s), std::nullopt);
    EXPECT_EQ(audit().size(), 0);
    ASSERT_EQ(linkStepToTask(store(), u"task-b"_s, u"b4"_s, u"task-visa"_s), std::nullopt);
    EXPECT_EQ(audit().first().toObject().value(u"summary"_s), QJsonValue(u"Errands: step now is the task “Visa”"_s));
}

TEST_F(TasksAsStepsTest, refusalsChangeNothing)
{
    struct Row
    {
        const char *name;
        QString parent;
        QString step;
        QString child;
        QString refusal;
        bool viewOnly = false;
    };
    const QList<Row> rows{
        {"noParent", u"task-x"_s, u"s1"_s, u"task-c"_s, u"The parent task is gone."_s},
        {"noChild", u"task-p"_s, u"s1"_s, u"task-x"_s, u"That task is gone."_s},
        {"noStep", u"task-p"_s, u"s9"_s, u"task-c"_s, u"The task has no step with id “s9”."_s},
        {"carry", u"task-p"_s, u"s2"_s, u"task-c"_s, u"“Passport” is a thing to bring, not a step."_s},
        {"linkedElsewhere", u"task-p"_s, u"s3"_s, u"task-c"_s,
         u"“Get visa” is already a task step. Unlink it first (unlink_step_task)."_s},
        {"childAlreadyAStep", u"task-p"_s, u"s1"_s, u"task-visa"_s,
         u"“Visa” is already step “Get visa” of this task. Delete the plain step instead of converting it."_s},
        {"itself", u"task-p"_s, u"s1"_s, u"task-p"_s, u"A task can't be a step of itself."_s},
        {"loop", u"task-p"_s, u"s1"_s, u"task-g"_s, u"“Trip” is already inside “Year” — that would make a loop."_s},
        {"viewOnly", u"task-p"_s, u"s1"_s, u"task-c"_s, u"You can only view the parent task's shared folder."_s, true},
    };
    const QJsonObject before = data();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        store().setEditGate([viewOnly = row.viewOnly](const QString &) -> std::optional<QString> {
            return viewOnly ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
        EXPECT_EQ(linkStepToTask(store(), row.parent, row.step, row.child), row.refusal);
        EXPECT_EQ(data(), before);
    }
}

TEST_F(TasksAsStepsTest, alreadyLinkedToTheSameTaskIsDoneWithoutAnEntry)
{
    const QJsonObject before = data();
    EXPECT_EQ(linkStepToTask(store(), u"task-p"_s, u"s3"_s, u"task-visa"_s), std::nullopt);
    EXPECT_EQ(data(), before);
}

TEST_F(TasksAsStepsTest, plainStepsWithTheTaskTitleAreFoundIgnoringCaseAccentsAndSpaces)
{
    const QList<TaskStep> found = plainStepsMatchingTask(store(), u"task-c"_s, u"task-b"_s);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().id, u"b1"_s);
    EXPECT_TRUE(plainStepsMatchingTask(store(), u"task-x"_s, u"task-b"_s).isEmpty());
    EXPECT_TRUE(plainStepsMatchingTask(store(), u"task-c"_s, u"task-c"_s).isEmpty());
}

TEST(StepTree, followsLinkedStepsOnceEach)
{
    const QJsonArray tasks = test::parseJson(R"([
        {"id": "a", "steps": [{"id": "1", "taskId": "b"}]},
        {"id": "b", "steps": [{"id": "2", "taskId": "a"}, {"id": "3", "taskId": "c"}]},
        {"id": "c"}, {"id": "d"}])").toArray();
    EXPECT_TRUE(stepTreeContains(tasks, u"a"_s, u"a"_s));
    EXPECT_TRUE(stepTreeContains(tasks, u"a"_s, u"c"_s));
    EXPECT_FALSE(stepTreeContains(tasks, u"a"_s, u"d"_s));
    EXPECT_FALSE(stepTreeContains(tasks, u"c"_s, u"a"_s));
}

} // namespace
} // namespace vuvodozu
