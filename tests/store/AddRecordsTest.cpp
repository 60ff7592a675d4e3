#include "store/AddRecords.h"
#include "store/ShellUndo.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QRegularExpression>

#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// Noon in UTC is the same calendar day in nearly every zone, so day texts
// below do not depend on where the tests run.
const QDateTime kNow = test::utc(2024, 3, 5, 12, 0);
const QDateTime kLaterToday = test::utc(2024, 3, 5, 14, 7);

const char *const kSections = R"({
  "vuvodozu": [
    {"id": "m-home", "name": "Home", "category": "other", "taskIds": []},
    {"id": "m-work", "name": "Work", "category": "work", "taskIds": ["task-w"], "eventIds": ["event-w"], "costIds": []}
  ],
  "tasks": [
    {"id": "task-w", "title": "Old", "category": "work", "status": "todo"}
  ],
  "mail": [
    {"id": "mail-ann", "sender": "Ann Lee <ann@example.com>", "subject": "", "marfoldId": "m-home",
     "lastAt": "2024-03-01T09:00:00Z", "messageIds": ["<m1@example.com>", "<m2@example.com>"],
     "summary": "Wants the keys back"},
    {"id": "mail-bob", "sender": "bob@example.com", "subject": "Invoice 7", "taskId": "task-w"},
    {"id": "mail-eve", "sender": "Eve <eve@example.com>", "subject": "Lunch?", "marfoldId": "m-work"}
  ]
})";

class AddRecordsTest : public test::StoreFixture
{
protected:
    AddRecordsTest() : test::StoreFixture(kSections, kNow) {}

    QJsonObject folder(const QString &id) const { return record(u"vuvodozu"_s, id); }
    std::optional<MailThread> thread(const QString &id) const
    {
        const auto raw = m_store->currentRecord(u"mail", id);
        return raw ? std::optional<MailThread>(MailThread::fromJson(*raw)) : std::nullopt;
    }

    // The id an addition gave; fails the test when it refused or wrote nothing.
    static QString idOf(const AddOutcome &outcome)
    {
        EXPECT_TRUE(outcome.has_value()) << (outcome ? "" : outcome.error().toStdString());
        if (!outcome || !*outcome) {
            ADD_FAILURE() << "no id";
            return {};
        }
        return **outcome;
    }

    static ItemDraft draftOf(QuickAdd::Kind kind, const QString &title)
    {
        ItemDraft draft;
        draft.kind = kind;
        draft.title = title;
        return draft;
    }

    static void expectKeys(const QJsonObject &actual, const QJsonObject &expected, const QStringList &absent)
    {
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(actual.value(it.key()), it.value()) << it.key().toStdString();
        for (const QString &key : absent)
            EXPECT_FALSE(actual.contains(key)) << key.toStdString();
    }
};

bool isNewID(const QString &id, const QString &prefix)
{
    return QRegularExpression(u"^"_s + prefix + u"-[0-9a-f]{8}$"_s).match(id).hasMatch();
}

// ---- Tasks ----------------------------------------------------------------------

struct DraftRow
{
    const char *name;
    std::function<void(ItemDraft &)> fill;
    QByteArray expected; // keys that must hold these values
    QStringList absent;
};

