#include "store/ReviewActions.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const char *const kSections = R"({
  "vuvodozu": [
    {"id": "m-home", "name": "Home", "category": "personal", "taskIds": ["t-a"]},
    {"id": "m-work", "name": "Work", "category": "work", "taskIds": []},
    {"id": "m-shared", "name": "Shared", "category": "work", "taskIds": ["t-shared"]}
  ],
  "tasks": [
    {"id": "t-a", "title": "Pack", "category": "personal", "status": "todo", "marfoldId": "m-home"},
    {"id": "t-b", "title": "Call Eva", "category": "personal", "status": "todo"},
    {"id": "t-done", "title": "Old", "category": "personal", "status": "done", "completedAt": "2024-03-01T08:00:00Z"},
    {"id": "t-shared", "title": "Theirs", "category": "work", "status": "todo", "marfoldId": "m-shared"},
    {"id": "t-waits", "title": "Send", "category": "work", "status": "todo", "blockedBy": ["t-b"]}
  ],
  "events": [
    {"id": "ev-1", "title": "Dentist", "startsAt": "2024-03-05T09:00:00Z", "endsAt": "2024-03-05T10:00:00Z",
     "kind": "appointment", "marfoldId": "m-home"}
  ],
  "mail": [{"id": "mail-1", "sender": "eva@example.com", "subject": "Lunch"}],
  "projects": [
    {"id": "p-garden", "marfoldId": "m-home", "name": "Garden",
     "columns": [{"id": "c-todo", "name": "To Do"}, {"id": "c-done", "name": "Done"}]}
  ]
})";

const QString kViewOnly = u"You can view this folder; ask the owner for edit access."_s;
const QString kCannotFile = u"This item can’t be filed from Review."_s;
const QString kAlreadyThere = u"It is in that folder already."_s;

UnifiedItem ownTask(const QString &id, const QString &title, std::optional<QString> folder = std::nullopt,
                    bool done = false)
{
    UnifiedItem item;
    item.id = u"vuvodozu:"_s + id;
    item.externalID = id;
    item.title = title;
    item.marfoldID = std::move(folder);
    item.done = done;
    return item;
}

UnifiedItem itemOf(UnifiedKind kind, UnifiedSource source, const QString &externalID, const QString &title,
                   std::optional<QString> origin = std::nullopt)
{
    UnifiedItem item;
    item.id = u"x:"_s + externalID;
    item.kind = kind;
    item.source = source;
    item.externalID = externalID;
    item.title = title;
    item.origin = std::move(origin);
    return item;
}

UnifiedItem reminder(const QString &localId = u"R1"_s, const QString &title = u"Buy milk"_s)
{
    return itemOf(UnifiedKind::task, UnifiedSource::reminders, u"connected-reminders-"_s + localId, title);
}

WorkTask reminderCopy(const QString &localId = u"R1"_s, const QString &title = u"Buy milk"_s)
{
    WorkTask copy;
    copy.id = u"connected-reminders-"_s + localId;
    copy.title = title;
    copy.origin = u"reminders"_s;
    return copy;
}

class ReviewActionsTest : public test::StoreFixture
{
protected:
    ReviewActionsTest() : StoreFixture(kSections, clock(), u"m-shared"_s) {}

    QJsonObject task(const QString &id) { return *store().currentRecord(u"tasks"_s, id); }
    // The newest entry that is no logged decision: the one that undoes an action.
    QString newestUndoable() const
    {
        for (const QJsonValue &entry : audit()) {
            if (entry.toObject().value(u"actor"_s) != QJsonValue(u"assistant"_s))
                return entry.toObject().value(u"id"_s).toString();
        }
        return {};
    }
    void expectUndoRestores(const QJsonObject &before)
    {
        ASSERT_EQ(store().undoAuditEntry(newestUndoable()), std::nullopt);
        EXPECT_EQ(records(), before);
    }
};

// ---- Filing ----------------------------------------------------------------

