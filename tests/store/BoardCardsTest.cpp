#include "store/BoardCards.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const char *const kData = R"({
    "tasks": [{"id": "task-old", "title": "Old", "category": "work", "status": "todo"}],
    "vuvodozu": [
    {"id": "mf-a", "name": "Home", "category": "health", "taskIds": ["task-old"],
     "workspace": [
        {"id": "ws-page", "kind": "page", "title": "Notes"},
        {"id": "ws-board", "kind": "board", "title": "Plan", "board": {"columns": [
            {"id": "col-todo", "title": "To Do", "marks": "todo",
             "cards": [{"id": "k1", "title": "Paint", "note": "Blue", "taskId": "task-gone"},
                       {"id": "k2", "title": "Sand", "taskId": "task-old"}]},
            {"id": "col-done", "title": "Done", "marks": "done", "cards": [{"id": "k3", "title": "Buy"}]},
            {"id": "col-odd", "title": "Someday", "marks": "someday", "cards": []},
            {"id": "col-bare", "title": "Bare", "cards": []}]}}]}]})";

const QString kNowText = u"2024-03-05T14:07:00Z"_s;

class BoardCardsTest : public test::StoreFixture
{
protected:
    BoardCardsTest() : StoreFixture(kData) {}

    QJsonObject folder() const { return data().value(u"vuvodozu"_s).toArray().first().toObject(); }
    QJsonArray columns() const
    {
        return folder().value(u"workspace"_s).toArray().at(1).toObject().value(u"board"_s).toObject().value(
            u"columns"_s).toArray();
    }
    QJsonArray cards(int column) const { return columns().at(column).toObject().value(u"cards"_s).toArray(); }
    // Undoes an entry by its own undo record; grouped structure changes are
    // put back as a whole elsewhere, so the group marks are taken off first.
    std::optional<QString> undoOwnRecord(const QString &entryId)
    {
        store().change([entryId](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonArray audit = data.value(u"audit"_s).toArray();
            for (qsizetype i = 0; i < audit.size(); ++i) {
                QJsonObject entry = audit.at(i).toObject();
                if (entry.value(u"id"_s) != QJsonValue(entryId))
                    continue;
                entry.remove(u"structure"_s);
                entry.remove(u"group"_s);
                audit.replace(i, entry);
            }
            data.insert(u"audit"_s, audit);
            tree.insert(u"data"_s, data);
        });
        return store().undoAuditEntry(entryId);
    }
};

