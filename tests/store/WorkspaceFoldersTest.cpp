#include "store/WorkspaceFolders.h"

#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/WorkspaceEdits.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const char *const kFolders = R"({"vuvodozu": [
    {"id": "mf-a", "name": "Home", "category": "personal", "taskIds": [],
     "workspace": [
        {"id": "ws-bare", "kind": "folder", "title": "Bare"},
        {"id": "ws-odd", "kind": "folder", "title": "Odd", "folderKind": "movies", "folderSize": "tiny"},
        {"id": "ws-styled", "kind": "folder", "title": "Styled", "folderKind": "apps", "folderSize": "large"},
        {"id": "ws-page", "kind": "page", "title": "Notes"}]}]})";

class WorkspaceFoldersTest : public test::StoreFixture
{
protected:
    WorkspaceFoldersTest() : StoreFixture(kFolders) {}

    QJsonArray workspace() const
    {
        return data().value(u"vuvodozu"_s).toArray().at(0).toObject().value(u"workspace"_s).toArray();
    }
    QJsonObject item(const QString &id) const
    {
        for (const QJsonValue &node : workspace()) {
            if (node.toObject().value(u"id"_s) == QJsonValue(id))
                return node.toObject();
        }
        return {};
    }
    qsizetype entriesWithAction(const QString &action) const
    {
        qsizetype count = 0;
        for (const QJsonValue &entry : audit())
            count += entry.toObject().value(u"action"_s) == QJsonValue(action);
        return count;
    }
};

