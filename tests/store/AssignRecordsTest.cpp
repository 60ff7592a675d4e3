#include "store/AssignRecords.h"

#include "platform/DocumentStorage.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// Work holds a place filed in its workspace, a fact stored without an id,
// and documents (one with attachments, one a task step and a plan need); Office holds a place whose id clashes with nothing; Shared is the
// folder the edit gate treats as view-only in some tests.
const char *const kData = R"({
  "vuvodozu": [
    {"id": "mf-w", "name": "Work", "category": "work", "taskIds": [],
     "workspace": [{"id": "ws-box", "kind": "folder", "title": "Box"}],
     "places": [{"id": "place-home", "label": "Home", "address": "Main 1", "workspaceFolder": "ws-box", "groupId": "g1"},
                {"id": "place-twin", "label": "Twin", "address": "Side 2"}],
     "facts": [{"label": "Locker", "value": "12"}],
     "documents": [{"id": "doc-lease", "label": "Lease", "status": "missing"},
                   {"id": "doc-pass", "label": "Passport", "status": "missing",
                    "attachments": [{"kind": "file", "label": "scan", "url": "vuvodozu-file:soubory/mf-w/scan.pdf"}]},
                   {"id": "doc-used", "label": "Visa", "status": "missing"}]},
    {"id": "mf-o", "name": "Office", "category": "work", "taskIds": [],
     "places": [{"id": "place-twin", "label": "Other twin", "address": "Elsewhere"}]},
    {"id": "mf-s", "name": "Shared", "category": "work", "taskIds": []}],
  "tasks": [{"id": "t1", "title": "Travel", "category": "personal", "status": "todo",
             "steps": [{"id": "s1", "title": "Show visa", "documentRef": {"marfoldId": "mf-w", "documentId": "doc-used"}}]}],
  "bundles": [{"id": "b1", "title": "Trip", "carry": [{"id": "c1", "label": "Visa copy",
               "documentRef": {"marfoldId": "mf-w", "documentId": "doc-used"}}]}],
  "externalFolders": [{"id": "task:ext-1", "marfoldId": "mf-w"}]
})";

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

SourceRef ref(SourceKind kind, const std::optional<QString> &marfold, const QString &record)
{
    return SourceRef{kind, marfold, record};
}

class AssignRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override { reopen(); }

    void reopen()
    {
        m_store.reset();
        ++m_opened;
        m_folder = m_dir.filePath(u"account"_s + QString::number(m_opened));
        m_store = test::openStoreOn(m_folder + u"/state.json"_s, test::documentWithData(test::parseObject(kData)));
    }
    // Only the Shared folder may not be edited.
    void gateShared()
    {
        store().setEditGate([](const QString &id) -> std::optional<QString> {
            return id == u"mf-s" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
    }
    void writeFile(const QString &relative) { touch(QDir(m_folder).filePath(relative)); }

    Store &store() { return *m_store; }
    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonArray audit() const { return data().value(u"audit"_s).toArray(); }
    QJsonObject records() const
    {
        QJsonObject records = data();
        records.remove(u"audit"_s);
        return records;
    }
    QJsonObject folder(int index) const { return data().value(u"vuvodozu"_s).toArray().at(index).toObject(); }
    QStringList labels(int index, const QString &key) const
    {
        QStringList labels;
        for (const QJsonValue &record : folder(index).value(key).toArray())
            labels.append(record.toObject().value(u"label"_s).toString());
        return labels;
    }

    QTemporaryDir m_dir;
    QString m_folder;
    int m_opened = 0;
    std::unique_ptr<Store> m_store;
};

TEST_F(AssignRecordsTest, MovingAPlaceWritesTwoGroupedEntriesAndDropsItsWorkspacePlace)
{
    const SourceMoveResult moved = moveSourceRecord(store(), ref(SourceKind::place, u"mf-w"_s, u"place-home"_s), u"mf-o"_s);

    EXPECT_EQ(moved.problem, std::nullopt);
    EXPECT_EQ(moved.ref, ref(SourceKind::place, u"mf-o"_s, u"place-home"_s));
    EXPECT_EQ(labels(0, u"places"_s), QStringList{u"Twin"_s});
    EXPECT_EQ(folder(1).value(u"places"_s).toArray().last().toObject(),
              test::parseObject(R"({"id": "place-home", "label": "Home", "address": "Main 1"})"));
    ASSERT_EQ(audit().size(), 2);
    const QJsonObject added = audit().at(0).toObject();
    const QJsonObject removed = audit().at(1).toObject();
    EXPECT_EQ(moved.entry, added.value(u"id"_s).toString());
    EXPECT_EQ(removed.value(u"summary"_s).toString(), u"Moved Home to “Office”"_s);
    EXPECT_EQ(added.value(u"summary"_s).toString(), u"Added place: Home from “Work”"_s);
    EXPECT_EQ(removed.value(u"target"_s).toObject(), test::parseObject(R"({"kind": "marfold", "id": "mf-w"})"));
    EXPECT_EQ(added.value(u"target"_s).toObject(), test::parseObject(R"({"kind": "marfold", "id": "mf-o"})"));
    EXPECT_TRUE(added.value(u"group"_s).toString().startsWith(u"grp-"_s));
    EXPECT_EQ(added.value(u"group"_s), removed.value(u"group"_s));
    EXPECT_EQ(added.value(u"structure"_s), QJsonValue(true));
    EXPECT_EQ(removed.value(u"structure"_s), QJsonValue(true));
    EXPECT_EQ(removed.value(u"undo"_s).toObject().value(u"before"_s).toObject().value(u"places"_s).toArray().size(), 2);
}

TEST_F(AssignRecordsTest, ARecordStoredWithoutAnIdGetsANewOneWithItsKindsPrefix)
{
    const SourceMoveResult moved = moveSourceRecord(store(), ref(SourceKind::fact, u"mf-w"_s, u"label:Locker"_s), u"mf-o"_s);

    ASSERT_EQ(moved.problem, std::nullopt);
    EXPECT_TRUE(moved.ref.id.startsWith(u"fact-"_s));
    EXPECT_EQ(folder(0).value(u"facts"_s).toArray(), QJsonArray());
    const QJsonObject fact = folder(1).value(u"facts"_s).toArray().at(0).toObject();
    EXPECT_EQ(fact.value(u"id"_s).toString(), moved.ref.id);
    // The destination had no facts: its undo record says so with null.
    EXPECT_EQ(audit().at(0).toObject().value(u"undo"_s).toObject().value(u"before"_s).toObject(),
              test::parseObject(R"({"facts": null})"));
}

TEST_F(AssignRecordsTest, UndoingEitherEntryOfAMovePutsBothFoldersBack)
{
    for (const int which : {0, 1}) {
        SCOPED_TRACE(which);
        reopen();
        const QJsonObject before = records();
        ASSERT_EQ(moveSourceRecord(store(), ref(SourceKind::place, u"mf-w"_s, u"place-home"_s), u"mf-o"_s).problem,
                  std::nullopt);
        const QString entryId = audit().at(which).toObject().value(u"id"_s).toString();

        EXPECT_EQ(store().undoAuditEntry(entryId), std::nullopt);
        EXPECT_EQ(records(), before);
    }
}

TEST_F(AssignRecordsTest, RefusedMovesWriteNothing)
{
    struct Row
    {
        const char *name;
        SourceRef source;
        QString destination;
        QString problem;
    };
    const std::vector<Row> rows = {
        {"bank account", ref(SourceKind::bank, u"mf-w"_s, u"acct-bank"_s), u"mf-o"_s,
         u"Bank accounts belong to every folder."_s},
        {"record without a folder", ref(SourceKind::place, std::nullopt, u"place-home"_s), u"mf-o"_s,
         u"Bank accounts belong to every folder."_s},
        {"destination gone", ref(SourceKind::place, u"mf-w"_s, u"place-home"_s), u"mf-x"_s, u"That folder is gone."_s},
        {"source folder gone", ref(SourceKind::place, u"mf-x"_s, u"place-home"_s), u"mf-o"_s, u"That folder is gone."_s},
        {"record gone", ref(SourceKind::place, u"mf-w"_s, u"place-none"_s), u"mf-o"_s, u"That record is gone."_s},
        {"same id in destination", ref(SourceKind::place, u"mf-w"_s, u"place-twin"_s), u"mf-o"_s,
         u"Something with the same id is already in that folder."_s},
        {"document with attachments", ref(SourceKind::document, u"mf-w"_s, u"doc-pass"_s), u"mf-o"_s,
         u"This document has attachments stored with its folder. Move them out first."_s},
        {"document still needed", ref(SourceKind::document, u"mf-w"_s, u"doc-used"_s), u"mf-o"_s,
         u"Still used by Travel › Show visa, Trip › Visa copy. It stays where it is so that link keeps working."_s},
        {"view-only destination", ref(SourceKind::place, u"mf-w"_s, u"place-home"_s), u"mf-s"_s,
         Store::kViewOnlyRefusal},
    };
    gateShared();
    const QJsonObject before = data();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const SourceMoveResult moved = moveSourceRecord(store(), row.source, row.destination);
        EXPECT_EQ(moved.problem, row.problem);
        EXPECT_EQ(moved.entry, std::nullopt);
        EXPECT_EQ(data(), before);
    }
}

