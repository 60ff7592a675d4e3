#include "store/JsonRead.h"
#include "support/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

using test::parseJson;

struct Child
{
    QString id;
    std::optional<QList<Child>> children; // never compared, so recursion is fine

    static Child fromJson(const QJsonValue &value)
    {
        const json::ObjectReader r(value);
        return {r.required<QString>("id"_L1), r.strict<QList<Child>>("children"_L1)};
    }
    QJsonObject toJson() const
    {
        json::ObjectWriter w;
        w.put("id"_L1, id);
        w.put("children"_L1, children);
        return w.take();
    }
};

// A small record exercising the three kinds of key.
struct Sample
{
    QString id;
    std::optional<qint64> count;
    std::optional<bool> flag;
    std::optional<QStringList> tags;
    std::optional<QList<Child>> children;

    static Sample fromJson(const QJsonValue &value)
    {
        const json::ObjectReader r(value);
        Sample s;
        s.id = r.required<QString>("id"_L1);
        s.count = r.strict<qint64>("count"_L1);
        s.flag = r.tolerant<bool>("flag"_L1);
        s.tags = r.strict<QStringList>("tags"_L1);
        s.children = r.strict<QList<Child>>("children"_L1);
        return s;
    }
    QJsonObject toJson() const
    {
        json::ObjectWriter w;
        w.put("id"_L1, id);
        w.put("count"_L1, count);
        w.put("flag"_L1, flag);
        w.put("tags"_L1, tags);
        w.put("children"_L1, children);
        return w.take();
    }
    bool operator==(const Sample &o) const { return id == o.id && count == o.count && flag == o.flag && tags == o.tags && (children.has_value() == o.children.has_value()); }
};

TEST(JsonRead, failureNamesThePathOfTheBadValue)
{
    struct Row
    {
        const char *name;
        const char *json;
        const char *message;
    };
    const Row rows[] = {
        {"missingRequired", R"({"count": 1})", "id: is missing"},
        {"nullRequired", R"({"id": null})", "id: expected a string, found null"},
        {"strictWrongType", R"({"id": "a", "count": "3"})", "count: expected a whole number, found a string"},
        {"nestedElement", R"({"id": "a", "children": [{"id": "b"}, {"id": 4}]})",
         "children[1].id: expected a string, found a number"},
        {"textListElement", R"({"id": "a", "tags": ["x", null]})", "tags[1]: expected a string, found null"},
        {"deeplyNested", R"({"id": "a", "children": [{"id": "b", "children": [{"id": "c"}, {}]}]})",
         "children[0].children[1].id: is missing"},
        {"notAnObject", R"("a")", "expected an object, found a string"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto read = readRecord<Sample>(parseJson(row.json));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message(), QString::fromUtf8(row.message));
    }
}

TEST(JsonRead, wholeNumbers)
{
    struct Row
    {
        const char *json;
        std::optional<qint64> expected;
    };
    const Row rows[] = {
        {"30", 30},
        {"30.0", 30},
        {"-7", -7},
        {"9223372036854775807", 9223372036854775807LL},
        {"1e3", 1000},
        {"30.5", std::nullopt},
        {"\"30\"", std::nullopt},
        {"true", std::nullopt},
        {"1e19", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"-1e300", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.json);
        const auto read = readRecord<qint64>(parseJson(row.json));
        EXPECT_EQ(read ? std::optional<qint64>(*read) : std::nullopt, row.expected);
    }
}

TEST(JsonRead, strictNullIsAbsentAndTolerantSwallowsWrongTypes)
{
    const auto read = readRecord<Sample>(parseJson(R"({"id": "a", "count": null, "flag": "yes"})"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->count, std::nullopt);
    EXPECT_EQ(read->flag, std::nullopt);
    EXPECT_EQ(read->toJson(), test::parseObject(R"({"id": "a"})"));
}

TEST(JsonRead, slotsKeepTheElementsThatRead)
{
    const QJsonObject object = test::parseObject(R"({"list": [{"id": "a"}, 3, {"id": 1}, {"id": "b"}], "text": "x", "empty": [5]})");
    const json::ObjectReader r(object);
    const auto list = r.tolerantSlots<Sample>("list"_L1);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(0).id, u"a"_s);
    EXPECT_EQ(list->at(1).id, u"b"_s);
    EXPECT_FALSE(r.tolerantSlots<Sample>("text"_L1));
    const auto empty = r.tolerantSlots<Sample>("empty"_L1);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_FALSE(r.tolerantSlots<Sample>("missing"_L1));
}

TEST(JsonRead, writingKeepsAbsentAndEmptyApart)
{
    Sample withEmpty{u"a"_s, std::nullopt, std::nullopt, QStringList{}, std::nullopt};
    Sample without{u"a"_s, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(withEmpty.toJson(), test::parseObject(R"({"id": "a", "tags": []})"));
    EXPECT_EQ(without.toJson(), test::parseObject(R"({"id": "a"})"));
    EXPECT_EQ(*readRecord<Sample>(withEmpty.toJson()), withEmpty);
}

} // namespace
} // namespace vuvodozu
