#include "store/Store.h"

#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const Store::UndoDecision &decision, std::ostream *os)
{
    switch (decision.kind) {
    case Store::UndoDecision::Kind::canUndo:
        *os << "canUndo";
        return;
    case Store::UndoDecision::Kind::noUndoRecord:
        *os << "noUndoRecord";
        return;
    case Store::UndoDecision::Kind::refused:
        *os << "refused: " << decision.sentence.toStdString();
        return;
    }
}

namespace {

using Decision = Store::UndoDecision;

// A store over its own state file, with a clock stopped at a known instant.
class StoreUndoTest : public ::testing::Test
{
protected:
    static QDateTime clock() { return test::utc(2024, 3, 5, 14, 7); }

    std::unique_ptr<Store> openStore(const QString &name, const QJsonObject &sections)
    {
        return test::openStoreOn(m_dir.filePath(name + u"/state.json"_s), test::documentWithData(sections), &clock);
    }

    static QJsonObject data(const Store &store) { return store.raw().value(u"data"_s).toObject(); }
    static QJsonArray audit(const Store &store) { return data(store).value(u"audit"_s).toArray(); }

    QTemporaryDir m_dir;
};

// ---- Putting back ------------------------------------------------------------

struct PutBackRow
{
    const char *name;
    const char *sections;  // "data" sections, the change-log entry "log-1" among them
    const char *expected;  // the sections as they must read afterwards
    const char *summary;   // of the new entry
};

const PutBackRow kPutBackRows[] = {
    {"fieldRestoresBeforeAndRemovesKeysThatWereAbsent",
     R"({"tasks": [{"id": "task-1", "title": "Buy gouda", "category": "work", "status": "todo", "notes": "from the market"}],
         "audit": [{"id": "log-1", "at": "2024-03-01T10:00:00Z", "actor": "user", "summary": "Edited task: Buy gouda",
                    "target": {"kind": "task", "id": "task-1"},
                    "undo": {"how": "field", "list": "tasks", "id": "task-1",
                             "before": {"title": "Buy cheese", "notes": null},
                             "after": {"title": "Buy gouda", "notes": "from the market"}}}]})",
     R"({"tasks": [{"id": "task-1", "title": "Buy cheese", "category": "work", "status": "todo"}]})",
     "Undid: Edited task: Buy gouda"},
    {"fieldMoveGoesBackToTheOldFolder",
     R"({"tasks": [{"id": "task-1", "title": "Buy cheese", "category": "work", "status": "todo", "marfoldId": "mf-b"}],
         "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-0"]},
                      {"id": "mf-b", "name": "Work", "category": "work", "taskIds": ["task-1"]}],
         "audit": [{"id": "log-1", "at": "2024-03-01T10:00:00Z", "actor": "user", "summary": "Edited task: Buy cheese",
                    "undo": {"how": "field", "list": "tasks", "id": "task-1",
                             "before": {"marfoldId": "mf-a"}, "after": {"marfoldId": "mf-b"},
                             "relink": [{"key": "taskIds", "value": "task-1", "from": "mf-a", "to": "mf-b"}]}}]})",
     R"({"tasks": [{"id": "task-1", "title": "Buy cheese", "category": "work", "status": "todo", "marfoldId": "mf-a"}],
         "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-0", "task-1"]},
                      {"id": "mf-b", "name": "Work", "category": "work", "taskIds": []}]})",
     "Undid: Edited task: Buy cheese"},
    {"deletedRecordReturnsToItsPlaceWithItsReferences",
     R"({"tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo"},
                   {"id": "task-3", "title": "Three", "category": "work", "status": "todo", "followUpId": "task-other"}],
         "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-9"]},
                      {"id": "mf-b", "name": "Work", "category": "work", "taskIds": ["task-2"]}],
         "audit": [{"id": "log-1", "at": "2024-03-01T10:00:00Z", "actor": "user",
                    "undo": {"how": "record", "list": "tasks", "id": "task-2", "at": 1,
                             "before": {"id": "task-2", "title": "Two", "category": "work", "status": "todo"},
                             "refs": [{"list": "vuvodozu", "id": "mf-a", "key": "taskIds", "value": "task-2"},
                                      {"list": "vuvodozu", "id": "mf-b", "key": "taskIds", "value": "task-2"},
                                      {"list": "vuvodozu", "id": "mf-gone", "key": "taskIds", "value": "task-2"},
                                      {"list": "tasks", "id": "task-1", "key": "followUpId", "value": "task-2"},
                                      {"list": "tasks", "id": "task-3", "key": "followUpId", "value": "task-2"}]}}]})",
     R"({"tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo", "followUpId": "task-2"},
                   {"id": "task-2", "title": "Two", "category": "work", "status": "todo"},
                   {"id": "task-3", "title": "Three", "category": "work", "status": "todo", "followUpId": "task-other"}],
         "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-9", "task-2"]},
                      {"id": "mf-b", "name": "Work", "category": "work", "taskIds": ["task-2"]}]})",
     "Undid: a change"},
    {"deletedRecordWithAPositionPastTheEndGoesLast",
     R"({"tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo"}],
         "audit": [{"id": "log-1", "at": "2024-03-01T10:00:00Z", "actor": "user", "summary": "Deleted task: Two",
                    "undo": {"how": "record", "list": "tasks", "id": "task-2", "at": 7,
                             "before": {"id": "task-2", "title": "Two", "category": "work", "status": "todo"}}}]})",
     R"({"tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo"},
                   {"id": "task-2", "title": "Two", "category": "work", "status": "todo"}]})",
     "Undid: Deleted task: Two"},
    {"addedRecordIsRemovedWithItsReferences",
     R"({"costs": [{"id": "cost-1", "label": "Rent"}],
         "tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo", "costId": "cost-1"},
                   {"id": "task-3", "title": "Three", "category": "work", "status": "todo", "costId": "cost-2"}],
         "vuvodozu": [{"id": "mf-a", "name": "A", "category": "work", "taskIds": [], "costIds": ["cost-1"]},
                      {"id": "mf-b", "name": "B", "category": "work", "taskIds": [], "costIds": ["cost-7", "cost-1"]},
                      {"id": "mf-c", "name": "C", "category": "work", "taskIds": [], "costIds": ["cost-1"]}],
         "audit": [{"id": "log-1", "at": "2024-03-01T10:00:00Z", "actor": "user", "summary": "Added cost: Rent",
                    "target": {"kind": "cost", "id": "cost-1"},
                    "undo": {"how": "created", "list": "costs", "id": "cost-1",
                             "after": {"id": "cost-1", "label": "Rent"},
                             "refs": [{"list": "vuvodozu", "id": "mf-a", "key": "costIds", "value": "cost-1", "fresh": true},
                                      {"list": "vuvodozu", "id": "mf-b", "key": "costIds", "value": "cost-1", "fresh": true},
                                      {"list": "vuvodozu", "id": "mf-c", "key": "costIds", "value": "cost-1"},
                                      {"list": "tasks", "id": "task-1", "key": "costId", "value": "cost-1"},
                                      {"list": "tasks", "id": "task-3", "key": "costId", "value": "cost-1"}]}}]})",
     R"({"costs": [],
         "tasks": [{"id": "task-1", "title": "One", "category": "work", "status": "todo"},
                   {"id": "task-3", "title": "Three", "category": "work", "status": "todo", "costId": "cost-2"}],
         "vuvodozu": [{"id": "mf-a", "name": "A", "category": "work", "taskIds": []},
                      {"id": "mf-b", "name": "B", "category": "work", "taskIds": [], "costIds": ["cost-7"]},
                      {"id": "mf-c", "name": "C", "category": "work", "taskIds": [], "costIds": []}]})",
     "Undid: Added cost: Rent"},
};

