#include "store/SourceKindChange.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const SourceKindChange &change, std::ostream *os)
{
    *os << "{" << qPrintable(rawValue(change.ref.kind)) << " " << qPrintable(change.ref.marfoldId.value_or(u"-"_s))
        << " " << qPrintable(change.ref.id) << ", entry " << qPrintable(change.entryId.value_or(u"-"_s))
        << ", refusal " << qPrintable(change.refusal.value_or(u"-"_s)) << "}";
}

namespace {

// Home holds one source of most kinds: a link with a note left from an
// earlier kind, a fact without id and one with an id (both bank numbers),
// documents that must stay (paper and attachments, a task, a step needs
// one) and two plain ones. A payment pays from the savings account.
const char *const kSections = R"({
    "vuvodozu": [
        {"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["task-1"],
         "places": [{"id": "place-1", "label": "Office", "address": "Main 1", "workspaceFolder": "ws-1"}],
         "accounts": [{"id": "acct-1", "service": "Mail", "fields": [{"label": "User", "value": "ann"}],
                       "shelf": "account"}],
         "webLinks": [{"id": "link-1", "label": "Utility", "url": "https://water.example", "note": "Old remark",
                       "shelf": "link"}],
         "facts": [{"label": "Rent IBAN", "value": "DE89 3704 0044 0532 0130 00"},
                   {"id": "fact-1", "label": "Savings", "value": "GB82 WEST 1234 5698 7654 32"}],
         "documents": [{"id": "doc-1", "label": "Passport", "status": "have", "paperId": "paper-1",
                        "attachments": [{"kind": "file", "label": "scan.pdf", "url": "file:///docs/scan.pdf"}]},
                       {"id": "doc-2", "label": "Visa", "status": "missing"},
                       {"id": "doc-3", "label": "Lease", "status": "have"},
                       {"id": "doc-4", "label": "Permit", "status": "have", "taskId": "task-1"},
                       {"id": "doc-5", "label": "...", "status": "have"}]},
        {"id": "mf-b", "name": "Trip", "category": "personal", "taskIds": [],
         "places": [{"id": "place-2", "label": "Hotel", "address": ""}]}],
    "accounts": [{"id": "account-1", "purpose": "Rent", "holder": "Ann", "iban": "DE89370400440532013000"},
                 {"id": "account-2", "purpose": "Savings", "iban": "GB82WEST12345698765432"}],
    "costs": [{"id": "cost-1", "label": "Insurance", "payment": {"accountId": "account-2"}}],
    "tasks": [
        {"id": "task-1", "title": "Travel", "category": "personal", "status": "todo", "marfoldId": "mf-a",
         "steps": [{"id": "s1", "title": "Show visa", "documentRef": {"marfoldId": "mf-a", "documentId": "doc-2"}}]}]})";

SourceRef inHome(SourceKind kind, const QString &id)
{
    return SourceRef{kind, u"mf-a"_s, id};
}

SourceRef bank(const QString &id)
{
    return SourceRef{SourceKind::bank, std::nullopt, id};
}

class SourceKindChangeTest : public test::StoreFixture
{
protected:
    SourceKindChangeTest() : test::StoreFixture(kSections) {}

