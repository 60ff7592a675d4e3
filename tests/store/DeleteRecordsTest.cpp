#include "store/DeleteRecords.h"

#include "store/Store.h"
#include "store/Trash.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <functional>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);

class DeleteRecordsTest : public ::testing::Test
{
protected:
    static QDateTime clock() { return kNow; }

    std::unique_ptr<Store> openStore(const char *name, const char *sections)
    {
        return test::openStoreOn(m_dir.filePath(QString::fromLatin1(name) + u"/state.json"_s),
                                 test::documentWithData(test::parseObject(sections)), &clock);
    }

    static QJsonObject data(const Store &store) { return store.raw().value(u"data"_s).toObject(); }
    static QJsonObject dataWithoutAudit(const Store &store)
    {
        QJsonObject rest = data(store);
        rest.remove(u"audit"_s);
        return rest;
    }
    static QJsonArray audit(const Store &store) { return data(store).value(u"audit"_s).toArray(); }
    static QJsonObject newestEntry(const Store &store) { return audit(store).first().toObject(); }

    QTemporaryDir m_dir;
};

using Deletion = std::function<std::optional<QString>(Store &)>;

// A task that a folder, an event, a conversation, two waiting tasks and a
// payment all point at, each holding its id last so a put-back lands it
// where it was.
const char *const kLinkedTask = R"({
    "tasks": [{"id": "task-1", "title": "Call the bank", "category": "work", "status": "todo", "marfoldId": "mf-a"},
              {"id": "task-2", "title": "Two", "category": "work", "status": "todo", "blockedBy": ["task-9", "task-1"]},
              {"id": "task-3", "title": "Three", "category": "work", "status": "todo", "blockedBy": ["task-1"]}],
    "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-2", "task-1"]},
                 {"id": "mf-b", "name": "Work", "category": "work", "taskIds": ["task-3"]}],
    "events": [{"id": "ev-1", "title": "Meeting", "startsAt": "2024-03-06", "taskId": "task-1"}],
    "mail": [{"id": "mail-1", "sender": "bank@example.com", "subject": "Loan", "taskId": "task-1"}],
    "costs": [{"id": "cost-1", "label": "Fee", "taskId": "task-1"}, {"id": "cost-2", "label": "Rent"}]})";

TEST_F(DeleteRecordsTest, deletingATaskClearsEveryPointerAndRecordsThemInOrder)
{
    const auto store = openStore("linked", kLinkedTask);
    ASSERT_EQ(deleteTask(*store, u"task-1"_s, false), std::nullopt);

    const QJsonObject expected = test::parseObject(R"({
        "tasks": [{"id": "task-2", "title": "Two", "category": "work", "status": "todo", "blockedBy": ["task-9"]},
                  {"id": "task-3", "title": "Three", "category": "work", "status": "todo", "blockedBy": []}],
        "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-2"]},
                     {"id": "mf-b", "name": "Work", "category": "work", "taskIds": ["task-3"]}],
        "events": [{"id": "ev-1", "title": "Meeting", "startsAt": "2024-03-06"}],
        "mail": [{"id": "mail-1", "sender": "bank@example.com", "subject": "Loan"}],
        "costs": [{"id": "cost-1", "label": "Fee"}, {"id": "cost-2", "label": "Rent"}]})");
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(data(*store).value(it.key()), it.value()) << it.key().toStdString();

    const QJsonObject entry = newestEntry(*store);
    EXPECT_EQ(entry.value(u"summary"_s), u"Deleted task: Call the bank"_s);
    EXPECT_EQ(entry.value(u"target"_s), test::parseJson(R"({"kind": "task", "id": "task-1"})"));
    const QJsonObject undo = entry.value(u"undo"_s).toObject();
    EXPECT_EQ(undo.value(u"how"_s), u"record"_s);
    EXPECT_EQ(undo.value(u"list"_s), u"tasks"_s);
    EXPECT_EQ(undo.value(u"at"_s), QJsonValue(0));
    EXPECT_EQ(undo.value(u"before"_s), test::parseJson(
        R"({"id": "task-1", "title": "Call the bank", "category": "work", "status": "todo", "marfoldId": "mf-a"})"));
    EXPECT_EQ(undo.value(u"refs"_s), test::parseJson(R"([
        {"list": "vuvodozu", "id": "mf-a", "key": "taskIds", "value": "task-1"},
        {"list": "events", "id": "ev-1", "key": "taskId", "value": "task-1"},
        {"list": "mail", "id": "mail-1", "key": "taskId", "value": "task-1"},
        {"list": "tasks", "id": "task-2", "key": "blockedBy", "value": "task-1"},
        {"list": "tasks", "id": "task-3", "key": "blockedBy", "value": "task-1"},
        {"list": "costs", "id": "cost-1", "key": "taskId", "value": "task-1"}])"));
    EXPECT_EQ(trashEntries(*store).size(), 0);
}

