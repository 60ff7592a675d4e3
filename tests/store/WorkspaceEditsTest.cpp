#include "store/WorkspaceEdits.h"
#include "store/WorkspaceItemUndo.h"

#include "store/Store.h"
#include "store/StoreSteps.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const char *const kFolders = R"({"vuvodozu": [
    {"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
     "workspace": [
        {"id": "ws-page", "kind": "page", "title": "Notes",
         "page": [{"id": "b1", "kind": "text", "text": "Hello", "indent": 1,
                   "event": {"title": "Fair", "start": "2024-03-09", "optional": true}},
                  {"id": "b2", "kind": "image", "image": {"name": "cat.png", "width": 200}}]},
        {"id": "ws-canvas", "kind": "canvas", "title": "Ideas",
         "canvas": {"cards": [{"id": "c1", "x": 0, "y": 0, "w": 10, "h": 10, "text": "One"}],
                    "view": {"x": 0, "y": 0, "zoom": 1}}},
        {"id": "ws-board", "kind": "board", "title": "Plan", "board": {"layout": "wide", "columns": [
            {"id": "col-1", "title": "To Do", "marks": "todo", "colour": "sky",
             "cards": [{"id": "k1", "title": "Paint", "note": "Blue", "pinned": true}]},
            {"id": "col-2", "title": "Done", "marks": "done", "cards": []}]}},
        {"id": "ws-f1", "kind": "folder", "title": "Archive"},
        {"id": "ws-f2", "kind": "folder", "title": "Old", "parentId": "ws-f1"}]},
    {"id": "mf-b", "name": "Work", "category": "work", "taskIds": []}]})";

const QString kNowText = u"2024-03-05T14:07:00Z"_s;

class WorkspaceEditsTest : public test::StoreFixture
{
protected:
    WorkspaceEditsTest() : StoreFixture(kFolders) {}

    void TearDown() override { StoreSteps::setTypingInTextView(false); }

    // The data without its change log: what an undo must restore.
    QJsonArray workspace(int folder = 0) const
    {
        return data().value(u"vuvodozu"_s).toArray().at(folder).toObject().value(u"workspace"_s).toArray();
    }
    QJsonObject item(const QString &id) const
    {
        for (const QJsonValue &node : workspace()) {
            if (node.toObject().value(u"id"_s) == QJsonValue(id))
                return node.toObject();
        }
        return {};
    }
    qsizetype entriesWithAction(const QString &action) const
    {
        qsizetype count = 0;
        for (const QJsonValue &entry : audit())
            count += entry.toObject().value(u"action"_s) == QJsonValue(action);
        return count;
    }
};

PageBlock block(const char *json)
{
    return PageBlock::fromJson(test::parseJson(json));
}

// ---- Adding ----------------------------------------------------------------

TEST_F(WorkspaceEditsTest, addingAnItemGivesItsKindsStartingContentAndOneUndoableEntry)
{
    struct Row
    {
        const char *name;
        QString kind;
        QString prefix;
        const char *content; // the keys beyond id, kind, title and times; X stands for the id
    };
    const Row rows[] = {
        {"board", u"board"_s, u"page-"_s,
         R"({"board": {"columns": [
              {"id": "col-X-1", "title": "To Do", "tone": "grey", "marks": "todo", "cards": []},
              {"id": "col-X-2", "title": "In Progress", "tone": "blue", "cards": []},
              {"id": "col-X-3", "title": "Done", "tone": "green", "marks": "done", "cards": []}]}})"},
        {"page", u"page"_s, u"page-"_s, R"({"page": [{"id": "blk-X", "kind": "text", "text": ""}]})"},
        {"canvas", u"canvas"_s, u"canvas-"_s, R"({"canvas": {"cards": [], "edges": []}})"},
        {"folder", u"folder"_s, u"wsfolder-"_s, "{}"},
        {"tracker", u"tracker"_s, u"page-"_s, "{}"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();

        const auto id = newWorkspaceItemID(store(), u"mf-a"_s, row.kind, u"Plan"_s, u"ws-f1"_s);
        ASSERT_TRUE(id.has_value()) << id.error().toStdString();
        EXPECT_TRUE(id->startsWith(row.prefix));

        QJsonObject expected = test::parseObject(QString::fromLatin1(row.content).replace(u"X"_s, *id).toUtf8());
        for (const auto &[key, value] : {std::pair{u"id"_s, *id}, {u"kind"_s, row.kind}, {u"title"_s, u"Plan"_s},
                                         {u"parentId"_s, u"ws-f1"_s}, {u"createdAt"_s, kNowText},
                                         {u"updatedAt"_s, kNowText}})
            expected.insert(key, value);
        EXPECT_EQ(workspace().last().toObject(), expected);

        ASSERT_EQ(audit().size(), 1);
        const QJsonObject entry = audit().first().toObject();
        EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Added to workspace: Plan"_s));
        EXPECT_EQ(store().undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(records(), before);
    }
}

