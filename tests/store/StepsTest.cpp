#include "store/Steps.h"

#include "store/Store.h"
#include "store/TaskStatus.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QString kNowText = u"2024-03-05T14:07:00Z"_s;

// "a" holds "b" as a step; "c" holds "blk", which waits on "b". ch1..ch6 form
// a chain, each holding the one before as its only step; l1 and l2 hold each
// other. "t-shared" lives in a folder the gate may close.
const char *const kSections = R"({
  "vuvodozu": [{"id": "fold-s", "name": "Team", "category": "work", "taskIds": ["t-shared"]}],
  "tasks": [
    {"id": "t-plain", "title": "Pack", "category": "personal", "status": "todo", "steps": [
      {"id": "s1", "title": "Shirts", "done": false},
      {"id": "s2", "title": "Shoes", "done": true},
      {"id": "s3", "title": "Hat", "done": false, "required": false}]},
    {"id": "t-done", "title": "Move", "category": "personal", "status": "done", "completedAt": "2024-03-01T08:00:00Z",
     "steps": [{"id": "d1", "title": "Boxes", "done": true, "doneByAnswer": true},
               {"id": "d2", "title": "Plants", "done": true, "required": false}]},
    {"id": "t-cancel", "title": "Old", "category": "personal", "status": "cancelled",
     "steps": [{"id": "c1", "title": "Last", "done": false}]},
    {"id": "t-file", "title": "Sign", "category": "personal", "status": "todo", "requiresAttachment": true,
     "steps": [{"id": "f1", "title": "Read", "done": false}]},
    {"id": "a", "title": "Trip", "category": "personal", "status": "todo", "steps": [
      {"id": "a1", "title": "Visa step", "done": false, "taskId": "b"},
      {"id": "a2", "title": "Tickets", "done": true}]},
    {"id": "b", "title": "Visa", "category": "personal", "status": "todo"},
    {"id": "c", "title": "Parent", "category": "personal", "status": "todo", "steps": [
      {"id": "c-1", "title": "Blocked step", "done": false, "taskId": "blk"},
      {"id": "c-2", "title": "Gone step", "done": false, "taskId": "nobody"}]},
    {"id": "blk", "title": "Blocked", "category": "personal", "status": "todo", "blockedBy": ["b"]},
    {"id": "ch1", "title": "C1", "category": "personal", "status": "todo", "steps": [{"id": "x", "title": "X", "done": false}]},
    {"id": "ch2", "title": "C2", "category": "personal", "status": "todo", "steps": [{"id": "y2", "title": "Y", "taskId": "ch1"}]},
    {"id": "ch3", "title": "C3", "category": "personal", "status": "todo", "steps": [{"id": "y3", "title": "Y", "taskId": "ch2"}]},
    {"id": "ch4", "title": "C4", "category": "personal", "status": "todo", "steps": [{"id": "y4", "title": "Y", "taskId": "ch3"}]},
    {"id": "ch5", "title": "C5", "category": "personal", "status": "todo", "steps": [{"id": "y5", "title": "Y", "taskId": "ch4"}]},
    {"id": "ch6", "title": "C6", "category": "personal", "status": "todo", "steps": [{"id": "y6", "title": "Y", "taskId": "ch5"}]},
    {"id": "l1", "title": "L1", "category": "personal", "status": "todo", "steps": [{"id": "l1s", "title": "L", "taskId": "l2"}]},
    {"id": "l2", "title": "L2", "category": "personal", "status": "todo", "steps": [{"id": "l2s", "title": "L", "taskId": "l1"}]},
    {"id": "t-shared", "title": "Review", "category": "work", "status": "todo", "marfoldId": "fold-s",
     "steps": [{"id": "r1", "title": "Read", "done": false}, {"id": "r2", "title": "Link", "taskId": "b"}]}
  ]
})";

class StepsTest : public test::StoreFixture
{
protected:
    StepsTest() : StoreFixture(kSections) {}

