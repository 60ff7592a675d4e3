#include "store/QuickEditWriter.h"

#include "connections/MirrorBridge.h"
#include "store/EventAdditions.h"
#include "model/QuickEditDraft.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

using Field = QuickEditField;

const char *const kSections = R"({
  "vuvodozu": [
    {"id": "fold-a", "name": "Home", "category": "personal", "taskIds": ["task-1"], "eventIds": ["ev-1"]},
    {"id": "fold-s", "name": "Shared", "category": "work", "taskIds": ["task-3"], "eventIds": ["ev-3"]}
  ],
  "tasks": [
    {"id": "task-1", "title": "Buy cheese", "category": "personal", "status": "todo", "priority": "normal",
     "marfoldId": "fold-a", "links": [{"label": "Shop", "url": "https://shop.example"}]},
    {"id": "task-2", "title": "Water plants", "category": "personal", "status": "todo",
     "scheduledAt": "2024-03-06T09:00:00Z", "scheduledMinutes": 30,
     "recurrence": {"period": "weekly", "interval": 2, "endsAt": "2024-12-31", "done": ["2024-03-01"]}},
    {"id": "task-3", "title": "Team report", "category": "work", "status": "todo", "marfoldId": "fold-s"}
  ],
  "events": [
    {"id": "ev-1", "title": "Dentist", "startsAt": "2024-03-05T09:00:00Z", "endsAt": "2024-03-05T10:00:00Z",
     "kind": "appointment", "marfoldId": "fold-a", "plannerAvailable": true},
    {"id": "ev-2", "title": "Holiday", "startsAt": "2024-03-10", "endsAt": "2024-03-12", "allDay": true},
    {"id": "ev-3", "title": "Standup", "startsAt": "2024-03-07T08:00:00Z", "endsAt": "2024-03-07T08:15:00Z",
     "marfoldId": "fold-s"}
  ]
})";

void runOutsideWrites()
{
    QCoreApplication::processEvents();
}

QuickEditDraft taskDraft(const QString &title)
{
    QuickEditDraft draft;
    draft.kind = QuickEditKind::task;
    draft.title = title;
    return draft;
}

QuickEditDraft eventDraft(const QString &title, QDate day, bool timed, int start = 0, int length = 60)
{
    QuickEditDraft draft;
    draft.kind = QuickEditKind::event;
    draft.title = title;
    draft.day = day;
    draft.timed = timed;
    draft.start = start;
    draft.length = length;
    return draft;
}

class QuickEditWriterTest : public test::StoreFixture
{
protected:
    QuickEditWriterTest() : StoreFixture(kSections) {}

    void SetUp() override
    {
        StoreFixture::SetUp();
        m_bridge = std::make_shared<InMemoryMirrorBridge>();
        m_failures.clear();
        m_plans.clear();
    }

    QuickEditWriter writer()
    {
        QuickEditWriter writer;
        writer.store = &store();
        writer.bridge = m_bridge;
        writer.schedule = [this](const QString &key, const std::optional<TaskPlan> &plan) {
            m_plans.append({key, plan});
        };
        writer.failed = [this](const QString &message) { m_failures.append(message); };
        writer.calendar = QTimeZone::utc();
        return writer;
    }

    QJsonObject record(const QString &list, const QString &id) const
    {
        return Store::rawRecord(list, id, data()).value_or(QJsonObject());
    }
    QJsonObject newest() const { return audit().first().toObject(); }