TEST_F(DeleteRecordsTest, aTaskListedTwiceInAFolderLeavesItWithOneReference)
{
    const auto store = openStore("twice", R"({
        "tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo"}],
        "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-1", "task-2", "task-1"]}]})");
    ASSERT_EQ(deleteTask(*store, u"task-1"_s, false), std::nullopt);

    EXPECT_EQ(data(*store).value(u"vuvodozu"_s).toArray().first().toObject().value(u"taskIds"_s),
              test::parseJson(R"(["task-2"])"));
    EXPECT_EQ(newestEntry(*store).value(u"undo"_s).toObject().value(u"refs"_s),
              test::parseJson(R"([{"list": "vuvodozu", "id": "mf-a", "key": "taskIds", "value": "task-1"}])"));
}

TEST_F(DeleteRecordsTest, aTaskKeptInTheTrashCarriesItsFolderNameAndReferences)
{
    const auto store = openStore("trash", kLinkedTask);
    ASSERT_EQ(deleteTask(*store, u"task-1"_s, true), std::nullopt);

    const QJsonArray trash = data(*store).value(u"trash"_s).toArray();
    ASSERT_EQ(trash.size(), 1);
    const QJsonObject kept = trash.first().toObject();
    EXPECT_EQ(kept.value(u"kind"_s), u"task"_s);
    EXPECT_EQ(kept.value(u"itemId"_s), u"task-1"_s);
    EXPECT_EQ(kept.value(u"title"_s), u"Call the bank"_s);
    EXPECT_EQ(kept.value(u"folder"_s), u"Home"_s);
    EXPECT_EQ(kept.value(u"deletedAt"_s), u"2024-03-05T14:07:00Z"_s);
    EXPECT_FALSE(kept.contains(u"at"_s));
    EXPECT_EQ(kept.value(u"record"_s), newestEntry(*store).value(u"undo"_s).toObject().value(u"before"_s));
    EXPECT_EQ(kept.value(u"refs"_s), newestEntry(*store).value(u"undo"_s).toObject().value(u"refs"_s));
}

TEST_F(DeleteRecordsTest, deletingAnEventRecordsItsPositionAndEveryFolderThatListedIt)
{
    const auto store = openStore("event", R"({
        "events": [{"id": "ev-1", "title": "A", "startsAt": "2024-03-06"},
                   {"id": "ev-2", "title": "B", "startsAt": "2024-03-07"},
                   {"id": "ev-3", "title": "Dentist", "startsAt": "2024-03-08"},
                   {"id": "ev-4", "title": "D", "startsAt": "2024-03-09"}],
        "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [], "eventIds": ["ev-3"]},
                     {"id": "mf-b", "name": "Club", "category": "personal", "taskIds": [], "eventIds": ["ev-1"]},
                     {"id": "mf-c", "name": "Work", "category": "work", "taskIds": [], "eventIds": ["ev-2", "ev-3"]}]})");
    ASSERT_EQ(deleteEvent(*store, u"ev-3"_s), std::nullopt);

    const QJsonObject entry = newestEntry(*store);
    EXPECT_EQ(entry.value(u"summary"_s), u"Deleted event: Dentist"_s);
    EXPECT_EQ(entry.value(u"target"_s), test::parseJson(R"({"kind": "event", "id": "ev-3"})"));
    const QJsonObject undo = entry.value(u"undo"_s).toObject();
    EXPECT_EQ(undo.value(u"at"_s), QJsonValue(2));
    EXPECT_EQ(undo.value(u"refs"_s), test::parseJson(R"([
        {"list": "vuvodozu", "id": "mf-a", "key": "eventIds", "value": "ev-3"},
        {"list": "vuvodozu", "id": "mf-c", "key": "eventIds", "value": "ev-3"}])"));
    EXPECT_EQ(data(*store).value(u"events"_s).toArray().size(), 3);
    EXPECT_EQ(trashEntries(*store).size(), 0);
}