    QString documentsRoot() const { return m_dir.filePath(u"documents"_s); }
    void addFile(const QString &relativePath)
    {
        const QString path = documentsRoot() + u'/' + relativePath;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    QJsonObject folder(const QString &id) const
    {
        for (const QJsonValue &value : data().value(u"vuvodozu"_s).toArray()) {
            if (value.toObject().value(u"id"_s) == QJsonValue(id))
                return value.toObject();
        }
        return {};
    }
    // The record the ref names in the raw tree; empty when it is not there.
    QJsonObject stored(const SourceRef &ref) const
    {
        const QJsonArray list = ref.kind == SourceKind::bank ? data().value(u"accounts"_s).toArray()
                                                             : folder(ref.marfoldId.value_or(QString()))
                                                                   .value(listKey(ref.kind))
                                                                   .toArray();
        for (const QJsonValue &value : list) {
            if (value.toObject().value(u"id"_s) == QJsonValue(ref.id))
                return value.toObject();
        }
        return {};
    }
    QStringList newestSummaries(qsizetype count) const
    {
        QStringList summaries;
        for (qsizetype i = 0; i < count; ++i)
            summaries.append(audit().at(i).toObject().value(u"summary"_s).toString());
        return summaries;
    }
};

TEST_F(SourceKindChangeTest, movesTheRecordToItsNewListAndUndoesExactly)
{
    struct Row
    {
        const char *name;
        SourceRef ref;
        SourceKind kind;
        std::optional<QString> destination;
        std::optional<QString> folderAfter;
        std::optional<QString> idAfter; // none: a new id with the new kind's prefix
        const char *record;             // the record afterwards, without its "id"
        QStringList summaries;          // newest first
        std::optional<QString> gone;    // the folder list that no longer holds the ref
        int undoEntry;                  // which of the step's entries is undone
    };
    const std::vector<Row> rows = {
        {"accountBecomesPersonal", inHome(SourceKind::account, u"acct-1"_s), SourceKind::personal, u"mf-b"_s,
         u"mf-a"_s, u"acct-1"_s,
         R"({"service": "Mail", "fields": [{"label": "User", "value": "ann"}], "shelf": "personal"})",
         {u"Moved Mail from Account or service to Personal detail"_s}, std::nullopt, 0},
        {"placeBecomesPracticalInItsFolder", inHome(SourceKind::place, u"place-1"_s), SourceKind::practical,
         std::nullopt, u"mf-a"_s, u"place-1"_s,
         R"({"label": "Office", "where": "Main 1", "workspaceFolder": "ws-1", "shelf": "practical"})",
         {u"Moved Office from Place to Practical info"_s}, u"places"_s, 0},
        {"linkNoteJoinsThePlaceNote", inHome(SourceKind::link, u"link-1"_s), SourceKind::place, u"mf-a"_s, u"mf-a"_s,
         u"link-1"_s, R"({"label": "Utility", "address": "", "note": "Link: https://water.example\nOld remark"})",
         {u"Moved Utility from Link to Place"_s}, u"webLinks"_s, 0},
        {"placeBecomesPracticalInAnotherFolder", inHome(SourceKind::place, u"place-1"_s), SourceKind::practical,
         u"mf-b"_s, u"mf-b"_s, u"place-1"_s,
         R"({"label": "Office", "where": "Main 1", "workspaceFolder": "ws-1", "shelf": "practical"})",
         {u"Added practical info: Office"_s, u"Moved Office from Place to Practical info"_s}, u"places"_s, 0},
        {"factWithoutIdBecomesBankAccount", inHome(SourceKind::fact, u"label:Rent IBAN"_s), SourceKind::bank,
         std::nullopt, std::nullopt, std::nullopt,
         R"({"purpose": "Rent IBAN", "holder": "", "iban": "DE89370400440532013000"})",
         {u"Added bank account: Rent IBAN"_s, u"Moved Rent IBAN from Other detail to Bank account"_s}, std::nullopt,
         1},
        {"factWithIdKeepsIt", inHome(SourceKind::fact, u"fact-1"_s), SourceKind::bank, std::nullopt, std::nullopt,
         u"fact-1"_s, R"({"purpose": "Savings", "holder": "", "iban": "GB82WEST12345698765432"})",
         {u"Added bank account: Savings"_s, u"Moved Savings from Other detail to Bank account"_s}, u"facts"_s, 0},
        {"bankAccountLandsInTheFirstFolder", bank(u"account-1"_s), SourceKind::place, std::nullopt, u"mf-a"_s,
         u"account-1"_s, R"({"label": "Rent", "address": "", "note": "Holder: Ann\nIBAN: DE89370400440532013000"})",
         {u"Added place: Rent"_s, u"Moved Rent from Bank account to Place"_s}, std::nullopt, 1},
        {"bankAccountBecomesAnAccountElsewhere", bank(u"account-1"_s), SourceKind::account, u"mf-b"_s, u"mf-b"_s,
         u"account-1"_s,
         R"({"service": "Rent", "fields": [{"label": "Holder", "value": "Ann"},
             {"label": "IBAN", "value": "DE89370400440532013000"}], "shelf": "account"})",
         {u"Added account or service: Rent"_s, u"Moved Rent from Bank account to Account or service"_s},
         std::nullopt, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromUtf8(row.name));
        const QJsonObject before = records();

        const SourceKindChange changed = changeSourceKind(store(), row.ref, row.kind, row.destination, std::nullopt);
        ASSERT_EQ(changed.refusal, std::nullopt);
        ASSERT_TRUE(changed.entryId.has_value());
        EXPECT_EQ(changed.ref.kind, row.kind);
        EXPECT_EQ(changed.ref.marfoldId, row.folderAfter);
        if (row.idAfter) {
            EXPECT_EQ(changed.ref.id, *row.idAfter);
        } else {
            EXPECT_TRUE(changed.ref.id.startsWith(sourceIdPrefix(row.kind) + u'-')) << changed.ref.id.toStdString();
        }

        QJsonObject expected = test::parseObject(row.record);
        expected.insert(u"id"_s, changed.ref.id);
        EXPECT_EQ(stored(changed.ref), expected);
        if (row.gone || row.ref.kind == SourceKind::bank) {
            EXPECT_EQ(stored(row.ref), QJsonObject());
        }

        // One entry per list written; a two-entry step shares one group.
        const qsizetype count = row.summaries.size();
        EXPECT_EQ(audit().size(), count);
        EXPECT_EQ(newestSummaries(count), row.summaries);
        EXPECT_EQ(audit().first().toObject().value(u"id"_s).toString(), *changed.entryId);
        const QJsonValue group = audit().first().toObject().value(u"group"_s);
        EXPECT_EQ(group.isString(), count == 2);
        for (qsizetype i = 0; i < count; ++i) {
            EXPECT_EQ(audit().at(i).toObject().value(u"structure"_s), QJsonValue(true));
            EXPECT_EQ(audit().at(i).toObject().value(u"group"_s), group);
        }

        const QString undone = audit().at(row.undoEntry).toObject().value(u"id"_s).toString();
        ASSERT_EQ(store().undoAuditEntry(undone), std::nullopt);
        EXPECT_EQ(records(), before);
    }
}