TEST_F(ReviewActionsTest, filingRefusesWhatItCannotFileAndWritesNothing)
{
    struct Row
    {
        const char *name;
        UnifiedItem item;
        QString folder;
        std::optional<WorkTask> copy;
        QString refusal;
    };
    const std::vector<Row> rows{
        {"unknown folder", ownTask(u"t-b"_s, u"Call Eva"_s), u"m-gone"_s, std::nullopt, u"That folder is gone."_s},
        {"view-only folder", ownTask(u"t-b"_s, u"Call Eva"_s), u"m-shared"_s, std::nullopt, kViewOnly},
        {"mention", itemOf(UnifiedKind::mention, UnifiedSource::slack, u"s-1"_s, u"Hi"_s), u"m-work"_s, std::nullopt,
         kCannotFile},
        {"live message", itemOf(UnifiedKind::message, UnifiedSource::gmail, u"g-1"_s, u"Hi"_s), u"m-work"_s,
         std::nullopt, kCannotFile},
        {"own event gone", itemOf(UnifiedKind::event, UnifiedSource::vuvodozu, u"ev-gone"_s, u"X"_s), u"m-work"_s,
         std::nullopt, u"The event is gone."_s},
        {"own task gone", ownTask(u"t-gone"_s, u"X"_s), u"m-work"_s, std::nullopt, u"The task is gone."_s},
        {"reminder not read", reminder(), u"m-work"_s, std::nullopt, u"This reminder isn’t read right now."_s},
        {"service task without origin", itemOf(UnifiedKind::task, UnifiedSource::todoist, u"9"_s, u"X"_s),
         u"m-work"_s, std::nullopt, kCannotFile},
        {"own task in a view-only folder", ownTask(u"t-shared"_s, u"Theirs"_s, u"m-shared"_s), u"m-work"_s,
         std::nullopt, QString(Store::kViewOnlyRefusal)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = data();

        EXPECT_EQ(fileReviewItem(store(), row.item, row.folder, row.copy, u"Claude"_s, true), row.refusal);
        EXPECT_EQ(data(), before);
    }
}

TEST_F(ReviewActionsTest, filingWritesEachKindWhereItsSourceKeepsTheFolder)
{
    struct Row
    {
        const char *name;
        UnifiedItem item;
        std::optional<WorkTask> copy;
        QString list;
        QString id;
        QJsonValue folderBefore;
    };
    const std::vector<Row> rows{
        {"own task", ownTask(u"t-b"_s, u"Call Eva"_s), std::nullopt, u"tasks"_s, u"t-b"_s, QJsonValue::Undefined},
        {"own event", itemOf(UnifiedKind::event, UnifiedSource::vuvodozu, u"ev-1"_s, u"Dentist"_s), std::nullopt,
         u"events"_s, u"ev-1"_s, u"m-home"_s},
        {"saved mail", itemOf(UnifiedKind::message, UnifiedSource::savedMail, u"mail-1"_s, u"Lunch"_s), std::nullopt,
         u"mail"_s, u"mail-1"_s, QJsonValue::Undefined},
        {"outside event", itemOf(UnifiedKind::event, UnifiedSource::googleCalendar, u"connected-googlecalendar-e1"_s,
                                 u"Standup"_s),
         std::nullopt, u"eventAnnotations"_s, u"connected-googlecalendar-e1"_s, QJsonValue::Undefined},
        {"reminder", reminder(), reminderCopy(), u"externalFolders"_s, u"task:reminders:R1"_s, QJsonValue::Undefined},
        {"service task", itemOf(UnifiedKind::task, UnifiedSource::todoist, u"42"_s, u"Plan"_s, u"todoist"_s),
         std::nullopt, u"externalFolders"_s, u"task:todoist:42"_s, QJsonValue::Undefined},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();

        EXPECT_EQ(fileReviewItem(store(), row.item, u"m-work"_s, row.copy, std::nullopt, false), std::nullopt);

        const auto record = store().currentRecord(row.list, row.id);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->value(u"marfoldId"_s), QJsonValue(u"m-work"_s));
        ASSERT_EQ(store().undoAuditEntry(newestUndoable()), std::nullopt);
        const auto undone = store().currentRecord(row.list, row.id);
        EXPECT_EQ(undone.value_or(QJsonObject()).value(u"marfoldId"_s), row.folderBefore);
        if (row.list == u"tasks" || row.list == u"mail") {
            EXPECT_EQ(records(), before);
        }
    }
}

