#include "store/ShellUndo.h"

#include "store/Store.h"

#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QString kStale = u"Nothing to redo — something changed since the undo."_s;

class ShellRedoTest : public ::testing::Test
{
protected:
    static QDateTime clock() { return test::utc(2024, 3, 5, 14, 7, 0, 500); }

    Store &open(const QString &name, const QJsonObject &sections)
    {
        m_store = test::openStoreOn(m_dir.filePath(name + u"/state.json"_s), test::documentWithData(sections), &clock);
        return *m_store;
    }

    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonObject newestEntry() const { return data().value(u"audit"_s).toArray().at(0).toObject(); }

    // Each key of `expected` as it stands in "data" now.
    void expectSections(const QJsonObject &expected) const
    {
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            EXPECT_EQ(data().value(it.key()), it.value());
        }
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

// ---- Undo, then redo ---------------------------------------------------------------

struct RoundTripRow
{
    const char *name;
    const char *sections;   // with the change-log entry "log-1"
    const char *afterUndo;  // sections as the undo leaves them; the redo brings back the originals
};

const RoundTripRow kRoundTripRows[] = {
    {"fieldWithAMoveBetweenFolders",
     R"({"tasks": [{"id": "task-1", "title": "Buy gouda", "category": "work", "status": "todo", "marfoldId": "mf-b", "notes": "x"}],
         "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-0"]},
                      {"id": "mf-b", "name": "Work", "category": "work", "taskIds": ["task-1"]}],
         "audit": [{"id": "log-1", "at": "2024-03-05T14:07:05Z", "actor": "user", "summary": "Edited task: Buy gouda",
                    "target": {"kind": "task", "id": "task-1"},
                    "undo": {"how": "field", "list": "tasks", "id": "task-1",
                             "before": {"title": "Buy cheese", "marfoldId": "mf-a", "notes": null},
                             "after": {"title": "Buy gouda", "marfoldId": "mf-b", "notes": "x"},
                             "relink": [{"key": "taskIds", "value": "task-1", "from": "mf-a", "to": "mf-b"}]}}]})",
     R"({"tasks": [{"id": "task-1", "title": "Buy cheese", "category": "work", "status": "todo", "marfoldId": "mf-a"}],
         "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-0", "task-1"]},
                      {"id": "mf-b", "name": "Work", "category": "work", "taskIds": []}]})"},
    {"deletionWithItsTrashEntry",
     R"({"tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo"},
                   {"id": "task-3", "title": "Three", "category": "work", "status": "todo"}],
         "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-9"]}],
         "trash": [{"id": "trash-1", "kind": "task", "list": "tasks", "itemId": "task-2", "title": "Two",
                    "deletedAt": "2024-03-05T14:07:05Z",
                    "record": {"id": "task-2", "title": "Two", "category": "work", "status": "todo"},
                    "refs": [{"list": "vuvodozu", "id": "mf-a", "key": "taskIds", "value": "task-2"}]}],
         "audit": [{"id": "log-1", "at": "2024-03-05T14:07:05Z", "actor": "user", "summary": "Deleted task: Two",
                    "target": {"kind": "task", "id": "task-2"},
                    "undo": {"how": "record", "list": "tasks", "id": "task-2", "at": 1,
                             "before": {"id": "task-2", "title": "Two", "category": "work", "status": "todo"},
                             "refs": [{"list": "vuvodozu", "id": "mf-a", "key": "taskIds", "value": "task-2"}]}}]})",
     R"({"tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo"},
                   {"id": "task-2", "title": "Two", "category": "work", "status": "todo"},
                   {"id": "task-3", "title": "Three", "category": "work", "status": "todo"}],
         "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-9", "task-2"]}]})"},
    {"creationBackAtItsPlacesWithItsReferences",
     R"({"tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo"},
                   {"id": "task-2", "title": "Two", "category": "work", "status": "todo"},
                   {"id": "task-3", "title": "Three", "category": "work", "status": "todo", "blockedBy": ["task-2"]}],
         "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-1", "task-2", "task-3"]}],
         "costs": [{"id": "cost-1", "label": "Rent", "sourceTaskId": "task-2"}],
         "audit": [{"id": "log-1", "at": "2024-03-05T14:07:05Z", "actor": "user", "summary": "Added task: Two",
                    "target": {"kind": "task", "id": "task-2"},
                    "undo": {"how": "created", "list": "tasks", "id": "task-2",
                             "after": {"id": "task-2", "title": "Two", "category": "work", "status": "todo"},
                             "refs": [{"list": "vuvodozu", "id": "mf-a", "key": "taskIds", "value": "task-2"},
                                      {"list": "costs", "id": "cost-1", "key": "sourceTaskId", "value": "task-2"},
                                      {"list": "tasks", "id": "task-3", "key": "blockedBy", "value": "task-2"}]}}]})",
     R"({"tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo"},
                   {"id": "task-3", "title": "Three", "category": "work", "status": "todo", "blockedBy": ["task-2"]}],
         "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-1", "task-3"]}],
         "costs": [{"id": "cost-1", "label": "Rent"}]})"},
};

