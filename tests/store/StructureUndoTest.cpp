#include "store/StructureUndo.h"

#include "store/RecordReferences.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// Two entries of one folder-structure change and one of another: undoing
// either entry of the group puts both records back, as one step.
const char *const kData = R"({
    "tasks": [{"id": "task-1", "title": "Buy gouda", "category": "work", "status": "todo", "marfoldId": "mf-b"},
              {"id": "task-2", "title": "Call Eva", "category": "work", "status": "todo"}],
    "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": []},
                 {"id": "mf-b", "name": "Office", "category": "work", "taskIds": ["task-1"]}],
    "audit": [
        {"id": "log-3", "at": "2024-03-05T14:06:00Z", "summary": "Renamed task", "structure": true,
         "undo": {"how": "field", "list": "tasks", "id": "task-2", "before": {"title": "Call Ann"}, "after": {"title": "Call Eva"}}},
        {"id": "log-2", "at": "2024-03-05T14:05:00Z", "summary": "Moved task", "structure": true, "group": "grp-1",
         "undo": {"how": "field", "list": "tasks", "id": "task-1", "before": {"marfoldId": "mf-a"}, "after": {"marfoldId": "mf-b"},
                  "relink": [{"key": "taskIds", "value": "task-1", "from": "mf-a", "to": "mf-b"}]}},
        {"id": "log-1", "at": "2024-03-05T14:05:00Z", "summary": "Renamed folder", "structure": true, "group": "grp-1",
         "undo": {"how": "field", "list": "vuvodozu", "id": "mf-b", "before": {"name": "Work"}, "after": {"name": "Office"}}}]})";

class StructureUndoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_store = test::openStoreOn(m_dir.filePath(u"state.json"_s), test::documentWithData(test::parseObject(kData)),
                                    &clock);
    }
    static QDateTime clock() { return test::utc(2024, 3, 5, 14, 7); }
    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonObject entry(const QString &id) const
    {
        for (const QJsonValue &value : m_store->auditEntries()) {
            if (value.toObject().value(u"id"_s) == QJsonValue(id))
                return value.toObject();
        }
        return {};
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

TEST_F(StructureUndoTest, aGroupIsUndoneTogetherFromAnyOfItsEntries)
{
    for (const QString &picked : {u"log-1"_s, u"log-2"_s}) {
        SCOPED_TRACE(picked.toStdString());
        SetUp();
        ASSERT_EQ(m_store->undoAuditEntry(picked), std::nullopt);

        const QJsonArray folders = data().value(u"vuvodozu"_s).toArray();
        EXPECT_EQ(folders.at(0).toObject().value(u"taskIds"_s), QJsonValue(QJsonArray{u"task-1"_s}));
        EXPECT_EQ(folders.at(1).toObject().value(u"taskIds"_s), QJsonValue(QJsonArray()));
        EXPECT_EQ(folders.at(1).toObject().value(u"name"_s), QJsonValue(u"Work"_s));
        EXPECT_TRUE(entry(u"log-1"_s).contains(u"undoneAt"_s));
        EXPECT_TRUE(entry(u"log-2"_s).contains(u"undoneAt"_s));
        EXPECT_FALSE(entry(u"log-3"_s).contains(u"undoneAt"_s)); // another change
        const QJsonObject undid = m_store->auditEntries().first().toObject();
        EXPECT_EQ(undid.value(u"summary"_s), QJsonValue(u"Undid: "_s + entry(picked).value(u"summary"_s).toString()));
    }
}

TEST_F(StructureUndoTest, oneMemberChangedSinceRefusesTheWholeGroup)
{
    m_store->change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
        QJsonObject office = folders.at(1).toObject();
        office.insert(u"name"_s, u"Studio"_s);
        folders.replace(1, office);
        data.insert(u"vuvodozu"_s, folders);
        tree.insert(u"data"_s, data);
    });
    const QJsonObject before = m_store->raw();

    EXPECT_EQ(m_store->undoRefusal(entry(u"log-2"_s)),
              Store::UndoDecision::refused(u"It was changed again since. Undoing would overwrite that."_s));
    EXPECT_EQ(m_store->undoAuditEntry(u"log-2"_s), u"It was changed again since. Undoing would overwrite that."_s);
    EXPECT_EQ(m_store->raw(), before);
}

