#include "store/FinderColours.h"

#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QDateTime kNow = test::utc(2024, 3, 5, 14, 7);

QJsonObject folder(const QString &id, const QString &tint)
{
    return QJsonObject{{u"id"_s, id}, {u"name"_s, id}, {u"category"_s, u"personal"_s}, {u"taskIds"_s, QJsonArray()},
                       {u"tint"_s, tint}};
}

const char *const kColourSettings = R"({
    "categories": [{"id": "education", "color": " Indigo "}, {"id": "logistics", "color": "purple"},
                   {"id": "finance", "color": "green"}, {"id": "cat-own", "color": "#3399ff"}],
    "vantrel": {"toolStyle": {"notes": {"color": "teal"}, "mail": {"color": "red"}}, "plateColor": "#f2ede3"},
    "allFolders": {"color": "pink"},
    "statistics": {"board": {"groups": [{"cards": [{"tint": "cyan"}, {"tint": {"inner": [{"tint": "mint"}]}}]}]}}})";

class FinderColoursTest : public ::testing::Test
{
protected:
    void open(const QJsonArray &folders, const QJsonObject &settings)
    {
        QJsonObject tree = test::documentWithData({{u"vuvodozu"_s, folders}});
        QJsonObject merged = tree.value(u"settings"_s).toObject();
        for (auto it = settings.begin(); it != settings.end(); ++it)
            merged.insert(it.key(), it.value());
        tree.insert(u"settings"_s, merged);
        m_store = test::openStoreOn(m_dir.filePath(u"acct/state.json"_s), tree, [] { return kNow; });
        installFinderColoursUndo(*m_store);
    }