    QJsonObject task(const QString &id) const { return Store::rawRecord(u"tasks", id, data()).value(); }
    QJsonValue status(const QString &id) const { return task(id).value(u"status"_s); }
    QString summary(int index) const { return audit().at(index).toObject().value(u"summary"_s).toString(); }
    void closeGate() { store().setEditGate([](const QString &) { return Store::kViewOnlyRefusal; }); }

    // Undoes every entry written since `count` entries stood, newest first.
    void undoNewest(qsizetype count)
    {
        const QJsonArray entries = audit();
        for (qsizetype i = 0; i < entries.size() - count; ++i)
            ASSERT_EQ(store().undoAuditEntry(entries.at(i).toObject().value(u"id"_s).toString()), std::nullopt)
                << summary(int(i)).toStdString();
    }
};

TEST_F(StepsTest, tickingTheLastRequiredStepFinishesTheTaskAndUndoPutsItBack)
{
    const QJsonObject before = records();
    ASSERT_EQ(tickStep(store(), u"t-plain"_s, u"s1"_s, true), std::nullopt);

    EXPECT_EQ(status(u"t-plain"_s), QJsonValue(u"done"_s));
    EXPECT_EQ(task(u"t-plain"_s).value(u"completedAt"_s), QJsonValue(kNowText));
    ASSERT_EQ(audit().size(), 1);
    EXPECT_EQ(summary(0), u"Pack · “Shirts”: done — task done"_s);
    EXPECT_EQ(audit().first().toObject().value(u"undo"_s).toObject().value(u"how"_s), QJsonValue(u"field"_s));

    undoNewest(0);
    EXPECT_EQ(records(), before);
}

TEST_F(StepsTest, tickOutcomes)
{
    struct Row
    {
        const char *name;
        QString task;
        QString step;
        bool done;
        QJsonValue status;
        QString summary;
    };
    const QList<Row> rows{
        {"optional last open step leaves the task open", u"t-plain"_s, u"s3"_s, true, u"todo"_s,
         u"Pack · “Hat”: done"_s},
        {"unticking a required step reopens", u"t-done"_s, u"d1"_s, false, u"todo"_s,
         u"Move · “Boxes”: not done — task reopened"_s},
        {"unticking an optional step keeps it done", u"t-done"_s, u"d2"_s, false, u"done"_s,
         u"Move · “Plants”: not done"_s},
        {"a cancelled task stays cancelled", u"t-cancel"_s, u"c1"_s, true, u"cancelled"_s, u"Old · “Last”: done"_s},
        {"a task lacking its file is not finished", u"t-file"_s, u"f1"_s, true, u"todo"_s, u"Sign · “Read”: done"_s},
        {"a step linked to a missing task is ticked itself", u"c"_s, u"c-2"_s, true, u"todo"_s,
         u"Parent · “Gone step”: done"_s},
        {"an unknown step still writes the entry", u"t-plain"_s, u"nope"_s, true, u"todo"_s,
         u"Pack · “Step”: done"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        ASSERT_EQ(tickStep(store(), row.task, row.step, row.done), std::nullopt);
        EXPECT_EQ(status(row.task), row.status);
        ASSERT_EQ(audit().size(), 1);
        EXPECT_EQ(summary(0), row.summary);
    }
}

TEST_F(StepsTest, untickingByHandReopensAndDropsTheAnswerMark)
{
    ASSERT_EQ(tickStep(store(), u"t-done"_s, u"d1"_s, false), std::nullopt);
    EXPECT_FALSE(task(u"t-done"_s).contains(u"completedAt"_s));
    EXPECT_FALSE(task(u"t-done"_s).value(u"steps"_s).toArray().first().toObject().contains(u"doneByAnswer"_s));
}

TEST_F(StepsTest, tickingALinkedStepFinishesTheLinkedTaskAndCarriesItUp)
{
    const QJsonObject before = records();
    ASSERT_EQ(tickStep(store(), u"a"_s, u"a1"_s, true), std::nullopt);

    EXPECT_EQ(status(u"b"_s), QJsonValue(u"done"_s));
    EXPECT_EQ(status(u"a"_s), QJsonValue(u"done"_s));
    // "blk" waited only on "b" but was never "waiting", so it stays as it is.
    EXPECT_EQ(status(u"blk"_s), QJsonValue(u"todo"_s));
    // The step itself follows its task and is not written.
    EXPECT_EQ(task(u"a"_s).value(u"steps"_s).toArray().first().toObject().value(u"done"_s), QJsonValue(false));
    // "t-shared" also holds "b" but has another open step.
    EXPECT_EQ(status(u"t-shared"_s), QJsonValue(u"todo"_s));
    ASSERT_EQ(audit().size(), 2);
    EXPECT_EQ(summary(1), u"Visa: done"_s);
    EXPECT_EQ(summary(0), u"Trip: done — all steps done"_s);

    undoNewest(0);
    EXPECT_EQ(records(), before);
}

TEST_F(StepsTest, untickingALinkedStepReopensEvenACancelledTask)
{
    store().change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        for (qsizetype i = 0; i < tasks.size(); ++i) {
            QJsonObject t = tasks.at(i).toObject();
            if (t.value(u"id"_s) == QJsonValue(u"b"_s))
                t.insert(u"status"_s, u"cancelled"_s);
            if (t.value(u"id"_s) == QJsonValue(u"a"_s))
                t.insert(u"status"_s, u"done"_s);
            tasks.replace(i, t);
        }
        data.insert(u"tasks"_s, tasks);
        tree.insert(u"data"_s, data);
    });
    ASSERT_EQ(tickStep(store(), u"a"_s, u"a1"_s, false), std::nullopt);
    EXPECT_EQ(status(u"b"_s), QJsonValue(u"todo"_s));
    EXPECT_EQ(status(u"a"_s), QJsonValue(u"todo"_s));
    EXPECT_EQ(summary(0), u"Trip: reopened — a step is open again"_s);
}

