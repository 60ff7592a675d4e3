#include "store/FolderOrder.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);

QJsonObject withoutAudit(QJsonObject data)
{
    data.remove(u"audit"_s);
    return data;
}

QJsonObject marfold(const QString &id, const QString &name, const QString &space = {})
{
    QJsonObject object{{u"id"_s, id}, {u"name"_s, name}, {u"category"_s, u"personal"_s}, {u"taskIds"_s, QJsonArray()}};
    if (!space.isEmpty())
        object.insert(u"projectSpace"_s, space);
    return object;
}

// Folders A, P (the space of a project) and B.
class FolderOrderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QJsonObject sections{{u"vuvodozu"_s, QJsonArray{marfold(u"fa"_s, u"A"_s),
                                                              marfold(u"fp"_s, u"P"_s, u"proj-1"_s),
                                                              marfold(u"fb"_s, u"B"_s)}}};
        m_store = test::openStoreOn(m_dir.filePath(u"acct/state.json"_s), test::documentWithData(sections),
                                    [] { return kNow; });
        installFolderOrderUndo(*m_store);
    }

    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonObject statistics() const { return m_store->settings().value(u"statistics"_s).toObject(); }
    QJsonObject newestEntry() const { return data().value(u"audit"_s).toArray().first().toObject(); }
    QStringList order() const
    {
        QStringList names;
        for (const QJsonValue &folder : data().value(u"vuvodozu"_s).toArray())
            names.append(folder.toObject().value(u"name"_s).toString());
        return names;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

TEST_F(FolderOrderTest, movesStepOverProjectSpaces)
{
    struct Row
    {
        const char *name;
        QString id;
        int offset;
        std::optional<QString> refusal;
        QStringList order;
    };
    const QList<Row> rows{
        {"firstDown", u"fa"_s, 1, std::nullopt, {u"P"_s, u"B"_s, u"A"_s}},
        {"lastUp", u"fb"_s, -1, std::nullopt, {u"B"_s, u"A"_s, u"P"_s}},
        {"firstUp", u"fa"_s, -1, u"It is already first."_s, {u"A"_s, u"P"_s, u"B"_s}},
        {"lastDown", u"fb"_s, 1, u"It is already last."_s, {u"A"_s, u"P"_s, u"B"_s}},
        {"noOffset", u"fa"_s, 0, u"It is already last."_s, {u"A"_s, u"P"_s, u"B"_s}},
        {"projectSpaceUp", u"fp"_s, -1, u"It is already first."_s, {u"A"_s, u"P"_s, u"B"_s}},
        {"projectSpaceDown", u"fp"_s, 1, u"It is already last."_s, {u"A"_s, u"P"_s, u"B"_s}},
        {"goneFolder", u"fx"_s, 1, u"That folder is gone."_s, {u"A"_s, u"P"_s, u"B"_s}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QJsonObject before = data();
        EXPECT_EQ(moveMarfold(*m_store, row.id, row.offset), row.refusal);
        EXPECT_EQ(order(), row.order);
        if (row.refusal) {
            EXPECT_EQ(data(), before);
            continue;
        }
        const QJsonObject entry = newestEntry();
        EXPECT_EQ(entry.value(u"undo"_s).toObject().value(u"before"_s), QJsonValue(QJsonArray{u"fa"_s, u"fp"_s, u"fb"_s}));
        ASSERT_EQ(m_store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
        EXPECT_EQ(withoutAudit(data()), withoutAudit(before));
    }
}

TEST_F(FolderOrderTest, undoAndRedoRefuseWhenTheFoldersMovedAgain)
{
    ASSERT_EQ(moveMarfold(*m_store, u"fa"_s, 1), std::nullopt);
    const QJsonObject entry = newestEntry();
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Moved folder: A"_s));
    const QJsonObject record = entry.value(u"undo"_s).toObject();
    const QString entryId = entry.value(u"id"_s).toString();

    m_store->change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
        folders.append(marfold(u"fc"_s, u"C"_s));
        data.insert(u"vuvodozu"_s, folders);
        tree.insert(u"data"_s, data);
    });
    EXPECT_EQ(m_store->undoAuditEntry(entryId), std::optional(u"The folders were rearranged again since."_s));

    // Without the newcomer the undo goes through, and a redo moves A down again.
    m_store->change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
        folders.removeLast();
        data.insert(u"vuvodozu"_s, folders);
        tree.insert(u"data"_s, data);
    });
    ASSERT_EQ(m_store->undoAuditEntry(entryId), std::nullopt);
    EXPECT_EQ(order(), (QStringList{u"A"_s, u"P"_s, u"B"_s}));
    EXPECT_EQ(m_store->undoAuditEntry(entryId), std::optional(u"Already undone."_s));
    EXPECT_EQ(newestEntry().value(u"summary"_s), QJsonValue(u"Undid: Moved folder: A"_s));

    auto &handlers = m_store->undoHandlers();
    const auto redone = handlers.redoOrderChange(*m_store, u"Moved folder: A"_s, EntryTarget::of(entry), record);
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->refusal, std::nullopt);
    EXPECT_EQ(order(), (QStringList{u"P"_s, u"B"_s, u"A"_s}));
    EXPECT_EQ(newestEntry().value(u"undo"_s).toObject(), record);
    const auto again = handlers.redoOrderChange(*m_store, u"Moved folder: A"_s, EntryTarget::of(entry), record);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->refusal, std::optional(u"The folders were rearranged again since."_s));
}

