#include "store/RecordEdits.h"

#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/StoredDate.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);

const char *const kSections = R"({
  "vuvodozu": [
    {"id": "fold-a", "name": "Home", "category": "personal", "taskIds": ["task-2", "task-1"], "eventIds": ["ev-1"]},
    {"id": "fold-b", "name": "Work", "category": "work", "taskIds": ["task-3"], "eventIds": []}
  ],
  "tasks": [
    {"id": "task-1", "title": "Buy cheese", "category": "personal", "status": "todo", "marfoldId": "fold-a",
     "description": "Gouda", "links": [{"label": "Shop", "url": "https://shop.example"}], "custom": 7},
    {"id": "task-2", "title": "Call Eva", "category": "personal", "status": "done",
     "completedAt": "2024-03-01T08:00:00Z", "marfoldId": "fold-a"},
    {"id": "task-3", "title": "Send invoice", "category": "work", "status": "todo", "blockedBy": ["task-1"],
     "marfoldId": "fold-b"}
  ],
  "events": [
    {"id": "ev-1", "title": "Dentist", "startsAt": "2024-03-05T09:00:00Z", "endsAt": "2024-03-05T10:00:00Z",
     "kind": "appointment", "marfoldId": "fold-a", "location": "Main St"},
    {"id": "ev-2", "title": "Trip", "startsAt": "2024-03-10T09:00:00Z", "endsAt": "soon"}
  ],
  "mail": [
    {"id": "mail-1", "sender": "eva@example.com", "subject": "Lunch", "marfoldId": "fold-a"},
    {"id": "mail-2", "sender": "jan@example.com", "subject": "Invoice"}
  ],
  "widgets": ["not", "records"]
})";

class RecordEditsTest : public ::testing::Test
{
protected:
    void SetUp() override { reopen(u"main"_s); }
    void TearDown() override { StoreSteps::setTypingInTextView(false); }

    void reopen(const QString &name)
    {
        m_now = kNow;
        m_store = test::openStoreOn(m_dir.filePath(name + u"/state.json"_s),
                                    test::documentWithData(test::parseObject(kSections)), [this] { return m_now; });
    }