TEST_F(StructureUndoTest, anEntryWithoutAGroupIsUndoneAlone)
{
    ASSERT_EQ(m_store->undoAuditEntry(u"log-3"_s), std::nullopt);
    EXPECT_EQ(data().value(u"tasks"_s).toArray().at(1).toObject().value(u"title"_s), QJsonValue(u"Call Ann"_s));
    EXPECT_FALSE(entry(u"log-2"_s).contains(u"undoneAt"_s));
}


// Structure steps that renamed folders on disk; the folders root is "slozky"
// beside the state file.
const char *const kRenames = R"({
    "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-1"],
                  "documents": [{"id": "doc-1", "label": "Passport", "status": "have"}]},
                 {"id": "mf-b", "name": "Office", "category": "work", "taskIds": [], "notes": "Desk"}],
    "tasks": [{"id": "task-1", "title": "Renew", "category": "personal", "status": "todo", "blockedBy": ["task-9"]}],
    "audit": []})";

class StructureUndoStepsTest : public test::StoreFixture
{
protected:
    StructureUndoStepsTest() : test::StoreFixture(kRenames) {}

    QString root() const { return QFileInfo(m_store->file()).absolutePath() + u"/slozky"_s; }
    void makeFolder(const QString &path) { ASSERT_TRUE(QDir(root()).mkpath(path)); }
    bool hasFolder(const QString &path) const { return QFileInfo(root() + u'/' + path).isDir(); }

    // Writes one structure entry the way the folder edits do: the change and
    // its entry in one store edit.
    QString write(const QJsonObject &undo, const std::function<void(QJsonObject &data)> &edit,
                  const std::optional<QString> &group = std::nullopt, const QString &summary = u"Edited"_s)
    {
        store().change([&](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            edit(data);
            store().makeAuditEntry(summary, std::nullopt, u"marfold"_s, u"mf-a"_s, undo, Store::kUndoSizeLimit, true,
                                   data);
            QJsonArray audit = data.value(u"audit"_s).toArray();
            QJsonObject newest = audit.first().toObject();
            newest.insert(u"structure"_s, true);
            if (group)
                newest.insert(u"group"_s, *group);
            audit.replace(0, newest);
            data.insert(u"audit"_s, audit);
            tree.insert(u"data"_s, data);
        });
        return audit().first().toObject().value(u"id"_s).toString();
    }

    // A document label change of folder mf-a that also renamed its folder.
    QString relabel(const QString &from, const QString &to, const std::optional<QString> &group = std::nullopt,
                    const QString &rootPath = {})
    {
        QJsonObject folder = *store().currentRecord(u"vuvodozu"_s, u"mf-a"_s);
        QJsonArray documents = folder.value(u"documents"_s).toArray();
        const QJsonObject undo{
            {u"how"_s, u"field"_s}, {u"list"_s, u"vuvodozu"_s}, {u"id"_s, u"mf-a"_s},
            {u"before"_s, QJsonObject{{u"documents"_s, documents}}},
            {u"folderRename"_s, QJsonObject{{u"root"_s, rootPath.isEmpty() ? root() : rootPath},
                                             {u"marfold"_s, u"Home"_s}, {u"from"_s, to}, {u"to"_s, from}}}};
        QJsonObject document = documents.at(0).toObject();
        document.insert(u"label"_s, to);
        documents.replace(0, document);
        QJsonObject after{{u"documents"_s, documents}};
        QJsonObject withAfter = undo;
        withAfter.insert(u"after"_s, after);
        return write(withAfter, [documents](QJsonObject &data) {
            QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
            QJsonObject home = folders.at(0).toObject();
            home.insert(u"documents"_s, documents);
            folders.replace(0, home);
            data.insert(u"vuvodozu"_s, folders);
        }, group);
    }