TEST_F(SourceKindChangeTest, aMoveWithinOneFolderKeepsBothListsInOneUndoRecord)
{
    const SourceKindChange changed =
        changeSourceKind(store(), inHome(SourceKind::place, u"place-1"_s), SourceKind::practical, std::nullopt,
                         std::nullopt);
    ASSERT_EQ(changed.refusal, std::nullopt);
    const QJsonObject undo = audit().first().toObject().value(u"undo"_s).toObject();
    const QJsonArray places = test::parseJson(
        R"([{"id": "place-1", "label": "Office", "address": "Main 1", "workspaceFolder": "ws-1"}])").toArray();
    EXPECT_EQ(undo.value(u"before"_s).toObject(),
              (QJsonObject{{u"places"_s, places}, {u"practical"_s, QJsonValue::Null}}));
    EXPECT_EQ(folder(u"mf-a"_s).value(u"places"_s), QJsonValue(QJsonArray()));
}

TEST_F(SourceKindChangeTest, theSameUnshelvedKindChangesNothing)
{
    const QJsonObject before = data();
    const SourceRef ref = inHome(SourceKind::place, u"place-1"_s);
    EXPECT_EQ(changeSourceKind(store(), ref, SourceKind::place, u"mf-b"_s, std::nullopt),
              (SourceKindChange{ref, std::nullopt, std::nullopt}));
    EXPECT_EQ(data(), before);
}