    Store &store() { return *m_store; }
    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonObject dataWithoutAudit() const
    {
        QJsonObject copy = data();
        copy.remove(u"audit"_s);
        return copy;
    }
    QJsonArray audit() const { return data().value(u"audit"_s).toArray(); }
    QJsonObject newest() const { return audit().first().toObject(); }
    QJsonObject record(const QString &list, const QString &id) const
    {
        return Store::rawRecord(list, id, data()).value_or(QJsonObject());
    }
    QJsonArray folderList(const QString &folderId, const QString &key) const
    {
        return record(u"vuvodozu"_s, folderId).value(key).toArray();
    }
    void refuseFolder(const QString &folderId)
    {
        store().setEditGate([folderId](const QString &id) -> std::optional<QString> {
            return id == folderId ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
    }
    // Undoing the newest entry gives back exactly the data from before.
    void expectUndoOfNewestRestores(const QJsonObject &before)
    {
        ASSERT_EQ(store().undoAuditEntry(newest().value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(dataWithoutAudit(), before);
    }

    QTemporaryDir m_dir;
    QDateTime m_now;
    std::unique_ptr<Store> m_store;
};

// ---- One record by id -------------------------------------------------------------

TEST_F(RecordEditsTest, editRecordChangesOnlyTheFoundRecord)
{
    struct Row
    {
        const char *name;
        QString list;
        QString id;
        bool found;
    };
    const auto rename = [](QJsonObject &record) { record.insert(u"title"_s, u"Renamed"_s); };
    for (const Row &row : {Row{"found", u"tasks"_s, u"task-1"_s, true}, Row{"unknownId", u"tasks"_s, u"task-9"_s, false},
                           Row{"missingList", u"gadgets"_s, u"task-1"_s, false},
                           Row{"listOfOtherThings", u"widgets"_s, u"not"_s, false}}) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = data();
        const auto result = editRecord(store(), row.list, row.id, rename);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, row.found);
        QJsonObject expected = before;
        if (row.found) {
            QJsonObject task = record(u"tasks"_s, u"task-1"_s);
            EXPECT_EQ(task.value(u"title"_s), QJsonValue(u"Renamed"_s));
            EXPECT_EQ(task.value(u"custom"_s), QJsonValue(7));
            expected = test::edited(before, {u"tasks"_s, u"#0"_s, u"title"_s}, u"Renamed"_s).toObject();
        }
        EXPECT_EQ(data(), expected);
    }
}

TEST_F(RecordEditsTest, editRecordInAViewOnlyFolderIsRefused)
{
    refuseFolder(u"fold-a"_s);
    const QJsonObject before = data();
    const auto result = editRecord(store(), u"tasks"_s, u"task-1"_s, [](QJsonObject &record) { record.remove(u"title"_s); });
    EXPECT_EQ(result, std::unexpected(Store::kViewOnlyRefusal));
    EXPECT_EQ(data(), before);
}

// ---- Tasks ---------------------------------------------------------------------------------

TEST_F(RecordEditsTest, updateTaskWritesTheGivenFieldsAndUndoPutsThemBack)
{
    struct Row
    {
        const char *name;
        TaskUpdate update;
        const char *changes;   // keys set on task-1; null removes
        const char *detail;    // of the entry; null: no entry
    };
    const QList<Row> rows{
        {"title", {.title = u"Buy gouda"_s}, R"({"title": "Buy gouda"})", "title"},
        {"descriptionCleared", {.description = FieldUpdate<QString>::cleared()}, R"({"description": null})",
         "description"},
        // The task is "personal" already, so "other" changes nothing.
        {"otherCategoryIsPersonal", {.category = u"other"_s}, R"({"category": "personal"})", nullptr},
        {"workCategory", {.category = u"work"_s}, R"({"category": "work"})", "category"},
        {"hardDeadlineAndPriority", {.hardDeadline = true, .priority = Priority::high},
         R"({"hardDeadline": true, "priority": "high"})", "hard deadline, priority"},
        {"blankLinksDropped",
         {.links = QList<TaskLink>{{u"Blank"_s, u" \n"_s, {}, {}}, {u"Map"_s, u"https://map.example"_s, {}, {}}}},
         R"({"links": [{"label": "Map", "url": "https://map.example"}]})", "links"},
        {"linksClearedIsEmpty", {.links = FieldUpdate<QList<TaskLink>>::cleared()}, R"({"links": []})", "links"},
        {"done", {.status = TaskStatus::done}, R"({"status": "done", "completedAt": "2024-03-05T14:07:00Z"})",
         "status"},
        {"statusCleared", {.status = FieldUpdate<TaskStatus>::cleared()}, "{}", nullptr},
        {"dueWithTime", {.dueAt = test::utc(2024, 3, 8, 15, 30), .dueHasTime = true},
         R"({"dueAt": "2024-03-08T15:30:00Z"})", "due date"},
        {"dueDayOnly", {.dueAt = test::utc(2024, 3, 8, 12), .dueHasTime = false}, R"({"dueAt": "2024-03-08"})",
         "due date"},
        {"titleAndDue", {.title = u"Buy gouda"_s, .dueAt = test::utc(2024, 3, 8, 12)},
         R"({"title": "Buy gouda", "dueAt": "2024-03-08"})", "due date, title"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = dataWithoutAudit();
        const qsizetype entries = audit().size();

        EXPECT_EQ(updateTask(store(), u"task-1"_s, row.update), std::nullopt);

        QJsonObject expected = before.value(u"tasks"_s).toArray().first().toObject();
        const QJsonObject changes = test::parseObject(row.changes);
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it.value().isNull())
                expected.remove(it.key());
            else
                expected.insert(it.key(), it.value());
        }
        EXPECT_EQ(record(u"tasks"_s, u"task-1"_s), expected);
        if (!row.detail) {
            EXPECT_EQ(audit().size(), entries);
            continue;
        }
        ASSERT_EQ(audit().size(), entries + 1);
        EXPECT_EQ(newest().value(u"summary"_s),
                  QJsonValue(u"Edited task: "_s + expected.value(u"title"_s).toString()));
        EXPECT_EQ(newest().value(u"detail"_s), QJsonValue(QString::fromLatin1(row.detail)));
        expectUndoOfNewestRestores(before);
    }
}

TEST_F(RecordEditsTest, updateTaskStatusOtherThanDoneRemovesCompletedAt)
{
    const QJsonObject before = dataWithoutAudit();
    ASSERT_EQ(updateTask(store(), u"task-2"_s, {.status = TaskStatus::waiting}), std::nullopt);
    const QJsonObject task = record(u"tasks"_s, u"task-2"_s);
    EXPECT_EQ(task.value(u"status"_s), QJsonValue(u"waiting"_s));
    EXPECT_FALSE(task.contains(u"completedAt"_s));
    EXPECT_EQ(newest().value(u"detail"_s), QJsonValue(u"status"_s));
    EXPECT_EQ(newest().value(u"undo"_s).toObject().value(u"before"_s),
              test::parseJson(R"({"status": "done", "completedAt": "2024-03-01T08:00:00Z"})"));
    expectUndoOfNewestRestores(before);
}

TEST_F(RecordEditsTest, completingATaskThatWaitsOnAnOpenTaskIsRefused)
{
    const QJsonObject before = data();
    EXPECT_EQ(updateTask(store(), u"task-3"_s, {.title = u"Send it"_s, .status = TaskStatus::done}),
              u"Waiting on “Buy cheese”. Finish it first, or remove it from Waiting On."_s);
    EXPECT_EQ(data(), before);
}

TEST_F(RecordEditsTest, completingABlockerFreesTheTaskWaitingOnIt)
{
    ASSERT_EQ(editRecord(store(), u"tasks"_s, u"task-3"_s,
                         [](QJsonObject &task) { task.insert(u"status"_s, u"waiting"_s); }),
              true);
    ASSERT_EQ(updateTask(store(), u"task-1"_s, {.status = TaskStatus::cancelled}), std::nullopt);
    EXPECT_EQ(record(u"tasks"_s, u"task-3"_s).value(u"status"_s), QJsonValue(u"todo"_s));
    EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(u"Send invoice: ready — everything it waited on is done"_s));
    EXPECT_EQ(audit().at(1).toObject().value(u"summary"_s), QJsonValue(u"Edited task: Buy cheese"_s));
}

TEST_F(RecordEditsTest, movingATaskBetweenFoldersMovesItsIdAndUndoMovesItBack)
{
    struct Row
    {
        const char *name;
        FieldUpdate<QString> folder;
        QJsonArray homeIds;
        QJsonArray workIds;
        const char *relink;
    };
    const QList<Row> rows{
        {"toWork", u"fold-b"_s, {u"task-2"_s}, {u"task-3"_s, u"task-1"_s},
         R"([{"key": "taskIds", "value": "task-1", "from": "fold-a", "to": "fold-b"}])"},
        {"cleared", FieldUpdate<QString>::cleared(), {u"task-2"_s}, {u"task-3"_s},
         R"([{"key": "taskIds", "value": "task-1", "from": "fold-a"}])"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = dataWithoutAudit();
        ASSERT_EQ(updateTask(store(), u"task-1"_s, {.marfoldId = row.folder}), std::nullopt);
        EXPECT_EQ(folderList(u"fold-a"_s, u"taskIds"_s), row.homeIds);
        EXPECT_EQ(folderList(u"fold-b"_s, u"taskIds"_s), row.workIds);
        EXPECT_EQ(newest().value(u"detail"_s), QJsonValue(u"folder"_s));
        EXPECT_EQ(newest().value(u"undo"_s).toObject().value(u"relink"_s), test::parseJson(row.relink));

        ASSERT_EQ(store().undoAuditEntry(newest().value(u"id"_s).toString()), std::nullopt);
        // The id goes back to the end of its old folder's list.
        QJsonObject expected = before;
        expected = test::edited(expected, {u"vuvodozu"_s, u"#0"_s, u"taskIds"_s}, QJsonArray{u"task-2"_s, u"task-1"_s})
                       .toObject();
        EXPECT_EQ(dataWithoutAudit(), expected);
    }
}

TEST_F(RecordEditsTest, movingATaskGivesFoldersWithoutAListAnEmptyOne)
{
    ASSERT_EQ(editRecord(store(), u"vuvodozu"_s, u"fold-b"_s,
                         [](QJsonObject &folder) { folder.insert(u"taskIds"_s, QJsonArray()); }),
              true);
    ASSERT_EQ(updateTask(store(), u"task-3"_s, {.marfoldId = u"fold-a"_s}), std::nullopt);
    EXPECT_EQ(folderList(u"fold-a"_s, u"taskIds"_s), (QJsonArray{u"task-2"_s, u"task-1"_s, u"task-3"_s}));
    EXPECT_EQ(folderList(u"fold-b"_s, u"taskIds"_s), QJsonArray());
}

TEST_F(RecordEditsTest, titleEditsCloseTogetherAreOneEntry)
{
    struct Row
    {
        const char *name;
        int secondsApart;
        qsizetype entries;
    };
    for (const Row &row : {Row{"within a minute", 30, 1}, Row{"after a minute", 90, 2}}) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = dataWithoutAudit();
        const qsizetype entries = audit().size();
        ASSERT_EQ(updateTask(store(), u"task-1"_s, {.title = u"Buy g"_s}), std::nullopt);
        m_now = m_now.addSecs(row.secondsApart);
        ASSERT_EQ(updateTask(store(), u"task-1"_s, {.title = u"Buy gouda"_s}), std::nullopt);

        ASSERT_EQ(audit().size(), entries + row.entries);
        EXPECT_EQ(newest().value(u"undo"_s).toObject().value(u"after"_s), test::parseJson(R"({"title": "Buy gouda"})"));
        EXPECT_EQ(newest().value(u"at"_s), QJsonValue(storedDateTimeText(m_now)));
        if (row.entries == 1)
            expectUndoOfNewestRestores(before);
    }
}

TEST_F(RecordEditsTest, taskEditsInViewOnlyFoldersAreRefused)
{
    struct Row
    {
        const char *name;
        QString taskId;
        TaskUpdate update;
    };
    refuseFolder(u"fold-b"_s);
    const QJsonObject before = data();
    for (const Row &row : {Row{"taskInTheFolder", u"task-3"_s, {.title = u"Mine now"_s}},
                           Row{"movingIntoTheFolder", u"task-1"_s, {.marfoldId = u"fold-b"_s}}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(updateTask(store(), row.taskId, row.update), Store::kViewOnlyRefusal);
        EXPECT_EQ(data(), before);
    }
}

TEST_F(RecordEditsTest, anEditThatChangesNothingWritesNoEntry)
{
    const qsizetype entries = audit().size();
    EXPECT_EQ(updateTask(store(), u"task-1"_s, {.title = u"Buy cheese"_s}), std::nullopt);
    EXPECT_EQ(updateTask(store(), u"task-9"_s, {.title = u"Nobody"_s}), std::nullopt);
    EXPECT_EQ(audit().size(), entries);
}

// ---- Events ---------------------------------------------------------------------------------------

TEST_F(RecordEditsTest, updateEventWritesTheGivenFieldsAndUndoPutsThemBack)
{
    struct Row
    {
        const char *name;
        QString eventId;
        EventUpdate update;
        const char *changes; // null removes
        const char *detail;
    };
    const QList<Row> rows{
        {"startKeepsLength", u"ev-1"_s, {.startsAt = test::utc(2024, 3, 5, 10)},
         R"({"startsAt": "2024-03-05T10:00:00Z", "endsAt": "2024-03-05T11:00:00Z"})", "end, start"},
        {"unreadableEndStays", u"ev-2"_s, {.startsAt = test::utc(2024, 3, 11, 9)},
         R"({"startsAt": "2024-03-11T09:00:00Z"})", "start"},
        {"newEndWins", u"ev-1"_s, {.startsAt = test::utc(2024, 3, 5, 10), .endsAt = test::utc(2024, 3, 5, 12)},
         R"({"startsAt": "2024-03-05T10:00:00Z", "endsAt": "2024-03-05T12:00:00Z"})", "end, start"},
        {"endCleared", u"ev-1"_s, {.endsAt = FieldUpdate<QDateTime>::cleared()}, R"({"endsAt": null})", "end"},
        {"allDayWritesDays", u"ev-1"_s,
         {.allDay = true, .startsAt = test::utc(2024, 3, 6, 12), .endsAt = test::utc(2024, 3, 7, 12)},
         R"({"allDay": true, "startsAt": "2024-03-06", "endsAt": "2024-03-07"})", "all day, end, start"},
        {"unknownKindIgnored", u"ev-1"_s, {.kind = u"meeting"_s}, "{}", nullptr},
        {"deadlineKind", u"ev-1"_s, {.kind = u"deadline"_s}, R"({"kind": "deadline"})", "kind"},
        {"kindCleared", u"ev-1"_s, {.kind = FieldUpdate<QString>::cleared()}, R"({"kind": null})", "kind"},
        {"placeAndStatus", u"ev-1"_s, {.location = FieldUpdate<QString>::cleared(), .status = u"cancelled"_s},
         R"({"location": null, "status": "cancelled"})", "place, status"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = dataWithoutAudit();
        const qsizetype entries = audit().size();

        EXPECT_EQ(updateEvent(store(), row.eventId, row.update), std::nullopt);

        QJsonObject expected = Store::rawRecord(u"events", row.eventId, before).value();
        const QJsonObject changes = test::parseObject(row.changes);
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it.value().isNull())
                expected.remove(it.key());
            else
                expected.insert(it.key(), it.value());
        }
        EXPECT_EQ(record(u"events"_s, row.eventId), expected);
        if (!row.detail) {
            EXPECT_EQ(audit().size(), entries);
            continue;
        }
        ASSERT_EQ(audit().size(), entries + 1);
        EXPECT_EQ(newest().value(u"summary"_s),
                  QJsonValue(u"Edited event: "_s + expected.value(u"title"_s).toString()));
        EXPECT_EQ(newest().value(u"detail"_s), QJsonValue(QString::fromLatin1(row.detail)));
        expectUndoOfNewestRestores(before);
    }
}

TEST_F(RecordEditsTest, movingAnEventMovesItsIdAndUndoMovesItBack)
{
    const QJsonObject before = dataWithoutAudit();
    ASSERT_EQ(updateEvent(store(), u"ev-1"_s, {.marfoldId = u"fold-b"_s}), std::nullopt);
    EXPECT_EQ(folderList(u"fold-a"_s, u"eventIds"_s), QJsonArray());
    EXPECT_EQ(folderList(u"fold-b"_s, u"eventIds"_s), QJsonArray{u"ev-1"_s});
    EXPECT_EQ(newest().value(u"undo"_s).toObject().value(u"relink"_s),
              test::parseJson(R"([{"key": "eventIds", "value": "ev-1", "from": "fold-a", "to": "fold-b"}])"));
    expectUndoOfNewestRestores(before);
}

TEST_F(RecordEditsTest, undoingAMoveTakesAwayTheListTheMoveMade)
{
    store().change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
        QJsonObject work = folders.at(1).toObject();
        work.remove(u"eventIds"_s);
        folders.replace(1, work);
        data.insert(u"vuvodozu"_s, folders);
        tree.insert(u"data"_s, data);
    });
    const QJsonObject before = dataWithoutAudit();
    ASSERT_EQ(updateEvent(store(), u"ev-1"_s, {.marfoldId = u"fold-b"_s}), std::nullopt);
    EXPECT_EQ(folderList(u"fold-b"_s, u"eventIds"_s), QJsonArray{u"ev-1"_s});
    EXPECT_EQ(newest().value(u"undo"_s).toObject().value(u"relink"_s),
              test::parseJson(
                  R"([{"key": "eventIds", "value": "ev-1", "from": "fold-a", "to": "fold-b", "fresh": true}])"));
    expectUndoOfNewestRestores(before);
}