    QString editNotes(const QString &notes, const std::optional<QString> &group = std::nullopt)
    {
        const QJsonObject before = *store().currentRecord(u"vuvodozu"_s, u"mf-b"_s);
        const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, u"vuvodozu"_s}, {u"id"_s, u"mf-b"_s},
                               {u"before"_s, Store::fieldSnapshot(before, {u"notes"_s})},
                               {u"after"_s, QJsonObject{{u"notes"_s, notes}}}};
        return write(undo, [notes](QJsonObject &data) {
            QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
            QJsonObject office = folders.at(1).toObject();
            office.insert(u"notes"_s, notes);
            folders.replace(1, office);
            data.insert(u"vuvodozu"_s, folders);
        }, group);
    }

    void setNotesBehindTheUndo(const QString &notes)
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

    QJsonObject entry(const QString &id) const
    {
        return RecordReferences::objectWithId(audit(), id).value_or(QJsonObject());
    }
};

TEST_F(StructureUndoStepsTest, refusesWhatCannotBeUndone)
{
    const QString first = editNotes(u"Shelf"_s, u"grp-1"_s);
    const QJsonObject records = this->records();
    EXPECT_EQ(undoStructureChange(store(), u"log-none"_s, root()), u"That entry is gone."_s);
    ASSERT_EQ(store().undoAuditEntry(first), std::nullopt);
    EXPECT_EQ(undoStructureChange(store(), first, root()), u"Already undone."_s);
    EXPECT_EQ(store().undoAuditEntry(first), u"Already undone."_s);
    EXPECT_NE(this->records(), records);
}

TEST_F(StructureUndoStepsTest, aGroupOfThreeWithOneUndoneUndoesTheOtherTwo)
{
    const QString first = editNotes(u"Shelf"_s, u"grp-1"_s);
    const QString second = editNotes(u"Drawer"_s, u"grp-1"_s);
    const QString third = editNotes(u"Box"_s, u"grp-1"_s);
    // The newest alone was undone by an older version of the program.
    store().change([third](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray log = data.value(u"audit"_s).toArray();
        QJsonObject newest = log.first().toObject();
        newest.insert(u"undoneAt"_s, u"2024-03-05T14:06:00Z"_s);
        log.replace(0, newest);
        data.insert(u"audit"_s, log);
        tree.insert(u"data"_s, data);
    });
    setNotesBehindTheUndo(u"Drawer"_s);

    EXPECT_EQ(store().undoAuditEntry(third), u"Already undone."_s);
    ASSERT_EQ(store().undoAuditEntry(first), std::nullopt);
    EXPECT_EQ(store().currentRecord(u"vuvodozu"_s, u"mf-b"_s)->value(u"notes"_s), QJsonValue(u"Desk"_s));
    EXPECT_TRUE(entry(second).contains(u"undoneAt"_s));
    EXPECT_FALSE(entry(second).contains(u"undo"_s));
    EXPECT_EQ(audit().first().toObject().value(u"summary"_s), QJsonValue(u"Undid: Edited"_s));
    EXPECT_FALSE(audit().first().toObject().contains(u"structure"_s));
}

TEST_F(StructureUndoStepsTest, aMemberWithoutUndoRecordRenamesNothing)
{
    makeFolder(u"Home/Visa"_s);
    relabel(u"Passport"_s, u"Visa"_s, u"grp-1"_s);
    const QString plain = write(QJsonObject(), [](QJsonObject &) {}, u"grp-1"_s);
    store().change([plain](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray log = data.value(u"audit"_s).toArray();
        QJsonObject newest = log.first().toObject();
        newest.remove(u"undo"_s);
        log.replace(0, newest);
        data.insert(u"audit"_s, log);
        tree.insert(u"data"_s, data);
    });
    const QJsonObject before = store().raw();

    EXPECT_EQ(undoStructureChange(store(), plain, root()), u"Nothing was recorded to put back."_s);
    EXPECT_TRUE(hasFolder(u"Home/Visa"_s));
    EXPECT_EQ(store().raw(), before);
}

