#include "store/CanvasEdits.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const char *const kFolders = R"({"vuvodozu": [
    {"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
     "workspace": [
        {"id": "ws-canvas", "kind": "canvas", "title": "Ideas",
         "canvas": {"cards": [{"id": "c1", "x": 0, "y": 0, "w": 10, "h": 10, "text": "One\nmore"},
                              {"id": "c2", "x": 20, "y": 0, "w": 10, "h": 10, "text": "Two"},
                              {"id": "c3", "x": 40, "y": 0, "w": 10, "h": 10, "text": "Three"}],
                    "edges": [{"id": "e1", "from": "c1", "to": "c2", "label": "then"},
                              {"id": "e2", "from": "c2", "to": "c3"},
                              {"id": "e3", "from": "c3", "to": "c1"}],
                    "view": {"x": 0, "y": 0, "zoom": 1}}},
        {"id": "ws-board", "kind": "board", "title": "Plan", "board": {"columns": [
            {"id": "col-1", "title": "To Do", "tone": "grey", "marks": "todo",
             "cards": [{"id": "k1", "title": "Paint"}, {"id": "k2", "title": "Pay rent", "taskId": "t-1"}]},
            {"id": "col-2", "title": "Doing", "cards": [{"id": "k3", "title": "Sand"}, {"id": "k4", "title": "Fill"}]},
            {"id": "col-3", "title": "Done", "cards": []}]}},
        {"id": "ws-single", "kind": "board", "title": "Solo", "board": {"columns": [
            {"id": "col-s", "title": "All", "cards": [{"id": "s1", "title": "A"}, {"id": "s2", "title": "B"},
                                                     {"id": "s3", "title": "C"}]}]}},
        {"id": "ws-empty", "kind": "board", "title": "Empty"}]}]})";

class CanvasEditsTest : public test::StoreFixture
{
protected:
    CanvasEditsTest() : StoreFixture(kFolders) {}

    QJsonObject item(const QString &id) const
    {
        for (const QJsonValue &node :
             data().value(u"vuvodozu"_s).toArray().at(0).toObject().value(u"workspace"_s).toArray()) {
            if (node.toObject().value(u"id"_s) == QJsonValue(id))
                return node.toObject();
        }
        return {};
    }
    static QStringList idsOf(const QJsonArray &list)
    {
        QStringList ids;
        for (const QJsonValue &value : list)
            ids.append(value.toObject().value(u"id"_s).toString());
        return ids;
    }
    QJsonArray columns(const QString &itemId) const
    {
        return item(itemId).value(u"board"_s).toObject().value(u"columns"_s).toArray();
    }
    QStringList cardsOf(const QString &itemId, qsizetype column) const
    {
        return idsOf(columns(itemId).at(column).toObject().value(u"cards"_s).toArray());
    }

    // A written edit leaves one entry with the summary, and undoing it restores the data.
    void expectOneUndoableEntry(const char *summary, const QJsonObject &before)
    {
        ASSERT_EQ(audit().size(), 1);
        const QJsonObject entry = audit().first().toObject();
        EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(QString::fromUtf8(summary)));
        EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"how"_s), QJsonValue(u"wsItem"_s));
        EXPECT_EQ(store().undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(records(), before);
    }
};

TEST(CardLabelTest, takesTheFirstLineTrimmedAndShortened)
{
    const QString forty = u"abcdefghij"_s.repeated(4);
    struct Row
    {
        const char *name;
        QString text;
        QString label;
    };
    const Row rows[] = {
        {"firstLine", u"  Idea \nmore"_s, u"“Idea”"_s},
        {"blankFirstLine", u"   \nword"_s, u"an empty card"_s},
        {"emptyLinesDropped", u"\n\r\n Hi"_s, u"“Hi”"_s},
        {"empty", QString(), u"an empty card"_s},
        {"forty", forty, u"“"_s + forty + u"”"_s},
        {"fortyFive", forty + u"klmno"_s, u"“"_s + forty + u"…”"_s},
        {"otherLineBreak", u"Top\u2028Bottom"_s, u"“Top”"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cardLabel(row.text), row.label);
    }
}

TEST_F(CanvasEditsTest, deletingACanvasCardTakesItsConnectionsAlong)
{
    const QJsonObject before = records();
    EXPECT_EQ(deleteCanvasCard(store(), u"mf-a"_s, u"ws-canvas"_s, u"c1"_s), std::nullopt);
    const QJsonObject canvas = item(u"ws-canvas"_s).value(u"canvas"_s).toObject();
    EXPECT_EQ(idsOf(canvas.value(u"cards"_s).toArray()), (QStringList{u"c2"_s, u"c3"_s}));
    EXPECT_EQ(canvas.value(u"edges"_s).toArray(),
              test::parseJson(R"([{"id": "e2", "from": "c2", "to": "c3"}])").toArray());
    EXPECT_EQ(canvas.value(u"view"_s), test::parseJson(R"({"x": 0, "y": 0, "zoom": 1})"));
    expectOneUndoableEntry("Deleted card “One” on “Ideas”", before);
}

