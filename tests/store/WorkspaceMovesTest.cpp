#include "store/WorkspaceMoves.h"

#include "store/Store.h"
#include "store/WorkspaceItemUndo.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// Work holds a folder tree (Box > Inner > Deep), two items linking one stored
// file and a page at the top level; Home holds one page.
const char *const kFolders = R"({"vuvodozu": [
    {"id": "mf-w", "name": "Work", "category": "work", "taskIds": [],
     "workspace": [
        {"id": "ws-top", "kind": "page", "title": "Top"},
        {"id": "ws-box", "kind": "folder", "title": "Box", "updatedAt": "2024-01-01T00:00:00Z"},
        {"id": "ws-in", "kind": "page", "title": "Inside", "parentId": "ws-box", "updatedAt": "2024-01-01T00:00:00Z"},
        {"id": "ws-inner", "kind": "folder", "title": "Inner", "parentId": "ws-box"},
        {"id": "ws-deep", "kind": "page", "title": "Deep", "parentId": "ws-inner"},
        {"id": "ws-file", "kind": "external", "title": "Plan", "parentId": "ws-box",
         "external": {"serviceId": "file", "url": "vuvodozu-file:soubory/mf-w/plan%20one.pdf"}},
        {"id": "ws-file2", "kind": "external", "title": "Plan again",
         "external": {"serviceId": "file", "url": "vuvodozu-file:soubory/mf-w/plan%20one.pdf"}}]},
    {"id": "mf-h", "name": "Home", "category": "personal", "taskIds": [],
     "workspace": [{"id": "ws-home", "kind": "page", "title": "Garden"}]}]})";

const QString kNowText = u"2024-03-05T14:07:00Z"_s;

class WorkspaceMovesTest : public ::testing::Test
{
protected:
    void SetUp() override { reopen(u"first"_s); }

    void reopen(const QString &name, const QJsonObject &folders = test::parseObject(kFolders))
    {
        m_store.reset();
        m_folder = m_dir.filePath(name);
        m_store = test::openStoreOn(m_folder + u"/state.json"_s, test::documentWithData(folders), &clock);
        writeFile(u"soubory/mf-w/plan one.pdf"_s, "plan");
    }
    static QDateTime clock() { return test::utc(2024, 3, 5, 14, 7); }