TEST_F(RecordEditsTest, eventEditsInAViewOnlyFolderAreRefused)
{
    refuseFolder(u"fold-a"_s);
    const QJsonObject before = data();
    EXPECT_EQ(updateEvent(store(), u"ev-1"_s, {.title = u"Mine"_s}), Store::kViewOnlyRefusal);
    EXPECT_EQ(updateEvent(store(), u"ev-2"_s, {.marfoldId = u"fold-a"_s}), Store::kViewOnlyRefusal);
    EXPECT_EQ(data(), before);
}

// ---- Conversations ------------------------------------------------------------------------------------

TEST_F(RecordEditsTest, conversationFieldsAreSetOrRemoved)
{
    QJsonObject thread = test::parseObject(R"({"id": "m", "subject": "Lunch", "summary": "Friday", "x": 1})");
    applyConversationFields(thread, {.summary = FieldUpdate<QString>::cleared(), .marfoldId = u"fold-b"_s,
                                     .manualStatus = MailStatus::needsReply});
    EXPECT_EQ(thread, test::parseObject(
                          R"({"id": "m", "subject": "Lunch", "marfoldId": "fold-b", "manualStatus": "needs_reply", "x": 1})"));
    applyConversationFields(thread, {.manualStatus = FieldUpdate<MailStatus>::cleared()});
    EXPECT_FALSE(thread.contains(u"manualStatus"_s));
}

