#include "store/WaitingOn.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// task-a waits on task-b, task-b on task-c; task-s is in a folder the user
// may only view in the tests that say so.
const char *const kSections = R"({
  "vuvodozu": [
    {"id": "fold-a", "name": "Home", "category": "personal", "taskIds": []},
    {"id": "fold-v", "name": "Shared", "category": "work", "taskIds": ["task-s"]}
  ],
  "tasks": [
    {"id": "task-a", "title": "Pack", "category": "personal", "status": "todo", "blockedBy": ["task-b"]},
    {"id": "task-b", "title": "Buy bag", "category": "personal", "status": "todo", "blockedBy": ["task-c"]},
    {"id": "task-c", "title": "Get money", "category": "personal", "status": "todo"},
    {"id": "task-d", "title": "Travel", "category": "personal", "status": "todo"},
    {"id": "task-x", "title": "Dropped", "category": "personal", "status": "cancelled"},
    {"id": "task-s", "title": "Team day", "category": "work", "status": "todo", "marfoldId": "fold-v"},
    {"id": "task-p", "title": "Planned", "category": "personal", "status": "todo", "fromBundle": "plan-had"}
  ],
  "bundles": [
    {"id": "plan-both", "title": "Both", "at": "2024-04-01T08:00:00Z",
     "steps": [{"done": true}, {"taskId": "task-x"}]},
    {"id": "plan-open", "title": "Open", "at": "2024-04-01T08:00:00Z", "steps": [{"done": true, "taskId": "task-c"}]},
    {"id": "plan-lost", "title": "Lost", "steps": [{"done": true, "taskId": "task-none"}]},
    {"id": "plan-late", "title": "Late", "at": "2024-02-01T08:00:00Z", "endsAt": "2024-03-04T12:00:00Z"},
    {"id": "plan-today", "title": "Today", "at": "2024-03-05"},
    {"id": "plan-big", "title": "Big", "marfoldId": "fold-a", "at": "bad date",
     "steps": [{}, {}, {}], "carry": [{"id": "c1", "label": "Tent"}, {"id": "c2", "label": "Rope"}]},
    {"id": "plan-had", "title": "Had"},
    {"id": "plan-shared", "title": "Shared plan", "marfoldId": "fold-v"}
  ]
})";

class WaitingOnTest : public test::StoreFixture
{
protected:
    WaitingOnTest() : StoreFixture(kSections) {}

