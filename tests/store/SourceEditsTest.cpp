#include "store/SourceEdits.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// A folder with a fact stored without an id, a link, a place and a document
// that two steps of one task need; a second folder to be deleted.
const char *const kSections = R"({
    "vuvodozu": [
        {"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-1"],
         "facts": [{"label": "Gate code", "value": "1234"}],
         "webLinks": [{"id": "link-1", "label": "Utility", "url": "https://water.example", "shelf": "link"}],
         "places": [{"id": "place-1", "label": "Office", "address": "Main 1", "workspaceFolder": "ws-1"}],
         "documents": [{"id": "doc-1", "label": "Passport", "status": "have"},
                       {"id": "doc-2", "label": "Visa", "status": "missing"}]},
        {"id": "mf-b", "name": "Trip", "category": "personal", "taskIds": [],
         "places": [{"id": "place-2", "label": "Hotel", "address": ""}]}],
    "tasks": [
        {"id": "task-1", "title": "Travel", "category": "personal", "status": "todo", "marfoldId": "mf-a",
         "steps": [{"id": "s1", "title": "Show passport", "documentRef": {"marfoldId": "mf-a", "documentId": "doc-1"}},
                   {"id": "s2", "title": "Renew passport", "documentRef": {"marfoldId": "mf-a", "documentId": "doc-1"}}]}]})";

SourceDraft labelled(const QString &label)
{
    SourceDraft draft;
    draft.label = label;
    return draft;
}

class SourceEditsTest : public test::StoreFixture
{
protected:
    SourceEditsTest() : test::StoreFixture(kSections) {}

    QJsonObject folder(const QString &id) const
    {
        for (const QJsonValue &value : data().value(u"vuvodozu"_s).toArray()) {
            if (value.toObject().value(u"id"_s) == QJsonValue(id))
                return value.toObject();
        }
        return {};
    }
    QJsonArray list(const QString &folderId, const QString &key) const { return folder(folderId).value(key).toArray(); }
    QString newestSummary() const { return audit().first().toObject().value(u"summary"_s).toString(); }
    void removeFolder(const QString &id)
    {
        store().change([id](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
            for (qsizetype i = 0; i < folders.size(); ++i) {
                if (folders.at(i).toObject().value(u"id"_s) == QJsonValue(id))
                    folders.removeAt(i--);
            }
            data.insert(u"vuvodozu"_s, folders);
            tree.insert(u"data"_s, data);
        });
    }
};

TEST_F(SourceEditsTest, addingWritesTheRecordWithItsShelfAndUndoesExactly)
{
    struct Row
    {
        const char *name;
        SourceKind kind;
        SourceDraft draft;
        QString key;
        std::optional<QString> shelf;
        QString summary;
    };
    SourceDraft link = labelled(u" Bank "_s);
    link.url = u"https://bank.example"_s;
    const std::vector<Row> rows = {
        {"practical", SourceKind::practical, labelled(u"Pharmacy"_s), u"practical"_s, u"practical"_s,
         u"Added practical info: Pharmacy"_s},
        {"place", SourceKind::place, labelled(u"Gym"_s), u"places"_s, std::nullopt, u"Added place: Gym"_s},
        {"account", SourceKind::account, labelled(u"Mail"_s), u"accounts"_s, u"account"_s,
         u"Added account or service: Mail"_s},
        {"personal", SourceKind::personal, labelled(u"ID card"_s), u"accounts"_s, u"personal"_s,
         u"Added personal detail: ID card"_s},
        {"link", SourceKind::link, link, u"webLinks"_s, u"link"_s, u"Added link: Bank"_s},
        {"document", SourceKind::document, labelled(u"Ticket"_s), u"documents"_s, std::nullopt,
         u"Added document: Ticket"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromUtf8(row.name));
        const QJsonObject before = records();
        const SourceAddOutcome added = addSource(store(), row.kind, u"mf-a"_s, row.draft);
        ASSERT_EQ(added.refusal, std::nullopt);
        ASSERT_TRUE(added.ref && added.entryId);
        EXPECT_EQ(added.ref->kind, row.kind);
        EXPECT_EQ(added.ref->marfoldId, std::optional(u"mf-a"_s));
        EXPECT_TRUE(added.ref->id.startsWith(sourceIdPrefix(row.kind) + u"-"_s));

        const QJsonObject stored = list(u"mf-a"_s, row.key).last().toObject();
        EXPECT_EQ(stored.value(u"id"_s).toString(), added.ref->id);
        const QJsonValue shelf = stored.value(u"shelf"_s);
        EXPECT_EQ(shelf.isString() ? std::optional(shelf.toString()) : std::nullopt, row.shelf);
        EXPECT_EQ(newestSummary(), row.summary);
        EXPECT_EQ(sourceDraft(store(), *added.ref), SourceDraft::fromRecord(stored, row.kind));

        ASSERT_EQ(store().undoAuditEntry(*added.entryId), std::nullopt);
        EXPECT_EQ(records(), before);
    }
}

