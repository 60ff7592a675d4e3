#include "store/Planning.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QJsonArray>

#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// task-tied is named by the live event ev-live, task-linked names it; the
// cancelled event and the one waiting in Available tie nothing. mf-shared is
// the folder the user may only view.
const char *const kData = R"({
  "vuvodozu": [
    {"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-free"]},
    {"id": "mf-shared", "name": "Team", "category": "work", "taskIds": ["task-shared"]}],
  "tasks": [
    {"id": "task-free", "title": "Paint fence", "category": "personal", "status": "todo"},
    {"id": "task-timed", "title": "Call plumber", "category": "personal", "status": "todo",
     "scheduledAt": "2024-03-06T09:00:00Z", "scheduledMinutes": 45},
    {"id": "task-tied", "title": "Prepare slides", "category": "work", "status": "todo"},
    {"id": "task-linked", "title": "Book room", "category": "work", "status": "todo", "eventId": "ev-live",
     "scheduledAt": "2024-03-07T08:00:00Z", "scheduledMinutes": 30},
    {"id": "task-off", "title": "Old meeting notes", "category": "work", "status": "todo", "eventId": "ev-off"},
    {"id": "task-waiting", "title": "Review", "category": "work", "status": "todo", "eventId": "ev-waiting"},
    {"id": "task-shared", "title": "Team plan", "category": "work", "status": "todo"}],
  "events": [
    {"id": "ev-live", "title": "Standup", "startsAt": "2024-03-07T10:00:00Z", "endsAt": "2024-03-07T10:15:00Z",
     "allDay": false, "taskId": "task-tied"},
    {"id": "ev-off", "title": "Old meeting", "startsAt": "2024-03-01T10:00:00Z", "status": "cancelled",
     "taskId": "task-off"},
    {"id": "ev-waiting", "title": "Workshop", "startsAt": "2024-03-08", "allDay": true, "plannerAvailable": true,
     "marfoldId": "mf-a"},
    {"id": "ev-shared", "title": "Team day", "startsAt": "2024-03-09", "allDay": true, "plannerAvailable": true,
     "marfoldId": "mf-shared"}],
  "externalPlans": [
    {"id": "rem-1", "source": "reminders", "title": "Call bank", "due": "2024-03-06T08:00:00Z", "minutes": 30,
     "changedAt": "2024-03-01T10:00:00Z"}]
})";

const QDateTime kNine = test::utc(2024, 3, 6, 9, 0);

TaskPlan dayPlan(QDate day)
{
    return TaskPlan{day.startOfDay(), std::nullopt};
}

class PlanningTest : public test::StoreFixture
{
protected:
    PlanningTest() : StoreFixture(kData) {}

    QJsonObject record(const QString &list, const QString &id) const
    {
        return Store::rawRecord(list, id, data()).value_or(QJsonObject());
    }
    QJsonObject newestEntry() const { return audit().first().toObject(); }
    void viewOnly(const QString &marfoldId)
    {
        store().setEditGate([marfoldId](const QString &id) -> std::optional<QString> {
            return id == marfoldId ? std::optional<QString>(Store::kViewOnlyRefusal) : std::nullopt;
        });
    }
    void expectUndoRestores(const QJsonObject &before)
    {
        const QString entryId = newestEntry().value(u"id"_s).toString();
        ASSERT_EQ(store().undoAuditEntry(entryId), std::nullopt);
        EXPECT_EQ(records(), before);
    }
};

// ---- Texts of a plan -----------------------------------------------------------

TEST(PlanTextsTest, theStoredStartIsTheUsersDayOrTheUtcTimeStamp)
{
    EXPECT_EQ(storedStart(dayPlan(QDate(2024, 3, 9))), u"2024-03-09"_s);
    EXPECT_EQ(storedStart(TaskPlan{test::utc(2024, 3, 6, 9, 30), 45}), u"2024-03-06T09:30:00Z"_s);
}

TEST(PlanTextsTest, lengthsAreMinutesHoursOrBoth)
{
    struct Row
    {
        int minutes;
        QString text;
    };
    const std::vector<Row> rows{{15, u"15 min"_s}, {59, u"59 min"_s}, {60, u"1 h"_s}, {120, u"2 h"_s},
                                {90, u"1 h 30 min"_s}, {1441, u"24 h 1 min"_s}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.minutes);
        EXPECT_EQ(durationText(row.minutes), row.text);
    }
}

