#include "store/StructureRedo.h"

#include "store/FolderLists.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const char *const kFolders = R"({
    "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
                  "documents": [{"id": "doc-1", "label": "Passport", "status": "have"}]},
                 {"id": "mf-b", "name": "Office", "category": "work", "taskIds": [], "notes": "Desk"}],
    "accounts": [{"id": "acc-1", "name": "Savings"}, {"id": "acc-2", "name": "Old"}, {"id": "acc-3", "name": "Card"}],
    "audit": []})";

class StructureRedoTest : public test::StoreFixture
{
protected:
    StructureRedoTest() : test::StoreFixture(kFolders) {}

    QString root() const { return QFileInfo(m_store->file()).absolutePath() + u"/slozky"_s; }
    void makeFolder(const QString &path) { ASSERT_TRUE(QDir(root()).mkpath(path)); }
    bool hasFolder(const QString &path) const { return QFileInfo(root() + u'/' + path).isDir(); }

    // One folder edit through the shared runner, as the folder edits write them.
    QString editFolder(const QString &folderId, const QString &key, const QJsonValue &value,
                       const std::optional<QString> &group, const QJsonObject &extraUndo = {})
    {
        FolderLists::FolderEdit edit;
        edit.folderId = folderId;
        edit.keys = {key};
        edit.summary = u"Edited "_s + key;
        edit.target = EntryTarget{u"marfold"_s, folderId};
        edit.edit = [key, value](QJsonObject &folder) -> std::optional<QString> {
            folder.insert(key, value);
            return std::nullopt;
        };
        edit.extraUndo = extraUndo;
        edit.group = group;
        const auto entry = FolderLists::editMarfoldRecords(store(), edit);
        EXPECT_TRUE(entry.has_value());
        return entry.value_or(QString());
    }

    // The document's label changed and its folder on disk was renamed with it.
    QString relabel(const QString &from, const QString &to, const std::optional<QString> &group = std::nullopt)
    {
        const QJsonObject rename{
            {u"root"_s, root()}, {u"marfold"_s, u"Home"_s}, {u"from"_s, to}, {u"to"_s, from}};
        const QJsonArray documents{QJsonObject{{u"id"_s, u"doc-1"_s}, {u"label"_s, to}, {u"status"_s, u"have"_s}}};
        return editFolder(u"mf-a"_s, u"documents"_s, documents, group, QJsonObject{{u"folderRename"_s, rename}});
    }

    // Deletes an account with a "record" entry, the way a structure edit removes a record.
    QString deleteAccount(const QString &id, const std::optional<QString> &group)
    {
        store().change([&](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonArray accounts = data.value(u"accounts"_s).toArray();
            const qsizetype at = RecordReferences::indexOfId(accounts, id);
            const QJsonObject record = accounts.at(at).toObject();
            accounts.removeAt(at);
            data.insert(u"accounts"_s, accounts);
            store().makeAuditEntry(u"Deleted account"_s, std::nullopt, u"account"_s, id,
                                   QJsonObject{{u"how"_s, u"record"_s}, {u"list"_s, u"accounts"_s}, {u"id"_s, id},
                                               {u"before"_s, record}, {u"at"_s, at}},
                                   Store::kUndoSizeLimit, true, data);
            FolderLists::markStructureEdit(data, group);
            tree.insert(u"data"_s, data);
        });
        return audit().first().toObject().value(u"id"_s).toString();
    }

    void setNotes(const QString &notes)
    {
        store().change([notes](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
            QJsonObject office = folders.at(1).toObject();
            office.insert(u"notes"_s, notes);
            folders.replace(1, office);
            data.insert(u"vuvodozu"_s, folders);
            tree.insert(u"data"_s, data);
        });
    }

    // Undoes the entry's step the way the window's undo does, keeping its redo.
    StructureRedo undo(const QString &entryId)
    {
        auto redo = StructureRedo::capture(entryId, store());
        EXPECT_TRUE(redo.has_value());
        EXPECT_EQ(store().undoAuditEntry(entryId), std::nullopt);
        if (!redo)
            return {};
        StructureRedo::fillUndone(*redo, store());
        return *redo;
    }
};