TEST_F(StoreUndoTest, putsBackTheChangeMarksTheEntryAndLogsThePutBack)
{
    for (const PutBackRow &row : kPutBackRows) {
        SCOPED_TRACE(row.name);
        const auto store = openStore(QString::fromLatin1(row.name), test::parseObject(row.sections));
        const QJsonObject oldEntry = audit(*store).at(0).toObject();

        EXPECT_EQ(store->undoRefusal(oldEntry), Decision::canUndo());
        EXPECT_EQ(store->undoAuditEntry(u"log-1"_s), std::nullopt);
        EXPECT_EQ(store->problem(), std::nullopt);

        const QJsonObject expected = test::parseObject(row.expected);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(data(*store).value(it.key()), it.value()) << it.key().toStdString();

        const QJsonArray entries = audit(*store);
        ASSERT_EQ(entries.size(), 2);
        const QJsonObject undone = entries.at(1).toObject();
        EXPECT_EQ(undone.value(u"id"_s), QJsonValue(u"log-1"_s));
        EXPECT_EQ(undone.value(u"undoneAt"_s), QJsonValue(u"2024-03-05T14:07:00Z"_s));
        EXPECT_FALSE(undone.contains(u"undo"_s));

        const QJsonObject putBack = entries.at(0).toObject();
        EXPECT_EQ(putBack.value(u"summary"_s), QJsonValue(QString::fromUtf8(row.summary)));
        EXPECT_EQ(putBack.value(u"target"_s), oldEntry.value(u"target"_s));
        EXPECT_FALSE(putBack.contains(u"undo"_s));
        EXPECT_FALSE(putBack.contains(u"menuUndo"_s));

        EXPECT_EQ(store->undoAuditEntry(u"log-1"_s), u"Already undone."_s);
        EXPECT_EQ(audit(*store).size(), 2);
    }
}