TEST_F(RecordEditsTest, typingInOneConversationIsOneUndoStep)
{
    struct Row
    {
        const char *name;
        QStringList edits; // conversation ids edited in turn
        qsizetype steps;
    };
    for (const Row &row : {Row{"sameConversation", {u"mail-1"_s, u"mail-1"_s, u"mail-1"_s}, 1},
                           Row{"anotherInBetween", {u"mail-1"_s, u"mail-2"_s, u"mail-1"_s}, 3}}) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = dataWithoutAudit();
        StoreSteps::setTypingInTextView(true);
        int typed = 0;
        for (const QString &id : row.edits)
            ASSERT_EQ(editConversation(store(), id, {.subject = u"Lunch"_s + QString(++typed, u'!')}), std::nullopt);
        StoreSteps::commitAllPending();
        StoreSteps::setTypingInTextView(false);

        qsizetype steps = 0;
        for (const QJsonValue &entry : audit())
            steps += entry.toObject().value(u"undo"_s).toObject().value(u"how"_s) == QJsonValue(u"step"_s);
        EXPECT_EQ(steps, row.steps);
        EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(u"Edit Conversation"_s));
        if (row.steps == 1)
            expectUndoOfNewestRestores(before);
    }
}

TEST_F(RecordEditsTest, conversationEditsInAViewOnlyFolderAreRefused)
{
    refuseFolder(u"fold-a"_s);
    const QJsonObject before = data();
    EXPECT_EQ(editConversation(store(), u"mail-1"_s, {.subject = u"Mine"_s}), Store::kViewOnlyRefusal);
    EXPECT_EQ(editConversation(store(), u"mail-2"_s, {.marfoldId = u"fold-a"_s}), Store::kViewOnlyRefusal);
    EXPECT_EQ(data(), before);
}