    void shareViewOnly(const QString &folderId)
    {
        store().setEditGate([folderId](const QString &id) -> std::optional<QString> {
            return id == folderId ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
    }

    // Undoing the commit's one entry gives back the records from before.
    void expectUndoRestores(const QJsonObject &before)
    {
        const QString entryId = newest().value(u"id"_s).toString();
        EXPECT_EQ(store().undoAuditEntry(entryId), std::nullopt);
        EXPECT_EQ(records(), before);
    }

    std::shared_ptr<InMemoryMirrorBridge> m_bridge;
    QStringList m_failures;
    QList<std::pair<QString, std::optional<TaskPlan>>> m_plans;
};

// ---- Draft arithmetic ------------------------------------------------------------------------

TEST(QuickEditDraftTest, StartEndAndPlanFollowDayTimeAndLength)
{
    struct Row
    {
        const char *name;
        std::optional<QDate> day;
        bool timed;
        int start;
        int length;
        std::optional<QDateTime> expectedStart;
        std::optional<QDateTime> expectedEnd;
        std::optional<int> planMinutes;
    };
    const QDate day(2024, 3, 5);
    const Row rows[] = {
        {"no day", std::nullopt, true, 600, 60, std::nullopt, std::nullopt, std::nullopt},
        {"all day", day, false, 600, 60, test::utc(2024, 3, 5), std::nullopt, std::nullopt},
        {"timed", day, true, 570, 45, test::utc(2024, 3, 5, 9, 30), test::utc(2024, 3, 5, 10, 15), 45},
        {"short plan is 15 minutes", day, true, 600, 5, test::utc(2024, 3, 5, 10), test::utc(2024, 3, 5, 10, 5), 15},
        {"minute past the day is kept in it", day, true, 2000, 0, test::utc(2024, 3, 5, 23, 59),
         test::utc(2024, 3, 5, 23, 59), 15},
        {"negative length ends at the start", day, true, 60, -30, test::utc(2024, 3, 5, 1),
         test::utc(2024, 3, 5, 1), 15},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QuickEditDraft draft;
        draft.day = row.day;
        draft.timed = row.timed;
        draft.start = row.start;
        draft.length = row.length;
        EXPECT_EQ(QuickEditDrafts::start(draft, QTimeZone::utc()), row.expectedStart);
        EXPECT_EQ(QuickEditDrafts::end(draft, QTimeZone::utc()), row.expectedEnd);
        const auto plan = QuickEditDrafts::plan(draft, QTimeZone::utc());
        EXPECT_EQ(plan.has_value(), row.expectedStart.has_value());
        if (plan) {
            EXPECT_EQ(plan->minutes, row.planMinutes);
        }
    }
}

TEST(QuickEditDraftTest, StartOnADayWithAClockChangeKeepsTheWallClockTime)
{
    QuickEditDraft draft;
    draft.day = QDate(2024, 3, 31); // Europe switches to summer time at 02:00
    draft.timed = true;
    draft.start = 9 * 60;
    const QTimeZone prague("Europe/Prague");
    ASSERT_TRUE(prague.isValid());
    EXPECT_EQ(QuickEditDrafts::start(draft, prague), test::utc(2024, 3, 31, 7));
}

TEST(QuickEditDraftTest, MergedLinksSetOrDropTheFirstLink)
{
    const TaskLink shop{u"Shop"_s, u"https://shop.example"_s, std::nullopt, std::nullopt};
    const TaskLink map{u"Map"_s, u"https://map.example"_s, std::nullopt, std::nullopt};
    const TaskLink typed{u"https://new.example"_s, u"https://new.example"_s, std::nullopt, std::nullopt};
    struct Row
    {
        const char *name;
        QString text;
        QList<TaskLink> links;
        QList<TaskLink> expected;
    };
    const Row rows[] = {
        {"text replaces the first link", u"  https://new.example \n"_s, {shop, map}, {typed, map}},
        {"blank text removes the first link", u"   "_s, {shop, map}, {map}},
        {"empty list gets one link", u"https://new.example"_s, {}, {typed}},
        {"blank text on an empty list", u""_s, {}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QuickEditDrafts::mergedLinks(row.text, row.links), row.expected);
    }
}

// ---- Own tasks -----------------------------------------------------------------------------

TEST_F(QuickEditWriterTest, TitleChangeOfOwnTaskIsOneEntryThatUndoes)
{
    const QJsonObject before = records();
    const qsizetype entries = audit().size();
    QuickEditDraft draft = taskDraft(u"  Buy gouda "_s);

    EXPECT_EQ(writer().write(QuickEditSubject::ownTask(u"task-1"_s), {Field::title}, taskDraft(u"Buy cheese"_s), draft),
              std::nullopt);

    EXPECT_EQ(record(u"tasks"_s, u"task-1"_s).value(u"title"_s), QJsonValue(u"Buy gouda"_s));
    ASSERT_EQ(audit().size(), entries + 1);
    EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(u"Edited task: Buy gouda"_s));
    expectUndoRestores(before);
}

TEST_F(QuickEditWriterTest, TitlePlanAndRepeatOfOwnTaskFoldIntoOneEntry)
{
    const QJsonObject before = records();
    const qsizetype entries = audit().size();
    QuickEditDraft draft = taskDraft(u"Buy gouda"_s);
    draft.day = QDate(2024, 3, 8);
    draft.timed = true;
    draft.start = 10 * 60;
    draft.length = 90;
    draft.repeats = u"monthly"_s;

    (void)writer().write(QuickEditSubject::ownTask(u"task-1"_s), {Field::title, Field::date, Field::time, Field::repeats},
                         taskDraft(u"Buy cheese"_s), draft);

    const QJsonObject task = record(u"tasks"_s, u"task-1"_s);
    EXPECT_EQ(task.value(u"scheduledAt"_s), QJsonValue(u"2024-03-08T10:00:00Z"_s));
    EXPECT_EQ(task.value(u"scheduledMinutes"_s), QJsonValue(90));
    EXPECT_EQ(task.value(u"recurrence"_s), test::parseJson(R"({"period": "monthly", "interval": 1})"));
    ASSERT_EQ(audit().size(), entries + 1);
    const QJsonObject entry = newest();
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Edited task: Buy gouda"_s));
    EXPECT_EQ(entry.value(u"target"_s), test::parseJson(R"({"kind": "task", "id": "task-1"})"));
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"before"_s).toObject().value(u"title"_s),
              QJsonValue(u"Buy cheese"_s));
    expectUndoRestores(before);
}