TEST_F(WorkspaceEditsTest, aFolderWithoutWorkspaceGetsOneAndAMissingFolderGetsNoId)
{
    const QJsonObject before = records();
    EXPECT_EQ(newWorkspaceItemID(store(), u"mf-x"_s, u"page"_s, u"Lost"_s, std::nullopt),
              std::unexpected(u"That folder is gone."_s));
    EXPECT_EQ(records(), before);
    EXPECT_TRUE(audit().isEmpty());

    const auto id = newWorkspaceItemID(store(), u"mf-b"_s, u"folder"_s, u"Box"_s, std::nullopt);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(workspace(1).size(), 1);
    EXPECT_FALSE(workspace(1).first().toObject().contains(u"parentId"_s));
    // The folder had no workspace, so undoing takes the key away again.
    EXPECT_EQ(store().undoAuditEntry(audit().first().toObject().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

// ---- The edit gate -----------------------------------------------------------

TEST_F(WorkspaceEditsTest, aViewOnlyFolderRefusesEveryWriteAndKeepsItsData)
{
    const BoardContent board = BoardContent::fromJson(test::parseJson(R"({"columns": []})"));
    const CanvasBoard canvas = CanvasBoard::fromJson(test::parseJson(R"({"cards": []})"));
    struct Row
    {
        const char *name;
        std::function<std::optional<QString>(Store &)> write;
    };
    const Row rows[] = {
        {"add", [](Store &s) { return newWorkspaceItemID(s, u"mf-a"_s, u"page"_s, u"New"_s, std::nullopt).error(); }},
        {"edit", [](Store &s) { return editWorkspaceItem(s, u"mf-a"_s, u"ws-page"_s, [](QJsonObject &) {}); }},
        {"title", [](Store &s) { return setWorkspaceItemTitle(s, u"mf-a"_s, u"ws-page"_s, u"Other"_s); }},
        {"page", [](Store &s) { return setPageBlocks(s, u"mf-a"_s, u"ws-page"_s, {}); }},
        {"canvas", [&](Store &s) { return setCanvas(s, u"mf-a"_s, u"ws-canvas"_s, canvas); }},
        {"board", [&](Store &s) { return setBoard(s, u"mf-a"_s, u"ws-board"_s, board); }},
        {"move", [](Store &s) { return moveItem(s, u"mf-a"_s, u"ws-page"_s, u"ws-f1"_s); }},
    };
    store().setEditGate([](const QString &id) {
        return id == u"mf-a" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
    });
    const QJsonObject tree = store().raw();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.write(store()), Store::kViewOnlyRefusal);
        EXPECT_EQ(store().raw(), tree);
    }
}

// ---- Titles ------------------------------------------------------------------

TEST_F(WorkspaceEditsTest, renamingTrimsTheTitleAndIgnoresABlankOne)
{
    struct Row
    {
        const char *name;
        QString typed;
        QString stored;
        QJsonValue updatedAt;
    };
    const Row rows[] = {
        {"blank", u"  \n "_s, u"Notes"_s, QJsonValue::Undefined},
        {"padded", u" Diary\n"_s, u"Diary"_s, kNowText},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        EXPECT_EQ(setWorkspaceItemTitle(store(), u"mf-a"_s, u"ws-page"_s, row.typed), std::nullopt);
        EXPECT_EQ(item(u"ws-page"_s).value(u"title"_s), QJsonValue(row.stored));
        EXPECT_EQ(item(u"ws-page"_s).value(u"updatedAt"_s), row.updatedAt);
    }
}

TEST_F(WorkspaceEditsTest, renamesTypedInOneFieldFormOneStepAndOtherwiseOneEach)
{
    struct Row
    {
        const char *name;
        bool typing;
        qsizetype steps;
    };
    for (const Row &row : {Row{"typing", true, 1}, Row{"noFocus", false, 3}}) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();
        StoreSteps::setTypingInTextView(row.typing);
        for (const QString &title : {u"D"_s, u"Di"_s, u"Diary"_s})
            EXPECT_EQ(setWorkspaceItemTitle(store(), u"mf-a"_s, u"ws-page"_s, title), std::nullopt);
        StoreSteps::commitAllPending();

        EXPECT_EQ(entriesWithAction(u"Rename Page"_s), row.steps);
        EXPECT_EQ(audit().first().toObject().value(u"target"_s),
                  test::parseJson(R"({"kind": "workspace", "id": "ws-page"})"));
        if (row.typing) {
            EXPECT_EQ(store().undoAuditEntry(audit().first().toObject().value(u"id"_s).toString()), std::nullopt);
            EXPECT_EQ(records(), before);
        }
    }
}

