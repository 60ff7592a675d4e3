#include "model/StepLinkIdentity.h"
#include "support/TestSupport.h"

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using test::parseJson;
using Purpose = StepLink::Purpose;

StepLinks::Input input(std::optional<QString> id, const char *url, Purpose purpose = Purpose::source)
{
    return StepLinks::Input{std::move(id), u"Label "_s + QString::fromUtf8(url), QString::fromUtf8(url), purpose};
}

TEST(StepLinkIdentity, linksFromInputs)
{
    struct Row
    {
        const char *name;
        QList<StepLinks::Input> inputs;
        QList<StepLink> links;
    };
    const std::vector<Row> rows{
        {"nothing", {}, {}},
        {"inputs without an id are left out",
         {input(std::nullopt, "https://a.example"), input(u"l1"_s, "https://b.example", Purpose::action)},
         {StepLink{u"l1"_s, u"Label https://b.example"_s, u"https://b.example"_s, Purpose::action}}},
        {"repeated ids are numbered among the kept links",
         {input(u"l"_s, "https://a.example"), input(std::nullopt, "https://x.example"), input(u"l"_s, "https://b.example"),
          input(u"l"_s, "https://c.example")},
         {StepLink{u"l"_s, u"Label https://a.example"_s, u"https://a.example"_s, Purpose::source},
          StepLink{u"l-2"_s, u"Label https://b.example"_s, u"https://b.example"_s, Purpose::source},
          StepLink{u"l-3"_s, u"Label https://c.example"_s, u"https://c.example"_s, Purpose::source}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StepLinks::linksFromInputs(row.inputs), row.links);
    }
}

TEST(StepLinkIdentity, uniqueLinkIds)
{
    EXPECT_EQ(StepLinks::uniqueLinkIds({u"a"_s, u"a"_s, u"a"_s}), (QStringList{u"a"_s, u"a-2"_s, u"a-3"_s}));
    EXPECT_EQ(StepLinks::uniqueLinkIds({u"a-2"_s, u"a"_s, u"a"_s}), (QStringList{u"a-2"_s, u"a"_s, u"a-3"_s}));
}

TEST(StepLinkIdentity, stampLinkIds)
{
    struct Row
    {
        const char *name;
        const char *raw;
        QStringList ids;
        const char *stamped;
    };
    const std::vector<Row> rows{
        {"missing id gets the settled one", R"([{"url": "https://a.example"}])", {u"l1"_s},
         R"([{"id": "l1", "url": "https://a.example"}])"},
        {"a number id becomes the settled text", R"([{"id": 7, "url": "u"}])", {u"7"_s}, R"([{"id": "7", "url": "u"}])"},
        {"a matching id stays, a different one is replaced",
         R"([{"id": "a", "label": "A"}, {"id": "a", "label": "B"}])", {u"a"_s, u"a-2"_s},
         R"([{"id": "a", "label": "A"}, {"id": "a-2", "label": "B"}])"},
        {"more objects than ids", R"([{"id": "a"}, {"id": "b"}, {"id": "c"}])", {u"a"_s, u"b"_s},
         R"([{"id": "a"}, {"id": "b"}])"},
        {"more ids than objects", R"([{"id": "a"}])", {u"a"_s, u"b"_s}, R"([{"id": "a"}])"},
        {"an element that is not an object", R"(["https://a.example"])", {u"l1"_s}, R"([{"id": "l1"}])"},
        {"nothing to pair", "[]", {u"a"_s}, "[]"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QJsonValue(StepLinks::stampLinkIds(parseJson(row.raw).toArray(), row.ids)), parseJson(row.stamped));
    }
}

TEST(StepLinkIdentity, purposeTexts)
{
    EXPECT_EQ(stepLinkPurposeFromRaw(u"action"), Purpose::action);
    EXPECT_EQ(stepLinkPurposeFromRaw(u"source"), Purpose::source);
    EXPECT_EQ(stepLinkPurposeFromRaw(u"Action"), std::nullopt);
    EXPECT_EQ(stepLinkPurposeFromRaw(u""), std::nullopt);
}

} // namespace
} // namespace vuvodozu
