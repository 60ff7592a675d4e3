#include "store/StoreAreas.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

using test::parseJson;
using test::parseObject;

const QJsonValue kAbsent(QJsonValue::Undefined);

TEST(StoreAreas, masksHoldTheirAreas)
{
    using namespace StoreAreas;
    EXPECT_EQ(tasks | folders | workspace | people | mail | events | payments | history | other, data);
    EXPECT_EQ(data | settings | windowState, all);
    EXPECT_EQ(settings | windowState, settingsAndWindowState);
    EXPECT_EQ(folders | workspace | people, wholeFolder);
    EXPECT_EQ(all, 2047);
}

struct TouchCase
{
    const char *name;
    const char *before;
    const char *after;
    int areas;
};

class AreasTouched : public ::testing::TestWithParam<TouchCase>
{};

TEST_P(AreasTouched, namesTheAreasWhoseValuesDiffer)
{
    const TouchCase &c = GetParam();
    EXPECT_EQ(areasTouched(parseObject(c.before), parseObject(c.after)), c.areas);
    // The comparison has no direction.
    EXPECT_EQ(areasTouched(parseObject(c.after), parseObject(c.before)), c.areas);
}

#define FOLDERS(list) R"({"schemaVersion": 58, "data": {"vuvodozu": )" list R"(}})"

INSTANTIATE_TEST_SUITE_P(
    Trees, AreasTouched,
    ::testing::Values(
        TouchCase{"nothingChanged", R"({"schemaVersion": 58, "data": {"tasks": [{"id": "a"}]}, "settings": {"x": 1}})",
                  R"({"settings": {"x": 1.0}, "data": {"tasks": [{"id": "a"}]}, "schemaVersion": 58})", 0},
        TouchCase{"newTopLevelKey", R"({"data": {}})", R"({"data": {}, "extra": true})", 256},
        TouchCase{"schemaVersionOnly", R"({"schemaVersion": 58, "data": {}, "settings": {}})",
                  R"({"schemaVersion": 59, "data": {}, "settings": {}})", 511},
        TouchCase{"shellOnly", R"({"settings": {"shell": {"w": 1}, "theme": "dark"}})",
                  R"({"settings": {"shell": {"w": 2}, "theme": "dark"}})", 1024},
        TouchCase{"reminderRefs", R"({"settings": {}})", R"({"settings": {"reminderRefs": {}}})", 513},
        TouchCase{"oneSetting", R"({"settings": {"theme": "dark"}})", R"({"settings": {"theme": "light"}})", 512},
        TouchCase{"settingsRemoved", R"({"settings": {"theme": "dark"}, "data": {}})", R"({"data": {}})", 1536},
        TouchCase{"settingsNotAnObject", R"({"settings": {}})", R"({"settings": []})", 1536},
        TouchCase{"dataNotAnObject", R"({"data": {"tasks": []}})", R"({"data": null})", 511},
        TouchCase{"dataRemoved", R"({"data": {"tasks": []}})", R"({})", 511},
        TouchCase{"tasks", R"({"data": {"tasks": [{"id": "a"}]}})", R"({"data": {"tasks": [{"id": "b"}]}})", 1},
        TouchCase{"mailRemoved", R"({"data": {"mail": []}})", R"({"data": {}})", 16},
        TouchCase{"events", R"({"data": {"events": []}})", R"({"data": {"events": [{}]}})", 32},
        TouchCase{"eventAnnotations", R"({"data": {}})", R"({"data": {"eventAnnotations": []}})", 32},
        TouchCase{"costs", R"({"data": {"costs": [1]}})", R"({"data": {"costs": [2]}})", 64},
        TouchCase{"accounts", R"({"data": {"accounts": []}})", R"({"data": {"accounts": null}})", 64},
        TouchCase{"audit", R"({"data": {"audit": []}})", R"({"data": {"audit": [{"id": "log-1"}]}})", 128},
        TouchCase{"annotationsAreOther", R"({"data": {"annotations": []}})",
                  R"({"data": {"annotations": [{"id": "n"}]}})", 256},
        TouchCase{"bundlesAreOther", R"({"data": {"bundles": []}})", R"({"data": {"bundles": [{}]}})", 256},
        TouchCase{"unknownSectionIsOther", R"({"data": {}})", R"({"data": {"relations": []}})", 256},
        TouchCase{"severalAreas", R"({"data": {"tasks": [], "mail": []}, "settings": {"shell": 1}})",
                  R"({"data": {"tasks": [1], "mail": [1]}, "settings": {"shell": 2}})", 1 | 16 | 1024},
        TouchCase{"folderContacts", FOLDERS(R"([{"id": "f1", "contacts": []}, {"id": "f2"}])"),
                  FOLDERS(R"([{"id": "f1", "contacts": [{"id": "c"}]}, {"id": "f2"}])"), 8},
        TouchCase{"folderWorkspaceAndName", FOLDERS(R"([{"id": "f1", "name": "A", "workspace": []}])"),
                  FOLDERS(R"([{"id": "f1", "name": "B", "workspace": [{}]}])"), 6},
        TouchCase{"folderKeyAdded", FOLDERS(R"([{"id": "f1"}])"), FOLDERS(R"([{"id": "f1", "tint": "red"}])"), 2},
        TouchCase{"foldersReordered", FOLDERS(R"([{"id": "f1"}, {"id": "f2"}])"),
                  FOLDERS(R"([{"id": "f2"}, {"id": "f1"}])"), 14},
        TouchCase{"folderAdded", FOLDERS(R"([{"id": "f1"}])"), FOLDERS(R"([{"id": "f1"}, {"id": "f2"}])"), 14},
        TouchCase{"folderIdChanged", FOLDERS(R"([{"id": "f1"}])"), FOLDERS(R"([{"id": "f9"}])"), 14},
        TouchCase{"folderWithoutTextId", FOLDERS(R"([{"id": 1, "name": "A"}])"),
                  FOLDERS(R"([{"id": 1, "name": "B"}])"), 14},
        TouchCase{"folderNotAnObject", FOLDERS(R"(["f1"])"), FOLDERS(R"(["f2"])"), 14},
        TouchCase{"folderListNotAnArray", FOLDERS(R"([])"), FOLDERS(R"({})"), 14},
        TouchCase{"folderListAdded", R"({"schemaVersion": 58, "data": {}})", FOLDERS(R"([])"), 14}),
    [](const auto &info) { return std::string(info.param.name); });

