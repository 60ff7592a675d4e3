#include "store/EditLog.h"

#include "store/RecordEdits.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);

const char *const kTask =
    R"({"id": "task-1", "title": "Buy cheese", "category": "personal", "status": "todo", "marfoldId": "fold-a"})";

class EditLogTest : public ::testing::Test
{
protected:
    void SetUp() override { reopen(u"main"_s, QJsonArray()); }

    // The document holds folder fold-a with task-1, and the given change log.
    void reopen(const QString &name, const QJsonArray &audit)
    {
        const QJsonObject sections{
            {u"vuvodozu"_s, test::parseJson(R"([{"id": "fold-a", "name": "Home", "category": "personal",
                                                 "taskIds": ["task-1"]}])")},
            {u"tasks"_s, QJsonArray{test::parseObject(kTask)}},
            {u"audit"_s, audit},
        };
        m_store = test::openStoreOn(m_dir.filePath(name + u"/state.json"_s), test::documentWithData(sections),
                                    [] { return kNow; });
    }

    Store &store() { return *m_store; }
    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonArray audit() const { return data().value(u"audit"_s).toArray(); }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

QJsonObject entryWithUndo(const QString &id, const QString &at, const QJsonObject &undo)
{
    return QJsonObject{{u"id"_s, id}, {u"at"_s, at}, {u"summary"_s, u"Earlier"_s}, {u"undo"_s, undo}};
}

TEST(EditLogLabels, changedKeysAreLabelledOnceInKeyOrder)
{
    struct Row
    {
        const char *name;
        const char *before;
        const char *after;
        const char *labels;
    };
    const QList<Row> rows{
        {"statusAndCompletion", R"({"status": "todo"})", R"({"status": "done", "completedAt": "x"})", "status"},
        {"renamedKeys", R"({"dueAt": "a", "hardDeadline": true, "location": "x"})", R"({"marfoldId": "f"})",
         "due date, hard deadline, place, folder"},
        {"eventTimes", R"({"startsAt": "a", "endsAt": "b", "allDay": false})",
         R"({"startsAt": "c", "endsAt": "d", "allDay": true})", "all day, end, start"},
        {"unknownKeyNamesItself", R"({"custom": 1, "title": "a"})", R"({"custom": 2, "title": "a"})", "custom"},
        {"nothingChanged", R"({"title": "a"})", R"({"title": "a"})", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QStringList keys = changedKeys(test::parseObject(row.before), test::parseObject(row.after));
        EXPECT_EQ(fieldLabels(keys), QString::fromLatin1(row.labels));
    }
}

TEST_F(EditLogTest, typingMergesOnlyIntoTheNewestMatchingFieldEntry)
{
    const QJsonObject fieldUndo = test::parseObject(
        R"({"how": "field", "list": "tasks", "id": "task-1", "before": {"title": "Buy"}, "after": {"title": "Buy ch"}})");
    struct Row
    {
        const char *name;
        QJsonObject entry;
        QStringList changed;
        bool merged;
    };
    const QString recent = u"2024-03-05T14:06:30Z"_s;
    const QList<Row> rows{
        {"recentSameKeys", entryWithUndo(u"e-1"_s, recent, fieldUndo), {u"title"_s}, true},
        {"aMinuteOld", entryWithUndo(u"e-1"_s, u"2024-03-05T14:06:00Z"_s, fieldUndo), {u"title"_s}, false},
        {"fromTheFuture", entryWithUndo(u"e-1"_s, u"2024-03-05T14:09:00Z"_s, fieldUndo), {u"title"_s}, false},
        {"otherKeys", entryWithUndo(u"e-1"_s, recent, fieldUndo), {u"title"_s, u"notes"_s}, false},
        {"otherTask",
         entryWithUndo(u"e-1"_s, recent, test::edited(fieldUndo, {u"id"_s}, u"task-2"_s).toObject()),
         {u"title"_s}, false},
        {"undone",
         test::edited(entryWithUndo(u"e-1"_s, recent, fieldUndo), {u"undoneAt"_s}, recent).toObject(),
         {u"title"_s}, false},
        {"notAFieldEdit",
         entryWithUndo(u"e-1"_s, recent, test::edited(fieldUndo, {u"how"_s}, u"created"_s).toObject()),
         {u"title"_s}, false},
    };
    const QJsonObject after = test::parseObject(R"({"id": "task-1", "title": "Buy cheese"})");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject data{{u"audit"_s, QJsonArray{row.entry}}};
        EXPECT_EQ(mergeTypingEdit(store(), data, u"tasks"_s, u"task-1"_s, row.changed, after), row.merged);
        if (!row.merged) {
            EXPECT_EQ(data.value(u"audit"_s), QJsonValue(QJsonArray{row.entry}));
            continue;
        }
        const QJsonObject merged = data.value(u"audit"_s).toArray().first().toObject();
        EXPECT_EQ(merged.value(u"at"_s), QJsonValue(u"2024-03-05T14:07:00Z"_s));
        EXPECT_EQ(merged.value(u"undo"_s).toObject().value(u"before"_s), test::parseJson(R"({"title": "Buy"})"));
        EXPECT_EQ(merged.value(u"undo"_s).toObject().value(u"after"_s), test::parseJson(R"({"title": "Buy cheese"})"));
    }
}