// ---- Pages -------------------------------------------------------------------

TEST_F(WorkspaceEditsTest, savingAPageKeepsStoredKeysItDoesNotNameAndAPictureItLacks)
{
    const QList<PageBlock> blocks = {
        block(R"({"id": "b2", "kind": "image"})"),
        block(R"({"id": "b1", "kind": "todo", "done": true})"),
        block(R"({"id": "b3", "kind": "table", "table": {"columns": ["A", "B"], "rows": [["1", "2"]]}})"),
    };
    EXPECT_EQ(setPageBlocks(store(), u"mf-a"_s, u"ws-page"_s, blocks), std::nullopt);

    EXPECT_EQ(item(u"ws-page"_s).value(u"page"_s), test::parseJson(R"([
        {"id": "b2", "kind": "image", "image": {"name": "cat.png", "width": 200}},
        {"id": "b1", "kind": "todo", "done": true,
         "event": {"title": "Fair", "start": "2024-03-09", "optional": true}},
        {"id": "b3", "kind": "table", "table": {"columns": ["A", "B"], "rows": [["1", "2"]]}}])"));
    EXPECT_EQ(entriesWithAction(u"Edit Page"_s), 1);
}

// ---- Canvases ----------------------------------------------------------------

TEST_F(WorkspaceEditsTest, aCanvasIsAlwaysWrittenButOnlyChangedCardsMakeAStep)
{
    struct Row
    {
        const char *name;
        const char *canvas;
        qsizetype steps;
    };
    const Row rows[] = {
        {"same", R"({"cards": [{"id": "c1", "x": 0, "y": 0, "w": 10, "h": 10, "text": "One"}],
                     "view": {"x": 0, "y": 0, "zoom": 1}})", 0},
        {"viewportOnly", R"({"cards": [{"id": "c1", "x": 0, "y": 0, "w": 10, "h": 10, "text": "One"}], "edges": [],
                             "view": {"x": 40, "y": 5, "zoom": 2}})", 0},
        {"cardMoved", R"({"cards": [{"id": "c1", "x": 90, "y": 0, "w": 10, "h": 10, "text": "One"}]})", 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const CanvasBoard canvas = CanvasBoard::fromJson(test::parseJson(row.canvas));
        EXPECT_EQ(setCanvas(store(), u"mf-a"_s, u"ws-canvas"_s, canvas), std::nullopt);

        EXPECT_EQ(item(u"ws-canvas"_s).value(u"canvas"_s), QJsonValue(canvas.toJson()));
        EXPECT_EQ(item(u"ws-canvas"_s).value(u"updatedAt"_s), QJsonValue(kNowText));
        EXPECT_EQ(audit().size(), row.steps);
        EXPECT_EQ(entriesWithAction(u"Edit Canvas"_s), row.steps);
    }
}

// ---- Boards ------------------------------------------------------------------

