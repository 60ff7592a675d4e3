#include "store/FolderDelete.h"

#include "store/JsonDocumentWriter.h"
#include "store/Store.h"
#include "store/Trash.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);

class FolderDeleteTest : public ::testing::Test
{
protected:
    static QDateTime clock() { return kNow; }

    std::unique_ptr<Store> openStore(const QString &name, const QJsonObject &sections)
    {
        return test::openStoreOn(m_dir.filePath(name + u"/state.json"_s), test::documentWithData(sections), &clock);
    }
    std::unique_ptr<Store> openStore(const char *name, const char *sections)
    {
        return openStore(QString::fromLatin1(name), test::parseObject(sections));
    }

    static QJsonObject data(const Store &store) { return store.raw().value(u"data"_s).toObject(); }
    static QJsonObject dataWithoutAudit(const Store &store)
    {
        QJsonObject rest = data(store);
        rest.remove(u"audit"_s);
        return rest;
    }
    static QJsonObject newestEntry(const Store &store)
    {
        return data(store).value(u"audit"_s).toArray().first().toObject();
    }

    QTemporaryDir m_dir;
};

const char *const kThreeFolders = R"({
    "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": []},
                 {"id": "mf-b", "name": "Visa", "category": "work", "taskIds": ["task-1"],
                  "documents": [{"id": "doc-1", "label": "Passport", "status": "have", "paperId": "paper-1"}]},
                 {"id": "mf-c", "name": "Club", "category": "personal", "taskIds": [],
                  "documents": [{"id": "doc-2", "label": "Passport", "status": "missing", "paperId": "paper-1"}]}],
    "tasks": [{"id": "task-1", "title": "Apply", "category": "work", "status": "todo", "marfoldId": "mf-b"},
              {"id": "task-2", "title": "Other", "category": "work", "status": "todo", "marfoldId": "mf-a"}],
    "events": [{"id": "ev-1", "title": "Interview", "startsAt": "2024-03-06", "marfoldId": "mf-b"}],
    "costs": [{"id": "cost-1", "label": "Fee", "marfoldId": "mf-b"}],
    "mail": [{"id": "mail-1", "sender": "a@example.com", "subject": "Visa", "marfoldId": "mf-b"}],
    "extras": [{"id": "x-1", "marfoldId": "mf-b", "note": "kept"}, {"id": "x-3", "marfoldId": 7}],
    "mixed": [{"id": "m-1", "marfoldId": "mf-b"}, "not an object"]})";

TEST_F(FolderDeleteTest, deletingAFolderDetachesEveryRecordThatNamedIt)
{
    const auto store = openStore("detach", kThreeFolders);
    const QJsonObject before = data(*store);
    const MarfoldDeletion deletion = deleteMarfold(*store, u"mf-b"_s);
    ASSERT_EQ(deletion.refusal, std::nullopt);

    const QJsonObject after = data(*store);
    const QJsonObject expected = test::parseObject(R"({
        "tasks": [{"id": "task-1", "title": "Apply", "category": "work", "status": "todo"},
                  {"id": "task-2", "title": "Other", "category": "work", "status": "todo", "marfoldId": "mf-a"}],
        "events": [{"id": "ev-1", "title": "Interview", "startsAt": "2024-03-06"}],
        "costs": [{"id": "cost-1", "label": "Fee"}],
        "mail": [{"id": "mail-1", "sender": "a@example.com", "subject": "Visa"}],
        "extras": [{"id": "x-1", "note": "kept"}, {"id": "x-3", "marfoldId": 7}],
        "mixed": [{"id": "m-1", "marfoldId": "mf-b"}, "not an object"]})");
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    const QJsonArray folders = before.value(u"vuvodozu"_s).toArray();
    // The other folder's copy of the same paper keeps its link.
    EXPECT_EQ(after.value(u"vuvodozu"_s), (QJsonArray{folders.at(0), folders.at(2)}));

    const QJsonObject entry = newestEntry(*store);
    EXPECT_EQ(deletion.entryId, entry.value(u"id"_s).toString());
    EXPECT_EQ(entry.value(u"summary"_s), u"Deleted folder: Visa"_s);
    EXPECT_EQ(entry.value(u"target"_s), test::parseJson(R"({"kind": "marfold", "id": "mf-b"})"));
    const QJsonObject undo = entry.value(u"undo"_s).toObject();
    EXPECT_EQ(undo.value(u"how"_s), u"record"_s);
    EXPECT_EQ(undo.value(u"list"_s), u"vuvodozu"_s);
    EXPECT_EQ(undo.value(u"id"_s), u"mf-b"_s);
    EXPECT_EQ(undo.value(u"at"_s), QJsonValue(1));
    EXPECT_EQ(undo.value(u"before"_s), folders.at(1));
    EXPECT_EQ(undo.value(u"refs"_s), test::parseJson(R"([
        {"list": "costs", "id": "cost-1", "key": "marfoldId", "value": "mf-b"},
        {"list": "events", "id": "ev-1", "key": "marfoldId", "value": "mf-b"},
        {"list": "extras", "id": "x-1", "key": "marfoldId", "value": "mf-b"},
        {"list": "mail", "id": "mail-1", "key": "marfoldId", "value": "mf-b"},
        {"list": "tasks", "id": "task-1", "key": "marfoldId", "value": "mf-b"}])"));

    const QJsonObject kept = after.value(u"trash"_s).toArray().first().toObject();
    EXPECT_EQ(kept.value(u"kind"_s), u"marfold"_s);
    EXPECT_EQ(kept.value(u"title"_s), u"Visa"_s);
    EXPECT_EQ(kept.value(u"at"_s), QJsonValue(1));
    EXPECT_EQ(kept.value(u"record"_s), folders.at(1));
    EXPECT_EQ(kept.value(u"refs"_s), undo.value(u"refs"_s));
}