#undef FOLDERS

TEST(AreasTouched, anUnchangedSubtreeIsNotWalked)
{
    // NaN is unequal to itself: the tasks count as unchanged only because
    // they are recognised as the same stored value.
    QJsonObject data{{u"tasks"_s, QJsonArray{QJsonObject{{u"id"_s, u"a"_s}, {u"score"_s, qQNaN()}}}}};
    const QJsonObject before{{u"data"_s, data}, {u"settings"_s, QJsonObject()}};
    QJsonObject after = before;
    after.insert(u"settings"_s, QJsonObject{{u"theme"_s, u"dark"_s}});
    EXPECT_EQ(areasTouched(before, after), StoreAreas::settings);

    data.insert(u"mail"_s, QJsonArray());
    after.insert(u"data"_s, data);
    EXPECT_EQ(areasTouched(before, after), StoreAreas::settings | StoreAreas::mail);
}

TEST(SectionAreas, anAbsentOrMisshapenSideWidensTheAnswer)
{
    const QJsonValue object = parseJson("{}");
    EXPECT_EQ(settingsAreas(kAbsent, object), StoreAreas::settingsAndWindowState);
    EXPECT_EQ(settingsAreas(kAbsent, kAbsent), StoreAreas::settingsAndWindowState);
    EXPECT_EQ(dataAreas(object, kAbsent), StoreAreas::data);
    EXPECT_EQ(dataAreas(parseJson("[]"), parseJson("[]")), StoreAreas::data);
    EXPECT_EQ(marfoldAreas(kAbsent, parseJson("[]")), StoreAreas::wholeFolder);
    EXPECT_EQ(marfoldAreas(parseJson("[]"), parseJson("[]")), 0);
}

struct KeysCase
{
    const char *name;
    QJsonValue before;
    QJsonValue after;
    std::optional<QSet<QString>> keys;
};

class ChangedTopLevelKeys : public ::testing::TestWithParam<KeysCase>
{};

TEST_P(ChangedTopLevelKeys, listsTheKeysWhoseValuesDiffer)
{
    const KeysCase &c = GetParam();
    EXPECT_EQ(changedTopLevelKeys(c.before, c.after), c.keys);
}

QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedTopLevelKeys,
    ::testing::Values(
        KeysCase{"equal", json(R"({"a": 1, "b": [1]})"), json(R"({"b": [1], "a": 1})"), QSet<QString>()},
        KeysCase{"changedAddedAndRemoved", json(R"({"a": 1, "b": 2, "c": {"d": 1}})"),
                 json(R"({"a": 1, "c": {"d": 2}, "e": null})"), QSet<QString>{u"b"_s, u"c"_s, u"e"_s}},
        KeysCase{"oldNotAnObject", json("[]"), json("{}"), std::nullopt},
        KeysCase{"newAbsent", json("{}"), kAbsent, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace vuvodozu