TEST_F(SourceKindChangeTest, refusalsWriteNothing)
{
    struct Row
    {
        const char *name;
        SourceRef ref;
        SourceKind kind;
        std::optional<QString> destination;
        QString refusal;
    };
    const std::vector<Row> rows = {
        {"recordGone", inHome(SourceKind::place, u"place-9"_s), SourceKind::practical, std::nullopt,
         u"That record is gone."_s},
        {"bankAccountGone", bank(u"account-9"_s), SourceKind::place, std::nullopt, u"That record is gone."_s},
        {"bankAccountAPaymentUses", bank(u"account-2"_s), SourceKind::place, std::nullopt,
         u"Still used by Insurance. It stays where it is so that link keeps working."_s},
        {"documentAStepNeeds", inHome(SourceKind::document, u"doc-2"_s), SourceKind::fact, std::nullopt,
         u"Still used by Travel › Show visa. It stays where it is so that link keeps working."_s},
        {"documentWithPaperAndAttachments", inHome(SourceKind::document, u"doc-1"_s), SourceKind::fact, std::nullopt,
         u"This document stays a document: it is linked as the same paper elsewhere, it has attachments."_s},
        {"documentATaskPointsAt", inHome(SourceKind::document, u"doc-4"_s), SourceKind::practical, std::nullopt,
         u"This document stays a document: a task points at it."_s},
        {"contentNotValidForTheNewKind", inHome(SourceKind::place, u"place-1"_s), SourceKind::link, std::nullopt,
         u"It cannot become a link: A link needs a web address that starts with https://."_s},
        {"targetFolderGone", inHome(SourceKind::place, u"place-1"_s), SourceKind::practical, u"mf-x"_s,
         u"That folder is gone."_s},
        {"bankAccountIntoAMissingFolder", bank(u"account-1"_s), SourceKind::place, u"mf-x"_s,
         u"That folder is gone."_s},
    };
    const QJsonObject before = data();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(changeSourceKind(store(), row.ref, row.kind, row.destination, std::nullopt),
                  (SourceKindChange{row.ref, std::nullopt, row.refusal}));
        EXPECT_EQ(data(), before);
    }
}

TEST_F(SourceKindChangeTest, aBankAccountWithNoFolderToGoToAsksForOne)
{
    QTemporaryDir dir;
    auto lone = test::openStoreOn(
        dir.filePath(u"state.json"_s),
        test::documentWithData(test::parseObject(
            R"({"vuvodozu": [], "accounts": [{"id": "account-1", "purpose": "Rent", "iban": "DE89370400440532013000"}]})")),
        &clock);
    const QJsonObject before = lone->raw();
    EXPECT_EQ(changeSourceKind(*lone, bank(u"account-1"_s), SourceKind::place, std::nullopt, std::nullopt).refusal,
              std::optional(u"Pick a folder for it."_s));
    EXPECT_EQ(lone->raw(), before);
}

TEST_F(SourceKindChangeTest, documentStaysForEveryReasonInOrder)
{
    addFile(u"Home/Passport/scan.pdf"_s);
    const QJsonObject record = test::parseObject(
        R"({"id": "doc-1", "label": "Passport", "paperId": "p", "attachments": [{}], "taskId": "task-1"})");
    EXPECT_EQ(documentStaysReasons(inHome(SourceKind::document, u"doc-1"_s), record, documentsRoot(), store()),
              std::optional(u"This document stays a document: it is linked as the same paper elsewhere, it has "
                            u"attachments, a task points at it, it has files in its folder."_s));
    const QJsonObject plain = test::parseObject(R"({"id": "doc-2", "label": "Visa", "paperId": "", "attachments": []})");
    EXPECT_EQ(documentStaysReasons(inHome(SourceKind::document, u"doc-2"_s), plain, documentsRoot(), store()),
              std::nullopt);
}

TEST_F(SourceKindChangeTest, filesInTheDocumentsFolderKeepItADocument)
{
    struct Row
    {
        const char *name;
        QString file; // made under the documents root
        bool root;    // whether the root is given
        SourceRef ref;
        std::optional<QString> refusal;
    };
    const std::vector<Row> rows = {
        {"visibleFile", u"Home/Lease/contract.pdf"_s, true, inHome(SourceKind::document, u"doc-3"_s),
         u"This document stays a document: it has files in its folder."_s},
        {"noRootGiven", u"Home/Lease/contract.pdf"_s, false, inHome(SourceKind::document, u"doc-3"_s), std::nullopt},
        {"hiddenFilesOnly", u"Home/Lease/.DS_Store"_s, true, inHome(SourceKind::document, u"doc-3"_s), std::nullopt},
        // A label with no folder-name form never means the folder's own files.
        {"labelWithoutFolderName", u"Home/other.pdf"_s, true, inHome(SourceKind::document, u"doc-5"_s),
         std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromUtf8(row.name));
        QDir(documentsRoot()).removeRecursively();
        addFile(row.file);
        const QJsonObject before = records();
        const SourceKindChange changed = changeSourceKind(store(), row.ref, SourceKind::fact, std::nullopt,
                                                          row.root ? std::optional(documentsRoot()) : std::nullopt);
        EXPECT_EQ(changed.refusal, row.refusal);
        if (row.refusal) {
            EXPECT_EQ(records(), before);
        } else {
            EXPECT_EQ(stored(changed.ref).value(u"shelf"_s), QJsonValue(u"fact"_s));
        }
    }
}