TEST(PlanTextsTest, theSummaryNamesTheDayFromTodayAndATimedPlansClockAndLength)
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const QTimeZone utc = QTimeZone::utc();
    const QDateTime now = test::utc(2024, 3, 5, 14, 7);
    EXPECT_EQ(summaryText(TaskPlan{test::utc(2024, 3, 6, 9, 30), 75}, now, english, utc), u"Tomorrow 09:30, 1 h 15 min"_s);
    EXPECT_EQ(summaryText(TaskPlan{test::utc(2024, 3, 20), std::nullopt}, now, english, utc), u"20 Mar"_s);
}

TEST(PlanTextsTest, aTasksPlanReadsFromItsScheduledFields)
{
    struct Row
    {
        const char *name;
        const char *task;
        std::optional<TaskPlan> plan;
    };
    const QByteArray base = R"("id": "t", "title": "T", "category": "work", "status": "todo")";
    const std::vector<Row> rows{
        {"no plan", "{}", std::nullopt},
        {"a day", R"({"scheduledAt": "2024-03-09", "scheduledMinutes": 50})", dayPlan(QDate(2024, 3, 9))},
        {"a time without a length", R"({"scheduledAt": "2024-03-06T09:00:00Z"})", TaskPlan{kNine, 30}},
        {"a short length", R"({"scheduledAt": "2024-03-06T09:00:00Z", "scheduledMinutes": 5})", TaskPlan{kNine, 15}},
        {"a long length", R"({"scheduledAt": "2024-03-06T09:00:00Z", "scheduledMinutes": 3000})",
         TaskPlan{kNine, 1440}},
        {"an unreadable start", R"({"scheduledAt": "soon"})", std::nullopt},
        {"waiting in Available", R"({"scheduledAt": "2024-03-06T09:00:00Z", "plannerAvailable": true})",
         std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject object = test::parseObject(row.task);
        const QJsonObject ids = test::parseObject("{" + base + "}");
        for (auto it = ids.begin(); it != ids.end(); ++it)
            object.insert(it.key(), it.value());
        EXPECT_EQ(scheduledDate(WorkTask::fromJson(object)), row.plan);
    }
}

TEST(PlanTextsTest, sourceNamesOfOutsideServices)
{
    EXPECT_EQ(W12Stage::sourceName(u"reminders"_s), u"Reminders"_s);
    EXPECT_EQ(W12Stage::sourceName(u"notion"_s), u"Notion"_s);
    EXPECT_EQ(W12Stage::sourceName(u"todoist"_s), u"Todoist"_s);
}

// ---- Tasks ---------------------------------------------------------------------

TEST_F(PlanningTest, planningATaskWritesItsStartAndLengthAndUndoPutsTheOldPlanBack)
{
    struct Row
    {
        const char *name;
        QString taskId;
        TaskPlan plan;
        QJsonValue scheduledAt;
        QJsonValue minutes; // undefined: the key is gone
        QString summary;
    };
    const std::vector<Row> rows{
        {"a day for an unplanned task", u"task-free"_s, dayPlan(QDate(2024, 3, 9)), u"2024-03-09"_s, QJsonValue(),
         u"Scheduled \u201CPaint fence\u201D"_s},
        {"a new time and length", u"task-timed"_s, TaskPlan{test::utc(2024, 3, 6, 11, 0), 90},
         u"2024-03-06T11:00:00Z"_s, 90, u"Rescheduled \u201CCall plumber\u201D"_s},
        {"a day instead of a time drops the length", u"task-timed"_s, dayPlan(QDate(2024, 3, 6)), u"2024-03-06"_s,
         QJsonValue(), u"Rescheduled \u201CCall plumber\u201D"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();

        ASSERT_TRUE(setTaskPlan(store(), row.taskId, row.plan));

        const QJsonObject task = record(u"tasks"_s, row.taskId);
        EXPECT_EQ(task.value(u"scheduledAt"_s), row.scheduledAt);
        EXPECT_EQ(task.value(u"scheduledMinutes"_s), row.minutes.isNull() ? QJsonValue(QJsonValue::Undefined) : row.minutes);
        EXPECT_FALSE(task.contains(u"plannerAvailable"_s));
        const QJsonObject entry = newestEntry();
        EXPECT_EQ(entry.value(u"summary"_s), row.summary);
        EXPECT_EQ(entry.value(u"detail"_s), summaryText(row.plan, clock()));
        EXPECT_EQ(entry.value(u"target"_s), test::parseJson(R"({"kind": "task", "id": ")" + row.taskId.toUtf8() + "\"}"));
        EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"how"_s), u"field"_s);
        expectUndoRestores(before);
    }
}

