#include "store/FolderTexts.h"

#include "store/RecordReferences.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// A workspace folder holding two pages and a nested folder, one more page
// beside it, and a link to an outside file.
const char *const kFolder = R"({
    "vuvodozu": [{"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [], "summary": "Old summary", "notes": "Desk",
                  "workspace": [
                      {"id": "ws-f", "kind": "folder", "title": "Taxes"},
                      {"id": "ws-p1", "kind": "page", "title": "2023", "parentId": "ws-f"},
                      {"id": "ws-top", "kind": "page", "title": "Ideas"},
                      {"id": "ws-n", "kind": "folder", "title": "Receipts", "parentId": "ws-f"},
                      {"id": "ws-p2", "kind": "page", "title": "2024", "parentId": "ws-f"},
                      {"id": "ext-1", "kind": "external", "title": "Budget",
                       "external": {"serviceId": "drive", "url": "https://example.com/b", "bookmark": "bm-1"}}]}],
    "audit": []})";

class FolderTextsTest : public test::StoreFixture
{
protected:
    FolderTextsTest() : test::StoreFixture(kFolder) {}

    QJsonObject folder() const { return *m_store->currentRecord(u"vuvodozu"_s, u"mf-a"_s); }
    QStringList workspaceIds() const
    {
        QStringList ids;
        for (const QJsonValue &item : folder().value(u"workspace"_s).toArray())
            ids.append(item.toObject().value(u"id"_s).toString());
        return ids;
    }
    QJsonObject workspaceItem(const QString &id) const
    {
        return RecordReferences::objectWithId(folder().value(u"workspace"_s).toArray(), id).value_or(QJsonObject());
    }
    void setNotesBehind(const QString &notes)
    {
        store().change([notes](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
            QJsonObject home = folders.at(0).toObject();
            home.insert(u"notes"_s, notes);
            folders.replace(0, home);
            data.insert(u"vuvodozu"_s, folders);
            tree.insert(u"data"_s, data);
        });
    }
};

TEST_F(FolderTextsTest, textsWriteOnlyTheChangedKeysAndUndoPutsThemBack)
{
    struct Row
    {
        const char *name;
        QMap<QString, QString> texts;
        QJsonObject before; // the undo record's "before"; empty when nothing is written
        QJsonObject after;  // the changed keys afterwards, null for removed
    };
    const QList<Row> rows{
        {"summaryOnly", {{u"summary"_s, u"  New summary\n"_s}, {u"notes"_s, u"Desk"_s}},
         {{u"summary"_s, u"Old summary"_s}}, {{u"summary"_s, u"New summary"_s}}},
        {"notesClearedBySpaces", {{u"notes"_s, u"  \n"_s}}, {{u"notes"_s, u"Desk"_s}}, {{u"notes"_s, QJsonValue::Null}}},
        {"absentTextAdded", {{u"subtitle"_s, u"Flat 4"_s}, {u"status"_s, u""_s}},
         {{u"subtitle"_s, QJsonValue::Null}}, {{u"subtitle"_s, u"Flat 4"_s}}},
        {"nameIsNotAText", {{u"name"_s, u"Garden"_s}}, {}, {}},
        {"nothingChanged", {{u"summary"_s, u"Old summary "_s}, {u"status"_s, u" "_s}}, {}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject records = this->records();
        const qsizetype entries = audit().size();

        const FolderEditOutcome outcome = editMarfoldTexts(store(), u"mf-a"_s, row.texts);
        EXPECT_EQ(outcome.refusal, std::nullopt);
        EXPECT_EQ(folder().value(u"name"_s), QJsonValue(u"Home"_s));
        if (row.before.isEmpty()) {
            EXPECT_EQ(outcome.entryId, std::nullopt);
            EXPECT_EQ(audit().size(), entries);
            EXPECT_EQ(this->records(), records);
            continue;
        }
        ASSERT_TRUE(outcome.entryId.has_value());
        const QJsonObject entry = audit().first().toObject();
        EXPECT_EQ(entry.value(u"id"_s), QJsonValue(*outcome.entryId));
        EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Edited folder: Home"_s));
        EXPECT_EQ(entry.value(u"structure"_s), QJsonValue(true));
        EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"before"_s), QJsonValue(row.before));
        for (auto it = row.after.begin(); it != row.after.end(); ++it)
            EXPECT_EQ(folder().value(it.key()), it.value().isNull() ? QJsonValue(QJsonValue::Undefined) : it.value());

        ASSERT_EQ(store().undoAuditEntry(*outcome.entryId), std::nullopt);
        EXPECT_EQ(this->records(), records);
    }
}