TEST_F(SourceEditsTest, addingIsRefusedWithoutWriting)
{
    struct Row
    {
        const char *name;
        SourceKind kind;
        std::optional<QString> folder;
        SourceDraft draft;
        QString refusal;
    };
    SourceDraft unnamedLink;
    unnamedLink.url = u"https://bank.example"_s;
    const std::vector<Row> rows = {
        {"emptyLabel", SourceKind::link, u"mf-a"_s, unnamedLink, u"Give it a name."_s},
        {"linkWithoutAddress", SourceKind::link, u"mf-a"_s, labelled(u"Bank"_s),
         u"A link needs a web address that starts with https://."_s},
        {"noFolder", SourceKind::place, std::nullopt, labelled(u"Gym"_s), u"Pick a folder for it."_s},
        {"folderGone", SourceKind::place, u"mf-x"_s, labelled(u"Gym"_s), u"That folder is gone."_s},
    };
    const QJsonObject before = data();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const SourceAddOutcome added = addSource(store(), row.kind, row.folder, row.draft);
        EXPECT_EQ(added, (SourceAddOutcome{std::nullopt, std::nullopt, row.refusal}));
        EXPECT_EQ(data(), before);
    }
}

TEST_F(SourceEditsTest, bankAccountsAreAddedOutsideFolders)
{
    SourceDraft draft = labelled(u"Rent"_s);
    draft.iban = u"DE89370400440532013000"_s;
    const SourceAddOutcome added = addSource(store(), SourceKind::bank, u"mf-a"_s, draft);
    ASSERT_TRUE(added.ref.has_value()) << added.refusal.value_or(QString()).toStdString();
    EXPECT_EQ(added.ref->marfoldId, std::nullopt);
    EXPECT_EQ(data().value(u"accounts"_s).toArray().size(), 1);
    EXPECT_EQ(sourceDraft(store(), *added.ref)->iban, u"DE89370400440532013000"_s);
}