TEST_F(StructureUndoStepsTest, undoRenamesTheFolderBackAndRestoresTheData)
{
    const QJsonObject records = this->records();
    makeFolder(u"Home/Visa"_s);
    const QString id = relabel(u"Passport"_s, u"Visa"_s);

    ASSERT_EQ(store().undoAuditEntry(id), std::nullopt);
    EXPECT_EQ(this->records(), records);
    EXPECT_TRUE(hasFolder(u"Home/Passport"_s));
    EXPECT_FALSE(hasFolder(u"Home/Visa"_s));
}

TEST_F(StructureUndoStepsTest, aFolderMovedAwayStillLetsTheDataBack)
{
    const QJsonObject records = this->records();
    const QString id = relabel(u"Passport"_s, u"Visa"_s);
    ASSERT_EQ(store().undoAuditEntry(id), std::nullopt);
    EXPECT_EQ(this->records(), records);
    EXPECT_FALSE(QFileInfo::exists(root()));
}

TEST_F(StructureUndoStepsTest, refusalsLeaveDiskAndDocumentAsTheyWere)
{
    struct Row
    {
        const char *name;
        bool takeOldName;  // a sibling now holds the old name
        bool changeLater;  // the notes were changed after the step
        bool otherRoot;    // the step was recorded under another folders root
        bool viewOnly;
        QString sentence;
    };
    const QList<Row> rows{
        {"oldNameTaken", true, false, false, false,
         u"A folder called “Passport” already exists next to it. Rename or move that one first."_s},
        {"documentRefusesAfterTwoRenames", false, true, false, false,
         u"It was changed again since. Undoing would overwrite that."_s},
        {"anotherFoldersRoot", false, false, true, false,
         u"That folder was renamed in another place on disk, so it can’t be renamed here."_s},
        {"viewOnlyFolder", false, false, false, true, Store::kViewOnlyRefusal},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        makeFolder(u"Home/Visa"_s);
        makeFolder(u"Home/Cards"_s);
        const QString elsewhere = m_dir.filePath(u"elsewhere"_s);
        relabel(u"Passport"_s, u"Visa"_s, u"grp-1"_s, row.otherRoot ? elsewhere : QString());
        relabel(u"Bank card"_s, u"Cards"_s, u"grp-1"_s);
        const QString notes = editNotes(u"Shelf"_s, u"grp-1"_s);
        if (row.takeOldName)
            makeFolder(u"Home/passport"_s);
        if (row.changeLater)
            setNotesBehindTheUndo(u"Later"_s);
        if (row.viewOnly)
            store().setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
        const QJsonObject before = store().raw();

        EXPECT_EQ(store().undoAuditEntry(notes), std::optional(row.sentence));
        EXPECT_EQ(store().raw(), before);
        EXPECT_TRUE(hasFolder(u"Home/Visa"_s));
        EXPECT_TRUE(hasFolder(u"Home/Cards"_s));
        EXPECT_FALSE(hasFolder(u"Home/Bank card"_s));
    }
}