    QJsonObject newest() const { return audit().first().toObject(); }
    QJsonObject raw(QStringView list, const QString &id) const
    {
        return Store::rawRecord(list, id, data()).value_or(QJsonObject());
    }
    std::optional<PlanHint> hintFor(const QString &planId)
    {
        for (const ActionBundle &plan : *store().state()->data.bundles) {
            if (plan.id == planId)
                return planHints(store(), {plan}, clock()).value(0);
        }
        return std::nullopt;
    }
    void viewOnly(const QString &folder)
    {
        store().setEditGate([folder](const QString &id) -> std::optional<QString> {
            return id == folder ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
    }
};

TEST_F(WaitingOnTest, HintsTellWhyAPlanLooksDone)
{
    struct Row
    {
        const char *name;
        QString plan;
        std::optional<QString> looksDone;
    };
    const Row rows[] = {
        {"ticked and cancelled steps", u"plan-both"_s, u"All 2 steps are done"_s},
        {"ticked step of an open task", u"plan-open"_s, std::nullopt},
        {"ticked step of a task that is gone", u"plan-lost"_s, u"Its step is done"_s},
        {"end date before today", u"plan-late"_s, u"Its date has passed"_s},
        {"dated today", u"plan-today"_s, std::nullopt},
        {"unreadable date", u"plan-big"_s, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto hint = hintFor(row.plan);
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->looksDone, row.looksDone);
    }
}

TEST_F(WaitingOnTest, HintDescribesThePlan)
{
    const auto big = hintFor(u"plan-big"_s);
    ASSERT_TRUE(big);
    EXPECT_EQ(*big, (PlanHint{u"plan-big"_s, u"Big"_s, std::nullopt, u"Home"_s, 5, std::nullopt}));
    EXPECT_EQ(hintFor(u"plan-late"_s)->date, test::utc(2024, 2, 1, 8, 0));
}

TEST_F(WaitingOnTest, KeepingPlansStampsEachWithItsOwnEntry)
{
    const QJsonObject before = records();

    const QStringList kept = keepAsPlans(store(), {u"plan-late"_s, u"plan-today"_s, u"plan-had"_s});

    EXPECT_EQ(kept, (QStringList{u"plan-late"_s, u"plan-today"_s}));
    ASSERT_EQ(audit().size(), 2);
    EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(u"Plan kept as a plan: Today"_s));
    EXPECT_EQ(raw(u"bundles", u"plan-late"_s).value(u"conversionSkippedAt"_s), QJsonValue(u"2024-03-05T14:07:00Z"_s));
    EXPECT_FALSE(raw(u"bundles", u"plan-had"_s).contains(u"conversionSkippedAt"_s));

    for (const QJsonValue &entry : audit())
        EXPECT_EQ(store().undoAuditEntry(entry.toObject().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(WaitingOnTest, KeepingLeavesAlreadyKeptAndViewOnlyPlans)
{
    viewOnly(u"fold-v"_s);
    ASSERT_EQ(keepAsPlans(store(), {u"plan-today"_s}), QStringList{u"plan-today"_s});

    EXPECT_EQ(keepAsPlans(store(), {u"plan-today"_s, u"plan-shared"_s}), QStringList());
    EXPECT_EQ(keepAsPlans(store(), {}), QStringList());
    EXPECT_EQ(audit().size(), 1);
}

TEST_F(WaitingOnTest, StoresTheCleanedList)
{
    EXPECT_EQ(setWaitingOn(store(), u"task-d"_s, {u"task-d"_s, u"task-c"_s, u"task-x"_s, u"task-c"_s}), std::nullopt);

    EXPECT_EQ(raw(u"tasks", u"task-d"_s).value(u"blockedBy"_s), QJsonValue(QJsonArray{u"task-c"_s, u"task-x"_s}));
    EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(u"Travel: waits on 2 tasks"_s));
}

TEST_F(WaitingOnTest, RefusesLoopsAtAnyDepth)
{
    struct Row
    {
        const char *name;
        QString task;
        QStringList waitsOn;
        QString refusal;
    };
    const Row rows[] = {
        {"direct", u"task-b"_s, {u"task-a"_s}, u"“Pack” already waits on this task. Two tasks can't wait on each other."_s},
        {"two steps round", u"task-c"_s, {u"task-d"_s, u"task-a"_s},
         u"“Pack” already waits on this task. Two tasks can't wait on each other."_s},
    };
    const QJsonObject before = data();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(setWaitingOn(store(), row.task, row.waitsOn), row.refusal);
        EXPECT_EQ(data(), before);
    }
}

TEST_F(WaitingOnTest, TheSameListWritesNothingAndClearingWritesAnEmptyList)
{
    EXPECT_EQ(setWaitingOn(store(), u"task-a"_s, {u"task-b"_s}), std::nullopt);
    EXPECT_EQ(audit().size(), 0);

    const QJsonObject before = records();
    EXPECT_EQ(setWaitingOn(store(), u"task-a"_s, {}), std::nullopt);
    EXPECT_EQ(raw(u"tasks", u"task-a"_s).value(u"blockedBy"_s), QJsonValue(QJsonArray()));
    EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(u"Pack: waits on nothing"_s));

    EXPECT_EQ(store().undoAuditEntry(newest().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(WaitingOnTest, UndoRemovesAListThatWasNotThere)
{
    const QJsonObject before = records();
    ASSERT_EQ(setWaitingOn(store(), u"task-d"_s, {u"task-c"_s}), std::nullopt);
    EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(u"Travel: waits on 1 task"_s));

    EXPECT_EQ(store().undoAuditEntry(newest().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(WaitingOnTest, OnlyTheFirstTaskOfARepeatedIdChanges)
{
    store().change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        tasks.append(QJsonObject{{u"id"_s, u"task-d"_s}, {u"title"_s, u"Copy"_s}, {u"category"_s, u"personal"_s},
                                 {u"status"_s, u"todo"_s}, {u"blockedBy"_s, QJsonArray{u"task-a"_s}}});
        data.insert(u"tasks"_s, tasks);
        tree.insert(u"data"_s, data);
    });

    // The copy's link back to task-a is not followed: the first task-d waits on nothing.
    ASSERT_EQ(setWaitingOn(store(), u"task-c"_s, {u"task-d"_s}), std::nullopt);
    ASSERT_EQ(setWaitingOn(store(), u"task-d"_s, {u"task-x"_s}), std::nullopt);

    const QJsonArray tasks = data().value(u"tasks"_s).toArray();
    EXPECT_EQ(tasks.at(3).toObject().value(u"blockedBy"_s), QJsonValue(QJsonArray{u"task-x"_s}));
    EXPECT_EQ(tasks.last().toObject().value(u"blockedBy"_s), QJsonValue(QJsonArray{u"task-a"_s}));
    EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(u"Travel: waits on 1 task"_s));
}

TEST_F(WaitingOnTest, RefusesGoneTasksAndViewOnlyFolders)
{
    viewOnly(u"fold-v"_s);
    const QJsonObject before = data();

    EXPECT_EQ(setWaitingOn(store(), u"task-none"_s, {u"task-c"_s}), kTaskGoneRefusal);
    EXPECT_EQ(setWaitingOn(store(), u"task-s"_s, {u"task-c"_s}), Store::kViewOnlyRefusal);
    EXPECT_EQ(data(), before);
}

} // namespace
} // namespace vuvodozu
