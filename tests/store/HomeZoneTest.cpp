#include "sync/HomeZone.h"

#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

using namespace HomeZone;
using test::parseObject;

// "list:id" of each home item, in order: enough to see membership and order.
QStringList keysOf(const QList<HomeItem> &items)
{
    QStringList keys;
    for (const HomeItem &item : items)
        keys.append(item.list + u':' + item.itemId);
    return keys;
}

CloudItemRecord itemRecord(const QString &list, const QString &itemId, const QByteArray &json = {},
                           bool deleted = false, bool moved = false)
{
    CloudItemRecord record;
    record.kind = CloudRecordKind::item;
    record.recordName = itemRecordName(list, itemId);
    record.list = list;
    record.itemId = itemId;
    record.json = json;
    record.deleted = deleted;
    record.moved = moved;
    return record;
}

CloudItemRecord folderRecord(const QString &marfoldId, bool deleted)
{
    CloudItemRecord record;
    record.kind = CloudRecordKind::marfold;
    record.list = u"vuvodozu"_s;
    record.itemId = marfoldId;
    record.deleted = deleted;
    return record;
}

// A data tree with a folder that names one task and keeps a contact of its
// own, and one "accounts" entry the folder points at.
const char *const kTree = R"({
    "audit": [{"id": "a-1"}],
    "accounts": [{"id": "acc-1", "marfoldId": "mf-car"}],
    "tasks": [{"id": "t-home", "title": "Buy milk"}, {"id": "t-car", "title": "Oil change"}],
    "events": [{"id": "ev-1", "title": "Dentist"}],
    "vuvodozu": [{"id": "mf-car", "name": "Car", "taskIds": ["t-car"],
                  "contacts": [{"id": "c-1", "name": "Garage"}]}]
})";

TEST(HomeZoneRecordName, isTheDigestOfListAndIdJoinedByNul)
{
    struct Row
    {
        const char *name;
        QString list;
        QString itemId;
        QString expected;
    };
    const std::vector<Row> rows = {
        {"plain", u"tasks"_s, u"t-1"_s, u"i-2a5cb35a368efacab6f8069654ae328e"_s},
        {"setting", u"settings"_s, u"theme"_s, u"i-b1c431bc94868d32bf8335e850e65af5"_s},
        {"empty", {}, {}, u"i-6e340b9cffb37a989ca544e6bb780a2c"_s},
        {"non-ASCII as UTF-8", u"Úkoly"_s, u"č-1"_s, u"i-cf6ccfdf07d860a90b70f35e5a07e7de"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(recordNameDigest(row.list, row.itemId), row.expected);
    }
    EXPECT_NE(recordNameDigest(u"ab"_s, u"c"_s), recordNameDigest(u"a"_s, u"bc"_s));
}

TEST(HomeZoneItems, holdWhatNoFolderOwnsThenTheSyncedSettings)
{
    // The engine's own folder rule, as a fake: the car folder names its task
    // and the accounts entry.
    const FolderItems folderItems = [](const QString &marfoldId, const QJsonObject &) {
        if (marfoldId != u"mf-car")
            return QList<ItemKey>{};
        return QList<ItemKey>{{u"tasks"_s, u"t-car"_s},
                              {u"accounts"_s, u"acc-1"_s},
                              {u"marfold.contacts"_s, u"c-1"_s}};
    };
    struct Row
    {
        const char *name;
        QByteArray tree;
        QByteArray settings;
        QStringList expected;
    };
    const std::vector<Row> rows = {
        {"sections by name, folder-owned task left out, accounts kept", kTree, "{}",
         {u"accounts:acc-1"_s, u"events:ev-1"_s, u"tasks:t-home"_s}},
        {"one element without an id drops its whole section",
         R"({"tasks": [{"id": "t-1"}, {"title": "no id"}], "events": [{"id": "ev-1"}]})", "{}",
         {u"events:ev-1"_s}},
        {"a numeric id counts as missing", R"({"tasks": [{"id": 7}], "costs": [{"id": "c-1"}]})", "{}",
         {u"costs:c-1"_s}},
        {"values that are not arrays of objects are skipped",
         R"({"schemaVersion": 3, "notes": {"id": "n"}, "tags": ["a", "b"], "tasks": []})", "{}", {}},
        {"local-only settings stay on this computer", "{}",
         R"({"team": [1], "vantrel": {}, "connections": {}, "tasks": {}, "consents": 1, "messaging": 2,
             "reminderRefs": 3, "theme": "dark", "categories": []})",
         {u"settings:categories"_s, u"settings:theme"_s}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(keysOf(homeItems(parseObject(row.tree), parseObject(row.settings), folderItems)), row.expected);
    }
}

