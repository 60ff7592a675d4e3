#include "store/DocumentGroups.h"

#include "store/Marfold.h"
#include "store/Store.h"
#include "store/UndoSentences.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <functional>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const DocumentGroup &group, std::ostream *os)
{
    *os << group.id.toStdString() << " “" << group.name.toStdString() << "”";
}

namespace {

// "Home" has two real groups among unreadable entries; the passport and the
// ID card sit in "Identity", the receipt names a group that is gone.
// "Shared" may only be viewed.
const char *const kSections = R"({
    "vuvodozu": [
        {"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
         "documentGroups": [{"id": "dgrp-1", "name": "  Identity "}, {"id": ""}, "junk",
                            {"id": "dgrp-2", "name": "Taxes"}, {"id": "dgrp-3", "name": "  "}],
         "documents": [
            {"id": "doc-1", "label": "Passport", "status": "have", "groupId": "dgrp-1"},
            {"id": "doc-2", "label": "ID card", "status": "missing", "groupId": "dgrp-1"},
            {"id": "doc-3", "label": "Receipt", "status": "missing", "groupId": "dgrp-old"},
            {"id": "doc-4", "label": "Tax return", "status": "missing"}]},
        {"id": "mf-b", "name": "Car", "category": "personal", "taskIds": [],
         "documentGroups": [{"id": "dgrp-9", "name": "Insurance"}],
         "documents": [{"id": "doc-9", "label": "Policy", "status": "have", "groupId": "dgrp-9"}]},
        {"id": "mf-view", "name": "Shared", "category": "personal", "taskIds": [],
         "documentGroups": [{"id": "dgrp-v", "name": "Papers"}],
         "documents": [{"id": "doc-v", "label": "Lease", "status": "have"}]}]})";

const QString kHome = u"mf-a"_s;

class DocumentGroupsTest : public test::StoreFixture
{
protected:
    DocumentGroupsTest() : test::StoreFixture(kSections, clock(), u"mf-view"_s) {}

    QJsonObject folder(const QString &id = kHome) const { return record(u"vuvodozu"_s, id); }
    QJsonArray storedGroups(const QString &id = kHome) const { return folder(id).value(u"documentGroups"_s).toArray(); }
    QStringList groupIds(const QString &id = kHome)
    {
        QStringList ids;
        for (const DocumentGroup &group : documentGroupList(store(), id))
            ids.append(group.id);
        return ids;
    }
    QJsonObject document(const QString &documentId, const QString &id = kHome) const
    {
        for (const QJsonValue &value : folder(id).value(u"documents"_s).toArray()) {
            if (value.toObject().value(u"id"_s) == QJsonValue(documentId))
                return value.toObject();
        }
        return {};
    }

    // Undoing the newest entry gives back exactly the records from before.
    void expectUndoRestores(const QJsonObject &before)
    {
        const QString entryId = newestEntry().value(u"id"_s).toString();
        ASSERT_EQ(store().undoAuditEntry(entryId), std::nullopt);
        EXPECT_EQ(records(), before);
    }
};

// ---- Reading ----------------------------------------------------------------------

TEST_F(DocumentGroupsTest, groupsReadBackWithoutUnreadableEntriesAndBlankNamesReadUntitled)
{
    const QList<DocumentGroup> expected{
        {u"dgrp-1"_s, u"Identity"_s}, {u"dgrp-2"_s, u"Taxes"_s}, {u"dgrp-3"_s, u"Untitled"_s}};
    EXPECT_EQ(documentGroupList(store(), kHome), expected);
    EXPECT_EQ(documentGroupList(store(), u"mf-missing"_s), QList<DocumentGroup>());
}

TEST_F(DocumentGroupsTest, assignmentsHoldOnlyDocumentsOfExistingGroups)
{
    const QHash<QString, QString> expected{{u"doc-1"_s, u"dgrp-1"_s}, {u"doc-2"_s, u"dgrp-1"_s}};
    EXPECT_EQ(documentGroupAssignments(store(), kHome), expected);
    EXPECT_EQ(documentGroupAssignments(store(), u"mf-missing"_s), (QHash<QString, QString>()));
}