TEST_F(QuickEditWriterTest, ClearingDayAndPeriodClearsPlanAndRepeat)
{
    const QJsonObject before = records();
    QuickEditDraft original = taskDraft(u"Water plants"_s);
    original.repeats = u"weekly"_s;
    const QuickEditDraft draft = taskDraft(u"Water plants"_s);

    (void)writer().write(QuickEditSubject::ownTask(u"task-2"_s), {Field::date, Field::time, Field::repeats}, original,
                         draft);

    const QJsonObject task = record(u"tasks"_s, u"task-2"_s);
    EXPECT_FALSE(task.contains(u"scheduledAt"_s));
    EXPECT_FALSE(task.contains(u"scheduledMinutes"_s));
    EXPECT_FALSE(task.contains(u"recurrence"_s));
    expectUndoRestores(before);
}

TEST_F(QuickEditWriterTest, NewPeriodKeepsTheRestOfTheRepeatRule)
{
    QuickEditDraft draft = taskDraft(u"Water plants"_s);
    draft.repeats = u"daily"_s;

    (void)writer().write(QuickEditSubject::ownTask(u"task-2"_s), {Field::repeats}, taskDraft(u"Water plants"_s), draft);

    EXPECT_EQ(record(u"tasks"_s, u"task-2"_s).value(u"recurrence"_s),
              test::parseJson(R"({"period": "daily", "interval": 2, "endsAt": "2024-12-31", "done": ["2024-03-01"]})"));
    EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(u"Water plants: repeats daily"_s));
}

TEST_F(QuickEditWriterTest, GoneTaskWritesNothing)
{
    const QJsonObject before = data();
    (void)writer().write(QuickEditSubject::ownTask(u"task-9"_s), {Field::title}, taskDraft(u"A"_s), taskDraft(u"B"_s));
    EXPECT_EQ(data(), before);
    EXPECT_EQ(m_failures, QStringList());
}

// ---- Folding -------------------------------------------------------------------------------