    void writeFile(const QString &relative, const QByteArray &bytes)
    {
        QDir(m_folder).mkpath(QFileInfo(relative).path());
        QFile file(QDir(m_folder).filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList filesIn(const QString &relative) const { return QDir(QDir(m_folder).filePath(relative)).entryList(QDir::Files); }

    Store &store() { return *m_store; }
    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonArray audit() const { return data().value(u"audit"_s).toArray(); }
    QJsonObject records() const
    {
        QJsonObject records = data();
        records.remove(u"audit"_s);
        return records;
    }
    QJsonArray workspace(int folder) const
    {
        return data().value(u"vuvodozu"_s).toArray().at(folder).toObject().value(u"workspace"_s).toArray();
    }
    QStringList idsIn(int folder) const
    {
        QStringList ids;
        for (const QJsonValue &item : workspace(folder))
            ids.append(item.toObject().value(u"id"_s).toString());
        return ids;
    }
    QJsonObject itemIn(int folder, const QString &id) const
    {
        for (const QJsonValue &node : workspace(folder)) {
            if (node.toObject().value(u"id"_s) == QJsonValue(id))
                return node.toObject();
        }
        return {};
    }

    QTemporaryDir m_dir;
    QString m_folder;
    std::unique_ptr<Store> m_store;
};

TEST_F(WorkspaceMovesTest, aFolderTakesItsWholeTreeAndOnlyTheRootsLoseTheirParent)
{
    struct Row
    {
        const char *name;
        QSet<QString> chosen;
        QStringList arriving;
        QStringList roots; // lose "parentId", get the new stamp
        const char *moved;
        const char *added;
    };
    const Row rows[] = {
        {"folder", {u"ws-box"_s}, {u"ws-box"_s, u"ws-in"_s, u"ws-inner"_s, u"ws-deep"_s, u"ws-file"_s}, {u"ws-box"_s},
         "Moved “Box” to “Home”", "Added “Box” from “Work”"},
        {"folderAndAnItemInIt", {u"ws-box"_s, u"ws-in"_s},
         {u"ws-box"_s, u"ws-in"_s, u"ws-inner"_s, u"ws-deep"_s, u"ws-file"_s}, {u"ws-box"_s},
         "Moved 2 Workspace items to “Home”", "Added 2 Workspace items from “Work”"},
        {"nestedItem", {u"ws-deep"_s}, {u"ws-deep"_s}, {u"ws-deep"_s}, "Moved “Deep” to “Home”",
         "Added “Deep” from “Work”"},
        {"threeItems", {u"ws-top"_s, u"ws-deep"_s, u"ws-in"_s}, {u"ws-top"_s, u"ws-in"_s, u"ws-deep"_s},
         {u"ws-top"_s, u"ws-deep"_s, u"ws-in"_s}, "Moved 3 Workspace items to “Home”",
         "Added 3 Workspace items from “Work”"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonArray sourceBefore = workspace(0);

        const WorkspaceMoveResult result = moveWorkspaceItems(store(), row.chosen, u"mf-w"_s, u"mf-h"_s);
        EXPECT_EQ(result.problem, std::nullopt);
        ASSERT_EQ(audit().size(), 2);
        EXPECT_EQ(result.entry, audit().at(0).toObject().value(u"id"_s).toString());

        EXPECT_EQ(idsIn(1), QStringList{u"ws-home"_s} + row.arriving);
        for (const QString &id : row.arriving)
            EXPECT_FALSE(idsIn(0).contains(id)) << id.toStdString();
        for (const QJsonValue &value : sourceBefore) {
            QJsonObject expected = value.toObject();
            const QString id = expected.value(u"id"_s).toString();
            if (!row.arriving.contains(id))
                continue;
            SCOPED_TRACE(id.toStdString());
            if (row.roots.contains(id)) {
                expected.remove(u"parentId"_s);
                expected.insert(u"updatedAt"_s, kNowText);
            }
            // The stored file went with it: only its link differs.
            QJsonObject arrived = itemIn(1, id);
            if (arrived.contains(u"external"_s))
                arrived.insert(u"external"_s, expected.value(u"external"_s));
            EXPECT_EQ(arrived, expected);
        }

        const QJsonObject added = audit().at(0).toObject();
        const QJsonObject moved = audit().at(1).toObject();
        EXPECT_EQ(moved.value(u"summary"_s), QJsonValue(QString::fromUtf8(row.moved)));
        EXPECT_EQ(added.value(u"summary"_s), QJsonValue(QString::fromUtf8(row.added)));
        EXPECT_EQ(moved.value(u"structure"_s), QJsonValue(true));
        EXPECT_EQ(added.value(u"structure"_s), QJsonValue(true));
        EXPECT_TRUE(added.value(u"group"_s).toString().startsWith(u"grp-"_s));
        EXPECT_EQ(added.value(u"group"_s), moved.value(u"group"_s));
        EXPECT_EQ(added.value(u"undo"_s).toObject().value(u"remove"_s).toArray().size(), row.arriving.size());
        EXPECT_EQ(moved.value(u"undo"_s).toObject().value(u"restore"_s).toArray().size(), row.arriving.size());
    }
}

TEST_F(WorkspaceMovesTest, undoingEitherEntryPutsBothFoldersBack)
{
    for (const int which : {0, 1}) {
        SCOPED_TRACE(which);
        reopen(u"undo"_s + QString::number(which));
        const QJsonObject before = records();
        ASSERT_EQ(moveWorkspaceItems(store(), {u"ws-box"_s, u"ws-top"_s}, u"mf-w"_s, u"mf-h"_s).problem,
                  std::nullopt);
        const QString entryId = audit().at(which).toObject().value(u"id"_s).toString();
        const QString otherId = audit().at(1 - which).toObject().value(u"id"_s).toString();

        EXPECT_EQ(store().undoAuditEntry(entryId), std::nullopt);
        EXPECT_EQ(records(), before);
        // The other half went back with it.
        EXPECT_TRUE(store().undoAuditEntry(otherId).has_value());
        EXPECT_EQ(records(), before);
    }
}

TEST_F(WorkspaceMovesTest, undoIsRefusedOnlyWhenAMovedItemReallyChanged)
{
    struct Row
    {
        const char *name;
        std::function<void(Store &)> later;
        std::optional<QString> refusal;
    };
    const Row rows[] = {
        {"retitled", [](Store &s) { ASSERT_EQ(renameItem(s, u"mf-h"_s, u"ws-in"_s, u"Renamed"_s), std::nullopt); },
         u"It was changed again since. Undoing would overwrite that."_s},
        {"removed",
         [](Store &s) {
             ASSERT_EQ(moveWorkspaceItems(s, {u"ws-in"_s}, u"mf-h"_s, u"mf-w"_s).problem, std::nullopt);
         },
         u"That item no longer exists."_s},
        {"restamped",
         [](Store &s) {
             ASSERT_EQ(editWorkspaceItem(s, u"mf-h"_s, u"ws-in"_s, u"x"_s,
                                         [](QJsonObject &, const QJsonArray &) { return std::optional<QString>(); })
                           .refusal,
                       std::nullopt);
         },
         std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        ASSERT_EQ(moveWorkspaceItems(store(), {u"ws-box"_s}, u"mf-w"_s, u"mf-h"_s).problem, std::nullopt);
        const QString entryId = audit().at(0).toObject().value(u"id"_s).toString();
        row.later(store());
        const QJsonObject later = records();

        const auto refusal = store().undoAuditEntry(entryId);
        if (!row.refusal) {
            EXPECT_EQ(refusal, std::nullopt);
            EXPECT_TRUE(idsIn(0).contains(u"ws-box"_s));
            continue;
        }
        EXPECT_EQ(refusal, row.refusal);
        EXPECT_EQ(records(), later);
    }
}

TEST_F(WorkspaceMovesTest, nothingToMoveOrARefusalWritesNothing)
{
    struct Row
    {
        const char *name;
        QSet<QString> chosen;
        QString source;
        QString destination;
        std::optional<QString> problem;
        bool viewOnly = false;
        bool collide = false;
    };
    const Row rows[] = {
        {"noItems", {}, u"mf-w"_s, u"mf-h"_s, std::nullopt},
        {"sameFolder", {u"ws-top"_s}, u"mf-w"_s, u"mf-w"_s, std::nullopt},
        {"sourceGone", {u"ws-top"_s}, u"mf-x"_s, u"mf-h"_s, u"That folder is gone."_s},
        {"destinationGone", {u"ws-top"_s}, u"mf-w"_s, u"mf-x"_s, u"That folder is gone."_s},
        {"itemGone", {u"ws-top"_s, u"ws-gone"_s}, u"mf-w"_s, u"mf-h"_s, u"That item is gone."_s},
        {"destinationViewOnly", {u"ws-top"_s}, u"mf-w"_s, u"mf-h"_s, Store::kViewOnlyRefusal, true},
        {"sameIdThere", {u"ws-box"_s}, u"mf-w"_s, u"mf-h"_s,
         u"Something with the same id is already in that folder."_s, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject folders = test::parseObject(kFolders);
        if (row.collide) {
            folders = test::edited(folders, {u"vuvodozu"_s, u"#1"_s, u"workspace"_s},
                                   test::parseJson(R"([{"id": "ws-deep", "kind": "page", "title": "Same"}])"))
                          .toObject();
        }
        reopen(QString::fromLatin1(row.name), folders);
        if (row.viewOnly) {
            store().setEditGate([](const QString &id) {
                return id == u"mf-h" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
            });
        }
        const QJsonObject tree = store().raw();
        const WorkspaceMoveResult result = moveWorkspaceItems(store(), row.chosen, row.source, row.destination);
        EXPECT_EQ(result.problem, row.problem);
        EXPECT_EQ(result.entry, std::nullopt);
        EXPECT_EQ(store().raw(), tree);
    }
}

TEST_F(WorkspaceMovesTest, storedFilesAreCopiedOnceAndTheSourceKeepsThem)
{
    writeFile(u"soubory/mf-h/plan one.pdf"_s, "taken");
    int staleMarks = 0;
    const WorkspaceMoveResult result = moveWorkspaceItems(store(), {u"ws-box"_s, u"ws-file2"_s}, u"mf-w"_s, u"mf-h"_s,
                                                          [&staleMarks] { ++staleMarks; });
    ASSERT_EQ(result.problem, std::nullopt);
    EXPECT_EQ(staleMarks, 1);
    const QJsonValue newLink(u"vuvodozu-file:soubory/mf-h/plan%20one%202.pdf"_s);
    EXPECT_EQ(itemIn(1, u"ws-file"_s).value(u"external"_s).toObject().value(u"url"_s), newLink);
    EXPECT_EQ(itemIn(1, u"ws-file2"_s).value(u"external"_s).toObject().value(u"url"_s), newLink);
    EXPECT_EQ(filesIn(u"soubory/mf-h"_s), (QStringList{u"plan one 2.pdf"_s, u"plan one.pdf"_s}));
    EXPECT_EQ(filesIn(u"soubory/mf-w"_s), QStringList{u"plan one.pdf"_s});
    QFile copy(QDir(m_folder).filePath(u"soubory/mf-h/plan one 2.pdf"_s));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("plan"));

    // Moving items without stored files does not disturb the file sync.
    ASSERT_EQ(moveWorkspaceItems(store(), {u"ws-top"_s}, u"mf-w"_s, u"mf-h"_s, [&staleMarks] { ++staleMarks; }).problem,
              std::nullopt);
    EXPECT_EQ(staleMarks, 1);
}

TEST_F(WorkspaceMovesTest, aLinkThatLeavesTheDataFolderOrIsMissingBlocksTheMove)
{
    struct Row
    {
        const char *name;
        QString url;
        QString problem;
    };
    const QString outside = u"“Plan again” isn't a file in this account's data folder, so it can't be moved."_s;
    const Row rows[] = {
        {"parentStep", u"vuvodozu-file:soubory/../state.json"_s, outside},
        {"encodedParentStep", u"vuvodozu-file:soubory/mf-w/%2E%2E/%2E%2E/state.json"_s, outside},
        {"currentStep", u"vuvodozu-file:soubory/./mf-w/plan%20one.pdf"_s, outside},
        {"emptyStep", u"vuvodozu-file:soubory//mf-w/plan%20one.pdf"_s, outside},
        {"linkOutside", u"vuvodozu-file:soubory/mf-w/escape"_s, outside},
        {"aFolder", u"vuvodozu-file:soubory/mf-w"_s, outside},
        {"notOnDisk", u"vuvodozu-file:soubory/mf-w/cloud.pdf"_s,
         u"“Plan again” isn't downloaded yet. Download it, then move it."_s},
    };
    QTemporaryDir elsewhere;
    QFile secret(elsewhere.filePath(u"secret.txt"_s));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject folders = test::edited(test::parseObject(kFolders),
                                           {u"vuvodozu"_s, u"#0"_s, u"workspace"_s, u"#6"_s, u"external"_s, u"url"_s},
                                           row.url)
                                  .toObject();
        reopen(QString::fromLatin1(row.name), folders);
        ASSERT_TRUE(QFile::link(secret.fileName(), QDir(m_folder).filePath(u"soubory/mf-w/escape"_s)));
        const QJsonObject tree = store().raw();

        const WorkspaceMoveResult result = moveWorkspaceItems(store(), {u"ws-file2"_s}, u"mf-w"_s, u"mf-h"_s);
        EXPECT_EQ(result.problem, row.problem);
        EXPECT_EQ(store().raw(), tree);
        EXPECT_EQ(filesIn(u"soubory/mf-h"_s), QStringList());
    }
}

TEST(WorkspaceMoveRecordTest, restoreGoesBackInIndexOrderAndChecksEveryEntryFirst)
{
    const QJsonArray folders = test::parseJson(R"([{"id": "mf", "workspace": [
        {"id": "a"}, {"id": "b"}, {"id": "c"}]}])")
                                   .toArray();
    struct Row
    {
        const char *name;
        const char *record;
        std::optional<QString> refusal;
        QStringList ids; // afterwards
    };
    const Row rows[] = {
        {"ascendingIndexes",
         R"({"id": "mf", "restore": [{"at": 3, "node": {"id": "y"}}, {"at": 0, "node": {"id": "x"}},
                                     {"at": 99, "node": {"id": "z"}}, {"node": {"id": "w"}}]})",
         std::nullopt, {u"x"_s, u"a"_s, u"b"_s, u"y"_s, u"c"_s, u"w"_s, u"z"_s}},
        {"removesAdded", R"({"id": "mf", "remove": [{"id": "b", "updatedAt": "other"}]})", std::nullopt,
         {u"a"_s, u"c"_s}},
        {"existsAgain", R"({"id": "mf", "restore": [{"at": 0, "node": {"id": "x"}}, {"at": 1, "node": {"id": "c"}}]})",
         u"Something with that id exists again."_s, {u"a"_s, u"b"_s, u"c"_s}},
        {"entryWithoutNode", R"({"id": "mf", "restore": [{"at": 0}]})", u"Nothing was recorded to put back."_s,
         {u"a"_s, u"b"_s, u"c"_s}},
        {"addedItemGone", R"({"id": "mf", "remove": [{"id": "b"}, {"id": "q"}]})", u"That item no longer exists."_s,
         {u"a"_s, u"b"_s, u"c"_s}},
        {"addedItemChanged", R"({"id": "mf", "remove": [{"id": "b", "title": "New"}]})",
         u"It was changed again since. Undoing would overwrite that."_s, {u"a"_s, u"b"_s, u"c"_s}},
        {"noFolderId", R"({"restore": []})", u"Nothing was recorded to put back."_s, {u"a"_s, u"b"_s, u"c"_s}},
        {"folderGone", R"({"id": "mf-x", "restore": []})", u"That folder no longer exists."_s,
         {u"a"_s, u"b"_s, u"c"_s}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonArray list = folders;
        EXPECT_EQ(undoWorkspaceMoveRecord(test::parseObject(row.record), list), row.refusal);
        QStringList ids;
        for (const QJsonValue &item : list.at(0).toObject().value(u"workspace"_s).toArray())
            ids.append(item.toObject().value(u"id"_s).toString());
        EXPECT_EQ(ids, row.ids);
    }
}

} // namespace
} // namespace vuvodozu