TEST_F(ReviewActionsTest, filingIntoTheCurrentFolderRefusesOnlyForOutsideItems)
{
    EXPECT_EQ(fileReviewItem(store(), ownTask(u"t-a"_s, u"Pack"_s, u"m-home"_s), u"m-home"_s, std::nullopt,
                             std::nullopt, false),
              std::nullopt);

    const UnifiedItem event =
        itemOf(UnifiedKind::event, UnifiedSource::googleCalendar, u"connected-googlecalendar-e1"_s, u"Standup"_s);
    ASSERT_EQ(fileReviewItem(store(), event, u"m-work"_s, std::nullopt, std::nullopt, false), std::nullopt);
    EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Filed an event from Google Calendar in “Work”"_s));
    EXPECT_EQ(fileReviewItem(store(), event, u"m-work"_s, std::nullopt, std::nullopt, false), kAlreadyThere);

    ASSERT_EQ(fileReviewItem(store(), reminder(), u"m-work"_s, reminderCopy(), std::nullopt, false), std::nullopt);
    EXPECT_EQ(fileReviewItem(store(), reminder(), u"m-work"_s, reminderCopy(), std::nullopt, false), kAlreadyThere);
}

TEST_F(ReviewActionsTest, filingWithTheRecordFlagLogsTheDecisionAsTheAssistants)
{
    ASSERT_EQ(fileReviewItem(store(), ownTask(u"t-b"_s, u"Call Eva"_s), u"m-work"_s, std::nullopt, u"Claude"_s, true),
              std::nullopt);

    const QJsonObject entry = newestEntry();
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Filed “Call Eva” in “Work”"_s));
    EXPECT_EQ(entry.value(u"detail"_s), QJsonValue(u"Proposed by Claude in Review"_s));
    EXPECT_EQ(entry.value(u"actor"_s), QJsonValue(u"assistant"_s));
    EXPECT_EQ(entry.value(u"via"_s), QJsonValue(u"Review"_s));
    EXPECT_FALSE(entry.contains(u"undo"_s));
    EXPECT_FALSE(entry.contains(u"target"_s));
}

// ---- Moving ----------------------------------------------------------------

TEST_F(ReviewActionsTest, movingToAFolderCountsItemsAlreadyThereAndIsOneStep)
{
    const QJsonObject before = records();
    const ReviewMoveTarget target{u"m-work"_s, u"Work"_s, u"m-work"_s, u"Work"_s};
    const QList<UnifiedItem> items{ownTask(u"t-a"_s, u"Pack"_s, u"m-home"_s), ownTask(u"t-b"_s, u"Call Eva"_s),
                                   itemOf(UnifiedKind::task, UnifiedSource::todoist, u"7"_s, u"X"_s, u"todoist"_s)};
    QList<UnifiedItem> withOneThere = items;
    withOneThere[2].marfoldID = u"m-work"_s;

    EXPECT_EQ(moveReviewItems(store(), withOneThere, target, {}), (ReviewBatchResult{3, std::nullopt}));

    EXPECT_EQ(task(u"t-a"_s).value(u"marfoldId"_s), QJsonValue(u"m-work"_s));
    EXPECT_EQ(task(u"t-b"_s).value(u"marfoldId"_s), QJsonValue(u"m-work"_s));
    EXPECT_EQ(store().currentRecord(u"externalFolders"_s, u"task:todoist:7"_s), std::nullopt);
    expectUndoRestores(before);
}