TEST_F(CanvasEditsTest, removingABoardCardNamesTasksAndNotesApart)
{
    struct Row
    {
        const char *name;
        QString itemId;
        QString cardId;
        std::optional<QString> refusal;
        const char *summary;
    };
    const Row rows[] = {
        {"task", u"ws-board"_s, u"k2"_s, std::nullopt, "Removed card “Pay rent” from “Plan”"},
        {"note", u"ws-board"_s, u"k3"_s, std::nullopt, "Deleted note “Sand” from “Plan”"},
        {"missingCard", u"ws-board"_s, u"k9"_s, u"That card is gone."_s, nullptr},
        {"noColumns", u"ws-empty"_s, u"k1"_s, u"That card is gone."_s, nullptr},
        {"missingItem", u"ws-gone"_s, u"k1"_s, u"That item is gone."_s, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();
        EXPECT_EQ(removeBoardCard(store(), u"mf-a"_s, row.itemId, row.cardId), row.refusal);
        if (!row.summary) {
            EXPECT_TRUE(audit().isEmpty());
            EXPECT_EQ(records(), before);
            continue;
        }
        for (qsizetype column = 0; column < columns(row.itemId).size(); ++column)
            EXPECT_FALSE(cardsOf(row.itemId, column).contains(row.cardId));
        expectOneUndoableEntry(row.summary, before);
    }
}

TEST_F(CanvasEditsTest, deletingAColumnKeepsItsCards)
{
    struct Row
    {
        const char *name;
        QString itemId;
        QString columnId;
        std::optional<QString> refusal;
        QStringList columnTitles;  // afterwards
        QStringList firstCards;    // afterwards
        const char *summary;
    };
    const Row rows[] = {
        {"middle", u"ws-board"_s, u"col-2"_s, std::nullopt, {u"To Do"_s, u"Done"_s},
         {u"k1"_s, u"k2"_s, u"k3"_s, u"k4"_s}, "Deleted column “Doing” on “Plan”"},
        {"emptyOne", u"ws-board"_s, u"col-3"_s, std::nullopt, {u"To Do"_s, u"Doing"_s}, {u"k1"_s, u"k2"_s},
         "Deleted column “Done” on “Plan”"},
        {"lastOne", u"ws-single"_s, u"col-s"_s, std::nullopt, {u"To Do"_s}, {u"s1"_s, u"s2"_s, u"s3"_s},
         "Deleted column “All” on “Solo”"},
        {"missing", u"ws-board"_s, u"col-9"_s, u"That column is gone."_s, {}, {}, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();
        EXPECT_EQ(deleteBoardColumn(store(), u"mf-a"_s, row.itemId, row.columnId), row.refusal);
        if (!row.summary) {
            EXPECT_TRUE(audit().isEmpty());
            EXPECT_EQ(records(), before);
            continue;
        }
        QStringList titles;
        for (const QJsonValue &column : columns(row.itemId))
            titles.append(column.toObject().value(u"title"_s).toString());
        EXPECT_EQ(titles, row.columnTitles);
        EXPECT_EQ(cardsOf(row.itemId, 0), row.firstCards);
        expectOneUndoableEntry(row.summary, before);
    }
}

TEST_F(CanvasEditsTest, theLastColumnsCardsLandInANewToDoColumn)
{
    ASSERT_EQ(deleteBoardColumn(store(), u"mf-a"_s, u"ws-single"_s, u"col-s"_s), std::nullopt);
    ASSERT_EQ(columns(u"ws-single"_s).size(), 1);
    QJsonObject column = columns(u"ws-single"_s).first().toObject();
    EXPECT_TRUE(column.take(u"id"_s).toString().startsWith(u"col-"_s));
    EXPECT_EQ(column, test::parseObject(R"({"title": "To Do", "tone": "grey", "marks": "todo", "cards": [
        {"id": "s1", "title": "A"}, {"id": "s2", "title": "B"}, {"id": "s3", "title": "C"}]})"));
}

TEST_F(CanvasEditsTest, editingANoteTrimsAndSkipsTheSameText)
{
    struct Row
    {
        const char *name;
        QString cardId;
        QString text;
        std::optional<QString> refusal;
        const char *summary; // nullptr: nothing written
    };
    const Row rows[] = {
        {"newText", u"k1"_s, u" Paint the door \n"_s, std::nullopt, "Edited note “Paint”"},
        {"sameText", u"k1"_s, u"  Paint"_s, std::nullopt, nullptr},
        {"blank", u"k1"_s, u" \n "_s, u"A note needs some text."_s, nullptr},
        {"missingCard", u"k9"_s, u"Sand"_s, u"That card is gone."_s, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();
        EXPECT_EQ(editBoardNote(store(), u"mf-a"_s, u"ws-board"_s, row.cardId, row.text), row.refusal);
        if (!row.summary) {
            EXPECT_TRUE(audit().isEmpty());
            EXPECT_EQ(records(), before);
            continue;
        }
        EXPECT_EQ(columns(u"ws-board"_s).first().toObject().value(u"cards"_s).toArray().first().toObject(),
                  test::parseObject(R"({"id": "k1", "title": "Paint the door"})"));
        expectOneUndoableEntry(row.summary, before);
    }
}

TEST_F(CanvasEditsTest, aViewOnlyFolderRefusesEveryCardEdit)
{
    struct Row
    {
        const char *name;
        std::function<std::optional<QString>(Store &)> write;
    };
    const Row rows[] = {
        {"canvasCard", [](Store &s) { return deleteCanvasCard(s, u"mf-a"_s, u"ws-canvas"_s, u"c1"_s); }},
        {"boardCard", [](Store &s) { return removeBoardCard(s, u"mf-a"_s, u"ws-board"_s, u"k1"_s); }},
        {"column", [](Store &s) { return deleteBoardColumn(s, u"mf-a"_s, u"ws-board"_s, u"col-1"_s); }},
        {"note", [](Store &s) { return editBoardNote(s, u"mf-a"_s, u"ws-board"_s, u"k1"_s, u"New"_s); }},
    };
    store().setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
    const QJsonObject tree = store().raw();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.write(store()), Store::kViewOnlyRefusal);
        EXPECT_EQ(store().raw(), tree);
    }
}