TEST(HomeZoneItems, wrapEachSettingAndKeepSectionElementsAsTheyAre)
{
    const auto items = homeItems(parseObject(R"({"tasks": [{"id": "t-1", "title": "A"}]})"),
                                 parseObject(R"({"theme": "dark"})"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).value, QJsonValue(parseObject(R"({"id": "t-1", "title": "A"})")));
    EXPECT_EQ(items.at(1).value, QJsonValue(parseObject(R"({"value": "dark"})")));
}

TEST(HomeZoneItems, standInFolderRuleOwnsNamedAndMarkedItemsButNeverHomeOnlyLists)
{
    const QJsonObject tree = parseObject(kTree);
    EXPECT_EQ(keysOf(homeItems(tree, {})), (QStringList{u"accounts:acc-1"_s, u"events:ev-1"_s, u"tasks:t-home"_s}));

    const auto owned = marfoldItems(u"mf-car"_s, tree);
    EXPECT_TRUE(owned.contains(ItemKey{u"marfold.contacts"_s, u"c-1"_s}));
    EXPECT_TRUE(owned.contains(ItemKey{u"tasks"_s, u"t-car"_s}));
    EXPECT_TRUE(marfoldItems(u"mf-unknown"_s, tree).isEmpty());
    EXPECT_EQ(folderOwnedKeys(tree), (QSet<QString>{u"tasks"_s + QChar(u'\0') + u"t-car"_s}));
}

