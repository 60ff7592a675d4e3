#include "store/Plans.h"

#include "store/RecordReferences.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// plan-trip and plan-visit are open; plan-old has its task (by "fromBundle"),
// plan-kept was kept, plan-done points at its task, plan-blank has an empty
// mark and plan-shared lives in a folder the user may only view.
const char *const kSections = R"({
  "vuvodozu": [
    {"id": "fold-a", "name": "Home", "category": "personal", "taskIds": ["task-old"]},
    {"id": "fold-v", "name": "Shared", "category": "work", "taskIds": []}
  ],
  "tasks": [
    {"id": "task-old", "title": "Old errand", "category": "personal", "status": "todo", "fromBundle": "plan-old"},
    {"id": "task-gone", "title": "Cancelled call", "category": "personal", "status": "cancelled",
     "completedAt": "2024-03-01T08:00:00Z"},
    {"id": "task-open", "title": "Open call", "category": "personal", "status": "todo"}
  ],
  "bundles": [
    {"id": "plan-trip", "title": "Trip", "subtitle": " To Brno ", "summary": "Two days", "marfoldId": "fold-a",
     "at": "2024-04-01T08:00:00Z",
     "steps": [{"id": "s1", "label": "Book train", "detail": "early", "note": " cheap ", "done": true},
               {"title": "Call", "taskId": "task-open"},
               {"id": "s1", "done": false}],
     "carry": [{"id": "c1", "label": "Passport", "ready": true}, {"id": "", "label": "Charger"}]},
    {"id": "plan-old", "title": "Old errand"},
    {"id": "plan-kept", "title": "Kept", "conversionSkippedAt": "2024-03-01T08:00:00Z"},
    {"id": "plan-done", "title": "Done", "migratedTo": "task-elsewhere"},
    {"id": "plan-blank", "title": "Visit", "migratedTo": ""},
    {"id": "plan-shared", "title": "Team day", "marfoldId": "fold-v"}
  ]
})";

QStringList idsOf(const QList<ActionBundle> &plans)
{
    QStringList ids;
    for (const ActionBundle &plan : plans)
        ids.append(plan.id);
    return ids;
}

class PlansTest : public test::StoreFixture
{
protected:
    // Every store undoes plan conversions itself; nothing is installed here.
    PlansTest() : StoreFixture(kSections) {}

    QJsonObject newest() const { return audit().first().toObject(); }
    QJsonObject raw(QStringView list, const QString &id) const
    {
        return Store::rawRecord(list, id, data()).value_or(QJsonObject());
    }
    void setTaskTitle(const QString &id, const QString &title)
    {
        store().change([id, title](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonArray tasks = data.value(u"tasks"_s).toArray();
            for (qsizetype i = 0; i < tasks.size(); ++i) {
                QJsonObject task = tasks.at(i).toObject();
                if (task.value(u"id"_s) == QJsonValue(id)) {
                    task.insert(u"title"_s, title);
                    tasks.replace(i, task);
                }
            }
            data.insert(u"tasks"_s, tasks);
            tree.insert(u"data"_s, data);
        });
    }
    void viewOnly(const QString &folder)
    {
        store().setEditGate([folder](const QString &id) -> std::optional<QString> {
            return id == folder ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
    }
};

TEST_F(PlansTest, ListsOnlyPlansNeitherConvertedNorKept)
{
    EXPECT_EQ(idsOf(plansAwaitingConversion(store())),
              (QStringList{u"plan-trip"_s, u"plan-blank"_s, u"plan-shared"_s}));
}

TEST_F(PlansTest, ATaskNamedAfterThePlanCountsAsItsTask)
{
    store().change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        tasks.append(QJsonObject{{u"id"_s, u"task-plan-blank"_s}, {u"title"_s, u"Visit"_s},
                                 {u"category"_s, u"personal"_s}, {u"status"_s, u"todo"_s}});
        data.insert(u"tasks"_s, tasks);
        tree.insert(u"data"_s, data);
    });

    const PlanConversion result = convertPlans(store(), QSet<QString>{u"plan-blank"_s});