TEST_F(DeleteRecordsTest, deletingAConversationLeavesTasksMadeFromItAlone)
{
    const auto store = openStore("mail", R"({
        "mail": [{"id": "mail-1", "sender": "a@example.com", "subject": "Invoice"}],
        "tasks": [{"id": "task-1", "title": "Pay", "category": "work", "status": "todo",
                   "sources": [{"id": "mail-1", "kind": "mail", "label": "Invoice"}]}]})");
    const QJsonArray tasks = data(*store).value(u"tasks"_s).toArray();
    ASSERT_EQ(deleteConversation(*store, u"mail-1"_s), std::nullopt);

    EXPECT_EQ(data(*store).value(u"mail"_s), QJsonArray());
    EXPECT_EQ(data(*store).value(u"tasks"_s), tasks);
    const QJsonObject entry = newestEntry(*store);
    EXPECT_EQ(entry.value(u"summary"_s), u"Deleted conversation: Invoice"_s);
    EXPECT_EQ(entry.value(u"target"_s), test::parseJson(R"({"kind": "mail", "id": "mail-1"})"));
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"refs"_s), QJsonArray());
}

// ---- Undo puts everything back ------------------------------------------------

struct UndoRow
{
    const char *name;
    const char *sections;
    Deletion deletion;
    qsizetype keptInTrash;
};

const UndoRow kUndoRows[] = {
    {"taskWithEveryKindOfReference", kLinkedTask,
     [](Store &store) { return deleteTask(store, u"task-1"_s, false); }, 0},
    {"taskKeptInTheTrash", kLinkedTask, [](Store &store) { return deleteTask(store, u"task-1"_s, true); }, 1},
    {"eventInTheMiddleOfTheList",
     R"({"events": [{"id": "ev-1", "title": "A", "startsAt": "2024-03-06"},
                    {"id": "ev-2", "title": "B", "startsAt": "2024-03-07"},
                    {"id": "ev-3", "title": "C", "startsAt": "2024-03-08"}],
         "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [], "eventIds": ["ev-1", "ev-2"]},
                      {"id": "mf-b", "name": "Work", "category": "work", "taskIds": [], "eventIds": ["ev-2"]}]})",
     [](Store &store) { return deleteEvent(store, u"ev-2"_s); }, 0},
    {"conversation",
     R"({"mail": [{"id": "mail-0", "sender": "b@example.com", "subject": "First"},
                  {"id": "mail-1", "sender": "a@example.com", "subject": "Invoice", "marfoldId": "mf-a"}],
         "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": []}]})",
     [](Store &store) { return deleteConversation(store, u"mail-1"_s); }, 0},
};

TEST_F(DeleteRecordsTest, undoingADeletionRestoresTheDataExactly)
{
    for (const UndoRow &row : kUndoRows) {
        SCOPED_TRACE(row.name);
        const auto store = openStore(row.name, row.sections);
        const QJsonObject original = dataWithoutAudit(*store);
        ASSERT_EQ(row.deletion(*store), std::nullopt);
        EXPECT_NE(dataWithoutAudit(*store), original);
        EXPECT_EQ(trashEntries(*store).size(), row.keptInTrash);

        EXPECT_EQ(store->undoAuditEntry(newestEntry(*store).value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(store->problem(), std::nullopt);
        EXPECT_EQ(dataWithoutAudit(*store), original);
        EXPECT_EQ(trashEntries(*store).size(), 0);
    }
}

// ---- Ids that name nothing ------------------------------------------------------

struct MissingRow
{
    const char *name;
    const char *sections;
    Deletion deletion;
    const char *expectedSections; // the data after, as far as given
};

const MissingRow kMissingRows[] = {
    {"taskGoneButPointersDangle",
     R"({"tasks": [{"id": "task-2", "title": "Two", "category": "work", "status": "todo", "blockedBy": ["task-1"]}],
         "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-1"]}],
         "costs": [{"id": "cost-1", "label": "Fee", "taskId": "task-1"}]})",
     [](Store &store) { return deleteTask(store, u"task-1"_s, true); },
     R"({"tasks": [{"id": "task-2", "title": "Two", "category": "work", "status": "todo", "blockedBy": []}],
         "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": []}],
         "costs": [{"id": "cost-1", "label": "Fee"}]})"},
    {"eventGone",
     R"({"events": [{"id": "ev-1", "title": "A", "startsAt": "2024-03-06"}],
         "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [], "eventIds": ["ev-1"]}]})",
     [](Store &store) { return deleteEvent(store, u"ev-9"_s); },
     R"({"events": [{"id": "ev-1", "title": "A", "startsAt": "2024-03-06"}],
         "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [], "eventIds": ["ev-1"]}]})"},
    {"conversationGone", R"({"mail": [{"id": "mail-1", "sender": "a@example.com", "subject": "Invoice"}]})",
     [](Store &store) { return deleteConversation(store, u"mail-9"_s); },
     R"({"mail": [{"id": "mail-1", "sender": "a@example.com", "subject": "Invoice"}]})"},
};