TEST_F(DocumentGroupsTest, sectionsKeepGroupOrderAndPutTheRestUnderUngrouped)
{
    const auto marfold = store().marfold(kHome);
    ASSERT_TRUE(marfold && marfold->documents);
    const QList<RequiredDocument> &documents = *marfold->documents;
    const DocumentSections sections = documentSections(documentGroupList(store(), kHome), *marfold->documents,
                                                       documentGroupAssignments(store(), kHome));

    const DocumentSections expected{
        {{{u"dgrp-1"_s, u"Identity"_s}, {documents.at(0), documents.at(1)}},
         {{u"dgrp-2"_s, u"Taxes"_s}, {}},
         {{u"dgrp-3"_s, u"Untitled"_s}, {}}},
        {documents.at(2), documents.at(3)}};
    EXPECT_EQ(sections, expected);
}

TEST(DocumentSections, aDocumentAssignedToAGroupNotInTheListIsUngrouped)
{
    RequiredDocument passport;
    passport.id = u"doc-1"_s;
    passport.label = u"Passport"_s;
    const DocumentSections sections =
        documentSections({{u"dgrp-2"_s, u"Taxes"_s}}, {passport}, {{u"doc-1"_s, u"dgrp-1"_s}});
    EXPECT_EQ(sections.ungrouped, QList<RequiredDocument>{passport});
    ASSERT_EQ(sections.groups.size(), 1);
    EXPECT_EQ(sections.groups.first().documents, QList<RequiredDocument>());
}

// ---- Names ------------------------------------------------------------------------