TEST_F(QuickEditWriterTest, FoldCombinesOnlyFieldEntriesOfTheSameRecord)
{
    const auto fieldEntry = [](const char *id, const char *recordId, const char *before) {
        return QJsonObject{{u"id"_s, QString::fromLatin1(id)},
                           {u"summary"_s, u"x"_s},
                           {u"undo"_s, QJsonObject{{u"how"_s, u"field"_s},
                                                  {u"list"_s, u"tasks"_s},
                                                  {u"id"_s, QString::fromLatin1(recordId)},
                                                  {u"before"_s, test::parseObject(before)}}}};
    };
    const QJsonObject older = fieldEntry("log-old", "task-1", R"({"title": "Old"})");
    struct Row
    {
        const char *name;
        QJsonArray above; // newest first, above "log-old"
        bool folds;
    };
    const Row rows[] = {
        {"two entries of the task",
         {fieldEntry("log-2", "task-1", R"({"title": "Mid", "notes": null})"),
          fieldEntry("log-1", "task-1", R"({"title": "Start"})")},
         true},
        {"one entry is left alone", {fieldEntry("log-1", "task-1", R"({"title": "Start"})")}, false},
        {"an entry of another task",
         {fieldEntry("log-2", "task-1", R"({"title": "Mid"})"), fieldEntry("log-1", "task-2", R"({"title": "B"})")},
         false},
        {"an entry without a field undo",
         {fieldEntry("log-2", "task-1", R"({"title": "Mid"})"),
          QJsonObject{{u"id"_s, u"log-1"_s}, {u"undo"_s, test::parseObject(R"({"how": "none", "why": "too-large"})")}}},
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonArray log = row.above;
        log.append(older);
        QJsonObject changed = data();
        changed.insert(u"audit"_s, log);
        const QJsonObject unchanged = changed;

        EXPECT_EQ(foldEntries(store(), changed, u"log-old"_s, u"tasks"_s, u"task"_s, u"task-1"_s, u"Edited task: T"_s),
                  row.folds);
        if (!row.folds) {
            EXPECT_EQ(changed, unchanged);
            continue;
        }
        const QJsonArray folded = changed.value(u"audit"_s).toArray();
        ASSERT_EQ(folded.size(), 2);
        EXPECT_EQ(folded.at(1).toObject(), older);
        const QJsonObject undo = folded.first().toObject().value(u"undo"_s).toObject();
        // The oldest entry's value of a key wins.
        EXPECT_EQ(undo.value(u"before"_s), test::parseJson(R"({"title": "Start", "notes": null})"));
        EXPECT_EQ(folded.first().toObject().value(u"summary"_s), QJsonValue(u"Edited task: T"_s));
    }
}

TEST_F(QuickEditWriterTest, FoldKeepsRelinksAndTouchedTexts)
{
    QJsonObject changed = data();
    changed.insert(u"audit"_s, test::parseJson(R"([
      {"id": "log-2", "touched": ["b", "a"], "undo": {"how": "field", "list": "tasks", "id": "task-1",
        "before": {"title": "Mid"}}},
      {"id": "log-1", "touched": ["a"], "undo": {"how": "field", "list": "tasks", "id": "task-1",
        "before": {"marfoldId": "fold-a"}, "relink": [{"key": "taskIds", "value": "task-1", "from": "fold-a"}]}}
    ])").toArray());

    ASSERT_TRUE(foldEntries(store(), changed, std::nullopt, u"tasks"_s, u"task"_s, u"task-1"_s, u"S"_s));

    const QJsonArray log = changed.value(u"audit"_s).toArray();
    ASSERT_EQ(log.size(), 1);
    const QJsonObject entry = log.first().toObject();
    EXPECT_EQ(entry.value(u"touched"_s), test::parseJson(R"(["a", "b"])"));
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"relink"_s),
              test::parseJson(R"([{"key": "taskIds", "value": "task-1", "from": "fold-a"}])"));
}

// ---- Own events ----------------------------------------------------------------------------

