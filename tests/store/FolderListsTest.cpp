#include "store/FolderLists.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const char *const kData = R"({"vuvodozu": [
    {"id": "mf-a", "name": "Home", "category": "personal", "taskIds": ["t1", "t2", "t1"]},
    {"id": "mf-b", "name": "Work", "category": "work", "taskIds": ["t3"], "eventIds": "broken"},
    {"id": "mf-c", "name": "Trips", "category": "personal", "taskIds": ["t1"]}]})";

QJsonArray folderList(const QJsonObject &data, int folder, const QString &key)
{
    return data.value(u"vuvodozu"_s).toArray().at(folder).toObject().value(key).toArray();
}

TEST(FolderLists, addingAnIdToAFolderList)
{
    struct Row
    {
        const char *name;
        QString id, key, folder;
        bool changed;
        const char *list; // the folder's list afterwards
    };
    const Row rows[] = {
        {"appended", u"t9"_s, u"taskIds"_s, u"mf-b"_s, true, R"(["t3", "t9"])"},
        {"alreadyThere", u"t3"_s, u"taskIds"_s, u"mf-b"_s, false, R"(["t3"])"},
        {"newList", u"e1"_s, u"eventIds"_s, u"mf-a"_s, true, R"(["e1"])"},
        {"unreadableListStartsAfresh", u"e1"_s, u"eventIds"_s, u"mf-b"_s, true, R"(["e1"])"},
        {"noSuchFolder", u"t9"_s, u"taskIds"_s, u"mf-x"_s, false, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject data = test::parseObject(kData);
        EXPECT_EQ(FolderLists::addIDToMarfoldList(row.id, row.key, row.folder, data), row.changed);
        if (row.list) {
            const int folder = row.folder == u"mf-a" ? 0 : 1;
            EXPECT_EQ(folderList(data, folder, row.key), test::parseJson(row.list).toArray());
        } else {
            EXPECT_EQ(data, test::parseObject(kData));
        }
    }
}

TEST(FolderLists, linkingTellsWhetherTheFolderHadTheListAtAll)
{
    QJsonObject data = test::parseObject(kData);
    EXPECT_EQ(FolderLists::linkIDToMarfold(u"e1"_s, u"eventIds"_s, u"mf-a"_s, data),
              test::parseObject(R"({"list": "vuvodozu", "id": "mf-a", "key": "eventIds", "value": "e1", "fresh": true})"));
    EXPECT_EQ(FolderLists::linkIDToMarfold(u"t9"_s, u"taskIds"_s, u"mf-a"_s, data),
              test::parseObject(R"({"list": "vuvodozu", "id": "mf-a", "key": "taskIds", "value": "t9"})"));
    EXPECT_EQ(FolderLists::linkIDToMarfold(u"t9"_s, u"taskIds"_s, u"mf-a"_s, data), std::nullopt);
}

TEST(FolderLists, unlinkingAndRelinkingTakeEveryOccurrence)
{
    QJsonObject data = test::parseObject(kData);
    EXPECT_EQ(FolderLists::unlinkIDFromVuvodozu(u"t1"_s, u"taskIds"_s, data),
              test::parseJson(R"([{"list": "vuvodozu", "id": "mf-a", "key": "taskIds", "value": "t1"},
                                  {"list": "vuvodozu", "id": "mf-c", "key": "taskIds", "value": "t1"}])").toArray());
    EXPECT_EQ(folderList(data, 0, u"taskIds"_s), test::parseJson(R"(["t2"])").toArray());
    EXPECT_EQ(folderList(data, 2, u"taskIds"_s), QJsonArray());

    data = test::parseObject(kData);
    EXPECT_EQ(FolderLists::relinkToMarfold(u"t3"_s, u"taskIds"_s, u"mf-a"_s, data),
              test::parseObject(R"({"key": "taskIds", "value": "t3", "from": "mf-b", "to": "mf-a"})"));
    EXPECT_EQ(folderList(data, 0, u"taskIds"_s), test::parseJson(R"(["t1", "t2", "t1", "t3"])").toArray());
    EXPECT_EQ(FolderLists::relinkToMarfold(u"t8"_s, u"taskIds"_s, std::nullopt, data),
              test::parseObject(R"({"key": "taskIds", "value": "t8"})"));
}

class FolderEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QJsonObject data = test::parseObject(kData);
        QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
        QJsonObject work = folders.at(1).toObject();
        work.remove(u"eventIds"_s); // a document that reads
        folders.replace(1, work);
        data.insert(u"vuvodozu"_s, folders);
        m_store = test::openStoreOn(m_dir.filePath(u"state.json"_s), test::documentWithData(data));
    }
    QJsonObject folder(int index) const
    {
        return m_store->raw().value(u"data"_s).toObject().value(u"vuvodozu"_s).toArray().at(index).toObject();
    }
    FolderLists::FolderEdit rename(const QString &folderId, const QString &name) const
    {
        return {folderId, {u"name"_s}, u"Renamed folder: "_s + name, std::nullopt,
                EntryTarget{u"marfold"_s, folderId}, [name](QJsonObject &folder) -> std::optional<QString> {
                    if (name.isEmpty())
                        return u"Give it a name."_s;
                    folder.insert(u"name"_s, name);
                    return std::nullopt;
                }};
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

TEST_F(FolderEditTest, oneUndoableStructureEntryPerEdit)
{
    const auto entryId = FolderLists::editMarfoldRecords(*m_store, rename(u"mf-b"_s, u"Office"_s));
    ASSERT_TRUE(entryId.has_value()) << entryId.error().toStdString();
    EXPECT_EQ(folder(1).value(u"name"_s), QJsonValue(u"Office"_s));
    const QJsonObject entry = m_store->auditEntries().first().toObject();
    EXPECT_EQ(entry.value(u"id"_s), QJsonValue(*entryId));
    EXPECT_EQ(entry.value(u"structure"_s), QJsonValue(true));
    EXPECT_EQ(entry.value(u"undo"_s)[u"before"_s], test::parseJson(R"({"name": "Work"})"));
}

TEST_F(FolderEditTest, refusalsWriteNothing)
{
    struct Row
    {
        const char *name;
        QString folderId, newName;
        bool viewOnly;
        QString refusal;
    };
    const Row rows[] = {
        {"folderGone", u"mf-x"_s, u"X"_s, false, u"That folder is gone."_s},
        {"editRefuses", u"mf-b"_s, QString(), false, u"Give it a name."_s},
        {"viewOnlySharedFolder", u"mf-b"_s, u"Office"_s, true, Store::kViewOnlyRefusal},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_store->setEditGate([&](const QString &) -> std::optional<QString> {
            return row.viewOnly ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
        });
        const QJsonObject before = m_store->raw();
        const auto result = FolderLists::editMarfoldRecords(*m_store, rename(row.folderId, row.newName));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), row.refusal);
        EXPECT_EQ(m_store->raw(), before);
    }
}

} // namespace
} // namespace vuvodozu