// ---- Folders --------------------------------------------------------------------------------------------

TEST_F(RecordEditsTest, setMarfoldFieldSetsTheFiveKeysOnly)
{
    struct Row
    {
        const char *name;
        QString key;
        QJsonValue value;
        bool handled;
        const char *summary; // null: no entry
    };
    const QList<Row> rows{
        {"subtitle", u"subtitle"_s, u"Flat 3"_s, true, "Home: subtitle"},
        {"sectionsShowAsContent", u"sections"_s, QJsonArray{u"tasks"_s}, true, "Home: content"},
        {"toolbar", u"toolbar"_s, QJsonArray{u"mail"_s}, true, "Home: toolbar"},
        {"name", u"name"_s, u"House"_s, true, "Renamed folder: House"},
        {"nameNotText", u"name"_s, 5, true, nullptr},
        {"otherKey", u"tint"_s, u"blue"_s, false, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = data();
        const auto result = setMarfoldField(store(), u"fold-a"_s, row.key, row.value);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, row.handled);
        if (!row.summary) {
            EXPECT_EQ(data(), before);
            continue;
        }
        EXPECT_EQ(record(u"vuvodozu"_s, u"fold-a"_s).value(row.key), row.value);
        EXPECT_EQ(newest().value(u"summary"_s), QJsonValue(QString::fromLatin1(row.summary)));
        EXPECT_EQ(newest().value(u"target"_s), test::parseJson(R"({"kind": "marfold", "id": "fold-a"})"));
        const QJsonObject folderBefore = before.value(u"vuvodozu"_s).toArray().first().toObject();
        EXPECT_EQ(newest().value(u"undo"_s).toObject().value(u"before"_s),
                  QJsonValue(Store::fieldSnapshot(folderBefore, {row.key})));
        // A rename is a plain field change of the folder, so it undoes on its own.
        if (row.key == u"name") {
            QJsonObject withoutAudit = before;
            withoutAudit.remove(u"audit"_s);
            expectUndoOfNewestRestores(withoutAudit);
        }
    }
}

TEST_F(RecordEditsTest, setMarfoldFieldInAViewOnlyFolderIsRefused)
{
    refuseFolder(u"fold-a"_s);
    const QJsonObject before = data();
    for (const QString &key : {u"name"_s, u"subtitle"_s}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(setMarfoldField(store(), u"fold-a"_s, key, u"Mine"_s), std::unexpected(Store::kViewOnlyRefusal));
    }
    EXPECT_EQ(setMarfoldField(store(), u"fold-x"_s, u"subtitle"_s, u"Mine"_s),
              std::unexpected(u"That folder is gone."_s));
    EXPECT_EQ(data(), before);
}

} // namespace
} // namespace vuvodozu
