#include "store/WorkspaceItemUndo.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// A > B > C are nested folders; the page and the canvas lie at the top level.
const char *const kFolders = R"({"vuvodozu": [
    {"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
     "workspace": [
        {"id": "ws-a", "kind": "folder", "title": "A"},
        {"id": "ws-page", "kind": "page", "title": "Notes", "updatedAt": "2024-01-01T00:00:00Z"},
        {"id": "ws-b", "kind": "folder", "title": "B", "parentId": "ws-a"},
        {"id": "ws-c", "kind": "folder", "title": "C", "parentId": "ws-b"},
        {"id": "ws-canvas", "kind": "canvas", "title": "Ideas",
         "canvas": {"cards": [{"id": "c1", "x": 0, "y": 0, "w": 10, "h": 10, "text": "One"}], "view": {"x": 0, "y": 0, "zoom": 1}}}]},
    {"id": "mf-b", "name": "Work", "category": "work", "taskIds": []}]})";

const QString kNowText = u"2024-03-05T14:07:00Z"_s;
const QString kChangedAgain = u"It was changed again since. Undoing would overwrite that."_s;

class WorkspaceItemUndoTest : public test::StoreFixture
{
protected:
    WorkspaceItemUndoTest() : StoreFixture(kFolders) {}

    QJsonObject newest() const { return audit().first().toObject(); }
    QJsonArray workspace() const
    {
        return data().value(u"vuvodozu"_s).toArray().at(0).toObject().value(u"workspace"_s).toArray();
    }
    QJsonObject item(const QString &id) const
    {
        for (const QJsonValue &node : workspace()) {
            if (node.toObject().value(u"id"_s) == QJsonValue(id))
                return node.toObject();
        }
        return {};
    }
    // Changes the stored item without a change-log entry, as another edit would.
    void touch(const QString &id, const std::function<void(QJsonObject &)> &change)
    {
        store().change([id, change](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
            QJsonObject folder = folders.at(0).toObject();
            QJsonArray items = folder.value(u"workspace"_s).toArray();
            for (qsizetype i = 0; i < items.size(); ++i) {
                QJsonObject node = items.at(i).toObject();
                if (node.value(u"id"_s) != QJsonValue(id))
                    continue;
                change(node);
                items.replace(i, node);
            }
            folder.insert(u"workspace"_s, items);
            folders.replace(0, folder);
            data.insert(u"vuvodozu"_s, folders);
            tree.insert(u"data"_s, data);
        });
    }
    // The newest entry is a structure edit of the folder whose "after" is what is stored now.
    void expectOneEntryFor(const QString &itemId, const QString &summary)
    {
        ASSERT_EQ(audit().size(), 1);
        const QJsonObject entry = newest();
        EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(summary));
        EXPECT_EQ(entry.value(u"structure"_s), QJsonValue(true));
        EXPECT_FALSE(entry.contains(u"group"_s));
        EXPECT_FALSE(entry.contains(u"menuUndo"_s));
        const QJsonObject undo = entry.value(u"undo"_s).toObject();
        EXPECT_EQ(undo.value(u"how"_s), QJsonValue(u"wsItem"_s));
        EXPECT_EQ(undo.value(u"list"_s), QJsonValue(u"vuvodozu"_s));
        EXPECT_EQ(undo.value(u"id"_s), QJsonValue(u"mf-a"_s));
        EXPECT_EQ(undo.value(u"item"_s), QJsonValue(itemId));
        EXPECT_EQ(undo.value(u"after"_s), QJsonValue(item(itemId)));
    }
};

// ---- Renaming ----------------------------------------------------------------