TEST_F(ShellRedoTest, undoThenRedoGivesBackTheChangeAndLogsIt)
{
    for (const RoundTripRow &row : kRoundTripRows) {
        SCOPED_TRACE(row.name);
        Store &store = open(QString::fromLatin1(row.name), test::parseObject(row.sections));
        ShellUndo &shell = ShellUndo::forStore(store, &clock);
        const QJsonObject original = data();
        const QString summary = original.value(u"audit"_s).toArray().at(0).toObject().value(u"summary"_s).toString();

        ASSERT_EQ(shell.undo(), std::nullopt);
        expectSections(test::parseObject(row.afterUndo));
        EXPECT_FALSE(data().contains(u"trash"_s));
        ASSERT_EQ(shell.redoStack().size(), 1);
        const QJsonObject payload = shell.redoStack().last().payload;
        EXPECT_EQ(shell.redoMenuItem().enabled, true);

        ASSERT_EQ(shell.redo(), std::nullopt);
        for (const QString &key : {u"tasks"_s, u"vuvodozu"_s, u"costs"_s, u"trash"_s}) {
            SCOPED_TRACE(key.toStdString());
            EXPECT_EQ(data().value(key), original.value(key));
        }
        EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Redid: "_s + summary));
        EXPECT_EQ(newestEntry().value(u"undo"_s), QJsonValue(payload));
        EXPECT_EQ(newestEntry().value(u"target"_s), original.value(u"audit"_s)[0][u"target"_s]);
        EXPECT_TRUE(shell.redoStack().isEmpty());
        EXPECT_EQ(shell.mark(), store.dataRevision());
        EXPECT_EQ(shell.note(), std::nullopt);
        // The redo can itself be undone.
        const auto next = shell.plan().entry;
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->value(u"id"_s), newestEntry().value(u"id"_s));
    }
}

// ---- Redo availability ---------------------------------------------------------------

const char *const kTwoEdits = R"({
    "tasks": [{"id": "task-1", "title": "Buy gouda", "category": "work", "status": "todo"},
              {"id": "task-2", "title": "Call Ada", "category": "work", "status": "todo"}],
    "audit": [{"id": "log-2", "at": "2024-03-05T14:07:10Z", "actor": "user", "summary": "Edited task: Call Ada",
               "undo": {"how": "field", "list": "tasks", "id": "task-2",
                        "before": {"title": "Call Bob"}, "after": {"title": "Call Ada"}}},
              {"id": "log-1", "at": "2024-03-05T14:07:05Z", "actor": "user", "summary": "Edited task: Buy gouda",
               "undo": {"how": "field", "list": "tasks", "id": "task-1",
                        "before": {"title": "Buy cheese"}, "after": {"title": "Buy gouda"}}}]})";

TEST_F(ShellRedoTest, severalUndosAreRedoneInReverseOrder)
{
    Store &store = open(u"reverse"_s, test::parseObject(kTwoEdits));
    ShellUndo &shell = ShellUndo::forStore(store, &clock);
    ASSERT_EQ(shell.undo(), std::nullopt);
    ASSERT_EQ(shell.undo(), std::nullopt);
    EXPECT_EQ(shell.redoMenuItem(), (ShellUndo::MenuItem{u"Redo “Edited task: Buy gouda”"_s, true}));

    EXPECT_EQ(shell.redo(), std::nullopt);
    EXPECT_EQ(shell.redoMenuItem(), (ShellUndo::MenuItem{u"Redo “Edited task: Call Ada”"_s, true}));
    EXPECT_EQ(shell.redo(), std::nullopt);
    EXPECT_EQ(data().value(u"tasks"_s), test::parseObject(kTwoEdits).value(u"tasks"_s));
    EXPECT_EQ(shell.redo(), kStale);
}