TEST_F(AddRecordsTest, taskFromDraftWritesTheFieldsOfTheDraft)
{
    const QList<DraftRow> rows = {
        {"plain title is trimmed and other becomes personal",
         [](ItemDraft &d) {
             d.title = u"  Buy cheese \n"_s;
             d.category = Category{u"other"_s};
         },
         R"({"title": "Buy cheese", "category": "personal", "status": "todo", "blockedBy": [], "links": [],
             "origin": "manual", "priority": "normal", "hardDeadline": false, "createdAt": "2024-03-05T12:00:00Z",
             "mirror": "none"})",
         {u"steps"_s, u"description"_s, u"notes"_s, u"completedAt"_s, u"dueAt"_s, u"marfoldId"_s}},
        {"date without time is a day",
         [](ItemDraft &d) { d.date = kLaterToday; },
         R"({"dueAt": "2024-03-05"})",
         {}},
        {"date with time is a date-time",
         [](ItemDraft &d) {
             d.date = kLaterToday;
             d.hasTime = true;
         },
         R"({"dueAt": "2024-03-05T14:07:00Z"})",
         {}},
        {"details and notes stay untrimmed",
         [](ItemDraft &d) {
             d.details = u" call first "_s;
             d.notes = u"bring ID\n"_s;
             d.hardDeadline = true;
             d.mirror = u"reminders"_s;
             d.status = TaskStatus::inProgress;
         },
         R"({"description": " call first ", "notes": "bring ID\n", "hardDeadline": true, "mirror": "reminders",
             "status": "in_progress"})",
         {u"completedAt"_s}},
        {"done is completed now",
         [](ItemDraft &d) { d.status = TaskStatus::done; },
         R"({"status": "done", "completedAt": "2024-03-05T12:00:00Z"})",
         {}},
        {"links are stored without blank ones",
         [](ItemDraft &d) {
             d.links = {{u"Shop"_s, u" https://shop.example/ \n"_s, u"web"_s, std::nullopt},
                        {u"Empty"_s, u"  "_s, std::nullopt, std::nullopt}};
         },
         R"({"links": [{"label": "Shop", "url": "https://shop.example/", "kind": "web"}]})",
         {}},
    };
    for (const DraftRow &row : rows) {
        SCOPED_TRACE(row.name);
        ItemDraft draft = draftOf(QuickAdd::Kind::task, u"Task"_s);
        row.fill(draft);
        const QString id = idOf(addItem(*m_store, draft));
        EXPECT_TRUE(isNewID(id, u"task"_s)) << id.toStdString();
        const QJsonObject task = record(u"tasks"_s, id);
        EXPECT_EQ(task.value(u"id"_s), QJsonValue(id));
        expectKeys(task, test::parseObject(row.expected), row.absent);
        EXPECT_TRUE(m_store->task(id).has_value());
    }
}

// Other screens add tasks and events from plain fields.
TEST_F(AddRecordsTest, plainFieldsMakeATaskOrAnEvent)
{
    const PlainFields fields{u"  Dentist "_s, u"Bring the card"_s, test::utc(2024, 3, 9, 8, 30), true, u"m-home"_s, {}};
    const QString taskId = idOf(addTaskFromFields(*m_store, fields));
    const QString eventId = idOf(addEventFromFields(*m_store, fields));
    for (const auto &[list, id] : {std::pair(u"tasks"_s, taskId), std::pair(u"events"_s, eventId)}) {
        SCOPED_TRACE(list.toStdString());
        const QJsonObject added = record(list, id);
        EXPECT_EQ(added.value(u"title"_s), QJsonValue(u"Dentist"_s));
        EXPECT_EQ(added.value(u"description"_s), QJsonValue(u"Bring the card"_s));
        EXPECT_EQ(added.value(u"marfoldId"_s), QJsonValue(u"m-home"_s));
    }
    EXPECT_EQ(addTaskFromFields(*m_store, {u" "_s, {}, {}, false, {}, {}}), AddOutcome(std::optional<QString>()));
}