TEST_F(SourceEditsTest, editingAFactWithoutIdFindsItByLabelAndKeepsItWithoutId)
{
    const QJsonObject before = records();
    const SourceRef ref{SourceKind::fact, u"mf-a"_s, u"label:Gate code"_s};
    SourceDraft draft = *sourceDraft(store(), ref);
    draft.value = u" 9876 "_s;
    const FolderEditOutcome edited = editSource(store(), ref, draft);
    ASSERT_EQ(edited.refusal, std::nullopt);
    EXPECT_EQ(list(u"mf-a"_s, u"facts"_s).first().toObject(),
              (QJsonObject{{u"label"_s, u"Gate code"_s}, {u"value"_s, u"9876"_s}}));
    EXPECT_EQ(newestSummary(), u"Edited other detail: Gate code"_s);
    ASSERT_EQ(store().undoAuditEntry(*edited.entryId), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(SourceEditsTest, editingKeepsKeysTheDraftDoesNotManage)
{
    const SourceRef ref{SourceKind::place, u"mf-a"_s, u"place-1"_s};
    SourceDraft draft = *sourceDraft(store(), ref);
    draft.label = u"Head office"_s;
    ASSERT_EQ(editSource(store(), ref, draft).refusal, std::nullopt);
    EXPECT_EQ(list(u"mf-a"_s, u"places"_s).first().toObject(),
              test::parseObject(R"({"id": "place-1", "label": "Head office", "address": "Main 1", "workspaceFolder": "ws-1"})"));

    const SourceRef linkRef{SourceKind::link, u"mf-a"_s, u"link-1"_s};
    SourceDraft link = *sourceDraft(store(), linkRef);
    link.label = u"Water"_s;
    ASSERT_EQ(editSource(store(), linkRef, link).refusal, std::nullopt);
    EXPECT_EQ(newestSummary(), u"Edited link: Water"_s);
}

TEST_F(SourceEditsTest, editingAndDeletingAreRefusedWithoutWriting)
{
    struct Row
    {
        const char *name;
        SourceRef ref;
        bool remove; // delete rather than edit
        QString refusal;
    };
    const std::vector<Row> rows = {
        {"editFolderGone", {SourceKind::place, u"mf-x"_s, u"place-1"_s}, false, u"That folder is gone."_s},
        {"editRecordGone", {SourceKind::place, u"mf-a"_s, u"place-9"_s}, false, u"That record is gone."_s},
        {"deleteRecordGone", {SourceKind::place, u"mf-a"_s, u"place-9"_s}, true, u"That record is gone."_s},
        {"deleteWithoutFolder", {SourceKind::place, std::nullopt, u"place-1"_s}, true, u"That folder is gone."_s},
        {"documentStillUsed", {SourceKind::document, u"mf-a"_s, u"doc-1"_s}, true,
         u"Still used by Travel › Show passport, Travel › Renew passport. Remove it there first."_s},
    };
    const QJsonObject before = data();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const FolderEditOutcome outcome =
            row.remove ? deleteSource(store(), row.ref, false) : editSource(store(), row.ref, labelled(u"Gym"_s));
        EXPECT_EQ(outcome, (FolderEditOutcome{std::nullopt, row.refusal}));
        EXPECT_EQ(data(), before);
    }
}

TEST_F(SourceEditsTest, deletingRemovesTheRecordAndUndoPutsItBack)
{
    const QJsonObject before = records();
    const FolderEditOutcome deleted = deleteSource(store(), {SourceKind::document, u"mf-a"_s, u"doc-2"_s}, false);
    ASSERT_EQ(deleted.refusal, std::nullopt);
    EXPECT_EQ(list(u"mf-a"_s, u"documents"_s).size(), 1);
    EXPECT_EQ(newestSummary(), u"Deleted document: Visa"_s);
    ASSERT_EQ(store().undoAuditEntry(*deleted.entryId), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(SourceEditsTest, deletingFromAFolderDeletedMeanwhileIsRefused)
{
    removeFolder(u"mf-b"_s);
    const QJsonObject before = data();
    EXPECT_EQ(deleteSource(store(), {SourceKind::place, u"mf-b"_s, u"place-2"_s}, false),
              (FolderEditOutcome{std::nullopt, u"That folder is gone."_s}));
    EXPECT_EQ(data(), before);
}

TEST_F(SourceEditsTest, undoingAnAddedPlaceAfterAnotherIsRefused)
{
    const SourceAddOutcome first = addSource(store(), SourceKind::place, u"mf-a"_s, labelled(u"Gym"_s));
    ASSERT_TRUE(first.entryId.has_value());
    ASSERT_TRUE(addSource(store(), SourceKind::place, u"mf-a"_s, labelled(u"Pool"_s)).entryId.has_value());
    EXPECT_EQ(store().undoAuditEntry(*first.entryId), u"It was changed again since. Undoing would overwrite that."_s);
}

TEST_F(SourceEditsTest, aViewOnlyFolderRefusesEveryEdit)
{
    store().setEditGate([](const QString &folderId) {
        return folderId == u"mf-a"_s ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
    });
    const QJsonObject before = data();
    EXPECT_EQ(addSource(store(), SourceKind::place, u"mf-a"_s, labelled(u"Gym"_s)).refusal, Store::kViewOnlyRefusal);
    EXPECT_EQ(editSource(store(), {SourceKind::place, u"mf-a"_s, u"place-1"_s}, labelled(u"Gym"_s)).refusal,
              Store::kViewOnlyRefusal);
    EXPECT_EQ(deleteSource(store(), {SourceKind::place, u"mf-a"_s, u"place-1"_s}, false).refusal,
              Store::kViewOnlyRefusal);
    EXPECT_EQ(data(), before);
    // Other folders stay editable.
    EXPECT_EQ(deleteSource(store(), {SourceKind::place, u"mf-b"_s, u"place-2"_s}, false).refusal, std::nullopt);
}

// Home's passport is the same paper as Office's copy and Trip's handed-in
// one; Home's tax return belongs to no paper.
const char *const kPapers = R"({
    "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
                  "documents": [{"id": "doc-1", "label": "Passport", "status": "missing", "paperId": "pp-1"},
                                {"id": "doc-2", "label": "Tax return", "status": "have"}]},
                 {"id": "mf-b", "name": "Office", "category": "work", "taskIds": [],
                  "documents": [{"id": "doc-3", "label": "Passport copy", "status": "missing", "paperId": "pp-1"}]},
                 {"id": "mf-c", "name": "Trip", "category": "personal", "taskIds": [],
                  "documents": [{"id": "doc-4", "label": "Passport", "status": "submitted", "paperId": "pp-1"}]}],
    "audit": []})";

