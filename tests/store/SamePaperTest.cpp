#include "store/SamePaper.h"

#include "store/RecordReferences.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <functional>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const SamePaperDocument &document, std::ostream *os)
{
    *os << document.marfoldId.toStdString() << "/" << document.documentId.toStdString() << " \""
        << document.label.toStdString() << "\"";
}

namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);

// Three folders needing a passport; "mf-x" and "mf-y" share one paper with
// the own folder's copy, and "mf-y" already handed its copy in.
const char *const kPassports = R"({"vuvodozu": [
    {"id": "mf-own", "name": "Visa", "category": "work", "taskIds": [],
     "documents": [{"id": "d1", "label": "Passport", "status": "missing", "paperId": "paper-p"},
                   {"id": "d2", "label": "Photo", "status": "missing"}]},
    {"id": "mf-x", "name": "Bank", "category": "work", "taskIds": [],
     "documents": [{"id": "d1", "label": "ID", "status": "missing", "paperId": "paper-p"},
                   {"id": "d3", "label": "Payslip", "status": "missing", "paperId": "paper-q"}]},
    {"id": "mf-y", "name": "Club", "category": "personal", "taskIds": [],
     "documents": [{"id": "d9", "label": "Passport", "status": "submitted", "paperId": "paper-p"},
                   {"id": "d4", "label": "Form", "status": "have", "paperId": ""}]}]})";

class SamePaperTest : public ::testing::Test
{
protected:
    static QDateTime clock() { return kNow; }

    std::unique_ptr<Store> openStore(const char *name, const char *sections = kPassports)
    {
        auto store = test::openStoreOn(m_dir.filePath(QString::fromLatin1(name) + u"/state.json"_s),
                                       test::documentWithData(test::parseObject(sections)), &clock);
        store->setEditGate([](const QString &folder) -> std::optional<QString> {
            return folder == u"mf-shared" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
        return store;
    }

    static QJsonObject data(const Store &store) { return store.raw().value(u"data"_s).toObject(); }
    static QJsonArray audit(const Store &store) { return data(store).value(u"audit"_s).toArray(); }

    // Folder id → its documents' values under key, in order ("-" when absent).
    static QJsonObject documentValues(const Store &store, const QString &key)
    {
        QJsonObject values;
        for (const QJsonValue &folder : data(store).value(u"vuvodozu"_s).toArray()) {
            QJsonArray list;
            for (const QJsonValue &document : folder.toObject().value(u"documents"_s).toArray())
                list.append(document.toObject().value(key).isUndefined() ? QJsonValue(u"-"_s)
                                                                         : document.toObject().value(key));
            values.insert(folder.toObject().value(u"id"_s).toString(), list);
        }
        return values;
    }

    // Puts the folder fields of every entry back, newest first, the way a
    // recorded field change is reversed, and gives the data without the log.
    static QJsonObject dataPutBack(const Store &store)
    {
        QJsonObject rest = data(store);
        QJsonArray folders = rest.value(u"vuvodozu"_s).toArray();
        for (const QJsonValue &entry : rest.take(u"audit"_s).toArray()) {
            const QJsonObject undo = entry.toObject().value(u"undo"_s).toObject();
            EXPECT_EQ(undo.value(u"how"_s), u"field"_s);
            const qsizetype index = RecordReferences::indexOfId(folders, undo.value(u"id"_s).toString());
            QJsonObject folder = folders.at(index).toObject();
            EXPECT_EQ(RecordReferences::textOf(folder, "id"_L1), undo.value(u"id"_s).toString());
            RecordReferences::applyFieldValues(folder, undo.value(u"before"_s).toObject());
            folders.replace(index, folder);
        }
        rest.insert(u"vuvodozu"_s, folders);
        return rest;
    }

    static QStringList summaries(const Store &store)
    {
        QStringList texts;
        for (const QJsonValue &entry : audit(store))
            texts.append(entry.toObject().value(u"summary"_s).toString());
        return texts;
    }

    QTemporaryDir m_dir;
};

// ---- Listing ------------------------------------------------------------------

struct ListRow
{
    const char *name;
    DocumentAddress document;
    QList<SamePaperDocument> expected;
};

const ListRow kListRows[] = {
    {"everyOtherCopyInFolderOrder",
     {u"mf-x"_s, u"d1"_s},
     {{u"mf-own"_s, u"d1"_s, u"Passport"_s}, {u"mf-y"_s, u"d9"_s, u"Passport"_s}}},
    {"noPaper", {u"mf-own"_s, u"d2"_s}, {}},
    {"emptyPaperLinksNothing", {u"mf-y"_s, u"d4"_s}, {}},
    {"paperOfOneDocument", {u"mf-x"_s, u"d3"_s}, {}},
    {"documentGone", {u"mf-own"_s, u"d7"_s}, {}},
};

TEST_F(SamePaperTest, listsTheOtherCopiesOfAPaper)
{
    const auto store = openStore("list");
    for (const ListRow &row : kListRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(samePaperDocuments(*store, row.document), row.expected);
    }
}

TEST_F(SamePaperTest, otherCopiesInTheSameFolderAreListed)
{
    const auto store = openStore("sameFolder", R"({"vuvodozu": [{"id": "mf-a", "name": "A", "category": "work",
        "taskIds": [], "documents": [{"id": "d1", "label": "One", "status": "have", "paperId": "paper-z"},
                                     {"id": "d2", "status": "have", "label": "Two", "paperId": "paper-z"}]}]})");
    EXPECT_EQ(samePaperDocuments(*store, {u"mf-a"_s, u"d1"_s}),
              (QList<SamePaperDocument>{{u"mf-a"_s, u"d2"_s, u"Two"_s}}));
}