TEST_F(AddRecordsTest, stepsOfADoneTaskAreDoneAndKeepOnlyAcceptedLinks)
{
    ItemDraft draft = draftOf(QuickAdd::Kind::task, u"Move out"_s);
    draft.status = TaskStatus::done;
    draft.steps = {
        {QUuid::createUuid(), u"Pack"_s, true, {{std::nullopt, u"Boxes"_s, u"https://boxes.example/"_s, StepLink::Purpose::action}}},
        {QUuid::createUuid(), u"Clean"_s, false, {{std::nullopt, u"Local"_s, u"file:///etc/passwd"_s, StepLink::Purpose::source}}},
        {QUuid::createUuid(), u"Hand over keys"_s, false, {}},
    };
    const QString id = idOf(addItem(*m_store, draft));
    const QJsonArray steps = record(u"tasks"_s, id).value(u"steps"_s).toArray();
    ASSERT_EQ(steps.size(), 3);

    QStringList titles;
    for (const QJsonValue &value : steps) {
        const QJsonObject step = value.toObject();
        titles.append(step.value(u"title"_s).toString());
        EXPECT_TRUE(isNewID(step.value(u"id"_s).toString(), u"step"_s));
        EXPECT_EQ(step.value(u"done"_s), QJsonValue(true));
    }
    EXPECT_EQ(titles, (QStringList{u"Pack"_s, u"Clean"_s, u"Hand over keys"_s}));
    EXPECT_NE(steps.at(0)[u"id"_s], steps.at(1)[u"id"_s]);
    EXPECT_EQ(steps.at(0)[u"required"_s], QJsonValue(true));

    const QJsonObject link = steps.at(0)[u"links"_s].toArray().first().toObject();
    EXPECT_EQ(link.value(u"url"_s), QJsonValue(u"https://boxes.example/"_s));
    EXPECT_EQ(link.value(u"label"_s), QJsonValue(u"Boxes"_s));
    EXPECT_EQ(link.value(u"purpose"_s), QJsonValue(u"action"_s));
    EXPECT_FALSE(steps.at(1).toObject().contains(u"links"_s));
    EXPECT_FALSE(steps.at(2).toObject().contains(u"links"_s));
}

// ---- Events -------------------------------------------------------------------------

TEST_F(AddRecordsTest, eventFromDraftWritesTheFieldsOfTheDraft)
{
    const QList<DraftRow> rows = {
        {"no date starts today all day",
         [](ItemDraft &d) { d.category = Category{u"other"_s}; },
         R"({"title": "Dentist", "category": "personal", "startsAt": "2024-03-05", "allDay": true,
             "status": "planned", "origin": "manual", "kind": "appointment", "links": [], "priority": "normal",
             "createdAt": "2024-03-05T12:00:00Z"})",
         {u"endsAt"_s, u"description"_s, u"notes"_s, u"location"_s, u"marfoldId"_s}},
        {"no date with time starts now",
         [](ItemDraft &d) { d.hasTime = true; },
         R"({"startsAt": "2024-03-05T12:00:00Z", "allDay": false})",
         {}},
        {"date with time and the texts",
         [](ItemDraft &d) {
             d.date = kLaterToday;
             d.hasTime = true;
             d.details = u"check-up"_s;
             d.notes = u"floss"_s;
             d.location = u"Main St 4"_s;
         },
         R"({"startsAt": "2024-03-05T14:07:00Z", "allDay": false, "description": "check-up", "notes": "floss",
             "location": "Main St 4"})",
         {u"endsAt"_s}},
    };
    for (const DraftRow &row : rows) {
        SCOPED_TRACE(row.name);
        ItemDraft draft = draftOf(QuickAdd::Kind::event, u"Dentist"_s);
        row.fill(draft);
        const QString id = idOf(addItem(*m_store, draft));
        EXPECT_TRUE(isNewID(id, u"event"_s)) << id.toStdString();
        expectKeys(record(u"events"_s, id), test::parseObject(row.expected), row.absent);
    }
}

// ---- Payments -----------------------------------------------------------------------