TEST_F(WorkspaceItemUndoTest, renamingTrimsRefusesBlanksAndSkipsTheSameTitle)
{
    struct Row
    {
        const char *name;
        QString itemId;
        QString typed;
        std::optional<QString> refusal;
        const char *summary; // nullptr: nothing written
    };
    const Row rows[] = {
        {"padded", u"ws-page"_s, u" Plan \n"_s, std::nullopt, "Renamed “Notes” to “Plan”"},
        {"blank", u"ws-page"_s, u"  \n"_s, u"Give it a name."_s, nullptr},
        {"sameAfterTrimming", u"ws-page"_s, u" Notes "_s, std::nullopt, nullptr},
        {"otherCase", u"ws-page"_s, u"notes"_s, std::nullopt, "Renamed “Notes” to “notes”"},
        {"missing", u"ws-gone"_s, u"Plan"_s, u"That item is gone."_s, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();

        EXPECT_EQ(renameItem(store(), u"mf-a"_s, row.itemId, row.typed), row.refusal);
        if (!row.summary) {
            EXPECT_TRUE(audit().isEmpty());
            EXPECT_EQ(records(), before);
            continue;
        }
        expectOneEntryFor(row.itemId, QString::fromUtf8(row.summary));
        EXPECT_EQ(item(row.itemId).value(u"title"_s), QJsonValue(row.typed.trimmed()));
        EXPECT_EQ(item(row.itemId).value(u"updatedAt"_s), QJsonValue(kNowText));
        EXPECT_EQ(store().undoAuditEntry(newest().value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(records(), before);
    }
}

// ---- Moving into folders -------------------------------------------------------

TEST_F(WorkspaceItemUndoTest, movingChangesOnlyTheParentAndRefusesCycles)
{
    struct Row
    {
        const char *name;
        QString itemId;
        std::optional<QString> folderId;
        std::optional<QString> refusal;
        const char *summary; // nullptr: nothing written
    };
    const QString cycle = u"A folder can't go inside itself or one of its own folders."_s;
    const Row rows[] = {
        {"intoNestedFolder", u"ws-page"_s, u"ws-c"_s, std::nullopt, "Moved “Notes” to “C”"},
        {"toTopLevel", u"ws-c"_s, std::nullopt, std::nullopt, "Moved “C” to the top level"},
        {"intoTheParentOfItsParent", u"ws-c"_s, u"ws-a"_s, std::nullopt, "Moved “C” to “A”"},
        {"alreadyOnTop", u"ws-page"_s, std::nullopt, std::nullopt, nullptr},
        {"alreadyInside", u"ws-b"_s, u"ws-a"_s, std::nullopt, nullptr},
        {"intoItself", u"ws-a"_s, u"ws-a"_s, cycle, nullptr},
        {"intoAGrandchild", u"ws-a"_s, u"ws-c"_s, cycle, nullptr},
        {"intoAPage", u"ws-canvas"_s, u"ws-page"_s, u"That folder is gone."_s, nullptr},
        {"intoNothing", u"ws-canvas"_s, u"ws-gone"_s, u"That folder is gone."_s, nullptr},
        {"itemMissing", u"ws-gone"_s, u"ws-a"_s, u"That item is gone."_s, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();
        const QJsonArray itemsBefore = workspace();

        EXPECT_EQ(moveItem(store(), u"mf-a"_s, row.itemId, row.folderId), row.refusal);
        if (!row.summary) {
            EXPECT_TRUE(audit().isEmpty());
            EXPECT_EQ(records(), before);
            continue;
        }
        expectOneEntryFor(row.itemId, QString::fromUtf8(row.summary));
        // Same place in the list; only the parent and the stamp differ.
        ASSERT_EQ(workspace().size(), itemsBefore.size());
        for (qsizetype i = 0; i < itemsBefore.size(); ++i) {
            QJsonObject expected = itemsBefore.at(i).toObject();
            if (expected.value(u"id"_s) == QJsonValue(row.itemId)) {
                if (row.folderId)
                    expected.insert(u"parentId"_s, *row.folderId);
                else
                    expected.remove(u"parentId"_s);
                expected.insert(u"updatedAt"_s, kNowText);
            }
            EXPECT_EQ(workspace().at(i).toObject(), expected);
        }
        EXPECT_EQ(store().undoAuditEntry(newest().value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(records(), before);
    }
}

// ---- Undo ------------------------------------------------------------------------

TEST_F(WorkspaceItemUndoTest, undoKeepsALaterViewportButRefusesALaterEdit)
{
    struct Row
    {
        const char *name;
        std::function<void(QJsonObject &)> later;
        std::optional<QString> refusal;
    };
    const QJsonObject movedView{{u"x"_s, 40}, {u"y"_s, -8}, {u"zoom"_s, 2}};
    const Row rows[] = {
        {"scrolledAndZoomed",
         [movedView](QJsonObject &node) {
             QJsonObject canvas = node.value(u"canvas"_s).toObject();
             canvas.insert(u"view"_s, movedView);
             node.insert(u"canvas"_s, canvas);
             node.insert(u"updatedAt"_s, u"2024-03-06T09:00:00Z"_s);
         },
         std::nullopt},
        {"renamedAgain", [](QJsonObject &node) { node.insert(u"title"_s, u"Other"_s); }, kChangedAgain},
        {"cardAdded",
         [](QJsonObject &node) {
             QJsonObject canvas = node.value(u"canvas"_s).toObject();
             canvas.insert(u"cards"_s, QJsonArray());
             node.insert(u"canvas"_s, canvas);
         },
         kChangedAgain},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        ASSERT_EQ(renameItem(store(), u"mf-a"_s, u"ws-canvas"_s, u"Sketches"_s), std::nullopt);
        const QString entryId = newest().value(u"id"_s).toString();
        touch(u"ws-canvas"_s, row.later);
        const QJsonObject later = item(u"ws-canvas"_s);

        EXPECT_EQ(store().undoAuditEntry(entryId), row.refusal);
        if (row.refusal) {
            EXPECT_EQ(item(u"ws-canvas"_s), later);
            continue;
        }
        EXPECT_EQ(item(u"ws-canvas"_s).value(u"title"_s), QJsonValue(u"Ideas"_s));
        EXPECT_EQ(item(u"ws-canvas"_s).value(u"canvas"_s).toObject().value(u"view"_s), QJsonValue(movedView));
    }
}

TEST_F(WorkspaceItemUndoTest, putBackChecksTheRecordBeforeChangingTheList)
{
    const QJsonArray folders = data().value(u"vuvodozu"_s).toArray();
    const QJsonObject page = item(u"ws-page"_s);
    struct Row
    {
        const char *name;
        QJsonObject record;
        std::optional<QString> refusal;
        qsizetype items; // afterwards, in the first folder
    };
    const auto record = [](const QString &folder, const QString &itemId, const QJsonValue &after) {
        return QJsonObject{{u"how"_s, u"wsItem"_s}, {u"list"_s, u"vuvodozu"_s}, {u"id"_s, folder},
                           {u"item"_s, itemId}, {u"after"_s, after}};
    };
    const Row rows[] = {
        {"createdItemIsRemoved", record(u"mf-a"_s, u"ws-page"_s, page), std::nullopt, 4},
        {"noAfter", record(u"mf-a"_s, u"ws-page"_s, QJsonValue()), u"Nothing was recorded to put back."_s, 5},
        {"emptyRecord", QJsonObject(),
         u"Nothing was recorded to put back."_s, 5},
        {"folderGone", record(u"mf-x"_s, u"ws-page"_s, page), u"That folder no longer exists."_s, 5},
        {"itemGone", record(u"mf-a"_s, u"ws-x"_s, page), u"That item no longer exists."_s, 5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonArray list = folders;
        EXPECT_EQ(undoWorkspaceItem(row.record, list), row.refusal);
        EXPECT_EQ(list.at(0).toObject().value(u"workspace"_s).toArray().size(), row.items);
        if (row.refusal) {
            EXPECT_EQ(list, folders);
        }
    }
}

TEST_F(WorkspaceItemUndoTest, itemsMatchApartFromTheStampAndTheViewport)
{
    const QJsonObject base = test::parseObject(
        R"({"id": "x", "title": "T", "updatedAt": "a", "canvas": {"cards": [], "view": {"zoom": 1}}})");
    struct Row
    {
        const char *name;
        const char *other;
        bool match;
    };
    const Row rows[] = {
        {"sameContent", R"({"id": "x", "title": "T", "updatedAt": "b", "canvas": {"cards": [], "view": {"zoom": 3}}})",
         true},
        {"noViewNoStamp", R"({"id": "x", "title": "T", "canvas": {"cards": []}})", true},
        {"otherTitle", R"({"id": "x", "title": "U", "updatedAt": "a", "canvas": {"cards": [], "view": {"zoom": 1}}})",
         false},
        {"extraKey", R"({"id": "x", "title": "T", "parentId": "f", "canvas": {"cards": []}})", false},
        {"otherCards", R"({"id": "x", "title": "T", "canvas": {"cards": [{"id": "c"}]}})", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(workspaceItemsMatch(base, test::parseObject(row.other)), row.match);
    }
}

TEST(WorkspaceDescendantsTest, walksEveryLevelAndStopsAtCycles)
{
    const WorkspacePairs pairs{{u"a"_s, std::nullopt},  {u"b"_s, u"a"_s}, {u"c"_s, u"b"_s},
                               {u"d"_s, u"zz"_s},       {u"e"_s, u"c"_s}, {u"loop1"_s, u"loop2"_s},
                               {u"loop2"_s, u"loop1"_s}};
    EXPECT_EQ(workspaceDescendants(u"a"_s, pairs), (QSet<QString>{u"b"_s, u"c"_s, u"e"_s}));
    EXPECT_EQ(workspaceDescendants(u"e"_s, pairs), QSet<QString>());
    EXPECT_EQ(workspaceDescendants(u"loop1"_s, pairs), QSet<QString>{u"loop2"_s});
}

TEST(WorkspacePairsTest, skipsItemsWithoutATextIdAndReadsOtherParentsAsNone)
{
    const QJsonArray workspace = test::parseJson(R"([{"id": "a", "parentId": 4}, {"id": 7}, {"title": "x"},
                                                     {"id": "b", "parentId": "a"}])")
                                     .toArray();
    EXPECT_EQ(workspacePairs(workspace), (WorkspacePairs{{u"a"_s, std::nullopt}, {u"b"_s, u"a"_s}}));
}

// ---- The edit entry ----------------------------------------------------------------

TEST_F(WorkspaceItemUndoTest, aFailingOrViewOnlyEditWritesNothing)
{
    struct Row
    {
        const char *name;
        std::function<std::optional<QString>(Store &)> write;
        std::optional<QString> refusal;
        bool viewOnly = false;
    };
    const auto unchanged = [](const QJsonArray &) { return std::pair<QString, std::optional<QJsonObject>>{}; };
    const Row rows[] = {
        {"bodyThrows",
         [](Store &s) {
             return changeWorkspace(s, u"mf-a"_s, u"x"_s, [](QJsonArray &) -> std::pair<QString, std::optional<QJsonObject>> {
                        throw std::runtime_error("disk");
                    }).refusal;
         },
         u"That didn't work."_s},
        {"bodyRefuses",
         [](Store &s) {
             return changeWorkspace(s, u"mf-a"_s, u"x"_s, [](QJsonArray &items) -> std::pair<QString, std::optional<QJsonObject>> {
                        items = QJsonArray();
                        throw WorkspaceRefusal{u"No."_s};
                    }).refusal;
         },
         u"No."_s},
        {"touchedItemMissing",
         [unchanged](Store &s) {
             return changeWorkspace(s, u"mf-a"_s, u"x"_s, [unchanged](QJsonArray &items) { return unchanged(items); })
                 .refusal;
         },
         u"That item is gone."_s},
        {"folderMissing",
         [](Store &s) {
             return editWorkspaceItem(s, u"mf-x"_s, u"ws-page"_s, u"x"_s,
                                      [](QJsonObject &, const QJsonArray &) { return std::optional<QString>(); })
                 .refusal;
         },
         u"That folder is gone."_s},
        {"mutationRefuses",
         [](Store &s) {
             return editWorkspaceItem(s, u"mf-a"_s, u"ws-page"_s, u"x"_s,
                                      [](QJsonObject &item, const QJsonArray &) {
                                          item.insert(u"title"_s, u"Half"_s);
                                          return std::optional<QString>(u"Not now."_s);
                                      })
                 .refusal;
         },
         u"Not now."_s},
        {"viewOnlyRename", [](Store &s) { return renameItem(s, u"mf-a"_s, u"ws-page"_s, u"Plan"_s); },
         Store::kViewOnlyRefusal, true},
        {"viewOnlyMove", [](Store &s) { return moveItem(s, u"mf-a"_s, u"ws-page"_s, u"ws-a"_s); },
         Store::kViewOnlyRefusal, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        if (row.viewOnly) {
            store().setEditGate([](const QString &id) {
                return id == u"mf-a" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
            });
        }
        const QJsonObject tree = store().raw();
        EXPECT_EQ(row.write(store()), row.refusal);
        EXPECT_EQ(store().raw(), tree);
    }
}

TEST_F(WorkspaceItemUndoTest, anEditAnswersItsEntryAndRecordsBothSides)
{
    const QJsonObject before = item(u"ws-page"_s);
    const WorkspaceChange change = editWorkspaceItem(store(), u"mf-a"_s, u"ws-page"_s, u"Pinned “Notes”"_s,
                                                     [](QJsonObject &node, const QJsonArray &) {
                                                         node.insert(u"pinned"_s, true);
                                                         return std::optional<QString>();
                                                     });
    EXPECT_EQ(change.refusal, std::nullopt);
    EXPECT_EQ(change.entryId, newest().value(u"id"_s).toString());
    expectOneEntryFor(u"ws-page"_s, u"Pinned “Notes”"_s);
    EXPECT_EQ(newest().value(u"undo"_s).toObject().value(u"before"_s), QJsonValue(before));
}

TEST_F(WorkspaceItemUndoTest, installedHandlersPutBackAnEntryOutsideAStructureChange)
{
    installWorkspaceItemUndo(store());
    const QJsonObject before = records();
    ASSERT_EQ(renameItem(store(), u"mf-a"_s, u"ws-page"_s, u"Plan"_s), std::nullopt);
    // The same record, logged as a plain entry.
    store().change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray audit = data.value(u"audit"_s).toArray();
        QJsonObject entry = audit.first().toObject();
        entry.remove(u"structure"_s);
        audit.replace(0, entry);
        data.insert(u"audit"_s, audit);
        tree.insert(u"data"_s, data);
    });
    const QString entryId = newest().value(u"id"_s).toString();
    EXPECT_EQ(store().undoRefusal(newest()), Store::UndoDecision::canUndo());
    EXPECT_EQ(store().undoAuditEntry(entryId), std::nullopt);
    EXPECT_EQ(records(), before);
    EXPECT_EQ(store().undoAuditEntry(entryId).has_value(), true);
}

} // namespace
} // namespace vuvodozu