// ---- Refusing ----------------------------------------------------------------

struct RefusalRow
{
    const char *name;
    const char *entry; // the change-log entry "log-1", beside one task "task-1"
    const char *sentence;
    std::optional<Decision> decision; // what undoRefusal answers for the entry
    const char *entryId = "log-1";
};

const RefusalRow kRefusalRows[] = {
    {"fieldChangedAgainSince",
     R"({"id": "log-1", "undo": {"how": "field", "list": "tasks", "id": "task-1",
                                  "before": {"title": "Buy cheese"}, "after": {"title": "Buy brie"}}})",
     "It was changed again since. Undoing would overwrite that.",
     Decision::refused(u"It was changed again since. Undoing would overwrite that."_s)},
    {"fieldWhoseRemovedKeyIsBack",
     R"({"id": "log-1", "undo": {"how": "field", "list": "tasks", "id": "task-1",
                                  "before": {"category": "home"}, "after": {"category": null}}})",
     "It was changed again since. Undoing would overwrite that.",
     Decision::refused(u"It was changed again since. Undoing would overwrite that."_s)},
    {"fieldOfARecordThatIsGone",
     R"({"id": "log-1", "undo": {"how": "field", "list": "tasks", "id": "task-7", "before": {"title": "x"}}})",
     "That record no longer exists.", Decision::refused(u"That record no longer exists."_s)},
    {"deletionWhoseIdIsInUseAgain",
     R"({"id": "log-1", "undo": {"how": "record", "list": "tasks", "id": "task-1",
                                  "before": {"id": "task-1", "title": "Old", "category": "work", "status": "todo"}}})",
     "Something with that id exists again.", Decision::refused(u"Something with that id exists again."_s)},
    {"additionEditedSince",
     R"({"id": "log-1", "undo": {"how": "created", "list": "tasks", "id": "task-1",
                                  "after": {"id": "task-1", "title": "Buy cheese", "category": "work", "status": "todo"}}})",
     "It was changed after it was added. Delete it instead.",
     Decision::refused(u"It was changed after it was added. Delete it instead."_s)},
    {"additionDeletedSince",
     R"({"id": "log-1", "undo": {"how": "created", "list": "tasks", "id": "task-7", "after": {"id": "task-7"}}})",
     "It was already deleted.", Decision::refused(u"It was already deleted."_s)},
    {"additionWithoutACopy", R"({"id": "log-1", "undo": {"how": "created", "list": "tasks", "id": "task-1"}})",
     "Nothing was recorded to put back.", Decision::refused(u"Nothing was recorded to put back."_s)},
    {"alreadyUndone",
     R"({"id": "log-1", "undoneAt": "2024-03-02T10:00:00Z",
         "undo": {"how": "field", "list": "tasks", "id": "task-1", "before": {"title": "x"}, "after": {"title": "Buy gouda"}}})",
     "Already undone.", Decision::refused(u"Already undone."_s)},
    {"tooLarge", R"({"id": "log-1", "undo": {"how": "none", "why": "too-large"}})", "Too large to keep a copy of.",
     Decision::refused(u"Too large to keep a copy of."_s)},
    {"writtenToAnotherApp", R"({"id": "log-1", "undo": {"how": "none", "why": "external"}})",
     "It was written to another app, not to this file.",
     Decision::refused(u"It was written to another app, not to this file."_s)},
    {"emptiedFromTheTrash", R"({"id": "log-1", "undo": {"how": "none", "why": "emptied"}})",
     "It was removed from the Trash for good.", Decision::refused(u"It was removed from the Trash for good."_s)},
    {"kindThatIsNotTextCountsAsNone", R"({"id": "log-1", "undo": {"how": 3, "list": "tasks", "id": "task-1"}})",
     "Nothing was recorded to put back.", Decision::refused(u"Nothing was recorded to put back."_s)},
    {"undoRecordPruned", R"({"id": "log-1", "summary": "Edited task: Buy gouda"})", "Nothing was recorded to put back.",
     Decision::noUndoRecord()},
    {"withoutListOrId", R"({"id": "log-1", "undo": {"how": "field", "before": {"title": "x"}}})",
     "The record it points at is gone.", Decision::refused(u"The record it points at is gone."_s)},
    {"unknownKind", R"({"id": "log-1", "undo": {"how": "mystery", "list": "tasks", "id": "task-1"}})",
     "Nothing was recorded to put back.", Decision::refused(u"Nothing was recorded to put back."_s)},
    {"kindOfAServiceNotInstalled", R"({"id": "log-1", "undo": {"how": "tracker", "list": "tasks", "id": "task-1"}})",
     "Nothing was recorded to put back.", Decision::refused(u"Nothing was recorded to put back."_s)},
    {"structureChangeChangedSince",
     R"({"id": "log-1", "structure": true,
         "undo": {"how": "field", "list": "tasks", "id": "task-1", "before": {"title": "x"}, "after": {"title": "Buy brie"}}})",
     "It was changed again since. Undoing would overwrite that.",
     Decision::refused(u"It was changed again since. Undoing would overwrite that."_s)},
    {"structureChangeOfAnUnknownKind",
     R"({"id": "log-1", "structure": true, "undo": {"how": "mystery", "list": "tasks", "id": "task-1"}})",
     "Nothing was recorded to put back.", Decision::refused(u"Nothing was recorded to put back."_s)},
    // The decision cannot see these; the put-back itself refuses.
    {"deletionFromAListThatIsGone",
     R"({"id": "log-1", "undo": {"how": "record", "list": "plans", "id": "plan-1", "before": {"id": "plan-1"}}})",
     "That list is gone.", Decision::canUndo()},
    {"deletionWithoutACopy", R"({"id": "log-1", "undo": {"how": "record", "list": "tasks", "id": "task-2"}})",
     "Nothing was recorded to put back.", Decision::canUndo()},
    {"entryGone", R"({"id": "log-1", "undo": {"how": "none", "why": "too-large"}})", "That entry is gone.",
     std::nullopt, "log-404"},
};