// ---- Linking and unlinking ------------------------------------------------------

struct LinkRow
{
    const char *name;
    DocumentAddress document;
    std::optional<DocumentAddress> other;
    const char *paperIds;     // documentValues of "paperId" after; "NEW" stands for a new paper id
    QStringList summaries;    // newest first
};

const LinkRow kLinkRows[] = {
    {"twoDocumentsWithoutPaperGetANewOne",
     {u"mf-own"_s, u"d2"_s},
     DocumentAddress{u"mf-y"_s, u"d4"_s},
     R"({"mf-own": ["paper-p", "NEW"], "mf-x": ["paper-p", "paper-q"], "mf-y": ["paper-p", "NEW"]})",
     {u"Linked “Photo” and “Form” as the same paper"_s, u"Linked “Photo” and “Form” as the same paper (Visa)"_s}},
    {"aThirdDocumentJoinsTheExistingPaper",
     {u"mf-own"_s, u"d2"_s},
     DocumentAddress{u"mf-x"_s, u"d1"_s},
     R"({"mf-own": ["paper-p", "paper-p"], "mf-x": ["paper-p", "paper-q"], "mf-y": ["paper-p", ""]})",
     {u"Linked “Photo” and “ID” as the same paper"_s}},
    {"twoPapersMergeIntoTheOthersPaper",
     {u"mf-own"_s, u"d1"_s},
     DocumentAddress{u"mf-x"_s, u"d3"_s},
     R"({"mf-own": ["paper-q", "-"], "mf-x": ["paper-q", "paper-q"], "mf-y": ["paper-q", ""]})",
     {u"Linked “Passport” and “Payslip” as the same paper"_s,
      u"Linked “Passport” and “Payslip” as the same paper (Bank)"_s,
      u"Linked “Passport” and “Payslip” as the same paper (Visa)"_s}},
    {"unlinkingLeavesTheOtherCopiesLinked",
     {u"mf-x"_s, u"d1"_s},
     std::nullopt,
     R"({"mf-own": ["paper-p", "-"], "mf-x": ["-", "paper-q"], "mf-y": ["paper-p", ""]})",
     {u"Unlinked “ID” from the same paper"_s}},
};

TEST_F(SamePaperTest, linkingJoinsPapersAndUnlinkingTakesOneCopyOut)
{
    for (const LinkRow &row : kLinkRows) {
        SCOPED_TRACE(row.name);
        const auto store = openStore(row.name);
        const QJsonObject original = data(*store);
        ASSERT_EQ(linkSamePaper(*store, row.document, row.other), std::nullopt);

        QByteArray expected = row.paperIds;
        const QJsonValue linked = documentValues(*store, u"paperId"_s).value(u"mf-own"_s).toArray().at(1);
        if (expected.contains("NEW")) {
            EXPECT_TRUE(linked.toString().startsWith(u"paper-"));
            EXPECT_NE(linked, QJsonValue(u"paper-p"_s));
            expected.replace("NEW", linked.toString().toUtf8());
        }
        EXPECT_EQ(documentValues(*store, u"paperId"_s), test::parseObject(expected));
        EXPECT_EQ(summaries(*store), row.summaries);

        const QJsonArray entries = audit(*store);
        const QJsonValue group = entries.first().toObject().value(u"group"_s);
        EXPECT_EQ(group.isString(), entries.size() > 1);
        for (const QJsonValue &entry : entries) {
            EXPECT_EQ(entry.toObject().value(u"structure"_s), QJsonValue(true));
            EXPECT_EQ(entry.toObject().value(u"group"_s), group);
            EXPECT_EQ(entry.toObject().value(u"target"_s).toObject().value(u"kind"_s), u"marfold"_s);
        }
        QJsonObject originalData = original;
        originalData.remove(u"audit"_s);
        EXPECT_EQ(dataPutBack(*store), originalData);
    }
}