    EXPECT_EQ(result, (PlanConversion{{}, {u"plan-blank"_s}}));
    EXPECT_EQ(raw(u"bundles", u"plan-blank"_s).value(u"migratedTo"_s), QJsonValue(u"task-plan-blank"_s));
    EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(u"Plans: marked as already converted"_s));
}

TEST_F(PlansTest, ConvertsEveryOpenPlanInOneEntry)
{
    viewOnly(u"fold-v"_s);
    const QJsonArray before = audit();

    const PlanConversion result = convertPlans(store());

    EXPECT_EQ(result.made, (QStringList{u"task-plan-trip"_s, u"task-plan-blank"_s}));
    EXPECT_EQ(result.marked, QStringList{u"plan-old"_s});
    EXPECT_EQ(audit().size(), before.size() + 1);
    const QJsonObject entry = newest();
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Plans became tasks: 2 plans"_s));
    EXPECT_EQ(entry.value(u"detail"_s), QJsonValue(u"Trip, Visit"_s));
    const QJsonObject undo = entry.value(u"undo"_s).toObject();
    EXPECT_EQ(undo.value(u"how"_s), QJsonValue(u"plans-migration"_s));
    EXPECT_EQ(undo.value(u"id"_s), QJsonValue(u"task-plan-trip"_s));
    EXPECT_EQ(undo.value(u"bundles"_s).toArray().size(), 3);
    EXPECT_EQ(undo.value(u"tasks"_s).toArray().at(0).toObject().value(u"print"_s).toString().size(), 44);

    EXPECT_EQ(raw(u"bundles", u"plan-old"_s).value(u"migratedTo"_s), QJsonValue(u"task-old"_s));
    EXPECT_FALSE(raw(u"bundles", u"plan-kept"_s).contains(u"migratedTo"_s));
    EXPECT_FALSE(raw(u"bundles", u"plan-shared"_s).contains(u"migratedTo"_s));
    EXPECT_EQ(raw(u"vuvodozu", u"fold-a"_s).value(u"taskIds"_s),
              QJsonValue(QJsonArray{u"task-old"_s, u"task-plan-trip"_s}));
}

TEST_F(PlansTest, BuildsTheTaskFromThePlan)
{
    ASSERT_EQ(convertPlans(store(), QSet<QString>{u"plan-trip"_s}).made, QStringList{u"task-plan-trip"_s});
    const QJsonObject task = raw(u"tasks", u"task-plan-trip"_s);

    EXPECT_EQ(task.value(u"title"_s), QJsonValue(u"Trip"_s));
    EXPECT_EQ(task.value(u"status"_s), QJsonValue(u"todo"_s));
    EXPECT_EQ(task.value(u"fromBundle"_s), QJsonValue(u"plan-trip"_s));
    EXPECT_EQ(task.value(u"dueAt"_s), QJsonValue(u"2024-04-01T08:00:00Z"_s));
    EXPECT_EQ(task.value(u"createdAt"_s), QJsonValue(u"2024-03-05T14:07:00Z"_s));
    EXPECT_EQ(task.value(u"description"_s), QJsonValue(u"To Brno\n\nTwo days"_s));
    EXPECT_EQ(task.value(u"steps"_s), test::parseJson(R"([
      {"id": "s1", "title": "Book train", "required": true, "from": "s1", "note": "early\ncheap", "done": true},
      {"id": "task-plan-trip-step-2", "title": "Call", "required": true, "taskId": "task-open"},
      {"id": "s1-2", "title": "Step", "required": true, "from": "s1", "done": false},
      {"id": "c1", "title": "Passport", "required": false, "done": true, "kind": "carry", "from": "c1"},
      {"id": "task-plan-trip-carry-2", "title": "Charger", "required": false, "done": false, "kind": "carry"}
    ])"));
}

TEST_F(PlansTest, APlanWhoseStepsAreAllClosedBecomesADoneTask)
{
    const QJsonObject plan = test::parseObject(R"({"id": "p", "title": "Call",
        "steps": [{"taskId": "task-gone"}, {"done": true}]})");

    const auto task = taskFromPlan(plan, data(), u"2024-03-05T14:07:00Z"_s);

    ASSERT_TRUE(task);
    EXPECT_EQ(task->value(u"status"_s), QJsonValue(u"done"_s));
    EXPECT_EQ(task->value(u"completedAt"_s), QJsonValue(u"2024-03-01T08:00:00Z"_s));
}