TEST_F(FolderTextsTest, undoOfTheSummaryIgnoresLaterNotes)
{
    const FolderEditOutcome outcome = editMarfoldTexts(store(), u"mf-a"_s, {{u"summary"_s, u"New"_s}});
    ASSERT_TRUE(outcome.entryId.has_value());
    setNotesBehind(u"Shelf"_s);

    ASSERT_EQ(store().undoAuditEntry(*outcome.entryId), std::nullopt);
    EXPECT_EQ(folder().value(u"summary"_s), QJsonValue(u"Old summary"_s));
    EXPECT_EQ(folder().value(u"notes"_s), QJsonValue(u"Shelf"_s));
}

TEST_F(FolderTextsTest, addingALinkAppendsAnExternalItem)
{
    const QJsonObject records = this->records();
    const QJsonObject external{{u"serviceId"_s, u"drive"_s}, {u"url"_s, u"https://example.com/x"_s}};
    const WorkspaceLinkOutcome outcome =
        addLinkToWorkspace(store(), u"mf-a"_s, u"  Plan \n"_s, external, u"ws-f"_s, u"📄"_s);
    ASSERT_EQ(outcome.refusal, std::nullopt);
    ASSERT_TRUE(outcome.itemId.has_value());
    ASSERT_TRUE(outcome.entryId.has_value());
    EXPECT_TRUE(outcome.itemId->startsWith(u"ext-"_s));
    EXPECT_EQ(workspaceIds().last(), *outcome.itemId);
    const QJsonObject expected{{u"id"_s, *outcome.itemId},        {u"kind"_s, u"external"_s},
                               {u"title"_s, u"Plan"_s},           {u"createdAt"_s, u"2024-03-05T14:07:00Z"_s},
                               {u"updatedAt"_s, u"2024-03-05T14:07:00Z"_s}, {u"external"_s, external},
                               {u"parentId"_s, u"ws-f"_s},        {u"icon"_s, u"📄"_s}};
    EXPECT_EQ(workspaceItem(*outcome.itemId), expected);
    EXPECT_EQ(audit().first().toObject().value(u"summary"_s), QJsonValue(u"Added to workspace: Plan"_s));

    ASSERT_EQ(store().undoAuditEntry(*outcome.entryId), std::nullopt);
    EXPECT_EQ(this->records(), records);
}

TEST_F(FolderTextsTest, aLinkNeedsANameAndSomethingToLinkTo)
{
    struct Row
    {
        const char *name;
        QString folderId;
        QString title;
        QJsonObject external;
        QString refusal;
    };
    const QList<Row> rows{
        {"blankTitle", u"mf-a"_s, u" \t"_s, {{u"serviceId"_s, u"drive"_s}, {u"url"_s, u"https://a"_s}},
         u"Give it a name."_s},
        {"noServiceId", u"mf-a"_s, u"Plan"_s, {{u"url"_s, u"https://a"_s}}, u"Nothing to link to."_s},
        {"urlNotText", u"mf-a"_s, u"Plan"_s, {{u"serviceId"_s, u"drive"_s}, {u"url"_s, 3}}, u"Nothing to link to."_s},
        {"folderGone", u"mf-x"_s, u"Plan"_s, {{u"serviceId"_s, u"drive"_s}, {u"url"_s, u"https://a"_s}},
         u"That folder is gone."_s},
    };
    const QJsonObject raw = store().raw();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const WorkspaceLinkOutcome outcome = addLinkToWorkspace(store(), row.folderId, row.title, row.external);
        EXPECT_EQ(outcome, (WorkspaceLinkOutcome{std::nullopt, std::nullopt, row.refusal}));
        EXPECT_EQ(store().raw(), raw);
    }
}