TEST_F(ShellRedoTest, anUnrelatedDataEditMakesTheStackStale)
{
    Store &store = open(u"stale"_s, test::parseObject(kTwoEdits));
    ShellUndo &shell = ShellUndo::forStore(store, &clock);
    ASSERT_EQ(shell.undo(), std::nullopt);

    store.change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        data.insert(u"costs"_s, QJsonArray{QJsonObject{{u"id"_s, u"cost-1"_s}, {u"label"_s, u"Rent"_s}}});
        tree.insert(u"data"_s, data);
    });
    EXPECT_FALSE(shell.canRedo());
    EXPECT_EQ(shell.redoMenuItem(), (ShellUndo::MenuItem{u"Redo"_s, false}));
    EXPECT_EQ(shell.redo(), kStale);
    EXPECT_EQ(shell.note(), kStale);
    EXPECT_TRUE(shell.redoStack().isEmpty());
}

TEST_F(ShellRedoTest, aSettingsOnlyEditLeavesRedoAvailable)
{
    Store &store = open(u"settings"_s, test::parseObject(kTwoEdits));
    ShellUndo &shell = ShellUndo::forStore(store, &clock);
    ASSERT_EQ(shell.undo(), std::nullopt);

    store.setSetting({u"trash"_s, u"keepDays"_s}, QJsonValue(30));
    EXPECT_TRUE(shell.canRedo());
    EXPECT_EQ(shell.redo(), std::nullopt);
}

TEST_F(ShellRedoTest, aFailedRedoEmptiesTheWholeStack)
{
    QJsonObject sections = test::parseObject(kTwoEdits);
    QJsonArray audit = sections.value(u"audit"_s).toArray();
    audit.append(test::parseObject(R"({"id": "log-0", "at": "2024-03-05T14:07:01Z", "actor": "user",
                                       "summary": "Tracked water", "undo": {"how": "tracker"}})"));
    sections.insert(u"audit"_s, audit);
    Store &store = open(u"failed"_s, sections);
    auto &handlers = store.undoHandlers();
    handlers.checkByHow.insert(u"tracker"_s, [](const Store &, const QJsonObject &) {
        return std::optional(Store::UndoDecision::canUndo());
    });
    handlers.undoByHow.insert(u"tracker"_s, [](Store &owner, const QJsonObject &entry) {
        owner.change([&owner, entry](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            owner.recordPutBack(u"log-0"_s, entry, data);
            tree.insert(u"data"_s, data);
        });
        return std::optional(Store::UndoPutBack{});
    });
    handlers.redoByHow.insert(u"tracker"_s, [](Store &, const QString &, const std::optional<EntryTarget> &,
                                               const QJsonObject &) {
        return std::optional(Store::UndoPutBack{u"The tracker is gone."_s});
    });
    ShellUndo &shell = ShellUndo::forStore(store, &clock);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(shell.undo(), std::nullopt);
    ASSERT_EQ(shell.redoStack().size(), 3);

    EXPECT_EQ(shell.redo(), u"The tracker is gone."_s);
    EXPECT_TRUE(shell.redoStack().isEmpty());
    EXPECT_EQ(shell.mark(), std::nullopt);
    EXPECT_EQ(shell.note(), u"The tracker is gone."_s);
}

// ---- Routing and refusals --------------------------------------------------------------

const char *const kBase = R"({
    "tasks": [{"id": "task-1", "title": "Buy gouda", "category": "work", "status": "todo", "notes": "x"}],
    "costs": [{"id": "cost-1", "label": "Rent"}],
    "odd": [1, 2]})";

struct RefusalRow
{
    const char *name;
    const char *payload;
    std::optional<QString> answer;
};

