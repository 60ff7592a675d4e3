#include "store/Filing.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const char *const kFolders = R"({"vuvodozu": [
    {"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
     "workspace": [{"id": "ws-f1", "kind": "folder", "title": "Papers"},
                   {"id": "ws-page", "kind": "page", "title": "Notes"},
                   {"id": "ws-f2", "kind": "folder", "title": "Old", "parentId": "ws-f1"}],
     "documents": [{"id": "doc-1", "label": "  Passport \n", "status": "have"},
                   {"id": "doc-2", "label": "Visa", "status": "have", "workspaceFolder": "ws-f1"},
                   {"id": "doc-3", "label": "Permit", "status": "have", "workspaceFolder": "ws-deleted"}],
     "facts": [{"label": "Blood type", "value": "A"}],
     "places": [{"id": "pl-1", "label": "Office", "address": "Main 1"}],
     "accounts": [{"id": "acc-1", "service": "Mail", "fields": []}],
     "apps": [{"id": "app-1", "name": "Bank"}]},
    {"id": "mf-b", "name": "Work", "category": "work", "taskIds": []}]})";

class FilingTest : public test::StoreFixture
{
protected:
    FilingTest() : StoreFixture(kFolders) {}

    QJsonObject home() const { return data().value(u"vuvodozu"_s).toArray().first().toObject(); }
    // Undoes an entry by its own undo record; grouped structure changes are
    // put back as a whole elsewhere, so the structure mark is taken off first.
    std::optional<QString> undoOwnRecord(const QString &entryId)
    {
        store().change([entryId](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonArray audit = data.value(u"audit"_s).toArray();
            QJsonObject entry = audit.first().toObject();
            if (entry.value(u"id"_s) == QJsonValue(entryId))
                entry.remove(u"structure"_s);
            audit.replace(0, entry);
            data.insert(u"audit"_s, audit);
            tree.insert(u"data"_s, data);
        });
        return store().undoAuditEntry(entryId);
    }
};

SourceRef ref(SourceKind kind, const QString &id, const std::optional<QString> &folder = u"mf-a"_s)
{
    return {kind, folder, id};
}

TEST(SourceKind, rawValuesAndListsRoundTrip)
{
    const std::pair<SourceKind, const char *> lists[] = {
        {SourceKind::place, "places"},     {SourceKind::practical, "practical"}, {SourceKind::account, "accounts"},
        {SourceKind::personal, "accounts"}, {SourceKind::fact, "facts"},          {SourceKind::app, "apps"},
        {SourceKind::link, "webLinks"},     {SourceKind::bank, "accounts"},       {SourceKind::document, "documents"},
    };
    for (const auto &[kind, list] : lists) {
        SCOPED_TRACE(rawValue(kind).toStdString());
        EXPECT_EQ(sourceKindFromRaw(rawValue(kind)), kind);
        EXPECT_EQ(listKey(kind), QString::fromLatin1(list));
    }
    EXPECT_EQ(sourceKindFromRaw(u"Place"), std::nullopt);
}

TEST_F(FilingTest, filingARecordSetsOrRemovesItsWorkspaceFolderWithOneUndoableEntry)
{
    struct Row
    {
        const char *name;
        SourceRef source;
        std::optional<QString> target;
        QString list;
        int index;
        const char *summary;  // nullptr: nothing written
        QJsonValue folderAfter; // "workspaceFolder" afterwards
    };
    const Row rows[] = {
        {"fileTrimmedTitle", ref(SourceKind::document, u"doc-1"_s), u"ws-f1"_s, u"documents"_s, 0,
         "Moved “Passport” to “Papers”", u"ws-f1"_s},
        {"sameFolderAgain", ref(SourceKind::document, u"doc-2"_s), u"ws-f1"_s, u"documents"_s, 1, nullptr, u"ws-f1"_s},
        {"takeOut", ref(SourceKind::document, u"doc-2"_s), std::nullopt, u"documents"_s, 1,
         "Removed “Visa” from “Papers”", QJsonValue::Undefined},
        {"takeOutStale", ref(SourceKind::document, u"doc-3"_s), std::nullopt, u"documents"_s, 2, nullptr,
         u"ws-deleted"_s},
        {"refileStale", ref(SourceKind::document, u"doc-3"_s), u"ws-f2"_s, u"documents"_s, 2,
         "Moved “Permit” to “Old”", u"ws-f2"_s},
        {"factByLabel", ref(SourceKind::fact, u"label:Blood type"_s), u"ws-f2"_s, u"facts"_s, 0,
         "Moved “Blood type” to “Old”", u"ws-f2"_s},
        {"place", ref(SourceKind::place, u"pl-1"_s), u"ws-f1"_s, u"places"_s, 0, "Moved “Office” to “Papers”",
         u"ws-f1"_s},
        {"personalDetail", ref(SourceKind::personal, u"acc-1"_s), u"ws-f1"_s, u"accounts"_s, 0,
         "Moved “Mail” to “Papers”", u"ws-f1"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();

        const FilingOutcome outcome = fileRecord(store(), row.source, row.target);
        EXPECT_EQ(outcome.refusal, std::nullopt);
        EXPECT_EQ(home().value(row.list).toArray().at(row.index).toObject().value(u"workspaceFolder"_s),
                  row.folderAfter);
        if (!row.summary) {
            EXPECT_EQ(outcome.entryId, std::nullopt);
            EXPECT_TRUE(audit().isEmpty());
            continue;
        }
        ASSERT_EQ(audit().size(), 1);
        const QJsonObject entry = audit().first().toObject();
        EXPECT_EQ(outcome.entryId, entry.value(u"id"_s).toString());
        EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(QString::fromUtf8(row.summary)));
        EXPECT_EQ(entry.value(u"target"_s), test::parseJson(R"({"kind": "marfold", "id": "mf-a"})"));
        EXPECT_EQ(entry.value(u"structure"_s), QJsonValue(true));
        EXPECT_EQ(undoOwnRecord(*outcome.entryId), std::nullopt);
        EXPECT_EQ(records(), before);
    }
}