TEST(FreshCopyTest, givesNewIdsAndDropsTiesToTheOriginal)
{
    const QJsonObject item = test::parseObject(R"({"id": "ws-1", "kind": "canvas", "title": "Ideas", "pinned": true,
        "createdAt": "2024-01-01T00:00:00Z",
        "page": [{"id": "b1", "kind": "task", "taskId": "t-1"}, {"id": "b2", "kind": "text", "text": "x"}],
        "canvas": {"cards": [{"id": "c1", "text": "A"}, {"text": "no id"}, {"id": "c2", "text": "B"}],
                   "edges": [{"id": "e1", "from": "c1", "to": "c2", "label": "then"},
                             {"id": "e2", "from": "c1", "to": "gone"}, {"id": "e3", "from": 4, "to": "c2"}],
                   "view": {"zoom": 2}},
        "board": {"columns": [{"id": "col-1", "title": "To Do", "cards": [{"id": "k1", "title": "Pay", "taskId": "t-2"}]},
                              {"id": "col-2", "title": "Done"}]}})");
    const QJsonObject copy = freshCopy(item, u"ws-2"_s, u"Ideas Copy"_s, u"2024-03-05T14:07:00Z"_s);

    EXPECT_EQ(copy.value(u"id"_s), QJsonValue(u"ws-2"_s));
    EXPECT_EQ(copy.value(u"title"_s), QJsonValue(u"Ideas Copy"_s));
    EXPECT_EQ(copy.value(u"createdAt"_s), QJsonValue(u"2024-03-05T14:07:00Z"_s));
    EXPECT_EQ(copy.value(u"updatedAt"_s), QJsonValue(u"2024-03-05T14:07:00Z"_s));
    EXPECT_EQ(copy.value(u"pinned"_s), QJsonValue(true));

    const QJsonArray page = copy.value(u"page"_s).toArray();
    ASSERT_EQ(page.size(), 2);
    for (const QJsonValue &block : page) {
        EXPECT_TRUE(block.toObject().value(u"id"_s).toString().startsWith(u"blk-"_s));
        EXPECT_FALSE(block.toObject().contains(u"taskId"_s));
    }

    const QJsonObject canvas = copy.value(u"canvas"_s).toObject();
    const QJsonArray cards = canvas.value(u"cards"_s).toArray();
    ASSERT_EQ(cards.size(), 3);
    for (const QJsonValue &card : cards)
        EXPECT_TRUE(card.toObject().value(u"id"_s).toString().startsWith(u"card-"_s));
    const QJsonArray edges = canvas.value(u"edges"_s).toArray();
    ASSERT_EQ(edges.size(), 1);
    QJsonObject edge = edges.first().toObject();
    EXPECT_TRUE(edge.value(u"id"_s).toString().startsWith(u"edge-"_s));
    EXPECT_EQ(edge.value(u"from"_s), cards.at(0).toObject().value(u"id"_s));
    EXPECT_EQ(edge.value(u"to"_s), cards.at(2).toObject().value(u"id"_s));
    EXPECT_EQ(edge.value(u"label"_s), QJsonValue(u"then"_s));
    EXPECT_EQ(canvas.value(u"view"_s), test::parseJson(R"({"zoom": 2})"));

    const QJsonArray columns = copy.value(u"board"_s).toObject().value(u"columns"_s).toArray();
    ASSERT_EQ(columns.size(), 2);
    EXPECT_TRUE(columns.at(0).toObject().value(u"id"_s).toString().startsWith(u"col-"_s));
    EXPECT_NE(columns.at(0).toObject().value(u"id"_s), QJsonValue(u"col-1"_s));
    const QJsonObject card = columns.at(0).toObject().value(u"cards"_s).toArray().first().toObject();
    EXPECT_FALSE(card.contains(u"taskId"_s));
    EXPECT_TRUE(card.value(u"id"_s).toString().startsWith(u"card-"_s));
    EXPECT_EQ(columns.at(1).toObject().value(u"cards"_s), QJsonValue(QJsonArray()));
}

} // namespace
} // namespace vuvodozu