const RefusalRow kRefusalRows[] = {
    {"noList", R"({"how": "field", "id": "task-1", "before": {}, "after": {}})", u"Nothing was recorded to redo."_s},
    {"noKind", R"({"list": "tasks", "id": "task-1", "before": {}, "after": {}})", u"Nothing was recorded to redo."_s},
    {"unknownKindWithoutList", R"({"how": "mystery", "id": "task-1"})", u"Nothing was recorded to redo."_s},
    {"unknownKind", R"({"how": "mystery", "list": "tasks", "id": "task-1"})",
     u"This kind of change can't be redone."_s},
    {"orderChangeNotTakenByItsRoute", R"({"how": "marfold-order", "list": "vuvodozu", "id": "mf-1"})",
     u"This kind of change can't be redone."_s},
    {"boardWithoutListReachesTheOrderRoute", R"({"how": "stat-board"})", u"The board moved."_s},
    {"ownedKindGoesToItsRoute", R"({"how": "categories"})", std::nullopt},
    {"ownedKindWithoutARoute", R"({"how": "tracker"})", u"Nothing was recorded to redo."_s},
    {"fieldWithoutBefore", R"({"how": "field", "list": "tasks", "id": "task-1", "after": {}})",
     u"Nothing was recorded to redo."_s},
    {"recordWithoutBefore", R"({"how": "record", "list": "tasks", "id": "task-1"})",
     u"Nothing was recorded to redo."_s},
    {"fieldWithoutAfter", R"({"how": "field", "list": "tasks", "id": "task-1", "before": {"notes": "x"}})",
     u"Nothing was recorded to redo."_s},
    {"createdWithoutAfter", R"({"how": "created", "list": "tasks", "id": "task-9"})",
     u"Nothing was recorded to redo."_s},
    {"missingList", R"({"how": "field", "list": "projects", "id": "p-1", "before": {}, "after": {}})",
     u"That list is gone."_s},
    {"listOfOtherThanRecords", R"({"how": "field", "list": "odd", "id": "p-1", "before": {}, "after": {}})",
     u"That list is gone."_s},
    {"fieldRecordGone", R"({"how": "field", "list": "tasks", "id": "task-9", "before": {}, "after": {}})",
     u"That record no longer exists."_s},
    {"fieldChangedAgain",
     R"({"how": "field", "list": "tasks", "id": "task-1", "before": {"title": "Buy cheese"}, "after": {"title": "Buy brie"}})",
     u"It was changed again since. Redoing would overwrite that."_s},
    {"fieldNullSinceGivenAValue",
     R"({"how": "field", "list": "tasks", "id": "task-1", "before": {"notes": null}, "after": {"notes": "y"}})",
     u"It was changed again since. Redoing would overwrite that."_s},
    {"createdIdExistsAgain", R"({"how": "created", "list": "tasks", "id": "task-1", "after": {"id": "task-1"}})",
     u"Something with that id exists again."_s},
    {"recordAlreadyGone", R"({"how": "record", "list": "tasks", "id": "task-9", "before": {"id": "task-9"}})",
     u"It is already gone."_s},
    {"recordChangedAfterItCameBack",
     R"({"how": "record", "list": "costs", "id": "cost-1", "before": {"id": "cost-1", "label": "Lease"}})",
     u"It was changed after it came back. Redoing would delete that."_s},
};

TEST_F(ShellRedoTest, routesByKindAndRefusesWithoutChangingAnything)
{
    for (const RefusalRow &row : kRefusalRows) {
        SCOPED_TRACE(row.name);
        Store &store = open(QString::fromLatin1(row.name), test::parseObject(kBase));
        auto &handlers = store.undoHandlers();
        handlers.redoOrderChange = [](Store &, const QString &, const std::optional<EntryTarget> &,
                                      const QJsonObject &payload) -> std::optional<Store::UndoPutBack> {
            if (payload.value(u"how"_s) != QJsonValue(u"stat-board"_s))
                return std::nullopt;
            return Store::UndoPutBack{u"The board moved."_s};
        };
        handlers.redoByHow.insert(u"categories"_s, [](Store &, const QString &, const std::optional<EntryTarget> &,
                                                      const QJsonObject &) {
            return std::optional(Store::UndoPutBack{});
        });
        const QJsonObject before = store.raw();

        EXPECT_EQ(ShellUndo::redoRecordedChange(u"Changed"_s, std::nullopt, test::parseObject(row.payload), store,
                                                clock()),
                  row.answer);
        EXPECT_EQ(store.raw(), before);
    }
}

struct ApplyRow
{
    const char *name;
    const char *sections;
    const char *payload;
    const char *expected; // sections afterwards
};