TEST_F(EditLogTest, anEditRightAfterAddingIsFoldedIntoTheAddition)
{
    const QJsonObject created{{u"how"_s, u"created"_s}, {u"list"_s, u"tasks"_s}, {u"id"_s, u"task-1"_s},
                              {u"after"_s, test::parseObject(kTask)}};
    struct Row
    {
        const char *name;
        QJsonObject undo;
        bool folded;
    };
    const QList<Row> rows{
        {"remembersTheTaskAsItIs", created, true},
        {"remembersAnOlderTask",
         test::edited(created, {u"after"_s, u"title"_s}, u"Buy"_s).toObject(), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name), QJsonArray{entryWithUndo(u"e-1"_s, u"2024-03-05T14:00:00Z"_s, row.undo)});
        ASSERT_EQ(updateTask(store(), u"task-1"_s, {.priority = Priority::high, .foldIntoCreation = true}),
                  std::nullopt);
        const QJsonObject task = Store::rawRecord(u"tasks", u"task-1", data()).value();
        EXPECT_EQ(task.value(u"priority"_s), QJsonValue(u"high"_s));
        ASSERT_EQ(audit().size(), row.folded ? 1 : 2);
        if (!row.folded)
            continue;
        EXPECT_EQ(audit().first().toObject().value(u"undo"_s).toObject().value(u"after"_s), QJsonValue(task));
        // Undoing the addition now takes away the edited task too.
        ASSERT_EQ(store().undoAuditEntry(u"e-1"_s), std::nullopt);
        EXPECT_EQ(data().value(u"tasks"_s), QJsonValue(QJsonArray()));
    }
}

TEST_F(EditLogTest, renamingAFolderIsOneUndoableEntry)
{
    QJsonObject before = data();
    before.remove(u"audit"_s);
    ASSERT_EQ(renameMarfold(store(), u"fold-a"_s, u"House"_s), std::nullopt);
    const QJsonObject entry = audit().first().toObject();
    EXPECT_EQ(Store::rawRecord(u"vuvodozu", u"fold-a", data()).value().value(u"name"_s), QJsonValue(u"House"_s));
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Renamed folder: House"_s));
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"before"_s), test::parseJson(R"({"name": "Home"})"));

    ASSERT_EQ(store().undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
    QJsonObject after = data();
    after.remove(u"audit"_s);
    EXPECT_EQ(after, before);
}

TEST_F(EditLogTest, renamingAMissingOrViewOnlyFolderIsRefused)
{
    store().setEditGate([](const QString &) -> std::optional<QString> { return Store::kViewOnlyRefusal; });
    const QJsonObject before = data();
    EXPECT_EQ(renameMarfold(store(), u"fold-a"_s, u"Mine"_s), Store::kViewOnlyRefusal);
    EXPECT_EQ(renameMarfold(store(), u"fold-x"_s, u"Mine"_s), u"That folder is gone."_s);
    EXPECT_EQ(data(), before);
}