TEST_F(ReviewActionsTest, movingToAProjectTakesOnlyOwnTasksAndKeepsTheFirstRefusal)
{
    const QJsonObject before = records();
    const ReviewMoveTarget project{u"p-garden"_s, u"Garden"_s, u"m-home"_s, u"Home"_s, true};

    const ReviewBatchResult result = moveReviewItems(
        store(), {reminder(), ownTask(u"t-b"_s, u"Call Eva"_s), ownTask(u"t-shared"_s, u"Theirs"_s, u"m-shared"_s)},
        project, {{u"connected-reminders-R1"_s, reminderCopy()}});

    EXPECT_EQ(result, (ReviewBatchResult{1, u"Only Vuvodozu tasks go into a project — “Buy milk” stays where it is."_s}));
    EXPECT_EQ(task(u"t-b"_s).value(u"projectId"_s), QJsonValue(u"p-garden"_s));
    EXPECT_FALSE(task(u"t-shared"_s).contains(u"projectId"_s));
    expectUndoRestores(before);
}

// ---- Done, delete, due -----------------------------------------------------

TEST_F(ReviewActionsTest, markingDoneSkipsDoneTasksAndViewOnlyFolders)
{
    const QJsonObject before = data();

    EXPECT_EQ(markReviewItemsDone(store(), {ownTask(u"t-done"_s, u"Old"_s, std::nullopt, true),
                                            ownTask(u"t-shared"_s, u"Theirs"_s, u"m-shared"_s)}),
              (ReviewBatchResult{0, std::nullopt}));
    EXPECT_EQ(data(), before);
}

TEST_F(ReviewActionsTest, markingDoneIsOneStepAndReportsTheFirstRefusal)
{
    const QJsonObject before = records();

    const ReviewBatchResult result = markReviewItemsDone(
        store(), {ownTask(u"t-waits"_s, u"Send"_s), ownTask(u"t-a"_s, u"Pack"_s, u"m-home"_s),
                  ownTask(u"t-b"_s, u"Call Eva"_s), reminder()});

    EXPECT_EQ(result.changed, 2);
    ASSERT_TRUE(result.firstRefusal.has_value());
    EXPECT_TRUE(result.firstRefusal->startsWith(u"Waiting on “Call Eva”"_s)) << result.firstRefusal->toStdString();
    EXPECT_EQ(task(u"t-a"_s).value(u"status"_s), QJsonValue(u"done"_s));
    EXPECT_EQ(task(u"t-b"_s).value(u"status"_s), QJsonValue(u"done"_s));
    EXPECT_EQ(task(u"t-waits"_s).value(u"status"_s), QJsonValue(u"todo"_s));
    expectUndoRestores(before);
}

TEST_F(ReviewActionsTest, deletingTakesOwnEditableTasksDoneOrNot)
{
    const QJsonObject before = records();

    EXPECT_EQ(deleteReviewTasks(store(), {ownTask(u"t-a"_s, u"Pack"_s, u"m-home"_s),
                                          ownTask(u"t-done"_s, u"Old"_s, std::nullopt, true),
                                          ownTask(u"t-shared"_s, u"Theirs"_s, u"m-shared"_s), reminder()}),
              2);

    EXPECT_EQ(store().currentRecord(u"tasks"_s, u"t-a"_s), std::nullopt);
    EXPECT_EQ(store().currentRecord(u"tasks"_s, u"t-done"_s), std::nullopt);
    EXPECT_TRUE(store().currentRecord(u"tasks"_s, u"t-shared"_s).has_value());
    expectUndoRestores(before);
}