TEST_F(AssignRecordsTest, AViewOnlySourceFolderKeepsItsRecords)
{
    store().setEditGate([](const QString &id) -> std::optional<QString> {
        return id == u"mf-w" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
    });
    const QJsonObject before = data();

    const auto outcome = assign(store(), SourceAssign{ref(SourceKind::place, u"mf-w"_s, u"place-home"_s)}, u"mf-o"_s);

    EXPECT_EQ(outcome, (MarfoldAssignOutcome{QString(), std::nullopt, Store::kViewOnlyRefusal}));
    EXPECT_EQ(data(), before);
}

TEST_F(AssignRecordsTest, ADocumentWithVisibleFilesInItsFolderStays)
{
    struct Row
    {
        const char *name;
        QStringList files; // below the folders root
        std::optional<QString> problem;
    };
    const QString hasFiles = u"This document has files in its folder's file storage. Move them out first."_s;
    // The folder on disk may be named in decomposed form.
    const QString decomposed = u"Le\u0301ase"_s.normalized(QString::NormalizationForm_D);
    const std::vector<Row> rows = {
        {"no folder", {}, std::nullopt},
        {"only hidden files", {u"mf-w/Lease/.DS_Store"_s, u"mf-w/Lease/.sync"_s}, std::nullopt},
        {"a file", {u"mf-w/Lease/.DS_Store"_s, u"mf-w/Lease/lease.pdf"_s}, hasFiles},
        {"a subfolder", {u"mf-w/Lease/old/lease.pdf"_s}, hasFiles},
        {"another document's files", {u"mf-w/Other/a.pdf"_s, u"mf-w/b.pdf"_s}, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir root;
        for (const QString &file : row.files)
            touch(root.filePath(file));
        EXPECT_EQ(documentMoveProblem(test::parseObject(R"({"id": "d", "label": "Lease"})"), u"mf-w"_s, root.path()),
                  row.problem);
    }
    QTemporaryDir root;
    touch(root.filePath(u"mf-w/"_s + decomposed + u"/x.pdf"_s));
    EXPECT_EQ(documentMoveProblem(QJsonObject{{u"label"_s, u"Léase"_s}}, u"mf-w"_s, root.path()), hasFiles);
}

TEST_F(AssignRecordsTest, ADocumentFolderReachedThroughALinkOutsideTheRootIsNotLookedInto)
{
    QTemporaryDir root;
    QTemporaryDir elsewhere;
    touch(elsewhere.filePath(u"secret.pdf"_s));
    QDir().mkpath(root.filePath(u"mf-w"_s));
    ASSERT_TRUE(QFile::link(elsewhere.path(), root.filePath(u"mf-w/Lease"_s)));

    EXPECT_EQ(documentFolderPath(u"Lease"_s, u"mf-w"_s, root.path()), std::nullopt);
    EXPECT_EQ(documentMoveProblem(QJsonObject{{u"label"_s, u"Lease"_s}}, u"mf-w"_s, root.path()), std::nullopt);
}

TEST_F(AssignRecordsTest, ADocumentMovesUnlessItsFolderBesideTheStateFileHoldsFiles)
{
    writeFile(u"slozky/mf-w/Lease/lease.pdf"_s);
    const SourceAssign lease{ref(SourceKind::document, u"mf-w"_s, u"doc-lease"_s)};

    EXPECT_EQ(assign(store(), lease, u"mf-o"_s).problem,
              u"This document has files in its folder's file storage. Move them out first."_s);

    QFile::remove(QDir(m_folder).filePath(u"slozky/mf-w/Lease/lease.pdf"_s));
    const auto outcome = assign(store(), lease, u"mf-o"_s);
    EXPECT_EQ(outcome.problem, std::nullopt);
    EXPECT_EQ(outcome.text, u"Moved to “Office”"_s);
    EXPECT_EQ(labels(1, u"documents"_s), QStringList{u"Lease"_s});
}

TEST_F(AssignRecordsTest, AssigningWorkspaceItemsAndRecordsReadsAsOneOutcome)
{
    struct Row
    {
        const char *name;
        MarfoldAssignTarget target;
        std::optional<QString> destination;
        QString text;
        bool writes;
        std::optional<QString> problem;
    };
    const std::vector<Row> rows = {
        {"workspace items to no folder", WorkspaceAssign{u"mf-w"_s, {u"ws-box"_s}}, std::nullopt, QString(), false,
         u"Workspace items always live in a folder."_s},
        {"record to no folder", SourceAssign{ref(SourceKind::place, u"mf-w"_s, u"place-home"_s)}, std::nullopt,
         QString(), false, u"This record always lives in a folder."_s},
        {"record to its own folder", SourceAssign{ref(SourceKind::place, u"mf-w"_s, u"place-home"_s)}, u"mf-w"_s,
         u"Moved to “Work”"_s, false, std::nullopt},
        {"record to a gone folder", SourceAssign{ref(SourceKind::place, u"mf-w"_s, u"place-home"_s)}, u"mf-x"_s,
         QString(), false, u"That folder is gone."_s},
        {"workspace item", WorkspaceAssign{u"mf-w"_s, {u"ws-box"_s}}, u"mf-o"_s, u"Moved to “Office”"_s, true,
         std::nullopt},
        {"record", SourceAssign{ref(SourceKind::place, u"mf-w"_s, u"place-home"_s)}, u"mf-o"_s, u"Moved to “Office”"_s,
         true, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen();
        const QJsonObject before = data();
        const MarfoldAssignOutcome outcome = assign(store(), row.target, row.destination);
        EXPECT_EQ(outcome.text, row.text);
        EXPECT_EQ(outcome.problem, row.problem);
        if (row.writes)
            EXPECT_EQ(outcome.entry, audit().at(0).toObject().value(u"id"_s).toString());
        else
            EXPECT_EQ(outcome.entry, std::nullopt);
        EXPECT_EQ(data() != before, row.writes);
    }
}

TEST_F(AssignRecordsTest, OutsideItemsAreAssignedByTheirKey)
{
    struct Row
    {
        const char *name;
        ExternalAssign target;
        std::optional<QString> destination;
        MarfoldAssignOutcome outcome;
        QJsonValue stored; // the key's entry afterwards
    };
    const QJsonValue unchanged = test::parseObject(R"({"id": "task:ext-1", "marfoldId": "mf-w"})");
    const std::vector<Row> rows = {
        {"already there", {u"task:ext-1"_s, u"mf-w"_s}, u"mf-w"_s, {}, unchanged},
        {"to another folder", {u"task:ext-1"_s, u"mf-w"_s}, u"mf-o"_s, {u"Assigned to “Office”"_s, {}, {}},
         test::parseObject(R"({"id": "task:ext-1", "marfoldId": "mf-o"})")},
        {"out of its folder drops the entry", {u"task:ext-1"_s, u"mf-w"_s}, std::nullopt,
         {u"Removed from its folder"_s, {}, {}}, QJsonValue(QJsonValue::Undefined)},
        {"a gone folder is refused", {u"task:ext-1"_s, u"mf-w"_s}, u"mf-x"_s,
         {QString(), {}, u"That folder is gone."_s}, unchanged},
        {"into a view-only folder", {u"task:ext-1"_s, u"mf-w"_s}, u"mf-s"_s, {QString(), {}, Store::kViewOnlyRefusal},
         unchanged},
        {"an empty key", {QString(), std::nullopt}, u"mf-o"_s, {QString(), {}, u"That item is gone."_s}, unchanged},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen();
        gateShared();
        const qsizetype entries = audit().size();
        EXPECT_EQ(assign(store(), row.target, row.destination), row.outcome);
        EXPECT_EQ(data().value(u"externalFolders"_s).toArray().at(0), row.stored);
        EXPECT_EQ(audit().size(), entries + (row.outcome.text.isEmpty() ? 0 : 1));
    }
}

TEST_F(AssignRecordsTest, OutsideItemOutOfAViewOnlyFolderIsRefused)
{
    ASSERT_EQ(assignOutsideItem(store(), u"task:ext-2"_s, u"mf-s"_s), true);
    gateShared();
    const QJsonObject before = data();

    EXPECT_EQ(assign(store(), ExternalAssign{u"task:ext-2"_s, u"mf-s"_s}, u"mf-o"_s),
              (MarfoldAssignOutcome{QString(), std::nullopt, Store::kViewOnlyRefusal}));
    EXPECT_EQ(data(), before);
}

TEST_F(AssignRecordsTest, UndoingAnOutsideAssignmentPutsTheOldFolderBack)
{
    struct Row
    {
        const char *name;
        QString key;
        std::optional<QString> destination;
    };
    const std::vector<Row> rows{
        {"to another folder", u"task:ext-1"_s, u"mf-o"_s},
        {"a first assignment", u"task:ext-2"_s, u"mf-o"_s},
        {"out of its folder", u"task:ext-1"_s, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen();
        const QJsonObject before = records();
        ASSERT_EQ(assignOutsideItem(store(), row.key, row.destination), true);
        EXPECT_NE(records(), before);

        EXPECT_EQ(store().undoAuditEntry(audit().at(0).toObject().value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(records(), before);
    }
}

TEST_F(AssignRecordsTest, AMenuIsToldWhyADestinationCannotBeChosen)
{
    struct Row
    {
        const char *name;
        MarfoldAssignTarget target;
        QString destination;
        std::optional<QString> problem;
    };
    const std::vector<Row> rows = {
        {"free to go", SourceAssign{ref(SourceKind::place, u"mf-w"_s, u"place-home"_s)}, u"mf-o"_s, std::nullopt},
        {"from a view-only folder", WorkspaceAssign{u"mf-s"_s, {u"ws-a"_s}}, u"mf-o"_s, Store::kViewOnlyRefusal},
        {"into a view-only folder", ExternalAssign{u"task:x"_s, std::nullopt}, u"mf-s"_s, Store::kViewOnlyRefusal},
        {"into a gone folder", ExternalAssign{u"task:x"_s, u""_s}, u"mf-x"_s, u"That folder is gone."_s},
    };
    gateShared();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(assignProblem(store(), row.target, row.destination), row.problem);
    }
}

TEST(AssignTargetTest, TellsItsFolderAndWhetherItCanMove)
{
    struct Row
    {
        const char *name;
        MarfoldAssignTarget target;
        std::optional<QString> current;
        bool movable;
    };
    const std::vector<Row> rows = {
        {"workspace items", WorkspaceAssign{u"mf-w"_s, {u"ws-1"_s}}, u"mf-w"_s, true},
        {"no workspace items", WorkspaceAssign{u"mf-w"_s, {}}, u"mf-w"_s, false},
        {"a place", SourceAssign{ref(SourceKind::place, u"mf-w"_s, u"p"_s)}, u"mf-w"_s, true},
        {"a place without folder", SourceAssign{ref(SourceKind::place, std::nullopt, u"p"_s)}, std::nullopt, false},
        {"a bank account", SourceAssign{ref(SourceKind::bank, u"mf-w"_s, u"b"_s)}, u"mf-w"_s, false},
        {"an assigned outside item", ExternalAssign{u"task:1"_s, u"mf-w"_s}, u"mf-w"_s, true},
        {"an empty assignment", ExternalAssign{u"task:1"_s, u""_s}, std::nullopt, true},
        {"an empty key", ExternalAssign{QString(), std::nullopt}, std::nullopt, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(currentMarfoldId(row.target), row.current);
        EXPECT_EQ(isMovable(row.target), row.movable);
    }
    EXPECT_EQ(qHash(MarfoldAssignTarget(ExternalAssign{u"k"_s, u"a"_s})),
              qHash(MarfoldAssignTarget(ExternalAssign{u"k"_s, u"a"_s})));
    EXPECT_NE(MarfoldAssignTarget(ExternalAssign{u"k"_s, u"a"_s}), MarfoldAssignTarget(ExternalAssign{u"k"_s, u"b"_s}));
}

} // namespace
} // namespace vuvodozu