TEST_F(FilingTest, filingIsRefusedWithASentenceAndChangesNothing)
{
    struct Row
    {
        const char *name;
        SourceRef source;
        std::optional<QString> target;
        QString refusal;
    };
    const Row rows[] = {
        {"app", ref(SourceKind::app, u"app-1"_s), u"ws-f1"_s,
         u"Apps stay on the workspace. They can't go into a folder."_s},
        {"bank", ref(SourceKind::bank, u"acc-1"_s), u"ws-f1"_s,
         u"Bank accounts belong to every folder, so they can't go into one."_s},
        {"noFolder", ref(SourceKind::document, u"doc-1"_s, std::nullopt), u"ws-f1"_s, u"That folder is gone."_s},
        {"folderGone", ref(SourceKind::document, u"doc-1"_s, u"mf-x"_s), u"ws-f1"_s, u"That folder is gone."_s},
        {"targetIsAPage", ref(SourceKind::document, u"doc-1"_s), u"ws-page"_s, u"That folder is gone."_s},
        {"targetGone", ref(SourceKind::document, u"doc-1"_s), u"ws-x"_s, u"That folder is gone."_s},
        {"recordGone", ref(SourceKind::document, u"doc-9"_s), u"ws-f1"_s, u"That record is gone."_s},
        {"wrongList", ref(SourceKind::place, u"doc-1"_s), std::nullopt, u"That record is gone."_s},
    };
    const QJsonObject tree = store().raw();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fileRecord(store(), row.source, row.target), (FilingOutcome{std::nullopt, row.refusal}));
        EXPECT_EQ(store().raw(), tree);
    }
}

TEST_F(FilingTest, theWorkspaceFoldersAreTheFolderItemsAtAnyDepth)
{
    QStringList ids;
    for (const WorkspaceItem &item : workspaceFolders(store(), u"mf-a"_s))
        ids.append(item.id);
    EXPECT_EQ(ids, (QStringList{u"ws-f1"_s, u"ws-f2"_s}));
    EXPECT_TRUE(workspaceFolders(store(), u"mf-b"_s).isEmpty());
    EXPECT_TRUE(workspaceFolders(store(), u"mf-x"_s).isEmpty());

    const Marfold folder = *store().marfold(u"mf-a");
    EXPECT_EQ(validWorkspaceFolderID(u"ws-f2"_s, folder), u"ws-f2"_s);
    EXPECT_EQ(validWorkspaceFolderID(u"ws-page"_s, folder), std::nullopt);
    EXPECT_EQ(workspaceItemTitle(u"ws-page"_s, folder), u"Notes"_s);
    EXPECT_EQ(workspaceItemTitle(u"ws-x"_s, folder), std::nullopt);
}

TEST_F(FilingTest, aBoardEntryMovesAsAnItemOrIsFiledAsARecord)
{
    struct Row
    {
        const char *name;
        BoardEntryMove entry;
        std::optional<QString> refusal;
        qsizetype entries;
    };
    const Row rows[] = {
        {"workspaceItem", {true, false, u"ws-page"_s, u"mf-a"_s, u"Notes"_s, std::nullopt}, std::nullopt, 1},
        {"record", {true, false, std::nullopt, u"mf-a"_s, u"Passport"_s, ref(SourceKind::document, u"doc-1"_s)},
         std::nullopt, 1},
        {"neither", {true, false, std::nullopt, u"mf-a"_s, u"Photo"_s, std::nullopt},
         u"“Photo” can't go into a folder."_s, 0},
        {"app", {false, true, std::nullopt, u"mf-a"_s, u"Bank"_s, ref(SourceKind::app, u"app-1"_s)},
         u"Apps stay on the workspace. They can't go into a folder."_s, 0},
        {"notFileable", {false, false, std::nullopt, u"mf-a"_s, u"Home"_s, std::nullopt},
         u"“Home” can't go into a folder."_s, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        EXPECT_EQ(moveBoardEntry(store(), row.entry, u"ws-f1"_s), row.refusal);
        EXPECT_EQ(audit().size(), row.entries);
        if (row.entry.workspaceItemId) {
            EXPECT_EQ(home().value(u"workspace"_s).toArray().at(1).toObject().value(u"parentId"_s),
                      QJsonValue(u"ws-f1"_s));
        }
    }
}

TEST_F(FilingTest, aViewOnlyFolderRefusesFilingAndMoving)
{
    store().setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
    const QJsonObject tree = store().raw();
    EXPECT_EQ(fileRecord(store(), ref(SourceKind::document, u"doc-1"_s), u"ws-f1"_s),
              (FilingOutcome{std::nullopt, Store::kViewOnlyRefusal}));
    EXPECT_EQ(moveBoardEntry(store(), {true, false, u"ws-page"_s, u"mf-a"_s, u"Notes"_s, std::nullopt}, u"ws-f1"_s),
              Store::kViewOnlyRefusal);
    EXPECT_EQ(store().raw(), tree);
}

} // namespace
} // namespace vuvodozu