TEST(StructureUndoRecords, putBackEachKindOrRefuse)
{
    const QJsonObject data = test::parseObject(R"({
        "vuvodozu": [{"id": "mf-a", "name": "Home", "places": [{"id": "pl-1"}]}],
        "accounts": [{"id": "acc-1", "iban": "X"}],
        "tasks": [{"id": "task-1", "blockedBy": ["acc-2"]}, {"id": "task-2", "blockedBy": ["t", "acc-2"]}]})");
    struct Row
    {
        const char *name;
        const char *undo;
        std::optional<QString> refusal;
        const char *expected; // the data afterwards; empty when refused
    };
    const QList<Row> rows{
        {"fieldRemovesKeyThatWasAbsent",
         R"({"how": "field", "list": "vuvodozu", "id": "mf-a", "before": {"places": null}, "after": {"places": [{"id": "pl-1"}]}})",
         std::nullopt,
         R"({"vuvodozu": [{"id": "mf-a", "name": "Home"}], "accounts": [{"id": "acc-1", "iban": "X"}],
             "tasks": [{"id": "task-1", "blockedBy": ["acc-2"]}, {"id": "task-2", "blockedBy": ["t", "acc-2"]}]})"},
        {"fieldChangedSince",
         R"({"how": "field", "list": "vuvodozu", "id": "mf-a", "before": {"name": "Old"}, "after": {"name": "New"}})",
         u"It was changed again since. Undoing would overwrite that."_s, ""},
        {"fieldWithoutAfter", R"({"how": "field", "list": "vuvodozu", "id": "mf-a", "before": {"name": "Old"}})",
         u"It was changed again since. Undoing would overwrite that."_s, ""},
        {"fieldRecordGone", R"({"how": "field", "list": "vuvodozu", "id": "mf-z", "before": {}, "after": {}})",
         u"That record no longer exists."_s, ""},
        {"removedRecordAppendedWhenIndexIsPastTheEnd",
         R"({"how": "record", "list": "accounts", "id": "acc-2", "before": {"id": "acc-2"}, "at": 7})", std::nullopt,
         R"({"vuvodozu": [{"id": "mf-a", "name": "Home", "places": [{"id": "pl-1"}]}],
             "accounts": [{"id": "acc-1", "iban": "X"}, {"id": "acc-2"}],
             "tasks": [{"id": "task-1", "blockedBy": ["acc-2"]}, {"id": "task-2", "blockedBy": ["t", "acc-2"]}]})"},
        {"removedRecordIdReused", R"({"how": "record", "list": "accounts", "id": "acc-1", "before": {"id": "acc-1"}})",
         u"Something with that id exists again."_s, ""},
        {"removedRecordWithoutCopy", R"({"how": "record", "list": "accounts", "id": "acc-2"})",
         u"Nothing to put back."_s, ""},
        {"createdAlreadyDeleted", R"({"how": "created", "list": "accounts", "id": "acc-9", "after": {"id": "acc-9"}})",
         std::nullopt,
         R"({"vuvodozu": [{"id": "mf-a", "name": "Home", "places": [{"id": "pl-1"}]}],
             "accounts": [{"id": "acc-1", "iban": "X"}],
             "tasks": [{"id": "task-1", "blockedBy": ["acc-2"]}, {"id": "task-2", "blockedBy": ["t", "acc-2"]}]})"},
        {"createdChangedSince", R"({"how": "created", "list": "accounts", "id": "acc-1", "after": {"id": "acc-1"}})",
         u"It was changed since. Delete it instead."_s, ""},
        {"createdTakesItsReferencesBack",
         R"({"how": "created", "list": "accounts", "id": "acc-1", "after": {"id": "acc-1", "iban": "X"},
             "refs": [{"list": "tasks", "id": "task-1", "key": "blockedBy", "value": "acc-2", "fresh": true},
                      {"list": "tasks", "id": "task-2", "key": "blockedBy", "value": "acc-2", "fresh": true}]})",
         std::nullopt,
         R"({"vuvodozu": [{"id": "mf-a", "name": "Home", "places": [{"id": "pl-1"}]}], "accounts": [],
             "tasks": [{"id": "task-1"}, {"id": "task-2", "blockedBy": ["t"]}]})"},
        {"unknownKind", R"({"how": "moved", "list": "accounts", "id": "acc-1"})",
         u"Nothing was recorded to put back."_s, ""},
        {"noList", R"({"how": "field", "id": "acc-1"})", u"Nothing was recorded to put back."_s, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject changed = data;
        EXPECT_EQ(applyStructureUndo({test::parseObject(row.undo)}, changed), row.refusal);
        if (!row.refusal) {
            EXPECT_EQ(changed, test::parseObject(row.expected));
        }
    }
}

TEST_F(StructureUndoStepsTest, tooLargeRecordCannotBeUndone)
{
    const QString id = write(QJsonObject{{u"how"_s, u"field"_s}, {u"list"_s, u"vuvodozu"_s}, {u"id"_s, u"mf-b"_s},
                                         {u"before"_s, QJsonObject{{u"notes"_s, QString(40000, u'x')}}}},
                             [](QJsonObject &) {});
    EXPECT_EQ(store().undoRefusal(entry(id)), Store::UndoDecision::refused(u"Too large to keep a copy of."_s));
    EXPECT_EQ(store().undoAuditEntry(id), u"Too large to keep a copy of."_s);
}

} // namespace
} // namespace vuvodozu