TEST_F(DeleteRecordsTest, anIdThatNamesNothingWritesNoEntry)
{
    for (const MissingRow &row : kMissingRows) {
        SCOPED_TRACE(row.name);
        const auto store = openStore(row.name, row.sections);
        ASSERT_EQ(row.deletion(*store), std::nullopt);
        const QJsonObject expected = test::parseObject(row.expectedSections);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(data(*store).value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(audit(*store), QJsonArray());
        EXPECT_FALSE(data(*store).contains(u"trash"_s));
    }
}

// ---- Shared folders the user may only view ----------------------------------------

struct GateRow
{
    const char *name;
    const char *sections;
    Deletion deletion;
    bool refused;
};

const GateRow kGateRows[] = {
    {"taskOfAViewOnlyFolder",
     R"({"tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo", "marfoldId": "mf-shared"}]})",
     [](Store &store) { return deleteTask(store, u"task-1"_s, true); }, true},
    {"taskListedByAViewOnlyFolder",
     R"({"tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo"}],
         "vuvodozu": [{"id": "mf-shared", "name": "Shared", "category": "work", "taskIds": ["task-1"]}]})",
     [](Store &store) { return deleteTask(store, u"task-1"_s, false); }, true},
    {"taskOutsideAnyFolder", R"({"tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo"}]})",
     [](Store &store) { return deleteTask(store, u"task-1"_s, false); }, false},
    {"eventListedByAViewOnlyFolder",
     R"({"events": [{"id": "ev-1", "title": "A", "startsAt": "2024-03-06"}],
         "vuvodozu": [{"id": "mf-shared", "name": "Shared", "category": "work", "taskIds": [], "eventIds": ["ev-1"]}]})",
     [](Store &store) { return deleteEvent(store, u"ev-1"_s); }, true},
    {"eventOfAnOwnFolder",
     R"({"events": [{"id": "ev-1", "title": "A", "startsAt": "2024-03-06", "marfoldId": "mf-own"}]})",
     [](Store &store) { return deleteEvent(store, u"ev-1"_s); }, false},
    {"conversationOfAViewOnlyFolder",
     R"({"mail": [{"id": "mail-1", "sender": "a@example.com", "subject": "Invoice", "marfoldId": "mf-shared"}]})",
     [](Store &store) { return deleteConversation(store, u"mail-1"_s); }, true},
};

TEST_F(DeleteRecordsTest, aViewOnlySharedFolderRefusesTheDeletionOfItsRecords)
{
    for (const GateRow &row : kGateRows) {
        SCOPED_TRACE(row.name);
        const auto store = openStore(row.name, row.sections);
        store->setEditGate([](const QString &folder) -> std::optional<QString> {
            return folder == u"mf-shared" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
        const QJsonObject original = data(*store);
        const auto refusal = row.deletion(*store);
        if (row.refused) {
            EXPECT_EQ(refusal, Store::kViewOnlyRefusal);
            EXPECT_EQ(data(*store), original);
        } else {
            EXPECT_EQ(refusal, std::nullopt);
            EXPECT_EQ(audit(*store).size(), 1);
        }
    }
}

// ---- Payments of a task ---------------------------------------------------------

struct CostRow
{
    const char *name;
    const char *data;
    const char *expectedRefs;
    const char *expectedData;
};

const CostRow kCostRows[] = {
    {"paymentsOfTheTaskLoseTheirLink",
     R"({"costs": [{"id": "c1", "taskId": "t1"}, {"id": "c2", "taskId": "t2"}, {"label": "no id", "taskId": "t1"}]})",
     R"([{"list": "costs", "id": "c1", "key": "taskId", "value": "t1"},
         {"list": "costs", "id": "", "key": "taskId", "value": "t1"}])",
     R"({"costs": [{"id": "c1"}, {"id": "c2", "taskId": "t2"}, {"label": "no id"}]})"},
    {"noPaymentOfTheTask", R"({"costs": [{"id": "c2", "taskId": "t2"}]})", "[]",
     R"({"costs": [{"id": "c2", "taskId": "t2"}]})"},
    {"noCostsList", R"({"tasks": []})", "[]", R"({"tasks": []})"},
};

TEST(UnlinkCostsFromTaskTest, detachesThePaymentsOfTheTaskOnly)
{
    for (const CostRow &row : kCostRows) {
        SCOPED_TRACE(row.name);
        QJsonObject data = test::parseObject(row.data);
        EXPECT_EQ(unlinkCostsFromTask(u"t1"_s, data), test::parseJson(row.expectedRefs));
        EXPECT_EQ(data, test::parseObject(row.expectedData));
    }
}

} // namespace
} // namespace vuvodozu