struct ShapeRow
{
    const char *name;
    const char *sections;
    const char *summary;
    const char *foldersAfter;
    const char *refs;
};

const ShapeRow kShapeRows[] = {
    {"nothingPointsAtIt",
     R"({"vuvodozu": [{"id": "mf-b", "name": "Visa", "category": "work", "taskIds": []}]})", "Deleted folder: Visa",
     "[]", "[]"},
    {"twoFoldersWithOneId",
     R"({"vuvodozu": [{"id": "mf-b", "name": "First", "category": "work", "taskIds": []},
                      {"id": "mf-b", "name": "Second", "category": "work", "taskIds": []}]})",
     "Deleted folder: First", R"([{"id": "mf-b", "name": "Second", "category": "work", "taskIds": []}])", "[]"},
};

TEST_F(FolderDeleteTest, theEntryNamesTheFolderAndAlwaysCarriesItsReferences)
{
    for (const ShapeRow &row : kShapeRows) {
        SCOPED_TRACE(row.name);
        const auto store = openStore(row.name, row.sections);
        ASSERT_EQ(deleteMarfold(*store, u"mf-b"_s).refusal, std::nullopt);
        EXPECT_EQ(data(*store).value(u"vuvodozu"_s), test::parseJson(row.foldersAfter));
        const QJsonObject entry = newestEntry(*store);
        EXPECT_EQ(entry.value(u"summary"_s), QString::fromUtf8(row.summary));
        EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"refs"_s), test::parseJson(row.refs));
    }
}

struct RefusalRow
{
    const char *name;
    const char *folderId;
    const char *refusal;
};

const RefusalRow kRefusalRows[] = {
    {"folderGone", "mf-z", "That folder is gone."},
    {"viewOnlySharedFolder", "mf-c", "You can only view this shared folder."},
};