TEST_F(WorkspaceFoldersTest, aNewFolderIsNamedAfterItsKindAndStartsAtAMiddleSize)
{
    struct Row
    {
        const char *name;
        std::optional<FolderKind> kind;
        std::optional<StatSize> size;
        std::optional<QString> title;
        QString storedTitle;
        QJsonValue storedKind; // Undefined: no key
        QString storedSize;
    };
    const Row rows[] = {
        {"photos", FolderKind::photos, std::nullopt, std::nullopt, u"Photos"_s, u"photos"_s, u"wide"_s},
        {"noKind", std::nullopt, StatSize::small, std::nullopt, u"Files"_s, QJsonValue::Undefined, u"small"_s},
        {"mixed", FolderKind::mixed, StatSize::large, std::nullopt, u"Files"_s, u"mixed"_s, u"large"_s},
        {"apps", FolderKind::apps, StatSize::huge, std::nullopt, u"Apps"_s, u"apps"_s, u"wide"_s},
        {"pagesShort", FolderKind::pages, StatSize::short_, std::nullopt, u"Pages"_s, u"pages"_s, u"wide"_s},
        {"named", FolderKind::photos, StatSize::wide, u"Receipts"_s, u"Receipts"_s, u"photos"_s, u"wide"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();

        const auto id = newWorkspaceFolder(store(), u"mf-a"_s, row.kind, row.size, row.title, u"ws-bare"_s);
        ASSERT_TRUE(id.has_value()) << id.error().toStdString();
        const QJsonObject folder = item(*id);
        EXPECT_EQ(folder.value(u"kind"_s), QJsonValue(u"folder"_s));
        EXPECT_EQ(folder.value(u"title"_s), QJsonValue(row.storedTitle));
        EXPECT_EQ(folder.value(u"parentId"_s), QJsonValue(u"ws-bare"_s));
        EXPECT_EQ(folder.value(u"folderKind"_s), row.storedKind);
        EXPECT_EQ(folder.value(u"folderSize"_s), QJsonValue(row.storedSize));

        // One step: one undo takes the folder and its style away.
        EXPECT_EQ(entriesWithAction(u"Change Folder Style"_s), 0);
        EXPECT_EQ(store().undoAuditEntry(audit().first().toObject().value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(records(), before);
    }
}

TEST_F(WorkspaceFoldersTest, kindAndSizeKeepTheOtherOrFallBack)
{
    struct Row
    {
        const char *name;
        std::function<std::optional<QString>(Store &)> write;
        QString itemId;
        QJsonValue kind; // afterwards; Undefined: no key
        QJsonValue size;
    };
    const Row rows[] = {
        {"kindOfABareFolder", [](Store &s) { return setFolderKind(s, u"mf-a"_s, u"ws-bare"_s, FolderKind::photos); },
         u"ws-bare"_s, u"photos"_s, u"wide"_s},
        {"kindKeepsTheSize", [](Store &s) { return setFolderKind(s, u"mf-a"_s, u"ws-styled"_s, std::nullopt); },
         u"ws-styled"_s, QJsonValue::Undefined, u"large"_s},
        {"kindOverAnUnreadableSize",
         [](Store &s) { return setFolderKind(s, u"mf-a"_s, u"ws-odd"_s, FolderKind::apps); }, u"ws-odd"_s, u"apps"_s,
         u"wide"_s},
        {"sizeKeepsTheKind",
         [](Store &s) { return setFolderSize(s, u"mf-a"_s, u"ws-styled"_s, StatSize::small, FolderKind::pages); },
         u"ws-styled"_s, u"apps"_s, u"small"_s},
        {"sizeOverAnUnreadableKindWithoutFallback",
         [](Store &s) { return setFolderSize(s, u"mf-a"_s, u"ws-odd"_s, StatSize::huge, std::nullopt); }, u"ws-odd"_s,
         QJsonValue::Undefined, u"huge"_s},
        {"sizeOverAnUnreadableKindWithFallback",
         [](Store &s) { return setFolderSize(s, u"mf-a"_s, u"ws-odd"_s, std::nullopt, FolderKind::mixed); },
         u"ws-odd"_s, u"mixed"_s, QJsonValue::Undefined},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reopen(QString::fromLatin1(row.name));
        const QJsonObject before = records();

        EXPECT_EQ(row.write(store()), std::nullopt);
        EXPECT_EQ(item(row.itemId).value(u"folderKind"_s), row.kind);
        EXPECT_EQ(item(row.itemId).value(u"folderSize"_s), row.size);
        EXPECT_EQ(entriesWithAction(u"Change Folder Style"_s), 1);
        EXPECT_EQ(store().undoAuditEntry(audit().first().toObject().value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(records(), before);
    }
}

TEST_F(WorkspaceFoldersTest, itemsThatAreNotFoldersAreLeftAlone)
{
    const QJsonObject before = records();
    EXPECT_EQ(setFolderStyle(store(), u"mf-a"_s, u"ws-page"_s, FolderKind::apps, StatSize::wide), std::nullopt);
    EXPECT_EQ(setFolderStyle(store(), u"mf-a"_s, u"ws-gone"_s, FolderKind::apps, StatSize::wide), std::nullopt);
    EXPECT_EQ(setFolderKind(store(), u"mf-x"_s, u"ws-bare"_s, FolderKind::apps), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(WorkspaceFoldersTest, insideAnOpenStepTheFolderJoinsIt)
{
    const QJsonObject before = records();
    StoreSteps::record(store(), {u"Tidy Up"_s, std::nullopt, std::nullopt, std::nullopt}, [&] {
        ASSERT_TRUE(newWorkspaceFolder(store(), u"mf-a"_s, FolderKind::photos, std::nullopt, std::nullopt, std::nullopt));
        ASSERT_EQ(setWorkspaceItemTitle(store(), u"mf-a"_s, u"ws-page"_s, u"Diary"_s), std::nullopt);
    });
    EXPECT_EQ(entriesWithAction(u"New Folder"_s), 0);
    EXPECT_EQ(store().undoAuditEntry(audit().first().toObject().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(records(), before);
}

TEST_F(WorkspaceFoldersTest, aViewOnlyFolderRefusesAndKeepsItsData)
{
    store().setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
    const QJsonObject tree = store().raw();
    EXPECT_EQ(setFolderStyle(store(), u"mf-a"_s, u"ws-bare"_s, FolderKind::apps, StatSize::wide),
              Store::kViewOnlyRefusal);
    EXPECT_EQ(newWorkspaceFolder(store(), u"mf-a"_s, std::nullopt, std::nullopt, std::nullopt, std::nullopt),
              std::unexpected(Store::kViewOnlyRefusal));
    EXPECT_EQ(store().raw(), tree);
}

TEST(WriteFolderStyleTest, writesNamesAndRemovesWhatIsNone)
{
    QJsonObject item = test::parseObject(R"({"id": "f", "folderKind": "apps", "folderSize": "large"})");
    writeFolderStyle(item, std::nullopt, StatSize::short_);
    EXPECT_EQ(item, test::parseObject(R"({"id": "f", "folderSize": "short"})"));
    writeFolderStyle(item, FolderKind::pages, std::nullopt);
    EXPECT_EQ(item, test::parseObject(R"({"id": "f", "folderKind": "pages"})"));
}

} // namespace
} // namespace vuvodozu