TEST_F(ReviewActionsTest, settingTheDueDayPlansOwnTasksAndReadRemindersOnly)
{
    const QJsonObject before = records();
    const QList<UnifiedItem> items{ownTask(u"t-b"_s, u"Call Eva"_s), reminder(), reminder(u"R2"_s, u"Unread"_s),
                                   ownTask(u"t-done"_s, u"Old"_s, std::nullopt, true),
                                   ownTask(u"t-shared"_s, u"Theirs"_s, u"m-shared"_s),
                                   itemOf(UnifiedKind::task, UnifiedSource::todoist, u"7"_s, u"X"_s, u"todoist"_s)};

    EXPECT_EQ(setReviewItemsDue(store(), items, QDate(2024, 3, 8), {{u"connected-reminders-R1"_s, reminderCopy()}},
                                test::utc(2024, 3, 5, 14, 7), QTimeZone::utc()),
              2);

    EXPECT_EQ(task(u"t-b"_s).value(u"dueAt"_s), QJsonValue(u"2024-03-08"_s));
    EXPECT_FALSE(task(u"t-shared"_s).contains(u"dueAt"_s));
    const auto plan = store().currentRecord(u"externalPlans"_s, u"reminders:R1"_s);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->value(u"due"_s), QJsonValue(u"2024-03-08"_s));
    EXPECT_EQ(plan->value(u"source"_s), QJsonValue(u"reminders"_s));
    EXPECT_EQ(plan->value(u"title"_s), QJsonValue(u"Buy milk"_s));
    EXPECT_EQ(store().currentRecord(u"externalPlans"_s, u"reminders:R2"_s), std::nullopt);
    expectUndoRestores(before);
}

TEST_F(ReviewActionsTest, movingOverdueTasksToTodayLogsOneDecisionByCount)
{
    struct Row
    {
        const char *name;
        QList<UnifiedItem> items;
        std::optional<QString> decision;
    };
    const std::vector<Row> rows{
        {"none", {ownTask(u"t-done"_s, u"Old"_s, std::nullopt, true)}, std::nullopt},
        {"one", {ownTask(u"t-b"_s, u"Call Eva"_s)}, u"Moved an overdue task to today"_s},
        {"two", {ownTask(u"t-b"_s, u"Call Eva"_s), ownTask(u"t-a"_s, u"Pack"_s, u"m-home"_s)},
         u"Moved 2 overdue tasks to today"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const qsizetype entriesBefore = audit().size();

        const int changed = moveOverdueToToday(store(), row.items, {}, u"Claude"_s,
                                               test::utc(2024, 3, 5, 23, 30), QTimeZone::utc());

        EXPECT_EQ(changed, static_cast<int>(row.decision ? row.items.size() : 0));
        if (!row.decision) {
            EXPECT_EQ(audit().size(), entriesBefore);
            continue;
        }
        EXPECT_EQ(task(u"t-b"_s).value(u"dueAt"_s), QJsonValue(u"2024-03-05"_s));
        EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(*row.decision));
        EXPECT_EQ(newestEntry().value(u"actor"_s), QJsonValue(u"assistant"_s));
    }
}

// ---- Accept All --------------------------------------------------------------

TEST_F(ReviewActionsTest, acceptingAllFilesTheFirstItemOfEachFindingAsOneStep)
{
    const QJsonObject before = records();
    const QList<ReviewFilingFinding> findings{
        {{ownTask(u"t-b"_s, u"Call Eva"_s), ownTask(u"t-a"_s, u"Pack"_s, u"m-home"_s)}, u"m-work"_s, u"Work"_s,
         u"Claude"_s},
        {{}, u"m-work"_s, u"Work"_s, u"Claude"_s},
        {{itemOf(UnifiedKind::mention, UnifiedSource::slack, u"s-1"_s, u"Hi"_s)}, u"m-work"_s, u"Work"_s, u"Claude"_s},
        {{reminder()}, u"m-work"_s, u"Work"_s, u"Claude"_s},
    };

    EXPECT_EQ(acceptAllFindings(store(), findings, {{u"connected-reminders-R1"_s, reminderCopy()}}),
              (ReviewBatchResult{2, kCannotFile}));

    EXPECT_EQ(task(u"t-b"_s).value(u"marfoldId"_s), QJsonValue(u"m-work"_s));
    EXPECT_EQ(task(u"t-a"_s).value(u"marfoldId"_s), QJsonValue(u"m-home"_s));
    int decisions = 0;
    for (const QJsonValue &entry : audit())
        decisions += entry.toObject().value(u"summary"_s).toString().startsWith(u"Filed “"_s) ? 1 : 0;
    EXPECT_EQ(decisions, 2);
    // The step's own entry is written last, when the step closes.
    EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Filed 4 suggested items in “Work”"_s));
    expectUndoRestores(before);
}