struct LinkRefusalRow
{
    const char *name;
    DocumentAddress document;
    std::optional<DocumentAddress> other;
    QString refusal;
};

const LinkRefusalRow kLinkRefusalRows[] = {
    {"folderGone", {u"mf-z"_s, u"d1"_s}, DocumentAddress{u"mf-x"_s, u"d1"_s}, u"That document is gone."_s},
    {"documentGone", {u"mf-own"_s, u"d7"_s}, DocumentAddress{u"mf-x"_s, u"d1"_s}, u"That document is gone."_s},
    {"otherGone", {u"mf-own"_s, u"d1"_s}, DocumentAddress{u"mf-x"_s, u"d7"_s}, u"The other document is gone."_s},
    {"sameDocument", {u"mf-own"_s, u"d1"_s}, DocumentAddress{u"mf-own"_s, u"d1"_s}, u"That is the same document."_s},
    {"alreadyOnePaper", {u"mf-own"_s, u"d1"_s}, DocumentAddress{u"mf-y"_s, u"d9"_s},
     u"They are already the same paper."_s},
    {"unlinkingADocumentWithoutPaper", {u"mf-own"_s, u"d2"_s}, std::nullopt, u"It isn't linked to another paper."_s},
    {"linkingIntoAViewOnlyFolder", {u"mf-own"_s, u"d2"_s}, DocumentAddress{u"mf-shared"_s, u"d5"_s},
     Store::kViewOnlyRefusal},
};

TEST_F(SamePaperTest, aRefusedLinkChangesNothing)
{
    for (const LinkRefusalRow &row : kLinkRefusalRows) {
        SCOPED_TRACE(row.name);
        const auto store = openStore(row.name, R"({"vuvodozu": [
            {"id": "mf-own", "name": "Visa", "category": "work", "taskIds": [],
             "documents": [{"id": "d1", "label": "Passport", "status": "missing", "paperId": "paper-p"},
                           {"id": "d2", "label": "Photo", "status": "missing"}]},
            {"id": "mf-x", "name": "Bank", "category": "work", "taskIds": [],
             "documents": [{"id": "d1", "label": "ID", "status": "missing"}]},
            {"id": "mf-y", "name": "Club", "category": "personal", "taskIds": [],
             "documents": [{"id": "d9", "label": "Passport", "status": "have", "paperId": "paper-p"}]},
            {"id": "mf-shared", "name": "Family", "category": "personal", "taskIds": [],
             "documents": [{"id": "d5", "label": "Certificate", "status": "have"}]}]})");
        const QJsonObject before = data(*store);
        EXPECT_EQ(linkSamePaper(*store, row.document, row.other), row.refusal);
        EXPECT_EQ(data(*store), before);
    }
}

// ---- Statuses and their carry-over -------------------------------------------------

struct StatusRow
{
    const char *name;
    DocumentAddress document;
    DocumentStatus status;
    const char *statuses;   // documentValues of "status" after
    QStringList summaries;  // newest first
    bool grouped;
};