TEST_F(QuickEditWriterTest, OwnEventDayAndTimeChanges)
{
    struct Row
    {
        const char *name;
        QString eventId;
        QuickEditDraft original;
        QuickEditDraft draft;
        QJsonObject expected; // keys of the event afterwards; null: absent
    };
    const Row rows[] = {
        {"moved off the Available list", u"ev-1"_s, eventDraft(u"Dentist"_s, QDate(2024, 3, 5), true, 540),
         eventDraft(u"Dentist"_s, QDate(2024, 3, 6), true, 600, 30),
         test::parseObject(R"({"startsAt": "2024-03-06T10:00:00Z", "endsAt": "2024-03-06T10:30:00Z",
                               "allDay": false, "plannerAvailable": null})")},
        {"timed made all-day loses its end", u"ev-1"_s, eventDraft(u"Dentist"_s, QDate(2024, 3, 5), true, 540),
         eventDraft(u"Dentist"_s, QDate(2024, 3, 5), false),
         test::parseObject(R"({"startsAt": "2024-03-05", "endsAt": null, "allDay": true})")},
        {"all-day moved stays all-day and keeps its length", u"ev-2"_s,
         eventDraft(u"Holiday"_s, QDate(2024, 3, 10), false), eventDraft(u"Holiday"_s, QDate(2024, 3, 20), false),
         test::parseObject(R"({"startsAt": "2024-03-20", "endsAt": "2024-03-22", "allDay": true})")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();
        const qsizetype entries = audit().size();

        (void)writer().write(QuickEditSubject::ownEvent(row.eventId), {Field::date, Field::time}, row.original,
                             row.draft);

        const QJsonObject event = record(u"events"_s, row.eventId);
        for (auto it = row.expected.begin(); it != row.expected.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            EXPECT_EQ(event.contains(it.key()) ? event.value(it.key()) : QJsonValue(), it.value());
        }
        ASSERT_EQ(audit().size(), entries + 1);
        EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(u"Edited event: "_s + row.draft.title));
        expectUndoRestores(before);
    }
}

TEST_F(QuickEditWriterTest, OwnEventFieldsAndInviteesAreOneEntry)
{
    const QJsonObject before = records();
    QuickEditDraft draft = eventDraft(u"Dentist visit"_s, QDate(2024, 3, 5), true, 540);
    draft.location = u" Main St "_s;
    draft.deadline = true;
    draft.invitees = {u"Eva"_s, u" "_s, u"Jan"_s};

    (void)writer().write(QuickEditSubject::ownEvent(u"ev-1"_s),
                         {Field::title, Field::location, Field::deadline, Field::invitees},
                         eventDraft(u"Dentist"_s, QDate(2024, 3, 5), true, 540), draft);

    const QJsonObject event = record(u"events"_s, u"ev-1"_s);
    EXPECT_EQ(event.value(u"title"_s), QJsonValue(u"Dentist visit"_s));
    EXPECT_EQ(event.value(u"location"_s), QJsonValue(u" Main St "_s));
    EXPECT_EQ(event.value(u"kind"_s), QJsonValue(u"deadline"_s));
    EXPECT_EQ(event.value(u"people"_s), test::parseJson(R"([{"name": "Eva"}, {"name": "Jan"}])"));
    EXPECT_EQ(event.value(u"startsAt"_s), QJsonValue(u"2024-03-05T09:00:00Z"_s));
    EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(u"Edited event: Dentist visit"_s));
    expectUndoRestores(before);
}

// ---- The edit gate -----------------------------------------------------------------------------

TEST_F(QuickEditWriterTest, ViewOnlyFolderRefusesEveryStoreWrite)
{
    shareViewOnly(u"fold-s"_s);
    const QJsonObject before = data();
    QuickEditDraft task = taskDraft(u"Other report"_s);
    task.day = QDate(2024, 3, 8);
    task.repeats = u"weekly"_s;
    QuickEditDraft event = eventDraft(u"Late standup"_s, QDate(2024, 3, 8), true, 600);
    QuickEditDraft added = taskDraft(u"New in shared"_s);
    added.marfoldId = u"fold-s"_s;
    QuickEditDraft moved = taskDraft(u"Buy cheese"_s);
    moved.marfoldId = u"fold-s"_s;

    (void)writer().write(QuickEditSubject::ownTask(u"task-3"_s), {Field::title, Field::date, Field::repeats},
                         taskDraft(u"Team report"_s), task);
    (void)writer().write(QuickEditSubject::ownEvent(u"ev-3"_s), {Field::title, Field::date}, event, event);
    EXPECT_EQ(writer().write(QuickEditSubject::newItem(), {}, {}, added), std::nullopt);
    (void)writer().write(QuickEditSubject::ownTask(u"task-1"_s), {Field::folder}, taskDraft(u"Buy cheese"_s), moved);

    EXPECT_EQ(data(), before);
    EXPECT_EQ(m_failures, QStringList(4, Store::kViewOnlyRefusal));
    const std::expected<bool, QString> refused = setTaskRecurrence(store(), u"task-3"_s, std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), Store::kViewOnlyRefusal);
}