class SourceDocumentStepsTest : public test::StoreFixture
{
protected:
    SourceDocumentStepsTest() : test::StoreFixture(kPapers) {}

    QString root() const { return QFileInfo(m_store->file()).absolutePath() + u"/slozky"_s; }
    void makeFolder(const QString &path) { ASSERT_TRUE(QDir(root()).mkpath(path)); }
    QStringList homeEntries() const
    {
        return QDir(root() + u"/Home"_s).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QJsonObject document(const QString &folderId, const QString &documentId) const
    {
        for (const QJsonValue &value : record(u"vuvodozu"_s, folderId).value(u"documents"_s).toArray()) {
            if (value.toObject().value(u"id"_s) == QJsonValue(documentId))
                return value.toObject();
        }
        return {};
    }
    // The document's own editing form with the given label and status.
    SourceDraft draftOf(const QString &documentId, const QString &label, const QString &status = {})
    {
        SourceDraft draft = *sourceDraft(store(), passportRef(documentId));
        draft.label = label;
        if (!status.isEmpty())
            draft.status = status;
        return draft;
    }
    static SourceRef passportRef(const QString &documentId = u"doc-1"_s)
    {
        return SourceRef{SourceKind::document, u"mf-a"_s, documentId};
    }
};

TEST_F(SourceDocumentStepsTest, theDocumentFolderFollowsItsNewLabelAndUndoMovesItBack)
{
    struct Row
    {
        const char *name;
        QString label;
        QString landsAs;
    };
    const std::vector<Row> rows{
        {"newName", u" Visa "_s, u"Visa"_s},
        // The document itself does not block its own name in another case.
        {"caseOnly", u"passport"_s, u"passport"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        makeFolder(u"Home/Passport"_s);
        makeFolder(u"Home/Tax return"_s);
        const QJsonObject before = records();

        const FolderEditOutcome outcome = editSource(store(), passportRef(), draftOf(u"doc-1"_s, row.label), root());
        ASSERT_EQ(outcome.refusal, std::nullopt);
        ASSERT_TRUE(outcome.entryId.has_value());
        EXPECT_EQ(document(u"mf-a"_s, u"doc-1"_s).value(u"label"_s), QJsonValue(row.landsAs));
        EXPECT_EQ(homeEntries(), (QStringList{u"Tax return"_s, row.landsAs}));
        EXPECT_EQ(newestEntry().value(u"undo"_s).toObject().value(u"folderRename"_s),
                  QJsonValue(QJsonObject{{u"root"_s, root()}, {u"marfold"_s, u"Home"_s}, {u"from"_s, row.landsAs},
                                         {u"to"_s, u"Passport"_s}}));

        ASSERT_EQ(store().undoAuditEntry(*outcome.entryId), std::nullopt);
        EXPECT_EQ(records(), before);
        EXPECT_EQ(homeEntries(), (QStringList{u"Passport"_s, u"Tax return"_s}));
    }
}

TEST_F(SourceDocumentStepsTest, refusalsLeaveDiskAndDocumentAsTheyWere)
{
    struct Row
    {
        const char *name;
        QString label;
        bool viewOnly;
        bool siblingOnDisk; // a folder of the new name already sits there
        QString refusal;
    };
    const std::vector<Row> rows{
        {"otherDocumentInAnotherCase", u"tax RETURN"_s, false, false,
         u"Another document in this folder is already called “tax RETURN”."_s},
        {"otherDocumentWithATrailingSpace", u"Tax return  "_s, false, false,
         u"Another document in this folder is already called “Tax return”."_s},
        {"viewOnlyFolder", u"Visa"_s, true, false, Store::kViewOnlyRefusal},
        {"folderOfTheNameOnDisk", u"Visa"_s, false, true,
         u"A folder called “Visa” already exists next to it. Rename or move that one first."_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        makeFolder(u"Home/Passport"_s);
        if (row.siblingOnDisk)
            makeFolder(u"Home/visa"_s);
        const SourceDraft draft = draftOf(u"doc-1"_s, row.label);
        if (row.viewOnly)
            store().setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
        const QJsonObject raw = store().raw();
        const QStringList entries = homeEntries();

        EXPECT_EQ(editSource(store(), passportRef(), draft, root()), (FolderEditOutcome{std::nullopt, row.refusal}));
        EXPECT_EQ(store().raw(), raw);
        EXPECT_EQ(homeEntries(), entries);
    }
}

TEST_F(SourceDocumentStepsTest, aStoreChangeRefusedAfterTheRenameMovesTheFolderBack)
{
    makeFolder(u"Home/Passport"_s);
    const SourceDraft draft = draftOf(u"doc-1"_s, u"Visa"_s);
    // The folder turns view-only between the disk step and the store change.
    auto asked = std::make_shared<int>(0);
    store().setEditGate([asked](const QString &) -> std::optional<QString> {
        return ++*asked > 1 ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
    });
    const QJsonObject raw = store().raw();

    EXPECT_EQ(editSource(store(), passportRef(), draft, root()),
              (FolderEditOutcome{std::nullopt, Store::kViewOnlyRefusal}));
    EXPECT_EQ(store().raw(), raw);
    EXPECT_EQ(homeEntries(), QStringList{u"Passport"_s});
}

TEST_F(SourceDocumentStepsTest, withoutAFolderOnDiskOrARootOnlyTheDocumentChanges)
{
    struct Row
    {
        const char *name;
        bool folderOnDisk;
        bool giveRoot;
    };
    const std::vector<Row> rows{
        {"noFolderOnDisk", false, true},
        {"noRootGiven", true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        if (row.folderOnDisk)
            makeFolder(u"Home/Passport"_s);
        const QJsonObject before = records();
        const auto root = row.giveRoot ? std::optional(this->root()) : std::nullopt;

        const FolderEditOutcome outcome = editSource(store(), passportRef(), draftOf(u"doc-1"_s, u"Visa"_s), root);
        ASSERT_TRUE(outcome.entryId.has_value());
        EXPECT_EQ(document(u"mf-a"_s, u"doc-1"_s).value(u"label"_s), QJsonValue(u"Visa"_s));
        EXPECT_FALSE(newestEntry().value(u"undo"_s).toObject().contains(u"folderRename"_s));
        EXPECT_EQ(QFileInfo::exists(this->root()), row.folderOnDisk);
        EXPECT_EQ(homeEntries(), row.folderOnDisk ? QStringList{u"Passport"_s} : QStringList{});
        ASSERT_EQ(store().undoAuditEntry(*outcome.entryId), std::nullopt);
        EXPECT_EQ(records(), before);
    }
}

TEST_F(SourceDocumentStepsTest, haveIsSharedWithTheSamePaperAndEitherEntryUndoesBoth)
{
    struct Row
    {
        const char *name;
        bool undoNewest; // else the document's own entry
    };
    const std::vector<Row> rows{{"undoTheCopy", true}, {"undoTheOwnEntry", false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();

        const FolderEditOutcome outcome =
            editSource(store(), passportRef(), draftOf(u"doc-1"_s, u"Passport"_s, u"have"_s), root());
        ASSERT_EQ(outcome.refusal, std::nullopt);
        EXPECT_EQ(document(u"mf-a"_s, u"doc-1"_s).value(u"status"_s), QJsonValue(u"have"_s));
        EXPECT_EQ(document(u"mf-b"_s, u"doc-3"_s).value(u"status"_s), QJsonValue(u"have"_s));
        // Handed in is a fact about that folder's use of the paper.
        EXPECT_EQ(document(u"mf-c"_s, u"doc-4"_s).value(u"status"_s), QJsonValue(u"submitted"_s));
        ASSERT_EQ(audit().size(), 2);
        const QJsonObject copy = audit().at(0).toObject();
        const QJsonObject own = audit().at(1).toObject();
        EXPECT_EQ(outcome.entryId, copy.value(u"id"_s).toString());
        EXPECT_EQ(copy.value(u"target"_s).toObject().value(u"id"_s), QJsonValue(u"mf-b"_s));
        EXPECT_TRUE(own.value(u"group"_s).toString().startsWith(u"grp"_s));
        EXPECT_EQ(copy.value(u"group"_s), own.value(u"group"_s));

        const QJsonObject undone = row.undoNewest ? copy : own;
        ASSERT_EQ(store().undoAuditEntry(undone.value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(records(), before);
    }
}

TEST_F(SourceDocumentStepsTest, aCopyInAViewOnlyFolderKeepsItsStatus)
{
    store().setEditGate([](const QString &folderId) -> std::optional<QString> {
        return folderId == u"mf-b"_s ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
    });
    const FolderEditOutcome outcome =
        editSource(store(), passportRef(), draftOf(u"doc-1"_s, u"Passport"_s, u"have"_s), root());
    ASSERT_EQ(outcome.refusal, std::nullopt);
    EXPECT_EQ(document(u"mf-a"_s, u"doc-1"_s).value(u"status"_s), QJsonValue(u"have"_s));
    EXPECT_EQ(document(u"mf-b"_s, u"doc-3"_s).value(u"status"_s), QJsonValue(u"missing"_s));
    EXPECT_EQ(audit().size(), 1);
}

TEST_F(SourceDocumentStepsTest, submittedOrAnUnlinkedDocumentSharesNothing)
{
    struct Row
    {
        const char *name;
        QString documentId;
        QString label;
        QString status;
    };
    const std::vector<Row> rows{
        {"submitted", u"doc-1"_s, u"Passport"_s, u"submitted"_s},
        {"noPaper", u"doc-2"_s, u"Tax return"_s, u"missing"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();

        const FolderEditOutcome outcome =
            editSource(store(), passportRef(row.documentId), draftOf(row.documentId, row.label, row.status), root());
        ASSERT_EQ(outcome.refusal, std::nullopt);
        EXPECT_EQ(document(u"mf-a"_s, row.documentId).value(u"status"_s), QJsonValue(row.status));
        EXPECT_EQ(document(u"mf-b"_s, u"doc-3"_s).value(u"status"_s), QJsonValue(u"missing"_s));
        ASSERT_EQ(audit().size(), 1);
        EXPECT_FALSE(newestEntry().contains(u"group"_s));
        ASSERT_EQ(store().undoAuditEntry(*outcome.entryId), std::nullopt);
        EXPECT_EQ(records(), before);
    }
}

} // namespace
} // namespace vuvodozu