TEST_F(SourceKindChangeTest, viewOnlyFoldersRefuseEveryPath)
{
    struct Row
    {
        const char *name;
        SourceRef ref;
        SourceKind kind;
        std::optional<QString> destination;
        QString viewOnly;
    };
    const std::vector<Row> rows = {
        {"sameList", inHome(SourceKind::account, u"acct-1"_s), SourceKind::personal, std::nullopt, u"mf-a"_s},
        {"withinFolder", inHome(SourceKind::place, u"place-1"_s), SourceKind::practical, std::nullopt, u"mf-a"_s},
        {"fromViewOnlyFolder", inHome(SourceKind::place, u"place-1"_s), SourceKind::practical, u"mf-b"_s, u"mf-a"_s},
        {"intoViewOnlyFolder", inHome(SourceKind::place, u"place-1"_s), SourceKind::practical, u"mf-b"_s, u"mf-b"_s},
        {"intoBankAccounts", inHome(SourceKind::fact, u"fact-1"_s), SourceKind::bank, std::nullopt, u"mf-a"_s},
        {"outOfBankAccounts", bank(u"account-1"_s), SourceKind::place, u"mf-b"_s, u"mf-b"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString viewOnly = row.viewOnly;
        store().setEditGate([viewOnly](const QString &folderId) -> std::optional<QString> {
            return folderId == viewOnly ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
        const QJsonObject before = data();
        EXPECT_EQ(changeSourceKind(store(), row.ref, row.kind, row.destination, std::nullopt),
                  (SourceKindChange{row.ref, std::nullopt, Store::kViewOnlyRefusal}));
        EXPECT_EQ(data(), before);
    }
}

TEST_F(SourceKindChangeTest, aChangeTheStoreDropsIsReportedNotDone)
{
    store().close();
    for (const auto &[name, ref, kind, destination] :
         {std::tuple{"withinFolder", inHome(SourceKind::place, u"place-1"_s), SourceKind::practical,
                     std::optional<QString>()},
          std::tuple{"betweenFolders", inHome(SourceKind::place, u"place-1"_s), SourceKind::practical,
                     std::optional(u"mf-b"_s)}}) {
        SCOPED_TRACE(name);
        const SourceKindChange changed = changeSourceKind(store(), ref, kind, destination, std::nullopt);
        EXPECT_TRUE(changed.refusal.has_value());
        EXPECT_EQ(changed.entryId, std::nullopt);
        EXPECT_EQ(changed.ref, ref);
    }
}

TEST_F(SourceKindChangeTest, anIdTheLandingListAlreadyHoldsIsNotReused)
{
    store().change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
        QJsonObject trip = folders.at(1).toObject();
        trip.insert(u"practical"_s, test::parseJson(R"([{"id": "place-1", "label": "Taxi", "shelf": "practical"}])"));
        folders.replace(1, trip);
        data.insert(u"vuvodozu"_s, folders);
        tree.insert(u"data"_s, data);
    });
    const SourceKindChange changed = changeSourceKind(store(), inHome(SourceKind::place, u"place-1"_s),
                                                      SourceKind::practical, u"mf-b"_s, std::nullopt);
    ASSERT_EQ(changed.refusal, std::nullopt);
    EXPECT_NE(changed.ref.id, u"place-1"_s);
    EXPECT_TRUE(changed.ref.id.startsWith(u"practical-"_s));
    EXPECT_EQ(stored(changed.ref).value(u"label"_s), QJsonValue(u"Office"_s));
    EXPECT_EQ(stored(SourceRef{SourceKind::practical, u"mf-b"_s, u"place-1"_s}).value(u"label"_s),
              QJsonValue(u"Taxi"_s));
}

} // namespace
} // namespace vuvodozu