// ---- Reminders and the system's calendar ---------------------------------------------------

TEST_F(QuickEditWriterTest, ReminderPriorityIsWrittenAsRemindersNumber)
{
    struct Row
    {
        Priority priority;
        int expected;
    };
    const Row rows[] = {{Priority::urgent, 1}, {Priority::high, 5}, {Priority::normal, 0}, {Priority::low, 9}};
    for (const Row &row : rows) {
        SCOPED_TRACE(rawValue(row.priority).toStdString());
        m_bridge = std::make_shared<InMemoryMirrorBridge>();
        QuickEditDraft draft = taskDraft(u" Call Eva "_s);
        draft.priority = row.priority;
        draft.url = u"  "_s;

        (void)writer().write(QuickEditSubject::reminder(u"reminder:r1"_s, u"cal-item-1"_s), {Field::priority},
                             taskDraft(u"Call Eva"_s), draft);
        EXPECT_TRUE(m_bridge->reminderCalls().isEmpty()); // written after the commit returns
        runOutsideWrites();

        ASSERT_EQ(m_bridge->reminderCalls().size(), 1);
        const auto &call = m_bridge->reminderCalls().first();
        EXPECT_EQ(call.calendarItemId, u"cal-item-1"_s);
        EXPECT_EQ(call.patch.changed, std::set{ReminderField::priority});
        EXPECT_EQ(call.patch.fields.priority, row.expected);
        EXPECT_EQ(call.patch.fields.title, u"Call Eva"_s);
        EXPECT_EQ(call.patch.fields.url, std::nullopt);
    }
    EXPECT_EQ(m_failures, QStringList());
}

TEST_F(QuickEditWriterTest, ReminderDateOnlyIsPlannedAndSendsNoPatch)
{
    QuickEditDraft draft = taskDraft(u"Call Eva"_s);
    draft.day = QDate(2024, 3, 9);

    (void)writer().write(QuickEditSubject::reminder(u"reminder:r1"_s, u"cal-item-1"_s), {Field::date},
                         taskDraft(u"Call Eva"_s), draft);
    runOutsideWrites();

    ASSERT_EQ(m_plans.size(), 1);
    EXPECT_EQ(m_plans.first().first, u"reminder:r1"_s);
    EXPECT_EQ(m_plans.first().second, std::optional(TaskPlan{test::utc(2024, 3, 9), std::nullopt}));
    EXPECT_TRUE(m_bridge->reminderCalls().isEmpty());
}

TEST_F(QuickEditWriterTest, RefusedOutsideWritesAreReportedAndStoreWritesStay)
{
    m_bridge->setAnswer(false);
    QuickEditDraft reminder = taskDraft(u"Call Eva"_s);
    QuickEditDraft event = eventDraft(u"Concert"_s, QDate(2024, 3, 9), true, 1200, 120);
    event.marfoldId = u"fold-a"_s;

    (void)writer().write(QuickEditSubject::reminder(u"reminder:r1"_s, u"cal-item-1"_s), {Field::title},
                         taskDraft(u"Call"_s), reminder);
    (void)writer().write(QuickEditSubject::appleEvent(u"ical-77"_s, u"ref-77"_s), {Field::title, Field::folder},
                         eventDraft(u"Gig"_s, QDate(2024, 3, 9), true, 1200), event);
    const QJsonObject written = records();
    runOutsideWrites();

    EXPECT_EQ(m_failures, (QStringList{u"“Call Eva” could not be changed in Reminders."_s,
                                       u"“Concert” could not be changed in Calendar."_s}));
    EXPECT_EQ(records(), written);
    EXPECT_EQ(eventAdditions(store(), u"ical-77"_s).marfoldId, std::optional(u"fold-a"_s));
    ASSERT_EQ(m_bridge->eventCalls().size(), 1);
    const EventPatch &patch = m_bridge->eventCalls().first().patch;
    EXPECT_EQ(patch.changed, std::set{EventField::title});
    EXPECT_EQ(patch.fields.start, test::utc(2024, 3, 9, 20));
    EXPECT_EQ(patch.fields.end, test::utc(2024, 3, 9, 22));
    EXPECT_FALSE(patch.fields.allDay);
}