    QJsonObject data() const { return m_store->raw().value(u"data"_s).toObject(); }
    QJsonObject settings() const { return m_store->settings(); }
    QJsonArray audit() const { return data().value(u"audit"_s).toArray(); }
    QJsonValue tint(qsizetype index) const
    {
        return data().value(u"vuvodozu"_s).toArray().at(index).toObject().value(u"tint"_s);
    }
    // Everything but the change log and the marker, which an undo leaves.
    QJsonObject colours() const
    {
        QJsonObject d = data();
        d.remove(u"audit"_s);
        QJsonObject s = settings();
        s.remove(u"finderColours"_s);
        return QJsonObject{{u"data"_s, d}, {u"settings"_s, s}};
    }
    std::optional<FinderColourCounts> migrate(bool backupWorks = true)
    {
        return migrateToFinderColours(*m_store, true, kNow, [this, backupWorks](const QString &label, const QDateTime &) {
            m_backups.append(label);
            return backupWorks ? std::optional(u"/backups/x.json"_s) : std::nullopt;
        });
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    QStringList m_backups;
};

TEST_F(FinderColoursTest, everyStoredColourMovesAndTheEntryPutsItBack)
{
    open(QJsonArray{folder(u"fa"_s, u"teal"_s), folder(u"fb"_s, u"white"_s), folder(u"fc"_s, u"blue"_s)},
         test::parseObject(kColourSettings));
    const QJsonObject before = colours();

    const auto counts = migrate();
    ASSERT_TRUE(counts);
    EXPECT_EQ(*counts, (FinderColourCounts{1, 3, 1, 2, true, true}));
    EXPECT_EQ(m_backups, QStringList{u"finder-colours"_s});
    EXPECT_EQ(tint(0), QJsonValue(u"blue"_s));
    EXPECT_EQ(tint(1), QJsonValue(u"white"_s));
    EXPECT_EQ(settings().value(u"categories"_s), test::parseJson(R"([{"id": "education", "color": "yellow"},
        {"id": "logistics", "color": "red"}, {"id": "finance", "color": "green"}, {"id": "cat-own", "color": "blue"}])"));
    EXPECT_EQ(settings().value(u"vantrel"_s),
              test::parseJson(R"({"toolStyle": {"notes": {"color": "blue"}, "mail": {"color": "red"}}, "plate": "white"})"));
    EXPECT_EQ(settings().value(u"allFolders"_s), test::parseJson(R"({"color": "red"})"));
    EXPECT_EQ(settings().value(u"statistics"_s),
              test::parseJson(R"({"board": {"groups": [{"cards": [{"tint": "blue"}, {"tint": {"inner": [{"tint": "green"}]}}]}]}})"));
    EXPECT_EQ(settings().value(u"finderColours"_s), test::parseJson(R"({"migrated": 1, "at": "2024-03-05T14:07:00Z"})"));

    const QJsonObject entry = audit().first().toObject();
    EXPECT_EQ(entry.value(u"summary"_s), QJsonValue(u"9 colours became Finder colours"_s));
    EXPECT_EQ(entry.value(u"menuUndo"_s), QJsonValue(false));
    const QJsonObject record = entry.value(u"undo"_s).toObject();
    EXPECT_EQ(record.value(u"vuvodozu"_s), test::parseJson(R"([{"id": "fa", "before": "teal", "after": "blue"}])"));
    const QJsonObject after = colours();

    ASSERT_EQ(m_store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(colours(), before);
    EXPECT_EQ(m_store->undoAuditEntry(entry.value(u"id"_s).toString()), std::optional(u"Already undone."_s));
    EXPECT_EQ(migrate(), std::nullopt);
    EXPECT_EQ(colours(), before);

    const auto redone = m_store->undoHandlers().redoByHow.value(u"finderColours"_s)(
        *m_store, entry.value(u"summary"_s).toString(), std::nullopt, record);
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->refusal, std::nullopt);
    EXPECT_EQ(colours(), after);
}

TEST_F(FinderColoursTest, runsOnceAndMarksEvenWithoutChanges)
{
    struct Row
    {
        const char *name;
        QJsonArray folders;
        bool backupWorks;
        std::optional<FinderColourCounts> counts;
        std::optional<QString> summary; // nothing: no entry
        bool marked;
    };
    const QList<Row> rows{
        {"nothingToChange", {folder(u"fa"_s, u"blue"_s)}, true, std::nullopt, std::nullopt, true},
        {"oneChangeIsSingular", {folder(u"fa"_s, u"mint"_s)}, true, FinderColourCounts{1, 0, 0, 0, false, false},
         u"A colour became one of the Finder colours"_s, true},
        {"failedBackupChangesNothing", {folder(u"fa"_s, u"mint"_s)}, false, std::nullopt, std::nullopt, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_backups.clear();
        open(row.folders, {});
        const QJsonObject before = colours();
        EXPECT_EQ(migrate(row.backupWorks), row.counts);
        EXPECT_EQ(finderColoursMigrated(*m_store), row.marked);
        EXPECT_EQ(audit().isEmpty(), !row.summary);
        if (row.summary)
            EXPECT_EQ(audit().first().toObject().value(u"summary"_s), QJsonValue(*row.summary));
        else
            EXPECT_EQ(colours(), before);
        EXPECT_EQ(m_backups.isEmpty(), !row.counts && row.backupWorks);
        // A second run never changes anything.
        const QJsonObject once = m_store->raw();
        if (row.marked) {
            EXPECT_EQ(migrate(), std::nullopt);
            EXPECT_EQ(m_store->raw(), once);
        }
    }
}

TEST_F(FinderColoursTest, undoRefusesWhatWasRecolouredSince)
{
    struct Row
    {
        const char *name;
        std::function<void(QJsonObject &tree)> later;
        std::optional<QString> refusal;
    };
    const QList<Row> rows{
        {"categoryRecolouredByHand",
         [](QJsonObject &tree) {
             QJsonObject settings = tree.value(u"settings"_s).toObject();
             settings.insert(u"allFolders"_s, QJsonObject{{u"color"_s, u"gray"_s}});
             tree.insert(u"settings"_s, settings);
         },
         u"Those colours were changed again since. Undoing would overwrite that."_s},
        {"folderRecoloured",
         [](QJsonObject &tree) {
             QJsonObject data = tree.value(u"data"_s).toObject();
             data.insert(u"vuvodozu"_s, QJsonArray{folder(u"fa"_s, u"red"_s), folder(u"fb"_s, u"green"_s)});
             tree.insert(u"data"_s, data);
         },
         u"A Space colour was changed again since. Undoing would overwrite that."_s},
        {"recolouredFolderDeleted",
         [](QJsonObject &tree) {
             QJsonObject data = tree.value(u"data"_s).toObject();
             data.insert(u"vuvodozu"_s, QJsonArray{folder(u"fb"_s, u"green"_s)});
             tree.insert(u"data"_s, data);
         },
         std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        open(QJsonArray{folder(u"fa"_s, u"teal"_s), folder(u"fb"_s, u"mint"_s)},
             QJsonObject{{u"allFolders"_s, QJsonObject{{u"color"_s, u"pink"_s}}}});
        ASSERT_TRUE(migrate());
        const QString entryId = audit().first().toObject().value(u"id"_s).toString();
        m_store->change(row.later);
        const QJsonObject before = m_store->raw();
        EXPECT_EQ(m_store->undoAuditEntry(entryId), row.refusal);
        if (row.refusal) {
            EXPECT_EQ(m_store->raw(), before);
            continue;
        }
        EXPECT_EQ(tint(0), QJsonValue(u"mint"_s));
        EXPECT_EQ(settings().value(u"allFolders"_s), test::parseJson(R"({"color": "pink"})"));
    }
}

TEST_F(FinderColoursTest, viewOnlyFoldersKeepTheirTints)
{
    open(QJsonArray{folder(u"fa"_s, u"teal"_s), folder(u"fb"_s, u"mint"_s)}, {});
    m_store->setEditGate([](const QString &id) {
        return id == u"fb" ? std::optional(Store::kViewOnlyRefusal) : std::nullopt;
    });
    ASSERT_EQ(migrate(), (std::optional(FinderColourCounts{1, 0, 0, 0, false, false})));
    EXPECT_EQ(tint(0), QJsonValue(u"blue"_s));
    EXPECT_EQ(tint(1), QJsonValue(u"mint"_s));

    m_store->setEditGate([](const QString &) { return std::optional(Store::kViewOnlyRefusal); });
    const QJsonObject before = m_store->raw();
    EXPECT_EQ(m_store->undoAuditEntry(audit().first().toObject().value(u"id"_s).toString()),
              std::optional(Store::kViewOnlyRefusal));
    EXPECT_EQ(m_store->raw(), before);
}

TEST(FinderPlateColour, greyPlatesGoByBrightness)
{
    struct Row
    {
        const char *name;
        std::optional<QString> colour;
        std::optional<QString> plate;
    };
    const QList<Row> rows{
        {"nothing", std::nullopt, std::nullopt},
        {"colourName", u"teal"_s, u"blue"_s},
        {"lightGrey", u"#f2ede3"_s, u"white"_s},
        {"nearBlack", u"#0a0a0a"_s, u"black"_s},
        {"midGrey", u"#808080"_s, u"graphite"_s},
        {"greyName", u"graphite"_s, u"graphite"_s},
        {"unknown", u"sand"_s, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(finderPlateColour(row.colour), row.plate);
    }
}

TEST(FinderColourMigration, sandPlateBecomesWhite)
{
    QJsonObject data;
    QJsonObject settings = test::parseObject(R"({"vantrel": {"plate": "sand"}})");
    const auto [tints, counts] = migrateFinderColours(data, settings);
    EXPECT_TRUE(counts.plate);
    EXPECT_EQ(settings.value(u"vantrel"_s), test::parseJson(R"({"plate": "white"})"));
}

} // namespace
} // namespace vuvodozu