TEST_F(PlanningTest, thePlanTheTaskAlreadyHasRecordsNothing)
{
    struct Row
    {
        const char *name;
        QString taskId;
        std::optional<TaskPlan> plan;
    };
    const std::vector<Row> rows{
        {"same start and length", u"task-timed"_s, TaskPlan{kNine, 45}},
        {"unplanning a task without a plan", u"task-free"_s, std::nullopt},
        {"unplanning a task whose event is cancelled", u"task-off"_s, std::nullopt},
        {"unplanning a task whose event waits in Available", u"task-waiting"_s, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = data();
        EXPECT_FALSE(setTaskPlan(store(), row.taskId, row.plan));
        EXPECT_EQ(data(), before);
    }
}

TEST_F(PlanningTest, unplanningATaskTiedToALiveEventPutsItBackIntoAvailable)
{
    struct Row
    {
        const char *name;
        QString taskId;
        QString summary;
    };
    const std::vector<Row> rows{
        {"named by the event, without a plan", u"task-tied"_s, u"Unscheduled \u201CPrepare slides\u201D"_s},
        {"naming the event, with a plan", u"task-linked"_s, u"Unscheduled \u201CBook room\u201D"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();

        ASSERT_TRUE(setTaskPlan(store(), row.taskId, std::nullopt));

        const QJsonObject task = record(u"tasks"_s, row.taskId);
        EXPECT_EQ(task.value(u"plannerAvailable"_s), QJsonValue(true));
        EXPECT_FALSE(task.contains(u"scheduledAt"_s));
        EXPECT_FALSE(task.contains(u"scheduledMinutes"_s));
        EXPECT_EQ(newestEntry().value(u"summary"_s), row.summary);
        EXPECT_FALSE(newestEntry().contains(u"detail"_s));
        expectUndoRestores(before);
    }
}

TEST_F(PlanningTest, plansThatCannotBeWrittenAreRefusedWithoutAnEntry)
{
    struct Row
    {
        const char *name;
        QString taskId;
        TaskPlan plan;
    };
    const std::vector<Row> rows{
        {"a view-only folder", u"task-shared"_s, TaskPlan{kNine, 30}},
        {"a missing task", u"task-gone"_s, TaskPlan{kNine, 30}},
        {"no start", u"task-free"_s, TaskPlan{QDateTime(), 30}},
        {"no length", u"task-free"_s, TaskPlan{kNine, 0}},
        {"a negative length", u"task-free"_s, TaskPlan{kNine, -30}},
    };
    viewOnly(u"mf-shared"_s);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = data();
        EXPECT_FALSE(setTaskPlan(store(), row.taskId, row.plan));
        EXPECT_EQ(data(), before);
    }
}

// ---- Events --------------------------------------------------------------------

TEST_F(PlanningTest, anEventLeavesAvailableForADayOrATime)
{
    struct Row
    {
        const char *name;
        TaskPlan plan;
        QJsonObject expected; // the planned keys of the event
    };
    const std::vector<Row> rows{
        {"a time", TaskPlan{kNine, 90},
         test::parseObject(R"({"startsAt": "2024-03-06T09:00:00Z", "allDay": false, "endsAt": "2024-03-06T10:30:00Z"})")},
        {"a day", dayPlan(QDate(2024, 3, 12)), test::parseObject(R"({"startsAt": "2024-03-12", "allDay": true})")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();

        ASSERT_TRUE(scheduleEventFromAvailable(store(), u"ev-waiting"_s, row.plan));

        const QJsonObject event = record(u"events"_s, u"ev-waiting"_s);
        EXPECT_EQ(Store::fieldSnapshot(event, {u"startsAt"_s, u"allDay"_s, u"endsAt"_s}),
                  Store::fieldSnapshot(row.expected, {u"startsAt"_s, u"allDay"_s, u"endsAt"_s}));
        EXPECT_FALSE(event.contains(u"plannerAvailable"_s));
        const QJsonObject entry = newestEntry();
        EXPECT_EQ(entry.value(u"summary"_s), u"Scheduled an event from Available"_s);
        EXPECT_EQ(entry.value(u"target"_s), test::parseJson(R"({"kind": "event", "id": "ev-waiting"})"));
        expectUndoRestores(before);
    }
}

TEST_F(PlanningTest, anEventThatIsGoneOrOnlyViewedIsNotPlanned)
{
    viewOnly(u"mf-shared"_s);
    const QJsonObject before = data();
    EXPECT_FALSE(scheduleEventFromAvailable(store(), u"ev-shared"_s, TaskPlan{kNine, 30}));
    EXPECT_FALSE(scheduleEventFromAvailable(store(), u"ev-gone"_s, TaskPlan{kNine, 30}));
    EXPECT_FALSE(scheduleEventFromAvailable(store(), u"ev-waiting"_s, TaskPlan{kNine, 0}));
    EXPECT_EQ(data(), before);
}

// ---- Outside items ---------------------------------------------------------------

TEST_F(PlanningTest, aFirstOutsidePlanIsAddedAndItsDetailNamesWhereItIsKept)
{
    struct Row
    {
        const char *name;
        QString source;
        QString detail;
    };
    const std::vector<Row> rows{
        {"reminders", u"reminders"_s, u"Written to Reminders"_s},
        {"another service", u"todoist"_s, u"Plan kept in Vuvodozu (Todoist)"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));

        ASSERT_TRUE(setExternalPlan(store(), u"item-9"_s, row.source, u"Water plants"_s, u"2024-03-08"_s,
                                    u"2024-03-07T16:00:00Z"_s, 20, test::utc(2024, 3, 5, 15, 0)));

        QJsonObject expected{{u"id"_s, u"item-9"_s}, {u"source"_s, row.source}, {u"due"_s, u"2024-03-07T16:00:00Z"_s},
                             {u"minutes"_s, 20}, {u"changedAt"_s, u"2024-03-05T15:00:00Z"_s},
                             {u"title"_s, u"Water plants"_s}};
        EXPECT_EQ(record(u"externalPlans"_s, u"item-9"_s), expected);
        const QJsonObject entry = newestEntry();
        EXPECT_EQ(entry.value(u"summary"_s), u"Scheduled \u201CWater plants\u201D"_s);
        EXPECT_EQ(entry.value(u"detail"_s), row.detail);
        EXPECT_FALSE(entry.contains(u"target"_s));

        // Undo leaves a plan for the item's own day, which plans nothing.
        ASSERT_EQ(store().undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
        expected = QJsonObject{{u"id"_s, u"item-9"_s}, {u"source"_s, row.source}, {u"due"_s, u"2024-03-08"_s},
                               {u"title"_s, u"Water plants"_s}};
        EXPECT_EQ(record(u"externalPlans"_s, u"item-9"_s), expected);
    }
}

TEST_F(PlanningTest, changingAStoredOutsidePlanIsUndoneExactly)
{
    struct Row
    {
        const char *name;
        QString due;
        std::optional<int> minutes;
        QString summary;
    };
    const std::vector<Row> rows{
        {"another time", u"2024-03-06T10:00:00Z"_s, 30, u"Scheduled \u201CCall bank\u201D"_s},
        {"a plain day instead of a time", u"2024-03-06"_s, std::nullopt, u"Unscheduled \u201CCall bank\u201D"_s},
        {"no date at all", QString(), std::nullopt, u"Unscheduled \u201CCall bank\u201D"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();

        ASSERT_TRUE(setExternalPlan(store(), u"rem-1"_s, u"reminders"_s, u"Call bank"_s, u"2024-03-06T08:00:00Z"_s,
                                    row.due, row.minutes, clock()));

        const QJsonObject plan = record(u"externalPlans"_s, u"rem-1"_s);
        EXPECT_EQ(plan.value(u"due"_s), row.due);
        EXPECT_EQ(plan.contains(u"minutes"_s), row.minutes.has_value());
        EXPECT_EQ(newestEntry().value(u"summary"_s), row.summary);
        expectUndoRestores(before);
    }
}

TEST_F(PlanningTest, outsidePlansThatAddNothingRecordNothing)
{
    struct Row
    {
        const char *name;
        QString itemId;
        QString ownDue;
        QString due;
        std::optional<int> minutes;
    };
    const std::vector<Row> rows{
        {"the item's own day with no length", u"item-new"_s, u"2024-03-08"_s, u"2024-03-08"_s, std::nullopt},
        {"the stored due text and length", u"rem-1"_s, u"2024-03-04"_s, u"2024-03-06T08:00:00Z"_s, 30},
        {"no item id", QString(), u"2024-03-08"_s, u"2024-03-09"_s, std::nullopt},
        {"no length", u"item-new"_s, u"2024-03-08"_s, u"2024-03-09T08:00:00Z"_s, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = data();
        EXPECT_FALSE(setExternalPlan(store(), row.itemId, u"reminders"_s, u"Call bank"_s, row.ownDue, row.due,
                                     row.minutes, clock()));
        EXPECT_EQ(data(), before);
    }
}

TEST_F(PlanningTest, aMalformedOutsidePlanListIsLeftAlone)
{
    store().change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        data.insert(u"externalPlans"_s, u"broken"_s);
        tree.insert(u"data"_s, data);
    });
    const QJsonObject before = data();
    EXPECT_FALSE(setExternalPlan(store(), u"item-9"_s, u"reminders"_s, u"Water plants"_s, u"2024-03-08"_s,
                                 u"2024-03-09"_s, std::nullopt, clock()));
    EXPECT_EQ(data(), before);
}

} // namespace
} // namespace vuvodozu