TEST_F(StepsTest, aLinkedTaskThatWaitsRefusesTheTickAndWritesNothing)
{
    const QJsonObject before = data();
    const auto refusal = tickStep(store(), u"c"_s, u"c-1"_s, true);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_TRUE(refusal->startsWith(u"Waiting on “Visa”"_s));
    EXPECT_EQ(store().tickRefusal(), refusal);
    EXPECT_EQ(data(), before);
}

TEST_F(StepsTest, completionIsCarriedAtMostFourLevelsUp)
{
    ASSERT_EQ(tickStep(store(), u"ch1"_s, u"x"_s, true), std::nullopt);
    for (const QString &id : {u"ch1"_s, u"ch2"_s, u"ch3"_s, u"ch4"_s, u"ch5"_s}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(status(id), QJsonValue(u"done"_s));
    }
    EXPECT_EQ(status(u"ch6"_s), QJsonValue(u"todo"_s));
    EXPECT_EQ(audit().size(), 5);
}

TEST_F(StepsTest, tasksHoldingEachOtherEndWithoutLooping)
{
    ASSERT_EQ(tickStep(store(), u"l1"_s, u"l1s"_s, true), std::nullopt);
    EXPECT_EQ(status(u"l2"_s), QJsonValue(u"done"_s));
    EXPECT_EQ(status(u"l1"_s), QJsonValue(u"done"_s));
}