TEST_F(StructureRedoTest, captureKeepsTheStepOldestFirstWithItsRecords)
{
    const QString first = editFolder(u"mf-b"_s, u"notes"_s, u"Shelf"_s, u"grp-1"_s);
    const QString second = editFolder(u"mf-a"_s, u"subtitle"_s, u"Flat"_s, u"grp-1"_s);
    const QJsonObject home = *store().currentRecord(u"vuvodozu"_s, u"mf-a"_s);
    const QJsonObject office = *store().currentRecord(u"vuvodozu"_s, u"mf-b"_s);

    const auto redo = StructureRedo::capture(second, store());
    ASSERT_TRUE(redo.has_value());
    EXPECT_TRUE(redo->grouped);
    ASSERT_EQ(redo->entries.size(), 2);
    EXPECT_EQ(redo->entries.at(0).summary, u"Edited notes"_s);
    EXPECT_EQ(redo->entries.at(1).summary, u"Edited subtitle"_s);
    EXPECT_EQ(redo->entries.at(0).target, std::optional(EntryTarget{u"marfold"_s, u"mf-b"_s}));
    EXPECT_EQ(redo->entries.at(1).payload.value(u"before"_s), QJsonValue(QJsonObject{{u"subtitle"_s, QJsonValue::Null}}));
    const QMap<StructureRedo::Key, StructureRedo::Snap> done{
        {{u"vuvodozu"_s, u"mf-a"_s}, {home, 0}}, {{u"vuvodozu"_s, u"mf-b"_s}, {office, 1}}};
    EXPECT_EQ(redo->done, done);
    EXPECT_TRUE(redo->undone.isEmpty());
    // Either entry of the step captures the same step.
    EXPECT_EQ(StructureRedo::capture(first, store()), redo);

    ASSERT_EQ(store().undoAuditEntry(first), std::nullopt);
    StructureRedo filled = *redo;
    StructureRedo::fillUndone(filled, store());
    EXPECT_FALSE(filled.undone.value({u"vuvodozu"_s, u"mf-a"_s}).record->contains(u"subtitle"_s));
    EXPECT_EQ(filled.undone.value({u"vuvodozu"_s, u"mf-b"_s}).record->value(u"notes"_s), QJsonValue(u"Desk"_s));
}

TEST_F(StructureRedoTest, nothingToCaptureWithoutAnUndoableStep)
{
    const QString edited = editFolder(u"mf-b"_s, u"notes"_s, u"Shelf"_s, std::nullopt);
    EXPECT_EQ(StructureRedo::capture(u"log-none"_s, store()), std::nullopt);
    ASSERT_EQ(store().undoAuditEntry(edited), std::nullopt);
    EXPECT_EQ(StructureRedo::capture(edited, store()), std::nullopt);

    // A member whose undo record names no record cannot be redone.
    const QString grouped = editFolder(u"mf-b"_s, u"notes"_s, u"Box"_s, u"grp-2"_s);
    store().change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray log = data.value(u"audit"_s).toArray();
        QJsonObject newest = log.first().toObject();
        QJsonObject undo = newest.value(u"undo"_s).toObject();
        undo.remove(u"id"_s);
        newest.insert(u"undo"_s, undo);
        log.replace(0, newest);
        data.insert(u"audit"_s, log);
        tree.insert(u"data"_s, data);
    });
    EXPECT_EQ(StructureRedo::capture(grouped, store()), std::nullopt);
}

TEST_F(StructureRedoTest, redoOfAGroupPutsTheStepBackAsANewGroup)
{
    editFolder(u"mf-b"_s, u"notes"_s, u"Shelf"_s, u"grp-1"_s);
    const QString deleted = deleteAccount(u"acc-2"_s, u"grp-1"_s);
    const QJsonObject done = records();

    const StructureRedo redo = undo(deleted);
    const QJsonObject undone = records();
    EXPECT_NE(undone, done);
    const qsizetype entriesBefore = audit().size();

    ASSERT_EQ(StructureRedo::redo(redo, store()), std::nullopt);
    EXPECT_EQ(records(), done);
    ASSERT_EQ(audit().size(), entriesBefore + 2);
    const QJsonObject newest = audit().at(0).toObject();
    const QJsonObject older = audit().at(1).toObject();
    EXPECT_EQ(newest.value(u"summary"_s), QJsonValue(u"Redid: Deleted account"_s));
    EXPECT_EQ(older.value(u"summary"_s), QJsonValue(u"Redid: Edited notes"_s));
    EXPECT_EQ(newest.value(u"structure"_s), QJsonValue(true));
    EXPECT_EQ(newest.value(u"group"_s), older.value(u"group"_s));
    EXPECT_TRUE(newest.value(u"group"_s).toString().startsWith(u"grp-"_s));
    EXPECT_NE(newest.value(u"group"_s), QJsonValue(u"grp-1"_s));
    EXPECT_EQ(newest.value(u"target"_s), QJsonValue(QJsonObject{{u"kind"_s, u"account"_s}, {u"id"_s, u"acc-2"_s}}));

    // The redone step can be undone again, from either of its entries.
    ASSERT_EQ(store().undoAuditEntry(older.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), undone);
}