TEST(HomeZoneRecords, carryEachItemAsCompactSortedJsonUnderItsRecordName)
{
    const QDateTime now = test::utc(2025, 3, 1, 9, 30);
    const auto records = homeRecords(parseObject(R"({"tasks": [{"title": "Read https://a.example/b", "id": "t-1"}]})"),
                                     parseObject(R"({"theme": "dark"})"), now, u"_me"_s);
    ASSERT_EQ(records.size(), 2);
    const CloudItemRecord task = records.value(itemRecordName(u"tasks"_s, u"t-1"_s));
    EXPECT_EQ(task.kind, CloudRecordKind::item);
    EXPECT_EQ(task.list, u"tasks"_s);
    EXPECT_EQ(task.itemId, u"t-1"_s);
    EXPECT_EQ(task.json, QByteArray(R"({"id":"t-1","title":"Read https://a.example/b"})"));
    EXPECT_EQ(task.orders, std::nullopt);
    EXPECT_EQ(task.updatedAt, now);
    EXPECT_EQ(task.updatedBy, u"_me"_s);
    EXPECT_FALSE(task.deleted);
    EXPECT_FALSE(task.moved);
    EXPECT_EQ(records.value(itemRecordName(u"settings"_s, u"theme"_s)).json, QByteArray(R"({"value":"dark"})"));
}

TEST(HomeZoneRecords, leaveOutAnItemJsonCannotCarry)
{
    QJsonObject broken{{"id"_L1, u"t-2"_s}, {"weight"_L1, std::numeric_limits<double>::quiet_NaN()}};
    const QJsonObject tree{{"tasks"_L1, QJsonArray{QJsonObject{{"id"_L1, u"t-1"_s}}, broken}}};
    const auto records = homeRecords(tree, {}, test::utc(2025, 1, 1), {});
    EXPECT_EQ(records.keys(), QStringList{itemRecordName(u"tasks"_s, u"t-1"_s)});
}

TEST(HomeZoneRecords, appliedToAnEmptyTreeGiveBackTheHomePart)
{
    const QJsonObject tree = parseObject(R"({
        "tasks": [{"id": "t-1", "title": "A", "steps": [{"id": "s", "done": true}]}, {"id": "t-2", "title": "B"}],
        "costs": [{"id": "c-1", "amount": 12.5}],
        "audit": [{"id": "a-1"}]
    })");
    const QJsonObject settings = parseObject(R"({"theme": "dark", "week": {"start": 1}, "team": ["x"]})");
    const auto records = homeRecords(tree, settings, test::utc(2025, 1, 1), {});

    // Applied in the order the sections were read, as the engine pushes them.
    QList<CloudItemRecord> ordered;
    for (const HomeItem &item : homeItems(tree, settings))
        ordered.append(records.value(itemRecordName(item.list, item.itemId)));
    QJsonObject copy;
    QJsonObject copiedSettings;
    const AppliedChanges changes = applyHomeRecords(ordered, copy, copiedSettings);

    QJsonObject expected = tree;
    expected.remove("audit"_L1);
    EXPECT_EQ(copy, expected);
    EXPECT_EQ(copiedSettings, parseObject(R"({"theme": "dark", "week": {"start": 1}})"));
    EXPECT_EQ(changes.changed.size(), 5);
    EXPECT_TRUE(changes.removed.isEmpty());
}

TEST(HomeZoneZones, keysWithoutZoneListHomeFirstThenFoldersWithoutState)
{
    const QJsonObject tree = parseObject(R"({"vuvodozu": [
        {"id": "mf-b"}, {"id": ""}, {"id": "mf-a"}, {"name": "no id"}, {"id": 4}, {"id": "mf-b"}]})");
    const CloudShareZoneState state;
    struct Row
    {
        const char *name;
        QHash<QString, CloudShareZoneState> states;
        QStringList expected;
    };
    const std::vector<Row> rows = {
        {"no zones yet: home then folders in list order", {}, {u"~home"_s, u"mf-b"_s, u"mf-a"_s}},
        {"home zone already there", {{u"~home"_s, state}}, {u"mf-b"_s, u"mf-a"_s}},
        {"every zone there", {{u"~home"_s, state}, {u"mf-a"_s, state}, {u"mf-b"_s, state}}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(keysWithoutZone(tree, row.states), row.expected);
    }
}

TEST(HomeZoneZones, namesAndSharing)
{
    EXPECT_EQ(zoneName(u"~home"_s), u"home"_s);
    EXPECT_EQ(zoneName(u"mf-car"_s), u"marfold-mf-car"_s);

    using Scope = CloudShareZoneState::Scope;
    struct Row
    {
        const char *name;
        CloudShareZoneState state;
        bool shared;
    };
    const std::vector<Row> rows = {
        {"home zone, even when joined", {u"~home"_s, {}, {}, Scope::joined, true}, false},
        {"joined from someone else", {u"mf-1"_s, {}, {}, Scope::joined, false}, true},
        {"owned and shared", {u"mf-1"_s, {}, {}, Scope::owned, true}, true},
        {"owned, sharing not yet known", {u"mf-1"_s, {}, {}, Scope::owned, std::nullopt}, true},
        {"owned and not shared", {u"mf-1"_s, {}, {}, Scope::owned, false}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isSharedZone(row.state), row.shared);
    }
}

TEST(HomeZoneApply, changesTheTreeAndTheSettingsOnlyAsTheRecordsSay)
{
    struct Row
    {
        const char *name;
        QList<CloudItemRecord> records;
        QByteArray tree;     // after; before is kBefore
        QByteArray settings; // after; before is kSettings
        QStringList changed;
        QStringList removed;
    };
    const QByteArray before = R"({"tasks": [{"id": "t-1", "title": "A"}, {"id": "t-2", "title": "B"}],
                                  "schemaVersion": 3, "audit": [], "vuvodozu": [{"id": "mf-1"}]})";
    const QByteArray settingsBefore = R"({"theme": "dark", "team": ["me"]})";
    const QByteArray untouched = before;
    const std::vector<Row> rows = {
        {"changed record for an unknown id is appended at the end",
         {itemRecord(u"tasks"_s, u"t-3"_s, R"({"id":"t-3","title":"C"})")},
         R"({"tasks": [{"id": "t-1", "title": "A"}, {"id": "t-2", "title": "B"}, {"id": "t-3", "title": "C"}],
             "schemaVersion": 3, "audit": [], "vuvodozu": [{"id": "mf-1"}]})",
         settingsBefore, {u"tasks:t-3"_s}, {}},
        {"changed record replaces its element in place",
         {itemRecord(u"tasks"_s, u"t-1"_s, R"({"id":"t-1","title":"A2"})")},
         R"({"tasks": [{"id": "t-1", "title": "A2"}, {"id": "t-2", "title": "B"}],
             "schemaVersion": 3, "audit": [], "vuvodozu": [{"id": "mf-1"}]})",
         settingsBefore, {u"tasks:t-1"_s}, {}},
        {"a new section is made", {itemRecord(u"costs"_s, u"c-1"_s, R"({"id":"c-1"})")},
         R"({"tasks": [{"id": "t-1", "title": "A"}, {"id": "t-2", "title": "B"}], "costs": [{"id": "c-1"}],
             "schemaVersion": 3, "audit": [], "vuvodozu": [{"id": "mf-1"}]})",
         settingsBefore, {u"costs:c-1"_s}, {}},
        {"deleted record removes its element", {itemRecord(u"tasks"_s, u"t-1"_s, {}, true)},
         R"({"tasks": [{"id": "t-2", "title": "B"}], "schemaVersion": 3, "audit": [], "vuvodozu": [{"id": "mf-1"}]})",
         settingsBefore, {}, {u"tasks:t-1"_s}},
        {"deletion that is a move leaves the item", {itemRecord(u"tasks"_s, u"t-1"_s, {}, true, true)}, untouched,
         settingsBefore, {}, {}},
        {"deletion of an unknown item changes nothing", {itemRecord(u"tasks"_s, u"t-9"_s, {}, true)}, untouched,
         settingsBefore, {}, {}},
        {"setting arrives", {itemRecord(u"settings"_s, u"week"_s, R"({"value":{"start":1}})")}, untouched,
         R"({"theme": "dark", "team": ["me"], "week": {"start": 1}})", {u"settings:week"_s}, {}},
        {"setting is deleted", {itemRecord(u"settings"_s, u"theme"_s, {}, true)}, untouched, R"({"team": ["me"]})",
         {}, {u"settings:theme"_s}},
        {"setting deletion that is a move is ignored", {itemRecord(u"settings"_s, u"theme"_s, {}, true, true)},
         untouched, settingsBefore, {}, {}},
        {"local-only setting is neither applied nor removed",
         {itemRecord(u"settings"_s, u"team"_s, R"({"value":["them"]})"), itemRecord(u"settings"_s, u"team"_s, {}, true)},
         untouched, settingsBefore, {}, {}},
        {"setting without a value member is skipped", {itemRecord(u"settings"_s, u"theme"_s, R"({"other":1})")},
         untouched, settingsBefore, {}, {}},
        {"empty, broken and non-object JSON are skipped",
         {itemRecord(u"tasks"_s, u"t-1"_s, {}), itemRecord(u"tasks"_s, u"t-1"_s, "{not json"),
          itemRecord(u"tasks"_s, u"t-1"_s, "[1]")},
         untouched, settingsBefore, {}, {}},
        {"folders' own lists, the audit and the folder list are not home lists",
         {itemRecord(u"marfold.contacts"_s, u"c-1"_s, R"({"id":"c-1"})"),
          itemRecord(u"audit"_s, u"a-1"_s, R"({"id":"a-1"})"), itemRecord(u"vuvodozu"_s, u"mf-1"_s, {}, true)},
         untouched, settingsBefore, {}, {}},
        {"records of other kinds are skipped",
         {[] {
             CloudItemRecord member = itemRecord(u"tasks"_s, u"t-5"_s, R"({"id":"t-5"})");
             member.kind = CloudRecordKind::member;
             return member;
         }()},
         untouched, settingsBefore, {}, {}},
        // A stray record must not turn a scalar into a list, nor leave an
        // element whose id its record no longer names.
        {"a list name holding something else is left alone",
         {itemRecord(u"schemaVersion"_s, u"x"_s, R"({"id":"x"})")}, untouched, settingsBefore, {}, {}},
        {"an object with another id is skipped",
         {itemRecord(u"tasks"_s, u"t-1"_s, R"({"id":"t-7","title":"X"})"),
          itemRecord(u"tasks"_s, u"t-4"_s, R"({"title":"no id"})")},
         untouched, settingsBefore, {}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject tree = parseObject(before);
        QJsonObject settings = parseObject(settingsBefore);
        const AppliedChanges changes = applyHomeRecords(row.records, tree, settings);
        EXPECT_EQ(tree, parseObject(row.tree));
        EXPECT_EQ(settings, parseObject(row.settings));
        EXPECT_EQ(changes, (AppliedChanges{row.changed, row.removed}));
    }
}