TEST_F(ReviewActionsTest, acceptingFindingsWithoutItemsFilesNothing)
{
    const QJsonObject before = records();

    EXPECT_EQ(acceptAllFindings(store(), {{{}, u"m-work"_s, std::nullopt, std::nullopt}}, {}),
              (ReviewBatchResult{0, std::nullopt}));
    EXPECT_EQ(acceptAllFindings(store(), {}, {}), (ReviewBatchResult{0, std::nullopt}));
    EXPECT_EQ(records(), before);
}

// ---- Show as one -------------------------------------------------------------

TEST_F(ReviewActionsTest, showingAsOneRefusesBadRemindersGoneTasksAndViewOnlyFolders)
{
    struct Row
    {
        const char *name;
        QString task;
        UnifiedItem reminder;
        QString refusal;
    };
    const std::vector<Row> rows{
        {"not a reminder id", u"t-b"_s, itemOf(UnifiedKind::task, UnifiedSource::reminders, u"R1"_s, u"X"_s),
         u"This reminder can’t be linked."_s},
        {"empty local id", u"t-b"_s, reminder(QString()), u"This reminder can’t be linked."_s},
        {"task gone", u"t-gone"_s, reminder(), u"The Vuvodozu task is gone."_s},
        {"view-only folder", u"t-shared"_s, reminder(), kViewOnly},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = data();
        EXPECT_EQ(showAsOneWithReminder(store(), row.task, row.reminder, u"Claude"_s), row.refusal);
        EXPECT_EQ(data(), before);
    }
}

TEST_F(ReviewActionsTest, showingAsOneAddsAMirrorReferenceOnceAndUndoesByField)
{
    const QJsonObject before = records();
    UnifiedItem item = reminder();
    item.reminderCalendarID = u"cal-9"_s;

    ASSERT_EQ(showAsOneWithReminder(store(), u"t-b"_s, item, u"Claude"_s), std::nullopt);

    EXPECT_EQ(task(u"t-b"_s).value(u"mergedRefs"_s),
              test::parseJson(R"([{"localId": "R1", "calendarId": "cal-9", "titleAtSync": "Buy milk"}])"));
    const QJsonObject entry = newestEntry();
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Showed “Call Eva” and its reminder as one"_s));
    EXPECT_EQ(entry.value(u"detail"_s),
              QJsonValue(u"Proposed by Claude in Review · the reminder stays in Reminders"_s));
    EXPECT_EQ(entry.value(u"actor"_s), QJsonValue(u"assistant"_s));
    EXPECT_EQ(entry.value(u"via"_s), QJsonValue(u"Review"_s));
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"before"_s), test::parseJson(R"({"mergedRefs": null})"));

    const qsizetype entries = audit().size();
    EXPECT_EQ(showAsOneWithReminder(store(), u"t-b"_s, item, std::nullopt), u"They are shown as one already."_s);
    EXPECT_EQ(audit().size(), entries);

    ASSERT_EQ(store().undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(ReviewActionsTest, aRecordedDecisionCarriesNothingToUndo)
{
    recordReviewDecision(store(), u"Kept it"_s, std::nullopt);

    const QJsonObject entry = newestEntry();
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Kept it"_s));
    EXPECT_FALSE(entry.contains(u"detail"_s));
    EXPECT_FALSE(entry.contains(u"undo"_s));
    EXPECT_EQ(entry.value(u"actor"_s), QJsonValue(u"assistant"_s));
    EXPECT_EQ(entry.value(u"via"_s), QJsonValue(u"Review"_s));
}

TEST(ReviewOutsideTaskKeys, comeFromTheOriginAndTheIdThere)
{
    EXPECT_EQ(outsideTaskExtrasKey(reminderCopy()), u"task:reminders:R1"_s);
    WorkTask bare;
    bare.id = u"odd-1"_s;
    EXPECT_EQ(outsideTaskSourceKey(bare), std::nullopt);
    EXPECT_EQ(outsideTaskExtrasKey(bare), u"task:odd-1"_s);
}

} // namespace
} // namespace vuvodozu