TEST_F(AddRecordsTest, paymentFromDraftWritesTheFieldsOfTheDraft)
{
    const QList<DraftRow> rows = {
        {"one-time in a known currency",
         [](ItemDraft &d) {
             d.amount = 12.5;
             d.currency = u"CZK"_s;
             d.date = kLaterToday;
             d.hasTime = true;
         },
         R"({"label": "Rent", "currency": "CZK", "category": "finance", "kind": "one_time", "origin": "manual",
             "amount": 12.5, "dueAt": "2024-03-05"})",
         {u"note"_s, u"recurrence"_s, u"payment"_s, u"condition"_s, u"unknownAmountReason"_s, u"marfoldId"_s}},
        {"unknown currency is saved as euros with a note",
         [](ItemDraft &d) {
             d.amount = 12;
             d.currency = u"XYZ"_s;
             d.details = u"from the form"_s;
             d.notes = u"paid by card"_s;
         },
         "{\"currency\": \"EUR\", \"amount\": 12, \"note\": \"paid by card\\nEntered in XYZ (12 XYZ); saved as EUR "
         "\\u2014 check the amount.\"}",
         {}},
        {"unknown currency without an amount",
         [](ItemDraft &d) {
             d.currency = u"XYZ"_s;
             d.details = u"from the form"_s;
             d.unknownAmountReason = u"waiting for the bill"_s;
         },
         "{\"amount\": null, \"unknownAmountReason\": \"waiting for the bill\", \"note\": \"from the form\\n"
         "Entered in XYZ; saved as EUR \\u2014 check the amount.\"}",
         {}},
        {"recurring keeps its period and the day of its date",
         [](ItemDraft &d) {
             d.recurring = true;
             d.period = u"quarterly"_s;
             d.date = kLaterToday;
             d.dueNote = u"by transfer"_s;
         },
         R"({"kind": "recurring", "recurrence": {"period": "quarterly", "startsAt": "2024-03-05", "dueDayOfMonth": 5,
             "dueNote": "by transfer"}})",
         {}},
        {"recurring without a date starts today with the given due day and end",
         [](ItemDraft &d) {
             d.recurring = true;
             d.dueDayOfMonth = 20;
             d.recurrenceEnd = test::utc(2024, 12, 31, 12);
         },
         R"({"recurrence": {"period": "monthly", "startsAt": "2024-03-05", "dueDayOfMonth": 20,
             "endsAt": "2024-12-31"}})",
         {u"dueAt"_s}},
        {"conditional wins over recurring",
         [](ItemDraft &d) {
             d.recurring = true;
             d.conditional = true;
             d.condition = u"if the boiler breaks"_s;
         },
         R"({"kind": "conditional", "condition": "if the boiler breaks"})",
         {}},
        {"payment details",
         [](ItemDraft &d) {
             d.paymentStatus = PaymentStatus::confirmed;
             d.paidAt = kLaterToday;
             d.reference = u"TX-9"_s;
             d.bankAccount = u"acct-1"_s;
         },
         R"({"payment": {"status": "confirmed", "sentAt": "2024-03-05T14:07:00Z", "transactionId": "TX-9",
             "accountId": "acct-1"}})",
         {}},
    };
    for (const DraftRow &row : rows) {
        SCOPED_TRACE(row.name);
        ItemDraft draft = draftOf(QuickAdd::Kind::cost, u" Rent "_s);
        row.fill(draft);
        const QString id = idOf(addItem(*m_store, draft));
        EXPECT_TRUE(isNewID(id, u"cost"_s)) << id.toStdString();
        expectKeys(record(u"costs"_s, id), test::parseObject(row.expected), row.absent);
        EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Added payment Rent"_s));
    }
}

// ---- Folders, the change log and putting the addition back ---------------------

struct FiledRow
{
    const char *name;
    QuickAdd::Kind kind;
    QString folder;
    QString list;
    QString folderKey;
    QString summary;
    QString targetKind;
    bool linked;
    bool fresh;
};