TEST_F(StructureRedoTest, redoRefusesAndChangesNothing)
{
    struct Row
    {
        const char *name;
        bool fill;         // the undo's result was remembered
        bool changeLater;  // the notes changed after the undo
        bool viewOnly;
        QString sentence;
    };
    const QList<Row> rows{
        {"incompleteRecord", false, false, false, u"Nothing was recorded to redo."_s},
        {"changedSinceTheUndo", true, true, false, u"It was changed again since. Redoing would overwrite that."_s},
        {"viewOnlyFolder", true, false, true, Store::kViewOnlyRefusal},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        makeFolder(u"Home/Visa"_s);
        const QString renamed = relabel(u"Passport"_s, u"Visa"_s, u"grp-1"_s);
        editFolder(u"mf-b"_s, u"notes"_s, u"Shelf"_s, u"grp-1"_s);
        auto redo = StructureRedo::capture(renamed, store());
        ASSERT_TRUE(redo.has_value());
        ASSERT_EQ(store().undoAuditEntry(renamed), std::nullopt);
        if (row.fill)
            StructureRedo::fillUndone(*redo, store());
        if (row.changeLater)
            setNotes(u"Later"_s);
        if (row.viewOnly)
            store().setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
        const QJsonObject before = store().raw();

        EXPECT_EQ(StructureRedo::redo(*redo, store()), std::optional(row.sentence));
        EXPECT_EQ(store().raw(), before);
        EXPECT_TRUE(hasFolder(u"Home/Passport"_s));
        EXPECT_FALSE(hasFolder(u"Home/Visa"_s));
    }
}

TEST_F(StructureRedoTest, redoRenamesTheFolderOnDiskAgain)
{
    makeFolder(u"Home/Visa"_s);
    const QString renamed = relabel(u"Passport"_s, u"Visa"_s);
    const QJsonObject done = records();
    const StructureRedo redo = undo(renamed);
    ASSERT_TRUE(hasFolder(u"Home/Passport"_s));

    ASSERT_EQ(StructureRedo::redo(redo, store()), std::nullopt);
    EXPECT_EQ(records(), done);
    EXPECT_TRUE(hasFolder(u"Home/Visa"_s));
    EXPECT_FALSE(hasFolder(u"Home/Passport"_s));
    EXPECT_EQ(audit().first().toObject().value(u"undo"_s).toObject().value(u"folderRename"_s),
              QJsonValue(QJsonObject{{u"root"_s, root()}, {u"marfold"_s, u"Home"_s}, {u"from"_s, u"Visa"_s},
                                     {u"to"_s, u"Passport"_s}}));
}

TEST_F(StructureRedoTest, renameOnDiskRefusedLeavesDiskAndDocument)
{
    struct Row
    {
        const char *name;
        bool takeTheName;         // a sibling now holds the edited name
        bool anotherFoldersRoot;  // the account's folders live elsewhere now
        QString sentence;
    };
    const QList<Row> rows{
        {"editedNameTaken", true, false,
         u"A folder called “Visa” already exists next to it. Rename or move that one first."_s},
        {"anotherFoldersRoot", false, true,
         u"That folder was renamed in another place on disk, so it can’t be renamed here."_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        makeFolder(u"Home/Visa"_s);
        const StructureRedo redo = undo(relabel(u"Passport"_s, u"Visa"_s));
        if (row.takeTheName)
            makeFolder(u"Home/visa"_s);
        const QJsonObject before = store().raw();
        const std::optional<QString> foldersRoot =
            row.anotherFoldersRoot ? std::optional(m_dir.filePath(u"elsewhere/slozky"_s)) : std::nullopt;

        EXPECT_EQ(StructureRedo::redo(redo, store(), foldersRoot), std::optional(row.sentence));
        EXPECT_EQ(store().raw(), before);
        EXPECT_TRUE(hasFolder(u"Home/Passport"_s));
    }
}

} // namespace
} // namespace vuvodozu