TEST_F(FolderOrderTest, viewOnlyFolderIsNotMoved)
{
    m_store->setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
    const QJsonObject before = data();
    EXPECT_EQ(moveMarfold(*m_store, u"fa"_s, 1), std::optional(Store::kViewOnlyRefusal));
    EXPECT_EQ(saveStatisticsBoard(*m_store, u"Board"_s, QJsonArray(), std::nullopt, u"fa"_s),
              std::optional(Store::kViewOnlyRefusal));
    EXPECT_EQ(data(), before);
    EXPECT_TRUE(statistics().isEmpty());
}

TEST(ReorderVuvodozu, sortsByFirstPlaceAndKeepsTheRestInOrder)
{
    const QJsonArray folders = test::parseJson(
        R"([{"id": "a"}, {"id": "b"}, {"name": "no id"}, {"id": "c"}, {"id": "d"}])").toArray();
    struct Row
    {
        const char *name;
        QStringList ids;
        QJsonArray expected;
    };
    const QList<Row> rows{
        {"fullList", {u"d"_s, u"c"_s, u"b"_s, u"a"_s},
         test::parseJson(R"([{"id": "d"}, {"id": "c"}, {"id": "b"}, {"id": "a"}, {"name": "no id"}])").toArray()},
        {"missingOnesFollow", {u"c"_s},
         test::parseJson(R"([{"id": "c"}, {"id": "a"}, {"id": "b"}, {"name": "no id"}, {"id": "d"}])").toArray()},
        {"repeatCountsAtFirstPlace", {u"b"_s, u"a"_s, u"b"_s},
         test::parseJson(R"([{"id": "b"}, {"id": "a"}, {"name": "no id"}, {"id": "c"}, {"id": "d"}])").toArray()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(reorderVuvodozu(folders, row.ids), row.expected);
    }
}

TEST_F(FolderOrderTest, boardSavedWithoutEarlierStatisticsIsUndoneToNothing)
{
    const QJsonArray groups = test::parseJson(
        R"([{"id": "g1", "title": "Money", "cards": [{"figure": "rent"}, {"figure": "rent"}, {"figure": "fuel"}]}])").toArray();
    const QJsonArray sheets = test::parseJson(R"([{"id": "s1", "label": "Fuel"}])").toArray();
    ASSERT_EQ(saveStatisticsBoard(*m_store, u"Added the Money group"_s, groups, sheets, std::nullopt), std::nullopt);
    EXPECT_EQ(statistics(), test::parseObject(R"({"board": {"groups": [{"id": "g1", "title": "Money",
        "cards": [{"figure": "rent"}, {"figure": "rent"}, {"figure": "fuel"}]}]},
        "figures": ["rent", "fuel"], "sheets": [{"id": "s1", "label": "Fuel"}]})"));
    const QJsonObject entry = newestEntry();
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"Added the Money group"_s));
    const QJsonObject record = entry.value(u"undo"_s).toObject();
    EXPECT_EQ(record.value(u"before"_s), QJsonValue(QJsonValue::Null));

    ASSERT_EQ(m_store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
    EXPECT_FALSE(m_store->settings().contains(u"statistics"_s));

    // After the undo someone else saves a board: redoing would overwrite it.
    ASSERT_EQ(saveStatisticsBoard(*m_store, u"Other"_s, QJsonArray(), std::nullopt, u"fa"_s), std::nullopt);
    const auto redone = m_store->undoHandlers().redoOrderChange(*m_store, u"Added the Money group"_s, std::nullopt, record);
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->refusal,
              std::optional(u"The statistics were changed again since. Redoing would overwrite that."_s));
}

TEST_F(FolderOrderTest, marfoldBoardKeepsStoredGroupDataAndUndoChecksTheBoard)
{
    m_store->setSetting({u"statistics"_s}, test::parseJson(R"({"marfoldBoards": {"fa": {"layout": "grid",
        "groups": [{"id": "g1", "title": "Old", "collapsed": true}]}}, "sheets": []})"));
    const QJsonObject before = m_store->settings();
    const QJsonArray groups = test::parseJson(R"([{"id": "g1", "title": "New"}, {"id": "g2", "title": "Two"}])").toArray();
    ASSERT_EQ(saveStatisticsBoard(*m_store, u"Board"_s, groups, std::nullopt, u"fa"_s), std::nullopt);
    EXPECT_EQ(statistics().value(u"marfoldBoards"_s).toObject().value(u"fa"_s),
              test::parseJson(R"({"layout": "grid", "groups": [{"id": "g1", "title": "New", "collapsed": true},
                                  {"id": "g2", "title": "Two"}]})"));
    const QString entryId = newestEntry().value(u"id"_s).toString();

    m_store->setSetting({u"statistics"_s, u"sheets"_s}, QJsonArray{QJsonObject{{u"id"_s, u"s9"_s}}});
    EXPECT_EQ(m_store->undoAuditEntry(entryId),
              std::optional(u"The statistics were changed again since. Undoing would overwrite that."_s));
    m_store->setSetting({u"statistics"_s, u"sheets"_s}, QJsonArray());
    ASSERT_EQ(m_store->undoAuditEntry(entryId), std::nullopt);
    EXPECT_EQ(m_store->settings(), before);
}

} // namespace
} // namespace vuvodozu