TEST_F(AddRecordsTest, additionJoinsItsFolderAndPuttingItBackRestoresTheData)
{
    const QList<FiledRow> rows = {
        {"task", QuickAdd::Kind::task, u"m-home"_s, u"tasks"_s, u"taskIds"_s, u"Added task: Thing"_s, u"task"_s, true, false},
        {"event into a folder without an event list", QuickAdd::Kind::event, u"m-home"_s, u"events"_s,
         u"eventIds"_s, u"Added event: Thing"_s, u"event"_s, true, true},
        {"event into a folder with an event list", QuickAdd::Kind::event, u"m-work"_s, u"events"_s, u"eventIds"_s,
         u"Added event: Thing"_s, u"event"_s, true, false},
        {"payment into a folder without a cost list", QuickAdd::Kind::cost, u"m-home"_s, u"costs"_s, u"costIds"_s,
         u"Added payment Thing"_s, u"cost"_s, true, true},
        {"payment into a folder with a cost list", QuickAdd::Kind::cost, u"m-work"_s, u"costs"_s, u"costIds"_s,
         u"Added payment Thing"_s, u"cost"_s, true, false},
        {"task for a folder that is gone", QuickAdd::Kind::task, u"m-gone"_s, u"tasks"_s, u"taskIds"_s,
         u"Added task: Thing"_s, u"task"_s, false, false},
    };
    for (const FiledRow &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = records();
        const QJsonArray folderIdsBefore = folder(row.folder).value(row.folderKey).toArray();
        ItemDraft draft = draftOf(row.kind, u"Thing"_s);
        draft.marfoldId = row.folder;

        const QString id = idOf(addItem(*m_store, draft));
        const QJsonObject added = record(row.list, id);
        EXPECT_EQ(added.value(u"marfoldId"_s), QJsonValue(row.folder));

        QJsonArray refs;
        if (row.linked) {
            QJsonArray expectedIds = folderIdsBefore;
            expectedIds.append(id);
            EXPECT_EQ(folder(row.folder).value(row.folderKey), QJsonValue(expectedIds));
            QJsonObject ref{{u"list"_s, u"vuvodozu"_s}, {u"id"_s, row.folder}, {u"key"_s, row.folderKey}, {u"value"_s, id}};
            if (row.fresh)
                ref.insert(u"fresh"_s, true);
            refs.append(ref);
        }
        EXPECT_EQ(data().value(u"vuvodozu"_s).toArray().size(), before.value(u"vuvodozu"_s).toArray().size());

        const QJsonObject entry = newestEntry();
        EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(row.summary));
        EXPECT_EQ(entry.value(u"target"_s), QJsonValue(QJsonObject{{u"kind"_s, row.targetKind}, {u"id"_s, id}}));
        EXPECT_EQ(entry.value(u"undo"_s), QJsonValue(QJsonObject{{u"how"_s, u"created"_s},
                                                                {u"list"_s, row.list},
                                                                {u"id"_s, id},
                                                                {u"after"_s, added},
                                                                {u"refs"_s, refs}}));
        EXPECT_FALSE(entry.contains(u"menuUndo"_s));

        EXPECT_EQ(m_store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(records(), before);
    }
}

// ---- A task from a conversation ------------------------------------------------------

struct ConversationRow
{
    const char *name;
    QString mailId;
    QByteArray expected; // keys of the task
    QStringList absent;
    QByteArray source;
};

TEST_F(AddRecordsTest, taskFromConversationAnswersIt)
{
    const QList<ConversationRow> rows = {
        {"no subject: reply to the sender, in a folder of category other", u"mail-ann"_s,
         R"({"title": "Reply to Ann Lee", "category": "personal", "status": "todo", "blockedBy": [], "links": [],
             "origin": "email", "priority": "normal", "createdAt": "2024-03-05T12:00:00Z",
             "description": "Wants the keys back", "marfoldId": "m-home"})",
         {},
         R"({"kind": "email", "label": "Ann Lee", "from": "Ann Lee <ann@example.com>", "at": "2024-03-01T09:00:00Z",
             "locator": "<m1@example.com>"})"},
        {"subject, no folder, no dates or message ids", u"mail-bob"_s,
         R"({"title": "Invoice 7", "category": "personal"})",
         {u"description"_s, u"marfoldId"_s},
         R"({"kind": "email", "label": "Invoice 7", "from": "bob@example.com"})"},
        {"the folder's category", u"mail-eve"_s,
         R"({"title": "Lunch?", "category": "work", "marfoldId": "m-work"})",
         {},
         R"({"label": "Lunch?"})"},
    };
    for (const ConversationRow &row : rows) {
        SCOPED_TRACE(row.name);
        const QString id = idOf(addTaskFromConversation(*m_store, *thread(row.mailId)));
        EXPECT_TRUE(isNewID(id, u"task"_s)) << id.toStdString();
        const QJsonObject task = record(u"tasks"_s, id);
        expectKeys(task, test::parseObject(row.expected), row.absent);

        const QJsonArray sources = task.value(u"sources"_s).toArray();
        ASSERT_EQ(sources.size(), 1);
        QJsonObject expectedSource = test::parseObject(row.source);
        expectedSource.insert(u"id"_s, u"src-"_s + id);
        expectKeys(sources.first().toObject(), expectedSource, {});
        if (!row.source.contains("\"at\"")) {
            EXPECT_FALSE(sources.first().toObject().contains(u"at"_s));
        }
        if (!row.source.contains("locator")) {
            EXPECT_FALSE(sources.first().toObject().contains(u"locator"_s));
        }

        EXPECT_EQ(thread(row.mailId)->taskId, std::optional<QString>(id));
        EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Added task: "_s + task.value(u"title"_s).toString()));
    }
}