TEST_F(FolderTextsTest, updatingALinkWritesOnlyARealChange)
{
    const QJsonObject raw = store().raw();
    EXPECT_EQ(updateWorkspaceLink(store(), u"mf-a"_s, u"ext-1"_s, u"Budget "_s,
                                  {{u"bookmark"_s, u"bm-1"_s}, {u"account"_s, u"me"_s}}),
              std::nullopt);
    EXPECT_EQ(updateWorkspaceLink(store(), u"mf-a"_s, u"ext-9"_s, u"Other"_s, {}), std::nullopt);
    EXPECT_EQ(store().raw(), raw);

    EXPECT_EQ(updateWorkspaceLink(store(), u"mf-a"_s, u"ext-1"_s, std::nullopt,
                                  {{u"bookmark"_s, u"bm-2"_s}, {u"account"_s, u"me"_s}}),
              std::nullopt);
    const QJsonObject link = workspaceItem(u"ext-1"_s);
    EXPECT_EQ(link.value(u"title"_s), QJsonValue(u"Budget"_s));
    EXPECT_EQ(link.value(u"external"_s),
              QJsonValue(QJsonObject{{u"serviceId"_s, u"drive"_s}, {u"url"_s, u"https://example.com/b"_s},
                                     {u"bookmark"_s, u"bm-2"_s}, {u"account"_s, u"me"_s}}));

    EXPECT_EQ(updateWorkspaceLink(store(), u"mf-a"_s, u"ext-1"_s, u" Budget 2025 "_s, {}), std::nullopt);
    EXPECT_EQ(workspaceItem(u"ext-1"_s).value(u"title"_s), QJsonValue(u"Budget 2025"_s));
}

TEST_F(FolderTextsTest, movingToTheTrashTakesEverythingUnderTheItem)
{
    const QJsonObject records = this->records();
    const FolderEditOutcome outcome = moveToTrash(store(), u"mf-a"_s, u"ws-f"_s);
    ASSERT_EQ(outcome.refusal, std::nullopt);
    ASSERT_TRUE(outcome.entryId.has_value());
    EXPECT_EQ(workspaceIds(), (QStringList{u"ws-top"_s, u"ext-1"_s}));
    const QJsonObject entry = audit().first().toObject();
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Moved to Trash: Taxes"_s));
    EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"trashItem"_s), QJsonValue(u"ws-f"_s));
    const QJsonArray trash = data().value(u"trash"_s).toArray();
    ASSERT_EQ(trash.size(), 1);
    EXPECT_EQ(trash.first().toObject().value(u"itemId"_s), QJsonValue(u"ws-f"_s));
    EXPECT_EQ(trash.first().toObject().value(u"folder"_s), QJsonValue(u"Home"_s));
    EXPECT_EQ(trash.first().toObject().value(u"items"_s).toArray().size(), 4);

    ASSERT_EQ(store().undoAuditEntry(*outcome.entryId), std::nullopt);
    EXPECT_EQ(this->records(), records);
}

TEST_F(FolderTextsTest, anItemNotInTheWorkspaceIsGone)
{
    // An item left under a parent that no longer exists is not that parent.
    store().change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
        QJsonObject home = folders.at(0).toObject();
        QJsonArray workspace = home.value(u"workspace"_s).toArray();
        workspace.append(QJsonObject{{u"id"_s, u"ws-orphan"_s}, {u"kind"_s, u"page"_s}, {u"title"_s, u"Lost"_s},
                                     {u"parentId"_s, u"ws-gone"_s}});
        home.insert(u"workspace"_s, workspace);
        folders.replace(0, home);
        data.insert(u"vuvodozu"_s, folders);
        tree.insert(u"data"_s, data);
    });
    const QJsonObject raw = store().raw();
    for (const QString &id : {u"ws-none"_s, u"ws-gone"_s}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(moveToTrash(store(), u"mf-a"_s, id), (FolderEditOutcome{std::nullopt, u"That item is gone."_s}));
        EXPECT_EQ(store().raw(), raw);
    }
}

TEST_F(FolderTextsTest, aViewOnlyFolderRefusesEveryEdit)
{
    store().setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
    const QJsonObject raw = store().raw();
    const QJsonObject external{{u"serviceId"_s, u"drive"_s}, {u"url"_s, u"https://a"_s}};
    EXPECT_EQ(editMarfoldTexts(store(), u"mf-a"_s, {{u"notes"_s, u"Shelf"_s}}).refusal,
              std::optional(Store::kViewOnlyRefusal));
    EXPECT_EQ(addLinkToWorkspace(store(), u"mf-a"_s, u"Plan"_s, external).refusal,
              std::optional(Store::kViewOnlyRefusal));
    EXPECT_EQ(updateWorkspaceLink(store(), u"mf-a"_s, u"ext-1"_s, u"New"_s, {}),
              std::optional(Store::kViewOnlyRefusal));
    EXPECT_EQ(moveToTrash(store(), u"mf-a"_s, u"ws-f"_s).refusal, std::optional(Store::kViewOnlyRefusal));
    EXPECT_EQ(store().raw(), raw);
}

} // namespace
} // namespace vuvodozu