const ApplyRow kApplyRows[] = {
    {"fieldComparesOnlyTheFieldsItChanged",
     R"({"tasks": [{"id": "task-1", "title": "Buy cheese", "category": "work", "status": "todo", "notes": "since"}]})",
     R"({"how": "field", "list": "tasks", "id": "task-1", "before": {"title": "Buy cheese", "deadline": null},
         "after": {"title": "Buy gouda", "deadline": "2024-03-09"}})",
     R"({"tasks": [{"id": "task-1", "title": "Buy gouda", "category": "work", "status": "todo", "notes": "since",
                    "deadline": "2024-03-09"}]})"},
    {"fieldNullRemovesTheKey",
     R"({"tasks": [{"id": "task-1", "title": "Buy cheese", "category": "work", "status": "todo", "notes": "x"}]})",
     R"({"how": "field", "list": "tasks", "id": "task-1", "before": {"notes": "x"}, "after": {"notes": null}})",
     R"({"tasks": [{"id": "task-1", "title": "Buy cheese", "category": "work", "status": "todo"}]})"},
    {"createdPastTheEndIsAppended",
     R"({"costs": [{"id": "cost-1", "label": "Rent"}]})",
     R"({"how": "created", "list": "costs", "id": "cost-2", "at": 9, "after": {"id": "cost-2", "label": "Gas"}})",
     R"({"costs": [{"id": "cost-1", "label": "Rent"}, {"id": "cost-2", "label": "Gas"}]})"},
    {"createdAtANegativePositionGoesFirst",
     R"({"costs": [{"id": "cost-1", "label": "Rent"}]})",
     R"({"how": "created", "list": "costs", "id": "cost-2", "at": -3, "after": {"id": "cost-2", "label": "Gas"}})",
     R"({"costs": [{"id": "cost-2", "label": "Gas"}, {"id": "cost-1", "label": "Rent"}]})"},
    {"createdIdGoesBackIntoIdListsOnlyWhereMissing",
     R"({"costs": [],
         "vuvodozu": [{"id": "mf-a", "name": "A", "category": "work", "taskIds": [], "costIds": ["cost-7", "cost-8"]},
                      {"id": "mf-b", "name": "B", "category": "work", "taskIds": [], "costIds": ["cost-2", "cost-7"]},
                      {"id": "mf-c", "name": "C", "category": "work", "taskIds": [], "costIds": ["cost-7"]},
                      {"id": "mf-d", "name": "D", "category": "work", "taskIds": []}]})",
     R"({"how": "created", "list": "costs", "id": "cost-2", "after": {"id": "cost-2", "label": "Gas"},
         "refs": [{"list": "vuvodozu", "id": "mf-a", "key": "costIds", "value": "cost-2", "at": 1},
                  {"list": "vuvodozu", "id": "mf-b", "key": "costIds", "value": "cost-2", "at": 1},
                  {"list": "vuvodozu", "id": "mf-c", "key": "costIds", "value": "cost-2", "at": 5},
                  {"list": "vuvodozu", "id": "mf-d", "key": "costIds", "value": "cost-2"},
                  {"list": "vuvodozu", "id": "mf-gone", "key": "costIds", "value": "cost-2"}]})",
     R"({"costs": [{"id": "cost-2", "label": "Gas"}],
         "vuvodozu": [{"id": "mf-a", "name": "A", "category": "work", "taskIds": [], "costIds": ["cost-7", "cost-2", "cost-8"]},
                      {"id": "mf-b", "name": "B", "category": "work", "taskIds": [], "costIds": ["cost-2", "cost-7"]},
                      {"id": "mf-c", "name": "C", "category": "work", "taskIds": [], "costIds": ["cost-7", "cost-2"]},
                      {"id": "mf-d", "name": "D", "category": "work", "taskIds": [], "costIds": ["cost-2"]}]})"},
    {"createdLeavesASingleIdPointedElsewhere",
     R"({"tasks": [],
         "costs": [{"id": "cost-1", "label": "A", "sourceTaskId": "task-other"},
                   {"id": "cost-2", "label": "B"},
                   {"id": "cost-3", "label": "C", "sourceTaskId": 5}]})",
     R"({"how": "created", "list": "tasks", "id": "task-1",
         "after": {"id": "task-1", "title": "One", "category": "work", "status": "todo"},
         "refs": [{"list": "costs", "id": "cost-1", "key": "sourceTaskId", "value": "task-1"},
                  {"list": "costs", "id": "cost-2", "key": "sourceTaskId", "value": "task-1"},
                  {"list": "costs", "id": "cost-3", "key": "sourceTaskId", "value": "task-1"}]})",
     R"({"costs": [{"id": "cost-1", "label": "A", "sourceTaskId": "task-other"},
                   {"id": "cost-2", "label": "B", "sourceTaskId": "task-1"},
                   {"id": "cost-3", "label": "C", "sourceTaskId": "task-1"}]})"},
    {"recordRemovesItsIdFromEveryNamedListIncludingItsOwnKind",
     R"({"tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo"},
                   {"id": "task-2", "title": "Two", "category": "work", "status": "todo", "blockedBy": ["task-1", "task-5", "task-1"]}],
         "vuvodozu": [{"id": "mf-a", "name": "A", "category": "work", "taskIds": ["task-1", "task-2"]}],
         "costs": [{"id": "cost-1", "label": "A", "sourceTaskId": "task-1"},
                   {"id": "cost-2", "label": "B", "sourceTaskId": "task-other"}]})",
     R"({"how": "record", "list": "tasks", "id": "task-1",
         "before": {"id": "task-1", "title": "One", "category": "work", "status": "todo"},
         "refs": [{"list": "tasks", "id": "task-2", "key": "blockedBy", "value": "task-1"},
                  {"list": "vuvodozu", "id": "mf-a", "key": "taskIds", "value": "task-1"},
                  {"list": "costs", "id": "cost-1", "key": "sourceTaskId", "value": "task-1"},
                  {"list": "costs", "id": "cost-2", "key": "sourceTaskId", "value": "task-1"}]})",
     R"({"tasks": [{"id": "task-2", "title": "Two", "category": "work", "status": "todo", "blockedBy": ["task-5"]}],
         "vuvodozu": [{"id": "mf-a", "name": "A", "category": "work", "taskIds": ["task-2"]}],
         "costs": [{"id": "cost-1", "label": "A"},
                   {"id": "cost-2", "label": "B", "sourceTaskId": "task-other"}]})"},
};