TEST_F(StoreUndoTest, refusesWithTheSentenceAndChangesNothing)
{
    for (const RefusalRow &row : kRefusalRows) {
        SCOPED_TRACE(row.name);
        const QJsonObject entry = test::parseObject(row.entry);
        const QJsonObject sections = test::parseObject(
            R"({"tasks": [{"id": "task-1", "title": "Buy gouda", "category": "work", "status": "todo"}]})");
        QJsonObject withEntry = sections;
        withEntry.insert(u"audit"_s, QJsonArray{entry});
        const auto store = openStore(QString::fromLatin1(row.name), withEntry);
        const QJsonObject before = store->raw();

        if (row.decision) {
            EXPECT_EQ(store->undoRefusal(entry), *row.decision);
        }
        EXPECT_EQ(store->undoAuditEntry(QString::fromLatin1(row.entryId)), QString::fromUtf8(row.sentence));
        EXPECT_EQ(store->raw(), before);
    }
}

// ---- Kinds other services own --------------------------------------------------

TEST_F(StoreUndoTest, kindsOfOtherServicesGoToTheirHandlers)
{
    const auto store = openStore(
        u"handlers"_s, test::parseObject(R"({"audit": [
            {"id": "log-2", "undo": {"how": "step", "step": 4}},
            {"id": "log-1", "undo": {"how": "tracker", "day": "2024-03-01"}}]})"));
    QStringList calls;
    auto &handlers = store->undoHandlers();
    handlers.checkStep = [&](const Store &, const QJsonObject &entry) -> std::optional<Decision> {
        calls.append(u"checkStep "_s + entry.value(u"id"_s).toString());
        if (entry.value(u"undo"_s)[u"how"_s] != QJsonValue(u"step"_s))
            return std::nullopt;
        return Decision::refused(u"Redo the step first."_s);
    };
    handlers.checkByHow.insert(u"tracker"_s, [&](const Store &, const QJsonObject &) -> std::optional<Decision> {
        calls.append(u"checkTracker"_s);
        return Decision::canUndo();
    });
    handlers.undoByHow.insert(u"tracker"_s, [&](Store &, const QJsonObject &entry) -> std::optional<Store::UndoPutBack> {
        calls.append(u"undoTracker "_s + entry.value(u"undo"_s)[u"day"_s].toString());
        return Store::UndoPutBack{};
    });

    EXPECT_EQ(store->undoAuditEntry(u"log-2"_s), u"Redo the step first."_s);
    EXPECT_EQ(store->undoAuditEntry(u"log-1"_s), std::nullopt);
    EXPECT_EQ(calls, QStringList({u"checkStep log-2"_s, u"checkStep log-1"_s, u"checkTracker"_s,
                                  u"undoTracker 2024-03-01"_s}));
}

TEST_F(StoreUndoTest, sessionStepsAreLeftToTheStepService)
{
    const QJsonObject task = test::parseObject(
        R"({"id": "task-1", "title": "Buy gouda", "category": "work", "status": "todo"})");
    const auto store = openStore(u"session"_s, QJsonObject{{u"tasks"_s, QJsonArray{task}}});
    // A session entry whose record would otherwise be put back by the store.
    store->setSessionHistory(QJsonArray{test::parseObject(
        R"({"id": "log-s", "undo": {"how": "field", "list": "tasks", "id": "task-1",
                                     "before": {"title": "x"}, "after": {"title": "Buy gouda"}}})")});
    const QJsonObject before = store->raw();

    EXPECT_EQ(store->undoAuditEntry(u"log-s"_s), u"Nothing was recorded to put back."_s);
    EXPECT_EQ(store->raw(), before);

    store->undoHandlers().undoStep = [](Store &, const QJsonObject &) -> std::optional<Store::UndoPutBack> {
        return Store::UndoPutBack{u"The step was already redone."_s};
    };
    EXPECT_EQ(store->undoAuditEntry(u"log-s"_s), u"The step was already redone."_s);
}

} // namespace
} // namespace vuvodozu
