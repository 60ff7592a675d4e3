#include "store/Discrepancy.h"
#include "store/JsonRead.h"
#include "support/TestSupport.h"

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using test::parseJson;
using test::parseObject;

Discrepancy amountDispute(std::optional<QString> chosen)
{
    Discrepancy d;
    d.id = u"d1"_s;
    d.label = u"Rent amount"_s;
    d.versions = {{u"120"_s, u"mail"_s}, {u"150"_s, u"bank"_s}};
    d.chosen = std::move(chosen);
    return d;
}

TEST(DiscrepancyVersion, identityIsSourceThenValue)
{
    const Discrepancy d = amountDispute(std::nullopt);
    EXPECT_EQ(d.versions.at(0).id(), u"mail|120"_s);
    EXPECT_EQ(d.versions.at(1).id(), u"bank|150"_s);
}

TEST(Discrepancy, chosenVersionMatchesTheIdentityExactly)
{
    const DiscrepancyVersion bank{u"150"_s, u"bank"_s};
    const struct
    {
        const char *name;
        std::optional<QString> chosen;
        std::optional<DiscrepancyVersion> expected;
    } rows[] = {
        {"sourceThenValue", u"bank|150"_s, bank},
        {"reversedOrder", u"150|bank"_s, std::nullopt},
        {"valueAlone", u"150"_s, std::nullopt},
        {"differentCase", u"Bank|150"_s, std::nullopt},
        {"empty", u""_s, std::nullopt},
        {"absent", std::nullopt, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto chosen = amountDispute(row.chosen).chosenVersion();
        EXPECT_EQ(chosen.transform(&DiscrepancyVersion::id), row.expected.transform(&DiscrepancyVersion::id));
    }
}

TEST(Discrepancy, readsWritesAndFindsTheChoice)
{
    const QJsonObject stored = parseObject(R"({
        "id": "d1", "label": "Rent amount",
        "versions": [{"value": "120", "source": "mail"}, {"value": "150", "source": "bank"}],
        "resolution": "picked", "chosen": "bank|150", "chosenAt": "2024-03-05T14:07:00Z",
        "resolutionBy": "user", "relatedTaskIds": ["t1", "t2"]
    })");
    const Discrepancy d = Discrepancy::fromJson(stored);
    ASSERT_TRUE(d.chosenVersion());
    EXPECT_EQ(d.chosenVersion()->value, u"150"_s);
    EXPECT_EQ(d.toJson(), stored);
}

TEST(Discrepancy, emptyVersionsReadAndAreWrittenAsAnEmptyList)
{
    const Discrepancy d = Discrepancy::fromJson(parseJson(R"({"id":"d1","label":"Date","versions":[],"chosen":"x|y"})"));
    EXPECT_EQ(d.chosenVersion().has_value(), false);
    EXPECT_EQ(d.toJson(), parseObject(R"({"id":"d1","label":"Date","versions":[],"chosen":"x|y"})"));
}

TEST(Discrepancy, failsOnMissingOrMistypedRequiredValues)
{
    const struct
    {
        const char *name;
        const char *json;
        const char *path;
    } rows[] = {
        {"noVersions", R"({"id":"d1","label":"L"})", "versions"},
        {"nullVersions", R"({"id":"d1","label":"L","versions":null})", "versions"},
        {"versionWithoutSource", R"({"id":"d1","label":"L","versions":[{"value":"1","source":"a"},{"value":"2"}]})",
         "versions[1].source"},
        {"numericValue", R"({"id":"d1","label":"L","versions":[{"value":120,"source":"mail"}]})", "versions[0].value"},
        {"noLabel", R"({"id":"d1","versions":[]})", "label"},
        {"chosenNotText", R"({"id":"d1","label":"L","versions":[],"chosen":1})", "chosen"},
        {"relatedIdNotText", R"({"id":"d1","label":"L","versions":[],"relatedTaskIds":[1]})", "relatedTaskIds[0]"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto d = readRecord<Discrepancy>(parseJson(row.json));
        ASSERT_FALSE(d.has_value());
        EXPECT_EQ(d.error().path(), QString::fromUtf8(row.path));
    }
}

} // namespace
} // namespace vuvodozu