TEST_F(StepsTest, aViewOnlyFolderRefusesTicksAndKeepsItsTasksOutOfCascades)
{
    closeGate();
    const QJsonObject before = data();
    EXPECT_EQ(tickStep(store(), u"t-shared"_s, u"r1"_s, true), Store::kViewOnlyRefusal);
    // Its step standing for a task outside the folder is refused as well.
    EXPECT_EQ(tickStep(store(), u"t-shared"_s, u"r2"_s, true), Store::kViewOnlyRefusal);
    EXPECT_EQ(data(), before);

    // "t-shared" would reopen when "b" reopens; the gate keeps it as it is.
    store().setEditGate({});
    ASSERT_EQ(tickStep(store(), u"t-shared"_s, u"r1"_s, true), std::nullopt);
    ASSERT_EQ(tickStep(store(), u"a"_s, u"a1"_s, true), std::nullopt);
    ASSERT_EQ(status(u"t-shared"_s), QJsonValue(u"done"_s));
    closeGate();
    ASSERT_EQ(setTaskStatus(store(), u"b"_s, TaskStatus::todo), std::nullopt);
    EXPECT_EQ(status(u"a"_s), QJsonValue(u"todo"_s));
    EXPECT_EQ(status(u"t-shared"_s), QJsonValue(u"done"_s));
}

TEST_F(StepsTest, settleCompletionFollowsTheRequiredSteps)
{
    struct Row
    {
        const char *name;
        const char *task;
        bool completes;
        std::optional<Steps::Outcome> outcome;
        QJsonValue status;
    };
    const QList<Row> rows{
        {"no steps is left alone", R"({"id": "t", "status": "done"})", true, std::nullopt, u"done"_s},
        {"steps without required all count", R"({"id": "t", "steps": [{"id": "1", "done": true}, {"id": "2"}]})",
         true, std::nullopt, QJsonValue(QJsonValue::Undefined)},
        {"missing status counts as todo", R"({"id": "t", "steps": [{"id": "1", "done": true}]})", true,
         Steps::Outcome::completed, u"done"_s},
        {"only Boolean false makes a step optional",
         R"({"id": "t", "status": "todo", "steps": [{"id": "1", "done": true}, {"id": "2", "required": "no"}]})",
         true, std::nullopt, u"todo"_s},
        {"without completes nothing finishes", R"({"id": "t", "status": "todo", "steps": [{"id": "1", "done": true}]})",
         false, std::nullopt, u"todo"_s},
        {"a closed linked task closes its step",
         R"({"id": "t", "status": "waiting", "steps": [{"id": "1", "taskId": "gone-but-known"}]})", true,
         Steps::Outcome::completed, u"done"_s},
        {"a step linked to its own task counts by itself",
         R"({"id": "t", "status": "done", "steps": [{"id": "1", "taskId": "t", "done": false}]})", false,
         Steps::Outcome::reopened, u"todo"_s},
    };
    const QHash<QString, QString> statuses{{u"t"_s, u"done"_s}, {u"gone-but-known"_s, u"cancelled"_s}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject entry = test::parseObject(row.task);
        EXPECT_EQ(Steps::settleCompletion(entry, row.completes, kNowText, statuses), row.outcome);
        EXPECT_EQ(entry.value(u"status"_s), row.status);
    }
}

TEST_F(StepsTest, statusByStepIDKeepsTheFirstOfARepeatedId)
{
    const QJsonArray tasks = test::parseJson(R"([{"id": "a", "status": "done"}, {"id": "a", "status": "waiting"},
        {"id": "b"}, {"id": 3, "status": "done"}])").toArray();
    const QHash<QString, QString> expected{{u"a"_s, u"done"_s}, {u"b"_s, u"todo"_s}};
    EXPECT_EQ(Steps::statusByStepID(tasks), expected);
}

TEST_F(StepsTest, taskLookupReturnsTheFirstOfARepeatedIdAndNotMergedOnes)
{
    store().change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        tasks.append(QJsonObject{{u"id"_s, u"b"_s}, {u"title"_s, u"Second"_s}, {u"category"_s, u"personal"_s},
                                 {u"status"_s, u"todo"_s}, {u"mergedRefs"_s, QJsonArray{u"merged-1"_s}}});
        data.insert(u"tasks"_s, tasks);
        tree.insert(u"data"_s, data);
    });
    ASSERT_TRUE(store().task(u"b"_s).has_value());
    EXPECT_EQ(store().task(u"b"_s)->title, u"Visa"_s);
    EXPECT_FALSE(store().task(u"merged-1"_s).has_value());
}