TEST_F(QuickEditWriterTest, CalendarEventWithoutADaySendsNothing)
{
    QuickEditDraft draft = taskDraft(u"Concert"_s);
    draft.kind = QuickEditKind::event;

    (void)writer().write(QuickEditSubject::appleEvent(u"ical-77"_s, u"ref-77"_s), {Field::title}, draft, draft);
    runOutsideWrites();

    EXPECT_TRUE(m_bridge->eventCalls().isEmpty());
    EXPECT_EQ(m_failures, QStringList());
}

// ---- New items -------------------------------------------------------------------------------

TEST_F(QuickEditWriterTest, NewItemsGetTheExtraKeys)
{
    QuickEditDraft repeating = taskDraft(u"Pay rent"_s);
    repeating.repeats = u"monthly"_s;
    QuickEditDraft planned = repeating;
    planned.day = QDate(2024, 3, 20);
    planned.timed = true;
    planned.start = 8 * 60;
    planned.length = 10;
    planned.priority = Priority::high;
    QuickEditDraft withDeadline = repeating;
    withDeadline.deadline = true;
    withDeadline.due = test::utc(2024, 3, 25);
    QuickEditDraft meeting = eventDraft(u"Meeting"_s, QDate(2024, 3, 7), true, 600, 45);
    meeting.invitees = {u"Eva"_s, u"Jan"_s};
    QuickEditDraft deadlineEvent = eventDraft(u"Filing"_s, QDate(2024, 3, 7), false);
    deadlineEvent.deadline = true;

    struct Row
    {
        const char *name;
        QuickEditDraft draft;
        QJsonObject expected; // null: absent
    };
    const Row rows[] = {
        {"repeating task is due today", repeating,
         test::parseObject(R"({"recurrence": {"period": "monthly"}, "dueAt": "2024-03-05", "scheduledAt": null})")},
        {"planned repeating task", planned,
         test::parseObject(R"({"recurrence": {"period": "monthly"}, "dueAt": "2024-03-20",
                               "scheduledAt": "2024-03-20T08:00:00Z", "scheduledMinutes": 15, "priority": "high"})")},
        {"repeating task with a deadline keeps its due date", withDeadline,
         test::parseObject(R"({"recurrence": {"period": "monthly"}})")},
        {"event with invitees", meeting,
         test::parseObject(R"({"people": [{"name": "Eva"}, {"name": "Jan"}], "endsAt": "2024-03-07T10:45:00Z"})")},
        {"deadline event", deadlineEvent, test::parseObject(R"({"kind": "deadline", "endsAt": null})")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();
        const qsizetype entries = audit().size();

        const auto id = writer().write(QuickEditSubject::newItem(), {}, {}, row.draft);

        ASSERT_TRUE(id.has_value());
        const QString list = row.draft.kind == QuickEditKind::task ? u"tasks"_s : u"events"_s;
        const QJsonObject made = record(list, *id);
        EXPECT_EQ(made.value(u"title"_s), QJsonValue(row.draft.title));
        for (auto it = row.expected.begin(); it != row.expected.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            EXPECT_EQ(made.contains(it.key()) ? made.value(it.key()) : QJsonValue(), it.value());
        }
        // A deadline keeps the due date it gave; the repeat does not replace it.
        if (row.draft.deadline && row.draft.kind == QuickEditKind::task) {
            EXPECT_EQ(made.value(u"dueAt"_s).toString().left(10), u"2024-03-25"_s);
        }
        // The extra keys join the entry that made the item: one undo removes it.
        ASSERT_EQ(audit().size(), entries + 1);
        expectUndoRestores(before);
    }
}

TEST_F(QuickEditWriterTest, NewItemWithBlankTitleIsNotMade)
{
    const QJsonObject before = data();
    QuickEditDraft draft = taskDraft(u"   "_s);
    draft.repeats = u"weekly"_s;

    EXPECT_EQ(writer().write(QuickEditSubject::newItem(), {}, {}, draft), std::nullopt);

    EXPECT_EQ(data(), before);
}

} // namespace
} // namespace vuvodozu