TEST(EditLogFolders, aRecordBelongsToItsFolderAndToEveryFolderListingIt)
{
    const QJsonObject data = test::parseObject(R"({"vuvodozu": [
        {"id": "fold-a", "taskIds": ["task-1"], "eventIds": ["ev-1"]},
        {"id": "fold-b", "taskIds": ["task-1", "task-2"]}]})");
    struct Row
    {
        const char *name;
        QString list;
        const char *record;
        QStringList folders;
    };
    const QList<Row> rows{
        {"ownAndListed", u"tasks"_s, R"({"id": "task-1", "marfoldId": "fold-c"})",
         {u"fold-c"_s, u"fold-a"_s, u"fold-b"_s}},
        {"listedOnly", u"tasks"_s, R"({"id": "task-2"})", {u"fold-b"_s}},
        {"eventByItsList", u"events"_s, R"({"id": "ev-1", "marfoldId": "fold-a"})", {u"fold-a"_s}},
        {"conversationByItsFolderId", u"mail"_s, R"({"id": "task-1", "marfoldId": "fold-b"})", {u"fold-b"_s}},
        {"aFolderItself", u"vuvodozu"_s, R"({"id": "fold-b"})", {u"fold-b"_s}},
        {"nowhere", u"tasks"_s, R"({"id": "task-9"})", {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(owningFolderIds(data, row.list, test::parseObject(row.record)), row.folders);
    }
}

TEST(EditLogLabels, aNullAndAMissingKeyAreTheSameAndNumbersCompareByValue)
{
    struct Row
    {
        const char *name;
        QJsonObject before;
        QJsonObject after;
        QStringList changed;
    };
    const QList<Row> rows{
        {"removedNull", test::parseObject(R"({"notes": null, "title": "a"})"), test::parseObject(R"({"title": "a"})"), {}},
        {"removedValue", test::parseObject(R"({"notes": "x"})"), QJsonObject(), {u"notes"_s}},
        {"wholeAndFractional", QJsonObject{{u"n"_s, 1}, {u"deep"_s, QJsonArray{2}}},
         QJsonObject{{u"n"_s, 1.0}, {u"deep"_s, QJsonArray{2.0}}}, {}},
        {"sortedKeys", test::parseObject(R"({"title": "a", "dueAt": "x"})"),
         test::parseObject(R"({"title": "b", "dueAt": "y"})"), {u"dueAt"_s, u"title"_s}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QStringList keys = changedKeys(row.before, row.after);
        EXPECT_EQ(keys, row.changed);
    }
    EXPECT_EQ(changedFieldLabels({u"dueAt"_s, u"title"_s}), u"due date, title"_s);
}

TEST_F(EditLogTest, aTaskEditWritesOneEntryThatPutsTheOldValuesBack)
{
    struct Row
    {
        const char *name;
        QJsonArray folders;
        const char *after;
        const char *detail;
        QJsonValue relink;
    };
    const QJsonArray listed = test::parseJson(R"([{"id": "fold-a", "taskIds": ["task-1"]}])").toArray();
    const QList<Row> rows{
        {"moved", listed, R"({"id": "task-1", "title": "Buy cheese", "marfoldId": "fold-b"})", "folder",
         test::parseJson(R"([{"key": "taskIds", "value": "task-1", "from": "fold-a", "to": "fold-b"}])")},
        {"movedFromNoList", QJsonArray(), R"({"id": "task-1", "title": "Buy cheese"})", "folder",
         test::parseJson(R"([{"key": "taskIds", "value": "task-1"}])")},
        {"dueDateAndTitle", listed, R"({"id": "task-1", "title": "Sell", "marfoldId": "fold-a", "dueAt": "2024-03-09"})",
         "due date, title", QJsonValue()},
        {"noChange", listed, R"({"id": "task-1", "title": "Buy cheese", "marfoldId": "fold-a", "notes": null})",
         nullptr, QJsonValue()},
    };
    const QJsonObject before = test::parseObject(R"({"id": "task-1", "title": "Buy cheese", "marfoldId": "fold-a"})");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject data;
        recordTaskEdit(store(), u"task-1"_s, before, test::parseObject(row.after), row.folders, true, data);
        const QJsonArray entries = data.value(u"audit"_s).toArray();
        if (!row.detail) {
            EXPECT_EQ(entries.size(), 0);
            continue;
        }
        ASSERT_EQ(entries.size(), 1);
        const QJsonObject entry = entries.first().toObject();
        const QJsonObject undo = entry.value(u"undo"_s).toObject();
        EXPECT_EQ(entry.value(u"detail"_s), QJsonValue(QString::fromUtf8(row.detail)));
        EXPECT_EQ(undo.value(u"relink"_s), row.relink.isNull() ? QJsonValue(QJsonValue::Undefined) : row.relink);
        for (const QString &key : undo.value(u"before"_s).toObject().keys())
            EXPECT_EQ(undo.value(u"before"_s).toObject().value(key), before.contains(key) ? before.value(key) : QJsonValue());
    }
}

TEST_F(EditLogTest, anEventPlaceMergesWhileATimeChangeGetsItsOwnEntry)
{
    const QJsonObject before = test::parseObject(R"({"id": "ev-1", "title": "Lunch", "location": "A"})");
    QJsonObject data;
    recordEventEdit(store(), u"ev-1"_s, before, test::edited(before, {u"location"_s}, u"B"_s).toObject(), std::nullopt,
                    data);
    recordEventEdit(store(), u"ev-1"_s, test::edited(before, {u"location"_s}, u"B"_s).toObject(),
                    test::edited(before, {u"location"_s}, u"C"_s).toObject(), std::nullopt, data);
    ASSERT_EQ(data.value(u"audit"_s).toArray().size(), 1);
    EXPECT_EQ(data.value(u"audit"_s).toArray().first().toObject().value(u"summary"_s), QJsonValue(u"Edited event: Lunch"_s));

    const QJsonObject moved = test::parseObject(R"({"id": "ev-1", "title": "Lunch", "location": "D",
                                                    "startsAt": "2024-03-06T10:00:00Z"})");
    recordEventEdit(store(), u"ev-1"_s, test::edited(before, {u"location"_s}, u"C"_s).toObject(), moved, std::nullopt,
                    data);
    ASSERT_EQ(data.value(u"audit"_s).toArray().size(), 2);
    EXPECT_EQ(data.value(u"audit"_s).toArray().first().toObject().value(u"detail"_s), QJsonValue(u"place, start"_s));
}

TEST(EditLogPayments, deletingATaskUnhooksEveryPaymentThatPointsAtIt)
{
    QJsonObject data = test::parseObject(R"({"costs": [
        {"id": "cost-1", "label": "Rent", "taskId": "task-1"},
        {"id": "cost-2", "label": "Gas", "taskId": "task-2"},
        {"label": "Water", "taskId": "task-1"}]})");
    const QJsonArray refs = detachPaymentsFromTask(u"task-1"_s, data);
    EXPECT_EQ(QJsonValue(refs), test::parseJson(R"([
        {"list": "costs", "id": "cost-1", "key": "taskId", "value": "task-1"},
        {"list": "costs", "id": "", "key": "taskId", "value": "task-1"}])"));
    EXPECT_EQ(data.value(u"costs"_s), test::parseJson(R"([{"id": "cost-1", "label": "Rent"},
        {"id": "cost-2", "label": "Gas", "taskId": "task-2"}, {"label": "Water"}])"));
    QJsonObject empty;
    EXPECT_EQ(QJsonValue(detachPaymentsFromTask(u"task-1"_s, empty)), QJsonValue(QJsonArray()));
    EXPECT_EQ(empty, QJsonObject());
}

} // namespace
} // namespace vuvodozu