TEST_F(WorkspaceEditsTest, aBoardKeepsTheStoredKeysOfColumnsAndOfCardsMovedElsewhere)
{
    const BoardContent board = BoardContent::fromJson(test::parseJson(R"({"columns": [
        {"id": "col-1", "title": "Next", "cards": []},
        {"id": "col-2", "title": "Done", "marks": "done", "cards": [{"id": "k1", "title": "Paint", "taskId": "t1"}]},
        {"id": "col-3", "title": "Later", "tone": "red", "cards": []}]})"));
    const QJsonObject before = records();
    EXPECT_EQ(setBoard(store(), u"mf-a"_s, u"ws-board"_s, board), std::nullopt);

    EXPECT_EQ(item(u"ws-board"_s).value(u"board"_s), test::parseJson(R"({"columns": [
        {"id": "col-1", "title": "Next", "colour": "sky", "cards": []},
        {"id": "col-2", "title": "Done", "marks": "done",
         "cards": [{"id": "k1", "title": "Paint", "pinned": true, "taskId": "t1"}]},
        {"id": "col-3", "title": "Later", "tone": "red", "cards": []}]})"));

    ASSERT_EQ(entriesWithAction(u"Edit Board"_s), 1);
    EXPECT_EQ(store().undoAuditEntry(audit().first().toObject().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(WorkspaceEditsTest, editingAnItemThatIsGoneChangesNothing)
{
    const QJsonObject tree = store().raw();
    for (const auto &[folder, itemId] : {std::pair{u"mf-a"_s, u"ws-none"_s}, {u"mf-b"_s, u"ws-page"_s},
                                         {u"mf-x"_s, u"ws-page"_s}}) {
        SCOPED_TRACE(itemId.toStdString() + " in " + folder.toStdString());
        EXPECT_EQ(editWorkspaceItem(store(), folder, itemId, [](QJsonObject &raw) { raw.insert(u"title"_s, u"X"_s); }),
                  std::nullopt);
        EXPECT_EQ(store().raw(), tree);
    }
}

// ---- Moving ------------------------------------------------------------------

TEST_F(WorkspaceEditsTest, movingAnItemSetsItsParentWithOneUndoableEntry)
{
    struct Row
    {
        const char *name;
        QString itemId;
        std::optional<QString> target;
        std::optional<QString> refusal;
        QJsonValue parent;   // afterwards; Undefined: no key
        const char *summary; // nullptr: no entry
    };
    const Row rows[] = {
        {"intoFolder", u"ws-page"_s, u"ws-f2"_s, std::nullopt, u"ws-f2"_s, "Moved “Notes” to “Old”"},
        {"toTopLevel", u"ws-f2"_s, std::nullopt, std::nullopt, QJsonValue::Undefined, "Moved “Old” to the top level"},
        {"alreadyThere", u"ws-f2"_s, u"ws-f1"_s, std::nullopt, u"ws-f1"_s, nullptr},
        {"alreadyOnTop", u"ws-page"_s, std::nullopt, std::nullopt, QJsonValue::Undefined, nullptr},
        {"intoItself", u"ws-f1"_s, u"ws-f1"_s, u"A folder can't go inside itself or one of its own folders."_s, QJsonValue::Undefined,
         nullptr},
        {"intoItsOwnSubfolder", u"ws-f1"_s, u"ws-f2"_s, u"A folder can't go inside itself or one of its own folders."_s,
         QJsonValue::Undefined, nullptr},
        {"targetIsAPage", u"ws-canvas"_s, u"ws-page"_s, u"That folder is gone."_s, QJsonValue::Undefined, nullptr},
        {"targetMissing", u"ws-canvas"_s, u"ws-gone"_s, u"That folder is gone."_s, QJsonValue::Undefined, nullptr},
        {"itemMissing", u"ws-gone"_s, u"ws-f1"_s, u"That item is gone."_s, QJsonValue::Undefined, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();

        EXPECT_EQ(moveItem(store(), u"mf-a"_s, row.itemId, row.target), row.refusal);
        EXPECT_EQ(item(row.itemId).value(u"parentId"_s), row.parent);
        if (!row.summary) {
            EXPECT_TRUE(audit().isEmpty());
            EXPECT_EQ(records(), before);
            continue;
        }
        ASSERT_EQ(audit().size(), 1);
        EXPECT_EQ(audit().first().toObject().value(u"summary"_s), QJsonValue(QString::fromUtf8(row.summary)));
        EXPECT_EQ(store().undoAuditEntry(audit().first().toObject().value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(records(), before);
    }
    EXPECT_EQ(moveItem(store(), u"mf-x"_s, u"ws-page"_s, std::nullopt), u"That item is gone."_s);
}

} // namespace
} // namespace vuvodozu