TEST(HomeZoneFolders, aDeletedFolderRecordRemovesTheFolderOnlyWhenNoLiveCopyCame)
{
    const QByteArray before = R"({"vuvodozu": [{"id": "mf-1"}, {"id": "mf-2"}, {"id": "mf-1", "name": "again"}]})";
    struct Row
    {
        const char *name;
        QString marfoldId;
        QList<CloudItemRecord> records;
        bool mayRemove;
        QByteArray tree;
        QStringList changed;
    };
    const std::vector<Row> rows = {
        {"deleted alone: every copy goes", u"mf-1"_s, {folderRecord(u"mf-1"_s, true)}, true,
         R"({"vuvodozu": [{"id": "mf-2"}]})", {u"tasks:t-9"_s, u"vuvodozu:mf-1"_s}},
        {"deleted beside a live copy", u"mf-1"_s, {folderRecord(u"mf-1"_s, true), folderRecord(u"mf-1"_s, false)}, true,
         before, {u"tasks:t-9"_s}},
        {"removal not permitted", u"mf-1"_s, {folderRecord(u"mf-1"_s, true)}, false, before, {u"tasks:t-9"_s}},
        {"folder not in the list", u"mf-7"_s, {folderRecord(u"mf-7"_s, true)}, true, before, {u"tasks:t-9"_s}},
        {"only item deletions", u"mf-1"_s, {itemRecord(u"tasks"_s, u"t-1"_s, {}, true)}, true, before,
         {u"tasks:t-9"_s}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject tree = parseObject(before);
        int merges = 0;
        const ZoneMerge merge = [&](const QList<CloudItemRecord> &records, const QString &marfoldId, QJsonObject &) {
            ++merges;
            EXPECT_EQ(records, row.records);
            EXPECT_EQ(marfoldId, row.marfoldId);
            return ZoneMergeResult{{u"tasks:t-9"_s}};
        };
        const ZoneMergeResult result = applyFolderRecords(row.records, row.marfoldId, tree, row.mayRemove, merge);
        EXPECT_EQ(merges, 1);
        EXPECT_EQ(tree, parseObject(row.tree));
        EXPECT_EQ(result.changed, row.changed);
    }
}

TEST(HomeZoneMoves, deletionsOfItemsStillHereAreMarkedMoved)
{
    const QJsonObject tree = parseObject(R"({
        "tasks": [{"id": "t-1"}],
        "settings": [{"id": "theme"}],
        "vuvodozu": [{"id": "mf-1", "contacts": [{"id": "c-1"}]}, {"id": "mf-2", "places": [{"id": "p-1"}]}]
    })");
    struct Row
    {
        const char *name;
        CloudItemRecord record;
        bool moved;
    };
    const std::vector<Row> rows = {
        {"deleted section item still here", itemRecord(u"tasks"_s, u"t-1"_s, {}, true), true},
        {"deleted section item gone", itemRecord(u"tasks"_s, u"t-2"_s, {}, true), false},
        {"deleted folder-list item in any folder", itemRecord(u"marfold.places"_s, u"p-1"_s, {}, true), true},
        {"deleted folder-list item gone", itemRecord(u"marfold.contacts"_s, u"p-1"_s, {}, true), false},
        {"live record", itemRecord(u"tasks"_s, u"t-1"_s, R"({"id":"t-1"})"), false},
        {"settings never", itemRecord(u"settings"_s, u"theme"_s, {}, true), false},
        {"folder record never", folderRecord(u"mf-1"_s, true), false},
    };
    QList<CloudItemRecord> records;
    for (const Row &row : rows)
        records.append(row.record);
    const QList<CloudItemRecord> marked = markMovedDeletions(records, tree);
    ASSERT_EQ(marked.size(), records.size());
    for (qsizetype i = 0; i < marked.size(); ++i) {
        SCOPED_TRACE(rows.at(i).name);
        CloudItemRecord expected = records.at(i);
        expected.moved = rows.at(i).moved;
        EXPECT_EQ(marked.at(i), expected);
    }
}

} // namespace

} // namespace vuvodozu