const StatusRow kStatusRows[] = {
    {"haveCarriesOverButNotToASubmittedCopy",
     {u"mf-own"_s, u"d1"_s},
     DocumentStatus::have,
     R"({"mf-own": ["have", "missing"], "mf-x": ["have", "missing"], "mf-y": ["submitted", "have"]})",
     {u"Visa — Passport: have it"_s, u"Bank — same paper “Passport”: have it"_s},
     true},
    {"submittedStaysWithItsFolder",
     {u"mf-own"_s, u"d1"_s},
     DocumentStatus::submitted,
     R"({"mf-own": ["submitted", "missing"], "mf-x": ["missing", "missing"], "mf-y": ["submitted", "have"]})",
     {u"Visa — Passport: submitted"_s},
     false},
    {"notNeededOnADocumentWithoutPaper",
     {u"mf-y"_s, u"d4"_s},
     DocumentStatus::notNeeded,
     R"({"mf-own": ["missing", "missing"], "mf-x": ["missing", "missing"], "mf-y": ["submitted", "not_needed"]})",
     {u"Club — Form: not needed"_s},
     false},
    {"aStatusTheDocumentHasWritesNothing",
     {u"mf-own"_s, u"d2"_s},
     DocumentStatus::missing,
     R"({"mf-own": ["missing", "missing"], "mf-x": ["missing", "missing"], "mf-y": ["submitted", "have"]})",
     {},
     false},
    {"documentGone",
     {u"mf-own"_s, u"d7"_s},
     DocumentStatus::have,
     R"({"mf-own": ["missing", "missing"], "mf-x": ["missing", "missing"], "mf-y": ["submitted", "have"]})",
     {},
     false},
};

TEST_F(SamePaperTest, settingAStatusCarriesHaveAndMissingToTheOtherCopies)
{
    for (const StatusRow &row : kStatusRows) {
        SCOPED_TRACE(row.name);
        const auto store = openStore(row.name);
        QJsonObject original = data(*store);
        original.remove(u"audit"_s);
        ASSERT_EQ(setDocumentStatus(*store, row.document, row.status), std::nullopt);

        EXPECT_EQ(documentValues(*store, u"status"_s), test::parseObject(row.statuses));
        EXPECT_EQ(summaries(*store), row.summaries);
        const QJsonArray entries = audit(*store);
        for (const QJsonValue &entry : entries) {
            EXPECT_EQ(entry.toObject().value(u"structure"_s), QJsonValue(true));
            EXPECT_EQ(entry.toObject().value(u"group"_s).isString(), row.grouped);
            EXPECT_EQ(entry.toObject().value(u"group"_s), entries.first().toObject().value(u"group"_s));
        }
        EXPECT_EQ(dataPutBack(*store), original);
    }
}

TEST_F(SamePaperTest, onlyTheCarryOverIsWrittenWhenTheCallerSetTheOwnStatus)
{
    const auto store = openStore("carryOnly");
    int changed = -1;
    store->change([&](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        changed = applyDocumentStatus(*store, {u"mf-own"_s, u"d1"_s}, DocumentStatus::have, u"grp-1"_s, false, data);
        tree.insert(u"data"_s, data);
    });
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(documentValues(*store, u"status"_s),
              test::parseObject(R"({"mf-own": ["missing", "missing"], "mf-x": ["have", "missing"],
                                    "mf-y": ["submitted", "have"]})"));
    EXPECT_EQ(audit(*store).first().toObject().value(u"group"_s), u"grp-1"_s);
}

// ---- Shared folders the user may only view --------------------------------------------

const char *const kSharedCopy = R"({"vuvodozu": [
    {"id": "mf-own", "name": "Visa", "category": "work", "taskIds": [],
     "documents": [{"id": "d1", "label": "Passport", "status": "missing", "paperId": "paper-p"}]},
    {"id": "mf-shared", "name": "Family", "category": "personal", "taskIds": [],
     "documents": [{"id": "d5", "label": "Passport", "status": "missing", "paperId": "paper-p"}]},
    {"id": "mf-x", "name": "Bank", "category": "work", "taskIds": [],
     "documents": [{"id": "d1", "label": "ID", "status": "missing", "paperId": "paper-p"}]}]})";

TEST_F(SamePaperTest, aViewOnlyFolderRefusesItsOwnStatusAndKeepsItsCopy)
{
    const auto store = openStore("gate", kSharedCopy);
    const QJsonObject before = data(*store);
    EXPECT_EQ(setDocumentStatus(*store, {u"mf-shared"_s, u"d5"_s}, DocumentStatus::have), Store::kViewOnlyRefusal);
    EXPECT_EQ(data(*store), before);

    EXPECT_EQ(setDocumentStatus(*store, {u"mf-own"_s, u"d1"_s}, DocumentStatus::have), std::nullopt);
    EXPECT_EQ(documentValues(*store, u"status"_s),
              test::parseObject(R"({"mf-own": ["have"], "mf-shared": ["missing"], "mf-x": ["have"]})"));
}

} // namespace
} // namespace vuvodozu