TEST_F(PlansTest, PickingAKeptPlanConvertsItAndAnEmptyPickConvertsNothing)
{
    EXPECT_EQ(convertPlans(store(), QSet<QString>{}), PlanConversion{});
    EXPECT_EQ(audit().size(), 0);

    EXPECT_EQ(convertPlans(store(), QSet<QString>{u"plan-kept"_s}).made, QStringList{u"task-plan-kept"_s});
    EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(u"Plans became tasks: 1 plan"_s));
}

TEST_F(PlansTest, UndoRemovesTheMadeTasksAndClearsTheMarks)
{
    // Undo removes the mark it finds, so plan-blank's empty one (which counts
    // as none) comes back absent; everything else is as it was.
    QJsonObject before = records();
    QJsonArray plans = before.value(u"bundles"_s).toArray();
    const qsizetype blank = RecordReferences::indexOfId(plans, u"plan-blank"_s);
    ASSERT_GE(blank, 0);
    QJsonObject blankPlan = plans.at(blank).toObject();
    blankPlan.remove(u"migratedTo"_s);
    plans.replace(blank, blankPlan);
    before.insert(u"bundles"_s, plans);
    convertPlans(store());
    const QString entryId = newest().value(u"id"_s).toString();

    EXPECT_EQ(store().undoAuditEntry(entryId), std::nullopt);

    EXPECT_EQ(records(), before);
    EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(u"Undid: Plans became tasks: 3 plans"_s));
    EXPECT_EQ(undoPlanConversion(store(), entryId), kNoPlanConversionRefusal);
}

TEST_F(PlansTest, UndoWaitsUntilAnEditedTaskIsPutBack)
{
    convertPlans(store());
    const QString entryId = newest().value(u"id"_s).toString();

    setTaskTitle(u"task-plan-trip"_s, u"Trip to Brno"_s);
    const QJsonObject edited = records();
    EXPECT_EQ(store().undoAuditEntry(entryId), kPlanTaskChangedRefusal);
    EXPECT_EQ(records(), edited);

    setTaskTitle(u"task-plan-trip"_s, u"Trip"_s);
    EXPECT_EQ(store().undoAuditEntry(entryId), std::nullopt);
    EXPECT_FALSE(store().task(u"task-plan-trip"_s));
}

TEST_F(PlansTest, UndoGoesThroughWhenAMadeTaskWasDeleted)
{
    convertPlans(store());
    const QString entryId = newest().value(u"id"_s).toString();
    store().change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        tasks.removeLast();
        data.insert(u"tasks"_s, tasks);
        tree.insert(u"data"_s, data);
    });

    EXPECT_EQ(undoPlanConversion(store(), entryId), std::nullopt);

    EXPECT_FALSE(store().task(u"task-plan-trip"_s));
    for (const QString &plan : {u"plan-trip"_s, u"plan-blank"_s, u"plan-old"_s})
        EXPECT_FALSE(raw(u"bundles", plan).contains(u"migratedTo"_s)) << plan.toStdString();
}

TEST_F(PlansTest, UndoLeavesAViewOnlyFolderAlone)
{
    convertPlans(store());
    const QString entryId = newest().value(u"id"_s).toString();
    const QJsonObject converted = records();
    viewOnly(u"fold-a"_s);

    EXPECT_EQ(undoPlanConversion(store(), entryId), Store::kViewOnlyRefusal);
    EXPECT_EQ(records(), converted);
}

TEST(PlanTaskFingerprint, IgnoresKeyOrderAndSeesEveryValue)
{
    const QJsonObject task = test::parseObject(R"({"id": "t", "title": "A", "steps": [{"id": "s"}]})");
    const QJsonObject reordered = test::parseObject(R"({"steps": [{"id": "s"}], "title": "A", "id": "t"})");
    const QJsonObject changed = test::parseObject(R"({"id": "t", "title": "A", "steps": [{"id": "s2"}]})");

    EXPECT_EQ(planTaskFingerprint(task), planTaskFingerprint(reordered));
    EXPECT_NE(planTaskFingerprint(task), planTaskFingerprint(changed));
}

} // namespace
} // namespace vuvodozu