TEST(DocumentGroupNames, followTheNameRules)
{
    const QList<DocumentGroup> groups{{u"g-1"_s, u"Café"_s}, {u"g-2"_s, u"Taxes"_s}};
    const QString sixty(60, u'x');
    // Sixty characters that take more than sixty UTF-16 units still fit.
    QString sixtyAccented;
    for (int i = 0; i < 60; ++i)
        sixtyAccented += u"e\u0301"_s;
    struct Row
    {
        const char *name;
        QString proposed;
        std::optional<QString> renamed;
        std::optional<QString> refusal;
    };
    const std::vector<Row> rows{
        {"plain new name", u"Insurance"_s, std::nullopt, std::nullopt},
        {"blank", u" \n\t "_s, std::nullopt, u"Give the group a name."_s},
        {"sixty characters", sixty, std::nullopt, std::nullopt},
        {"sixty characters around spaces", u"  "_s + sixty + u"  "_s, std::nullopt, std::nullopt},
        {"sixty accented characters", sixtyAccented, std::nullopt, std::nullopt},
        {"sixty-one characters", sixty + u"x"_s, std::nullopt, u"Keep the name under 60 characters."_s},
        {"other case", u"TAXES"_s, std::nullopt, u"There is already a group called “TAXES”."_s},
        {"without the accent", u" cafe "_s, std::nullopt, u"There is already a group called “cafe”."_s},
        {"own name in another case", u"CAFÉ"_s, u"g-1"_s, std::nullopt},
        {"another group's name on rename", u"taxes"_s, u"g-1"_s, u"There is already a group called “taxes”."_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(validateGroupName(row.proposed, groups, row.renamed), row.refusal);
    }
}

// ---- Adding -----------------------------------------------------------------------

TEST_F(DocumentGroupsTest, addingAppendsTheTrimmedNameAndUndoRemovesIt)
{
    const QJsonObject before = records();
    const auto added = addDocumentGroup(store(), kHome, u"  Insurance \n"_s);
    ASSERT_TRUE(added.has_value()) << added.error().toStdString();
    EXPECT_TRUE(added->startsWith(u"dgrp-"_s));
    EXPECT_EQ(added->size(), 13);

    EXPECT_EQ(storedGroups().last().toObject(), (QJsonObject{{u"id"_s, *added}, {u"name"_s, u"Insurance"_s}}));
    EXPECT_EQ(newestEntry().value(u"summary"_s).toString(), u"Added document group “Insurance”"_s);
    EXPECT_EQ(newestEntry().value(u"target"_s).toObject(),
              (QJsonObject{{u"kind"_s, u"marfold"_s}, {u"id"_s, kHome}}));
    expectUndoRestores(before);
}

TEST_F(DocumentGroupsTest, addingToAFolderWithoutGroupsCreatesTheList)
{
    ASSERT_EQ(deleteDocumentGroup(store(), u"mf-b"_s, u"dgrp-9"_s), std::nullopt);
    ASSERT_FALSE(folder(u"mf-b"_s).contains(u"documentGroups"_s));
    const QJsonObject before = records();

    const auto added = addDocumentGroup(store(), u"mf-b"_s, u"Insurance"_s);
    ASSERT_TRUE(added.has_value()) << added.error().toStdString();
    EXPECT_EQ(storedGroups(u"mf-b"_s), (QJsonArray{QJsonObject{{u"id"_s, *added}, {u"name"_s, u"Insurance"_s}}}));
    expectUndoRestores(before);
}

TEST_F(DocumentGroupsTest, refusedAdditionsWriteNothing)
{
    struct Row
    {
        const char *name;
        QString marfoldId;
        QString groupName;
        QString refusal;
    };
    const std::vector<Row> rows{
        {"blank name", kHome, u"   "_s, u"Give the group a name."_s},
        {"too long", kHome, QString(61, u'x'), u"Keep the name under 60 characters."_s},
        {"same name with accents", kHome, u"ÍDENTITY"_s, u"There is already a group called “ÍDENTITY”."_s},
        {"name read for a blank one", kHome, u"untitled"_s, u"There is already a group called “untitled”."_s},
        {"view-only folder", u"mf-view"_s, u"Letters"_s, Store::kViewOnlyRefusal},
        {"missing folder", u"mf-missing"_s, u"Letters"_s, u"That folder is gone."_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = data();
        const auto added = addDocumentGroup(store(), row.marfoldId, row.groupName);
        EXPECT_EQ(added, std::unexpected(row.refusal));
        EXPECT_EQ(data(), before);
    }
}

// ---- Renaming ---------------------------------------------------------------------

TEST_F(DocumentGroupsTest, renamingStoresTheTrimmedNameAndUndoPutsTheOldOneBack)
{
    const QJsonObject before = records();
    ASSERT_EQ(renameDocumentGroup(store(), kHome, u"dgrp-2"_s, u" Tax papers "_s), std::nullopt);
    EXPECT_EQ(documentGroupList(store(), kHome).at(1), (DocumentGroup{u"dgrp-2"_s, u"Tax papers"_s}));
    EXPECT_EQ(newestEntry().value(u"summary"_s).toString(), u"Renamed group “Taxes” to “Tax papers”"_s);
    expectUndoRestores(before);
}

TEST_F(DocumentGroupsTest, renameOutcomes)
{
    struct Row
    {
        const char *name;
        QString marfoldId;
        QString groupId;
        QString newName;
        std::optional<QString> refusal;
        bool writes;
    };
    const std::vector<Row> rows{
        {"its own name again", kHome, u"dgrp-2"_s, u" Taxes "_s, std::nullopt, false},
        {"its own name upper-cased", kHome, u"dgrp-2"_s, u"TAXES"_s, std::nullopt, true},
        {"another group's name upper-cased", kHome, u"dgrp-2"_s, u"IDENTITY"_s,
         u"There is already a group called “IDENTITY”."_s, false},
        {"blank", kHome, u"dgrp-2"_s, u" "_s, u"Give the group a name."_s, false},
        {"group gone", kHome, u"dgrp-old"_s, u"Old"_s, u"That group is gone."_s, false},
        {"entry without an id", kHome, QString(), u"Old"_s, u"That group is gone."_s, false},
        {"view-only folder", u"mf-view"_s, u"dgrp-v"_s, u"Letters"_s, Store::kViewOnlyRefusal, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const qsizetype entries = audit().size();
        const QJsonObject before = records();
        EXPECT_EQ(renameDocumentGroup(store(), row.marfoldId, row.groupId, row.newName), row.refusal);
        EXPECT_EQ(audit().size(), entries + (row.writes ? 1 : 0));
        if (!row.writes) {
            EXPECT_EQ(records(), before);
        }
    }
}

// ---- Moving groups ----------------------------------------------------------------

// The stored list has unreadable entries between the first two groups.
TEST_F(DocumentGroupsTest, movesStopAtEitherEnd)
{
    struct Row
    {
        const char *name;
        QString groupId;
        qsizetype offset;
        QStringList order;
        std::optional<QString> summary; // none: nothing written
    };
    const QStringList stored{u"dgrp-1"_s, u"dgrp-2"_s, u"dgrp-3"_s};
    const std::vector<Row> rows{
        {"first up", u"dgrp-1"_s, -1, stored, std::nullopt},
        {"last down", u"dgrp-3"_s, 1, stored, std::nullopt},
        {"first down", u"dgrp-1"_s, 1, {u"dgrp-2"_s, u"dgrp-1"_s, u"dgrp-3"_s}, u"Moved group “Identity” down"_s},
        {"middle up", u"dgrp-2"_s, -1, {u"dgrp-2"_s, u"dgrp-1"_s, u"dgrp-3"_s}, u"Moved group “Taxes” up"_s},
        {"first down by 10", u"dgrp-1"_s, 10, {u"dgrp-2"_s, u"dgrp-3"_s, u"dgrp-1"_s},
         u"Moved group “Identity” down"_s},
        {"last up by a huge offset", u"dgrp-3"_s, std::numeric_limits<qsizetype>::min(),
         {u"dgrp-3"_s, u"dgrp-1"_s, u"dgrp-2"_s}, u"Moved group “Untitled” up"_s},
        {"first down by a huge offset", u"dgrp-1"_s, std::numeric_limits<qsizetype>::max(),
         {u"dgrp-2"_s, u"dgrp-3"_s, u"dgrp-1"_s}, u"Moved group “Identity” down"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();
        const qsizetype entries = audit().size();
        ASSERT_EQ(moveDocumentGroup(store(), kHome, row.groupId, row.offset), std::nullopt);
        EXPECT_EQ(groupIds(), row.order);
        EXPECT_EQ(storedGroups().size(), 5); // unreadable entries stay
        if (!row.summary) {
            EXPECT_EQ(audit().size(), entries);
            continue;
        }
        EXPECT_EQ(newestEntry().value(u"summary"_s).toString(), *row.summary);
        expectUndoRestores(before);
    }
}

TEST_F(DocumentGroupsTest, movingAGroupThatIsGoneIsRefused)
{
    EXPECT_EQ(moveDocumentGroup(store(), kHome, u"dgrp-old"_s, 1), u"That group is gone."_s);
    EXPECT_EQ(moveDocumentGroup(store(), u"mf-view"_s, u"dgrp-v"_s, 1), std::nullopt); // one group: stays put
}

// ---- Deleting ---------------------------------------------------------------------

TEST_F(DocumentGroupsTest, deletingAGroupUngroupsItsDocumentsAndUndoRegroupsThem)
{
    const QJsonObject before = records();
    ASSERT_EQ(deleteDocumentGroup(store(), kHome, u"dgrp-1"_s), std::nullopt);

    EXPECT_EQ(groupIds(), (QStringList{u"dgrp-2"_s, u"dgrp-3"_s}));
    EXPECT_FALSE(document(u"doc-1"_s).contains(u"groupId"_s));
    EXPECT_FALSE(document(u"doc-2"_s).contains(u"groupId"_s));
    EXPECT_EQ(document(u"doc-3"_s).value(u"groupId"_s), QJsonValue(u"dgrp-old"_s));
    // The unreadable entries are not the user's to lose.
    EXPECT_EQ(storedGroups().size(), 4);
    EXPECT_EQ(newestEntry().value(u"summary"_s).toString(), u"Deleted group “Identity”"_s);
    EXPECT_EQ(newestEntry().value(u"detail"_s).toString(), u"2 documents moved to Ungrouped"_s);
    expectUndoRestores(before);
}

TEST_F(DocumentGroupsTest, deletingTheOnlyGroupRemovesTheList)
{
    const QJsonObject before = records();
    ASSERT_EQ(deleteDocumentGroup(store(), u"mf-b"_s, u"dgrp-9"_s), std::nullopt);
    EXPECT_FALSE(folder(u"mf-b"_s).contains(u"documentGroups"_s));
    EXPECT_FALSE(document(u"doc-9"_s, u"mf-b"_s).contains(u"groupId"_s));
    EXPECT_EQ(newestEntry().value(u"detail"_s).toString(), u"1 document moved to Ungrouped"_s);
    expectUndoRestores(before);
}

TEST_F(DocumentGroupsTest, deletingAnEmptyGroupHasNoDetailAndAGoneOneWritesNothing)
{
    ASSERT_EQ(deleteDocumentGroup(store(), kHome, u"dgrp-2"_s), std::nullopt);
    EXPECT_FALSE(newestEntry().contains(u"detail"_s));

    const QJsonObject before = data();
    EXPECT_EQ(deleteDocumentGroup(store(), kHome, u"dgrp-old"_s), std::nullopt);
    EXPECT_EQ(data(), before);
}

// ---- Moving documents ---------------------------------------------------------------

TEST_F(DocumentGroupsTest, documentMoves)
{
    struct Row
    {
        const char *name;
        QString documentId;
        std::optional<QString> groupId;
        std::optional<QString> summary; // none: nothing written
        QJsonValue storedGroupId;       // undefined: no key
    };
    const std::vector<Row> rows{
        {"into another group", u"doc-1"_s, u"dgrp-2"_s, u"Moved “Passport” to “Taxes”"_s, u"dgrp-2"_s},
        {"out to Ungrouped", u"doc-2"_s, std::nullopt, u"Moved “ID card” to Ungrouped"_s, QJsonValue::Undefined},
        {"ungrouped into a group", u"doc-4"_s, u"dgrp-3"_s, u"Moved “Tax return” to “Untitled”"_s, u"dgrp-3"_s},
        {"a stale group into a group", u"doc-3"_s, u"dgrp-1"_s, u"Moved “Receipt” to “Identity”"_s, u"dgrp-1"_s},
        {"where it already is", u"doc-1"_s, u"dgrp-1"_s, std::nullopt, u"dgrp-1"_s},
        {"ungrouped to Ungrouped", u"doc-4"_s, std::nullopt, std::nullopt, QJsonValue::Undefined},
        {"a stale group to Ungrouped", u"doc-3"_s, std::nullopt, std::nullopt, u"dgrp-old"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();
        const qsizetype entries = audit().size();
        ASSERT_EQ(setDocumentGroup(store(), kHome, row.documentId, row.groupId), std::nullopt);
        EXPECT_EQ(document(row.documentId).value(u"groupId"_s), row.storedGroupId);
        if (!row.summary) {
            EXPECT_EQ(audit().size(), entries);
            continue;
        }
        EXPECT_EQ(newestEntry().value(u"summary"_s).toString(), *row.summary);
        expectUndoRestores(before);
    }
}

TEST_F(DocumentGroupsTest, refusedDocumentMovesWriteNothing)
{
    struct Row
    {
        const char *name;
        QString marfoldId;
        QString documentId;
        std::optional<QString> groupId;
        QString refusal;
    };
    const std::vector<Row> rows{
        {"group gone", kHome, u"doc-4"_s, u"dgrp-old"_s, u"That group is gone."_s},
        {"document gone", kHome, u"doc-missing"_s, u"dgrp-1"_s, u"That document is gone."_s},
        {"document of another folder", kHome, u"doc-9"_s, std::nullopt, u"That document is gone."_s},
        {"folder gone", u"mf-missing"_s, u"doc-1"_s, std::nullopt, u"That document is gone."_s},
        {"view-only folder", u"mf-view"_s, u"doc-v"_s, u"dgrp-v"_s, Store::kViewOnlyRefusal},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = data();
        EXPECT_EQ(setDocumentGroup(store(), row.marfoldId, row.documentId, row.groupId), row.refusal);
        EXPECT_EQ(data(), before);
    }
}

// ---- The edit gate and undo ---------------------------------------------------------

TEST_F(DocumentGroupsTest, aViewOnlyFolderRefusesEveryEdit)
{
    const QString folderId = u"mf-view"_s;
    ASSERT_EQ(addDocumentGroup(store(), folderId, u"Letters"_s), std::unexpected(Store::kViewOnlyRefusal));
    const QJsonObject before = data();
    struct Row
    {
        const char *name;
        std::function<std::optional<QString>()> edit;
    };
    const std::vector<Row> rows{
        {"rename", [&] { return renameDocumentGroup(store(), folderId, u"dgrp-v"_s, u"Letters"_s); }},
        {"delete", [&] { return deleteDocumentGroup(store(), folderId, u"dgrp-v"_s); }},
        {"move a document", [&] { return setDocumentGroup(store(), folderId, u"doc-v"_s, u"dgrp-v"_s); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.edit(), Store::kViewOnlyRefusal);
        EXPECT_EQ(data(), before);
    }
}

TEST_F(DocumentGroupsTest, undoDoesNotOverwriteALaterChangeOfTheGroups)
{
    ASSERT_EQ(renameDocumentGroup(store(), kHome, u"dgrp-2"_s, u"Tax papers"_s), std::nullopt);
    const QString renameEntry = newestEntry().value(u"id"_s).toString();
    ASSERT_EQ(renameDocumentGroup(store(), kHome, u"dgrp-2"_s, u"Returns"_s), std::nullopt);
    const QJsonObject before = records();

    EXPECT_EQ(store().undoAuditEntry(renameEntry), UndoSentences::changedAgain);
    EXPECT_EQ(records(), before);
}

} // namespace
} // namespace vuvodozu