TEST_F(StepsTest, tickingATaskWithOpenRequiredStepsIsRefusedWithTheirTitles)
{
    const QJsonObject before = data();
    EXPECT_EQ(setTaskStatus(store(), u"t-plain"_s, TaskStatus::done), u"Shirts"_s);
    EXPECT_EQ(setTaskStatus(store(), u"t-cancel"_s, TaskStatus::done), u"Last"_s);
    EXPECT_EQ(data(), before);
    ASSERT_EQ(setTaskStatus(store(), u"t-plain"_s, TaskStatus::waiting), std::nullopt);
    EXPECT_EQ(status(u"t-plain"_s), QJsonValue(u"waiting"_s));
}

TEST_F(StepsTest, tickingATaskOthersHoldSettlesThemInTheSameChange)
{
    ASSERT_EQ(setTaskStatus(store(), u"b"_s, TaskStatus::done), std::nullopt);
    EXPECT_EQ(status(u"a"_s), QJsonValue(u"done"_s));
    ASSERT_EQ(audit().size(), 2);
    EXPECT_EQ(summary(1), u"Visa: done"_s);
    EXPECT_EQ(summary(0), u"Trip: done — all steps done"_s);
}

TEST_F(StepsTest, finishingTicksTheRestAndFinishesLinkedTasks)
{
    const QJsonObject before = records();
    ASSERT_EQ(completeRemainingSteps(store(), u"t-plain"_s), std::nullopt);
    const QJsonArray steps = task(u"t-plain"_s).value(u"steps"_s).toArray();
    EXPECT_EQ(steps.at(0).toObject().value(u"done"_s), QJsonValue(true));
    EXPECT_EQ(steps.at(2).toObject().value(u"done"_s), QJsonValue(false)); // optional stays open
    EXPECT_EQ(status(u"t-plain"_s), QJsonValue(u"done"_s));
    EXPECT_EQ(summary(0), u"Pack: done — remaining steps ticked"_s);
    undoNewest(0);
    EXPECT_EQ(records(), before);

    ASSERT_EQ(completeRemainingSteps(store(), u"a"_s), std::nullopt);
    EXPECT_EQ(status(u"b"_s), QJsonValue(u"done"_s));
    EXPECT_EQ(status(u"a"_s), QJsonValue(u"done"_s));
    EXPECT_EQ(summary(1), u"Visa: done"_s);
    EXPECT_EQ(summary(0), u"Trip: done — remaining steps ticked"_s);
}

TEST_F(StepsTest, finishingACancelledTaskKeepsItCancelled)
{
    ASSERT_EQ(completeRemainingSteps(store(), u"t-cancel"_s), std::nullopt);
    EXPECT_EQ(status(u"t-cancel"_s), QJsonValue(u"cancelled"_s));
    EXPECT_EQ(task(u"t-cancel"_s).value(u"steps"_s).toArray().first().toObject().value(u"done"_s), QJsonValue(true));
}

TEST_F(StepsTest, finishingIsRefusedForWaitingOrFilelessTasks)
{
    const QJsonObject before = data();
    const auto waiting = completeRemainingSteps(store(), u"c"_s);
    ASSERT_TRUE(waiting.has_value());
    EXPECT_TRUE(waiting->startsWith(u"Waiting on “Visa”"_s));
    EXPECT_EQ(store().tickRefusal(), waiting);
    const auto file = completeRemainingSteps(store(), u"t-file"_s);
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->startsWith(u"This task needs a file"_s));
    closeGate();
    EXPECT_EQ(completeRemainingSteps(store(), u"t-shared"_s), Store::kViewOnlyRefusal);
    EXPECT_EQ(data(), before);
}

} // namespace
} // namespace vuvodozu