TEST_F(BoardCardsTest, aCardWithATaskMakesTheTaskInTheColumnsStatusAsOneGroup)
{
    struct Row
    {
        const char *name;
        QString column;
        int index;
        QString status;
        bool completed;
    };
    const Row rows[] = {
        {"doneColumn", u"col-done"_s, 1, u"done"_s, true},
        {"unknownMarks", u"col-odd"_s, 2, u"todo"_s, false},
        {"noMarks", u"col-bare"_s, 3, u"todo"_s, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();

        const auto added = addBoardCard(store(), u"mf-a"_s, u"ws-board"_s, row.column, u"  Fix roof \n"_s, true);
        ASSERT_TRUE(added.has_value() && added->has_value());
        const QString cardId = (*added)->cardId;
        const QString taskId = (*added)->taskId.value_or(QString());
        EXPECT_TRUE(cardId.startsWith(u"card-"_s));
        EXPECT_TRUE(taskId.startsWith(u"task-"_s));

        QJsonObject task{{u"id"_s, taskId},          {u"title"_s, u"Fix roof"_s},   {u"category"_s, u"health"_s},
                         {u"status"_s, row.status},  {u"blockedBy"_s, QJsonArray()}, {u"links"_s, QJsonArray()},
                         {u"origin"_s, u"manual"_s}, {u"priority"_s, u"normal"_s},  {u"hardDeadline"_s, false},
                         {u"createdAt"_s, kNowText}, {u"marfoldId"_s, u"mf-a"_s}};
        if (row.completed)
            task.insert(u"completedAt"_s, kNowText);
        EXPECT_EQ(data().value(u"tasks"_s).toArray().last(), QJsonValue(task));
        EXPECT_EQ(folder().value(u"taskIds"_s), QJsonValue(QJsonArray{u"task-old"_s, taskId}));
        EXPECT_EQ(cards(row.index).last(),
                  QJsonValue(QJsonObject{{u"id"_s, cardId}, {u"title"_s, u"Fix roof"_s}, {u"taskId"_s, taskId}}));

        ASSERT_EQ(audit().size(), 2);
        const QJsonObject cardEntry = audit().at(0).toObject();
        const QJsonObject taskEntry = audit().at(1).toObject();
        EXPECT_EQ(cardEntry.value(u"summary"_s), QJsonValue(u"Added card: Fix roof"_s));
        EXPECT_EQ(taskEntry.value(u"summary"_s), QJsonValue(u"Added task: Fix roof"_s));
        for (const QJsonObject &entry : {cardEntry, taskEntry}) {
            EXPECT_EQ(entry.value(u"structure"_s), QJsonValue(true));
            EXPECT_TRUE(entry.value(u"group"_s).toString().startsWith(u"grp-"_s));
        }
        EXPECT_EQ(cardEntry.value(u"group"_s), taskEntry.value(u"group"_s));

        EXPECT_EQ(undoOwnRecord(cardEntry.value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(undoOwnRecord(taskEntry.value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(records(), before);
    }
}

TEST_F(BoardCardsTest, aCardAloneWritesOneUngroupedEntry)
{
    const QJsonObject before = records();
    const auto added = addBoardCard(store(), u"mf-a"_s, u"ws-board"_s, u"col-done"_s, u"Buy paint"_s, false);
    ASSERT_TRUE(added.has_value() && added->has_value());
    EXPECT_EQ((*added)->taskId, std::nullopt);
    EXPECT_EQ(cards(1).last(), QJsonValue(QJsonObject{{u"id"_s, (*added)->cardId}, {u"title"_s, u"Buy paint"_s}}));
    EXPECT_EQ(folder().value(u"workspace"_s).toArray().at(1).toObject().value(u"updatedAt"_s), QJsonValue(kNowText));
    EXPECT_EQ(data().value(u"tasks"_s).toArray().size(), 1);

    ASSERT_EQ(audit().size(), 1);
    const QJsonObject entry = audit().first().toObject();
    EXPECT_FALSE(entry.contains(u"structure"_s));
    EXPECT_FALSE(entry.contains(u"group"_s));
    EXPECT_EQ(store().undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(BoardCardsTest, aBlankTitleOrAMissingPlaceAddsNothingNotEvenTheTask)
{
    struct Row
    {
        const char *name;
        QString folder, item, column, title;
    };
    const Row rows[] = {
        {"blankTitle", u"mf-a"_s, u"ws-board"_s, u"col-todo"_s, u" \n "_s},
        {"noFolder", u"mf-x"_s, u"ws-board"_s, u"col-todo"_s, u"Roof"_s},
        {"noItem", u"mf-a"_s, u"ws-gone"_s, u"col-todo"_s, u"Roof"_s},
        {"itemWithoutBoard", u"mf-a"_s, u"ws-page"_s, u"col-todo"_s, u"Roof"_s},
        {"noColumn", u"mf-a"_s, u"ws-board"_s, u"col-gone"_s, u"Roof"_s},
    };
    const QJsonObject tree = store().raw();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto added = addBoardCard(store(), row.folder, row.item, row.column, row.title, true);
        ASSERT_TRUE(added.has_value());
        EXPECT_EQ(*added, std::nullopt);
        EXPECT_EQ(store().raw(), tree);
    }
}

TEST_F(BoardCardsTest, onlyACardWhoseTaskIsGoneIsMissingItsTask)
{
    struct Row
    {
        const char *name;
        std::optional<QString> taskId;
        bool missing;
    };
    const Row rows[] = {
        {"taskGone", u"task-gone"_s, true},
        {"taskThere", u"task-old"_s, false},
        {"noTask", std::nullopt, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cardTaskIsMissing(store(), BoardCard{u"k"_s, u"Card"_s, std::nullopt, row.taskId}), row.missing);
    }
}

TEST_F(BoardCardsTest, unlinkingAMissingTaskKeepsTheCardAndIsOneUndoableStep)
{
    const QJsonObject before = records();
    EXPECT_EQ(unlinkMissingTask(store(), u"mf-a"_s, u"ws-board"_s, u"k1"_s), std::nullopt);
    EXPECT_EQ(cards(0).first(), test::parseJson(R"({"id": "k1", "title": "Paint", "note": "Blue"})"));
    ASSERT_EQ(audit().size(), 1);
    EXPECT_EQ(audit().first().toObject().value(u"action"_s), QJsonValue(u"Unlink Missing Task"_s));
    EXPECT_EQ(audit().first().toObject().value(u"target"_s),
              test::parseJson(R"({"kind": "workspace", "id": "ws-board"})"));

    EXPECT_EQ(store().undoAuditEntry(audit().first().toObject().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(BoardCardsTest, aCardWhoseTaskIsThereOrThatIsGoneIsLeftAlone)
{
    const QJsonObject tree = store().raw();
    for (const QString &cardId : {u"k2"_s, u"k3"_s, u"k9"_s}) {
        SCOPED_TRACE(cardId.toStdString());
        EXPECT_EQ(unlinkMissingTask(store(), u"mf-a"_s, u"ws-board"_s, cardId), std::nullopt);
        EXPECT_EQ(store().raw(), tree);
    }
}

TEST_F(BoardCardsTest, aViewOnlyFolderRefusesCardsAndUnlinking)
{
    store().setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
    const QJsonObject tree = store().raw();
    EXPECT_EQ(addBoardCard(store(), u"mf-a"_s, u"ws-board"_s, u"col-todo"_s, u"Roof"_s, true),
              std::unexpected(Store::kViewOnlyRefusal));
    EXPECT_EQ(unlinkMissingTask(store(), u"mf-a"_s, u"ws-board"_s, u"k1"_s), Store::kViewOnlyRefusal);
    EXPECT_EQ(store().raw(), tree);
}

} // namespace
} // namespace vuvodozu