TEST_F(ShellRedoTest, appliesTheRecordedChangeAgainAndLogsItWithTheSameRecord)
{
    for (const ApplyRow &row : kApplyRows) {
        SCOPED_TRACE(row.name);
        Store &store = open(QString::fromLatin1(row.name), test::parseObject(row.sections));
        const QJsonObject payload = test::parseObject(row.payload);
        const EntryTarget target{u"thing"_s, u"thing-1"_s};

        EXPECT_EQ(ShellUndo::redoRecordedChange(u"Changed it"_s, target, payload, store, clock()), std::nullopt);
        expectSections(test::parseObject(row.expected));
        EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Redid: Changed it"_s));
        EXPECT_EQ(EntryTarget::of(newestEntry()), target);
        EXPECT_EQ(newestEntry().value(u"undo"_s), QJsonValue(payload));
    }
}

TEST_F(ShellRedoTest, aDeletionRedoneWithoutItsOldTrashEntryIsKeptAfresh)
{
    Store &store = open(u"fresh"_s, test::parseObject(R"({
        "tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo"}]})"));
    const QJsonObject payload = test::parseObject(R"({"how": "record", "list": "tasks", "id": "task-1",
        "before": {"id": "task-1", "title": "One", "category": "work", "status": "todo"}})");

    EXPECT_EQ(ShellUndo::redoRecordedChange(u"Deleted task: One"_s, std::nullopt, payload, store, clock()),
              std::nullopt);
    const QJsonArray trash = data().value(u"trash"_s).toArray();
    ASSERT_EQ(trash.size(), 1);
    EXPECT_EQ(trash.at(0)[u"itemId"_s], QJsonValue(u"task-1"_s));
    EXPECT_EQ(trash.at(0)[u"deletedAt"_s], QJsonValue(u"2024-03-05T14:07:00Z"_s));
}

TEST_F(ShellRedoTest, aRedoTheStoreCannotKeepIsNotReportedAsDone)
{
    Store &store = open(u"unkept"_s, test::parseObject(kBase));
    const QJsonObject before = store.raw();
    // A title must be text: the typed document would no longer read.
    const QJsonObject payload = test::parseObject(
        R"({"how": "field", "list": "tasks", "id": "task-1", "before": {"notes": "x"}, "after": {"title": 5}})");

    const auto answer = ShellUndo::redoRecordedChange(u"Changed"_s, std::nullopt, payload, store, clock());
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->isEmpty());
    EXPECT_EQ(store.raw(), before);
}

} // namespace
} // namespace vuvodozu