TEST_F(FolderDeleteTest, aRefusedDeletionChangesNothing)
{
    for (const RefusalRow &row : kRefusalRows) {
        SCOPED_TRACE(row.name);
        const auto store = openStore(row.name, kThreeFolders);
        store->setEditGate([](const QString &folder) -> std::optional<QString> {
            return folder == u"mf-c" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
        const QJsonObject before = data(*store);
        const MarfoldDeletion deletion = deleteMarfold(*store, QString::fromLatin1(row.folderId));
        EXPECT_EQ(deletion, (MarfoldDeletion{std::nullopt, QString::fromUtf8(row.refusal)}));
        EXPECT_EQ(data(*store), before);
    }
}

TEST_F(FolderDeleteTest, undoingTheDeletionRestoresTheDataAndEmptiesTheTrash)
{
    const auto store = openStore("undo", kThreeFolders);
    const QJsonObject original = dataWithoutAudit(*store);
    const MarfoldDeletion deletion = deleteMarfold(*store, u"mf-b"_s);
    ASSERT_TRUE(deletion.entryId.has_value());
    ASSERT_EQ(trashEntries(*store).size(), 1);

    EXPECT_EQ(store->undoAuditEntry(*deletion.entryId), std::nullopt);
    EXPECT_EQ(dataWithoutAudit(*store), original);
    EXPECT_EQ(trashEntries(*store).size(), 0);
}

// ---- Big folders near the undo limit -----------------------------------------------

// A folder padded with `padding` bytes of notes, and `taskCount` tasks in it.
QJsonObject bigFolderSections(qsizetype padding, int taskCount)
{
    QJsonArray tasks;
    for (int i = 0; i < taskCount; ++i) {
        tasks.append(QJsonObject{{u"id"_s, u"task-%1"_s.arg(i, 5, 10, QChar(u'0'))},
                                 {u"title"_s, u"Task"_s},
                                 {u"category"_s, u"work"_s},
                                 {u"status"_s, u"todo"_s},
                                 {u"marfoldId"_s, u"mf-big"_s}});
    }
    const QJsonObject folder{{u"id"_s, u"mf-big"_s}, {u"name"_s, u"Archive"_s}, {u"category"_s, u"work"_s},
                             {u"taskIds"_s, QJsonArray()}, {u"notes"_s, QString(padding, u'x')}};
    return {{u"vuvodozu"_s, QJsonArray{folder}}, {u"tasks"_s, tasks}};
}

struct CapRow
{
    const char *name;
    int taskCount;
    // The padding from the size of the undo record of an unpadded folder.
    std::function<qsizetype(qsizetype unpaddedUndo)> padding;
    bool undoable;
};

const CapRow kCapRows[] = {
    {"manyRecordsExactlyAtTheLimit", 500, [](qsizetype unpadded) { return kMarfoldUndoLimit - unpadded; }, true},
    {"manyRecordsOneByteOverTheLimit", 500, [](qsizetype unpadded) { return kMarfoldUndoLimit - unpadded + 1; },
     false},
    // The folder alone is far below the limit; its references take it over.
    {"referencesPushASmallFolderOverTheLimit", 3000, [](qsizetype) { return qsizetype(200'000); }, false},
};

TEST_F(FolderDeleteTest, theUndoPromiseMatchesWhatTheDeletionKeeps)
{
    for (const CapRow &row : kCapRows) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name);
        const auto probe = openStore(name + u"-probe"_s, bigFolderSections(0, row.taskCount));
        ASSERT_EQ(deleteMarfold(*probe, u"mf-big"_s).refusal, std::nullopt);
        const auto unpadded = writeCompactJson(newestEntry(*probe).value(u"undo"_s));
        ASSERT_TRUE(unpadded.has_value());

        const auto store = openStore(name, bigFolderSections(row.padding(unpadded->size()), row.taskCount));
        const QJsonObject original = dataWithoutAudit(*store);
        EXPECT_EQ(canUndoMarfoldDelete(*store, u"mf-big"_s), row.undoable);

        const MarfoldDeletion deletion = deleteMarfold(*store, u"mf-big"_s);
        ASSERT_TRUE(deletion.entryId.has_value());
        EXPECT_EQ(data(*store).value(u"vuvodozu"_s), QJsonArray());
        ASSERT_EQ(trashEntries(*store).size(), 1);
        const QJsonObject undo = newestEntry(*store).value(u"undo"_s).toObject();
        EXPECT_EQ(undo.value(u"how"_s), row.undoable ? u"record"_s : u"none"_s);

        const auto refusal = store->undoAuditEntry(*deletion.entryId);
        if (row.undoable) {
            EXPECT_EQ(refusal, std::nullopt);
            EXPECT_EQ(dataWithoutAudit(*store), original);
        } else {
            EXPECT_EQ(refusal, u"Too large to keep a copy of."_s);
            EXPECT_EQ(trashEntries(*store).size(), 1);
        }
    }
}

TEST_F(FolderDeleteTest, aMissingFolderCannotBeUndone)
{
    const auto store = openStore("missing", kThreeFolders);
    EXPECT_FALSE(canUndoMarfoldDelete(*store, u"mf-z"_s));
    EXPECT_TRUE(canUndoMarfoldDelete(*store, u"mf-b"_s));
}

} // namespace
} // namespace vuvodozu
