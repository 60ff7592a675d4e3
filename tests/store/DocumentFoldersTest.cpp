#include "store/DocumentFolders.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const char *const kDocuments = R"({
    "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
                  "documents": [{"id": "doc-1", "label": "Passport", "status": "missing", "paperId": "pp-1"},
                                {"id": "doc-2", "label": "Tax return", "status": "have"}]},
                 {"id": "mf-b", "name": "Office", "category": "work", "taskIds": [],
                  "documents": [{"id": "doc-3", "label": "Passport copy", "status": "missing", "paperId": "pp-1"}]}],
    "audit": []})";

class DocumentFoldersTest : public test::StoreFixture
{
protected:
    DocumentFoldersTest() : test::StoreFixture(kDocuments) {}

    QString root() const { return QFileInfo(m_store->file()).absolutePath() + u"/slozky"_s; }
    void makeFolder(const QString &path) { ASSERT_TRUE(QDir(root()).mkpath(path)); }
    bool hasFolder(const QString &path) const { return QFileInfo(root() + u'/' + path).isDir(); }
    QStringList homeEntries() const
    {
        return QDir(root() + u"/Home"_s).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QString label(const QString &documentId) const
    {
        for (const QJsonValue &document :
             m_store->currentRecord(u"vuvodozu"_s, u"mf-a"_s)->value(u"documents"_s).toArray()) {
            if (document.toObject().value(u"id"_s) == QJsonValue(documentId))
                return document.toObject().value(u"label"_s).toString();
        }
        return {};
    }
};

TEST_F(DocumentFoldersTest, renameMovesTheFolderAndUndoMovesItBack)
{
    struct Row
    {
        const char *name;
        QString label;
        QString landsAs;
    };
    const QList<Row> rows{
        {"newName", u" Visa "_s, u"Visa"_s},
        // The document itself does not block its own name in another case.
        {"caseOnly", u"passport"_s, u"passport"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        makeFolder(u"Home/Passport"_s);
        makeFolder(u"Home/Tax return"_s);
        const QJsonObject records = this->records();

        const FolderEditOutcome outcome = renameDocument(store(), u"mf-a"_s, u"doc-1"_s, row.label, root());
        ASSERT_EQ(outcome.refusal, std::nullopt);
        ASSERT_TRUE(outcome.entryId.has_value());
        EXPECT_EQ(label(u"doc-1"_s), row.landsAs);
        EXPECT_EQ(homeEntries(), (QStringList{u"Tax return"_s, row.landsAs}));
        const QJsonObject entry = audit().first().toObject();
        EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Edited document: "_s + row.landsAs));
        EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"folderRename"_s),
                  QJsonValue(QJsonObject{{u"root"_s, root()}, {u"marfold"_s, u"Home"_s}, {u"from"_s, row.landsAs},
                                         {u"to"_s, u"Passport"_s}}));

        ASSERT_EQ(store().undoAuditEntry(*outcome.entryId), std::nullopt);
        EXPECT_EQ(this->records(), records);
        EXPECT_EQ(homeEntries(), (QStringList{u"Passport"_s, u"Tax return"_s}));
    }
}

TEST_F(DocumentFoldersTest, aDocumentWithoutAFolderIsRelabelledAlone)
{
    const QJsonObject records = this->records();
    const FolderEditOutcome outcome = renameDocument(store(), u"mf-a"_s, u"doc-1"_s, u"Visa"_s, root());
    ASSERT_TRUE(outcome.entryId.has_value());
    EXPECT_EQ(label(u"doc-1"_s), u"Visa"_s);
    EXPECT_FALSE(audit().first().toObject().value(u"undo"_s).toObject().contains(u"folderRename"_s));
    EXPECT_FALSE(QFileInfo::exists(root()));
    ASSERT_EQ(store().undoAuditEntry(*outcome.entryId), std::nullopt);
    EXPECT_EQ(this->records(), records);
}

TEST_F(DocumentFoldersTest, refusalsChangeNeitherDiskNorDocument)
{
    struct Row
    {
        const char *name;
        QString label;
        bool viewOnly;
        bool siblingOnDisk; // a folder of the new name already sits there
        QString refusal;
    };
    const QList<Row> rows{
        {"otherDocumentInAnotherCase", u"tax RETURN"_s, false, false,
         u"Another document in this folder is already called “tax RETURN”."_s},
        {"otherDocumentWithATrailingSpaceInItsName", u"Tax return  "_s, false, false,
         u"Another document in this folder is already called “Tax return”."_s},
        {"blankLabel", u" \n"_s, false, false, u"Give it a name."_s},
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
        if (row.viewOnly)
            store().setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
        const QJsonObject raw = store().raw();
        const QStringList entries = homeEntries();

        EXPECT_EQ(renameDocument(store(), u"mf-a"_s, u"doc-1"_s, row.label, root()),
                  (FolderEditOutcome{std::nullopt, row.refusal}));
        EXPECT_EQ(store().raw(), raw);
        EXPECT_EQ(homeEntries(), entries);
    }
}

TEST_F(DocumentFoldersTest, theSameLabelWritesNothing)
{
    const QJsonObject raw = store().raw();
    EXPECT_EQ(renameDocument(store(), u"mf-a"_s, u"doc-1"_s, u"Passport\n"_s, root()), FolderEditOutcome{});
    EXPECT_EQ(store().raw(), raw);
}

TEST_F(DocumentFoldersTest, onlyHaveAndMissingOfAPaperAreShared)
{
    struct Row
    {
        const char *name;
        QString documentId;
        QString status;
        std::optional<DocumentStatus> shared;
    };
    const QList<Row> rows{
        {"missingToHave", u"doc-1"_s, u"have"_s, DocumentStatus::have},
        {"sameStatus", u"doc-1"_s, u"missing"_s, std::nullopt},
        {"submittedIsOwnFact", u"doc-1"_s, u"submitted"_s, std::nullopt},
        {"notNeededIsOwnFact", u"doc-1"_s, u"not_needed"_s, std::nullopt},
        {"unknownStatus", u"doc-1"_s, u"lost"_s, std::nullopt},
        {"noPaper", u"doc-2"_s, u"missing"_s, std::nullopt},
        {"noDocument", u"doc-9"_s, u"have"_s, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(documentStatusToShare(store(), u"mf-a"_s, row.documentId, row.status), row.shared);
    }
}

} // namespace
} // namespace vuvodozu