TEST_F(AddRecordsTest, taskFromConversationRecordsFolderThenConversationAndPutsBackExactly)
{
    const QJsonObject before = records();
    const QString id = idOf(addTaskFromConversation(*m_store, *thread(u"mail-ann"_s)));
    EXPECT_EQ(folder(u"m-home"_s).value(u"taskIds"_s), QJsonValue(QJsonArray{id}));

    const QJsonObject entry = newestEntry();
    const QJsonValue refs = entry.value(u"undo"_s).toObject().value(u"refs"_s);
    EXPECT_EQ(refs, test::parseJson(QStringLiteral(R"([
        {"list": "vuvodozu", "id": "m-home", "key": "taskIds", "value": "%1"},
        {"list": "mail", "id": "mail-ann", "key": "taskId", "value": "%1"}])").arg(id).toUtf8()));
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"after"_s), QJsonValue(record(u"tasks"_s, id)));

    EXPECT_EQ(m_store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

// A conversation that already answered another task points at it again
// after undo, and at the new task again after redo.
TEST_F(AddRecordsTest, undoPointsTheConversationBackAtTheTaskItHad)
{
    const QJsonObject before = records();
    const QString id = idOf(addTaskFromConversation(*m_store, *thread(u"mail-bob"_s)));
    const QJsonObject entry = newestEntry();
    const QJsonObject undo = entry.value(u"undo"_s).toObject();

    ASSERT_EQ(m_store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
    EXPECT_EQ(thread(u"mail-bob"_s)->taskId, std::optional<QString>(u"task-w"_s));

    ASSERT_EQ(ShellUndo::redoRecordedChange(entry.value(u"summary"_s).toString(), std::nullopt, undo, *m_store,
                                            m_store->now()),
              std::nullopt);
    EXPECT_EQ(thread(u"mail-bob"_s)->taskId, std::optional<QString>(id));
}

TEST_F(AddRecordsTest, conversationNoLongerListedStillGetsItsTask)
{
    MailThread gone = *thread(u"mail-bob"_s);
    gone.id = u"mail-gone"_s;
    const QString id = idOf(addTaskFromConversation(*m_store, gone));
    EXPECT_EQ(record(u"tasks"_s, id).value(u"title"_s), QJsonValue(u"Invoice 7"_s));
    EXPECT_EQ(newestEntry().value(u"undo"_s).toObject().value(u"refs"_s), QJsonValue(QJsonArray()));
    EXPECT_EQ(thread(u"mail-bob"_s)->taskId, std::optional<QString>(u"task-w"_s));
}

// ---- Adding a folder -------------------------------------------------------------------

TEST_F(AddRecordsTest, newFolderIsEmptyAndPuttingItBackRemovesIt)
{
    const QJsonObject before = records();
    const auto id = addMarfold(*m_store, u" Garden "_s, u"other"_s);
    ASSERT_TRUE(id.has_value());
    EXPECT_TRUE(isNewID(*id, u"marfold"_s)) << id->toStdString();

    QJsonObject expected = test::parseObject(R"({"name": " Garden ", "category": "personal", "origin": "manual",
        "taskIds": [], "documents": [], "contacts": [], "accounts": [], "practical": [], "places": [], "facts": [],
        "costIds": []})");
    expected.insert(u"id"_s, *id);
    EXPECT_EQ(folder(*id), expected);
    EXPECT_EQ(data().value(u"vuvodozu"_s).toArray().last(), QJsonValue(expected));
    EXPECT_TRUE(m_store->marfold(*id).has_value());

    const QJsonObject entry = newestEntry();
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Added folder:  Garden "_s));
    EXPECT_EQ(entry.value(u"undo"_s), QJsonValue(QJsonObject{
                                          {u"how"_s, u"created"_s}, {u"list"_s, u"vuvodozu"_s}, {u"id"_s, *id}, {u"after"_s, expected}}));
    EXPECT_EQ(m_store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(AddRecordsTest, marfoldFieldReadsTextsOnly)
{
    EXPECT_EQ(marfoldField(*m_store, u"m-work", u"category"), std::optional<QString>(u"work"_s));
    EXPECT_EQ(marfoldField(*m_store, u"m-work", u"taskIds"), std::nullopt);
    EXPECT_EQ(marfoldField(*m_store, u"m-gone", u"name"), std::nullopt);
    EXPECT_EQ(marfoldField(QJsonObject(), u"m-work", u"name"), std::nullopt);
}

// ---- Refusals and additions that write nothing -------------------------------------

struct WriterRow
{
    const char *name;
    std::function<AddOutcome(Store &)> add;
};

const QList<WriterRow> &writersIntoHome()
{
    static const QList<WriterRow> rows = {
        {"task", [](Store &s) { ItemDraft d; d.title = u"T"_s; d.marfoldId = u"m-home"_s; return addItem(s, d); }},
        {"event", [](Store &s) { ItemDraft d; d.kind = QuickAdd::Kind::event; d.title = u"E"_s; d.marfoldId = u"m-home"_s; return addItem(s, d); }},
        {"payment", [](Store &s) { ItemDraft d; d.kind = QuickAdd::Kind::cost; d.title = u"P"_s; d.marfoldId = u"m-home"_s; return addItem(s, d); }},
        {"conversation task", [](Store &s) {
             const QJsonValue ann = test::parseObject(kSections).value(u"mail"_s).toArray().first();
             return addTaskFromConversation(s, MailThread::fromJson(ann));
         }},
    };
    return rows;
}

TEST_F(AddRecordsTest, viewOnlyFolderRefusesEveryWriterAndNothingIsWritten)
{
    m_store->setEditGate([](const QString &folderId) -> std::optional<QString> {
        return folderId == u"m-home" ? std::optional<QString>(Store::kViewOnlyRefusal) : std::nullopt;
    });
    const QJsonObject before = data();
    for (const WriterRow &row : writersIntoHome()) {
        SCOPED_TRACE(row.name);
        const AddOutcome outcome = row.add(*m_store);
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error(), Store::kViewOnlyRefusal);
        EXPECT_EQ(data(), before);
    }

    // The conversation is filed in the shared folder even when the copy handed in says otherwise.
    MailThread moved = *thread(u"mail-ann"_s);
    moved.marfoldId.reset();
    EXPECT_EQ(addTaskFromConversation(*m_store, moved), AddOutcome(std::unexpected(Store::kViewOnlyRefusal)));

    // Records outside the shared folder go ahead.
    ItemDraft free = draftOf(QuickAdd::Kind::task, u"Own task"_s);
    EXPECT_TRUE(isNewID(idOf(addItem(*m_store, free)), u"task"_s));
}

TEST_F(AddRecordsTest, blankTitleAddsNothing)
{
    const QJsonObject before = data();
    for (const auto kind : {QuickAdd::Kind::task, QuickAdd::Kind::event, QuickAdd::Kind::cost}) {
        const AddOutcome outcome = addItem(*m_store, draftOf(kind, u"  \n\t "_s));
        EXPECT_EQ(outcome, AddOutcome(std::optional<QString>()));
    }
    EXPECT_EQ(data(), before);
}

TEST_F(AddRecordsTest, closedStoreGivesNoID)
{
    m_store->close();
    for (const WriterRow &row : writersIntoHome()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.add(*m_store), AddOutcome(std::optional<QString>()));
    }
    EXPECT_EQ(addMarfold(*m_store, u"Garden"_s, u"home"_s), std::nullopt);
}

TEST_F(AddRecordsTest, amountThatCannotBeSavedGivesNoID)
{
    ItemDraft draft = draftOf(QuickAdd::Kind::cost, u"Broken"_s);
    draft.amount = std::numeric_limits<double>::infinity();
    const QJsonObject before = data();
    EXPECT_EQ(addItem(*m_store, draft), AddOutcome(std::optional<QString>()));
    EXPECT_EQ(data(), before);
}

} // namespace
} // namespace vuvodozu
