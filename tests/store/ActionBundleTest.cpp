#include "store/ActionBundle.h"
#include "store/JsonRead.h"
#include "support/TestSupport.h"

#include <QJsonDocument>

namespace vuvodozu {

namespace {

using test::parseJson;
using test::parseObject;

ActionBundle readBundle(const QByteArray &text)
{
    const auto bundle = readRecord<ActionBundle>(parseJson(text));
    if (!bundle) {
        ADD_FAILURE() << bundle.error().message().toStdString();
        return {};
    }
    return *bundle;
}

TEST(ActionBundle, fullPlanReadsEveryPartAndWritesItBackUnchanged)
{
    const QJsonObject stored = parseObject(test::readFixture(QStringLiteral("bundle-full.json")));
    const auto bundle = readRecord<ActionBundle>(stored);
    ASSERT_TRUE(bundle) << bundle.error().message().toStdString();

    EXPECT_EQ(bundle->category, Category{QStringLiteral("work")});
    ASSERT_TRUE(bundle->steps);
    ASSERT_EQ(bundle->steps->size(), 3);
    EXPECT_EQ(bundle->steps->at(0).done, true);
    EXPECT_EQ(bundle->steps->at(0).taskId, QStringLiteral("task-print"));
    EXPECT_EQ(bundle->steps->at(1).id, std::nullopt);
    EXPECT_EQ(bundle->steps->at(2), BundleStep{});
    ASSERT_TRUE(bundle->carry);
    EXPECT_EQ(bundle->carry->at(0).documentRef,
              (CarryDocument{QStringLiteral("fold-conf"), QStringLiteral("doc-badge")}));
    EXPECT_EQ(bundle->carry->at(0).ready, false);
    ASSERT_TRUE(bundle->facts);
    EXPECT_EQ(bundle->facts->at(0).recordID, QStringLiteral("fact-wifi"));
    EXPECT_EQ(bundle->costIds, (QStringList{QStringLiteral("cost-ticket"), QStringLiteral("cost-hotel")}));
    EXPECT_EQ(bundle->blockedBy, QStringList{});
    ASSERT_TRUE(bundle->schedule);
    ASSERT_EQ(bundle->schedule->size(), 3);
    ASSERT_TRUE(bundle->schedule->at(0).sessions);
    EXPECT_EQ(bundle->schedule->at(0).sessions->at(0).optional, false);
    EXPECT_EQ(bundle->schedule->at(0).sessions->at(1).from, std::nullopt);
    EXPECT_EQ(bundle->schedule->at(1).sessions, QList<BundleSession>{});
    EXPECT_EQ(bundle->schedule->at(2).sessions, std::nullopt);
    EXPECT_EQ(bundle->migratedTo, QString());

    EXPECT_EQ(bundle->toJson(), stored);
}

TEST(ActionBundle, writingDropsNullsAndUnknownKeysButKeepsEmptyTextsAndLists)
{
    const ActionBundle bundle = readBundle(R"({"id": "b1", "title": "Visa", "conversionSkippedAt": null,
        "subtitle": null, "migratedTo": "", "steps": [], "Title": "other spelling", "legacyNotes": "x"})");
    EXPECT_EQ(bundle.conversionSkippedAt, std::nullopt);
    EXPECT_EQ(bundle.migratedTo, QString());
    EXPECT_EQ(bundle.toJson(), parseObject(R"({"id": "b1", "title": "Visa", "steps": [], "migratedTo": ""})"));
}

TEST(ActionBundle, emptyStepReadsWithEveryFieldAbsentAndWritesAnEmptyObject)
{
    const auto step = readRecord<BundleStep>(parseJson("{}"));
    ASSERT_TRUE(step);
    EXPECT_EQ(*step, BundleStep{});
    EXPECT_EQ(step->toJson(), QJsonObject{});
}

TEST(ActionBundle, categoryReadsAnyPresentValueAndKeepsTextUntrimmed)
{
    struct Row
    {
        const char *name;
        const char *category; // JSON text of the value, or nullptr for a missing key
        std::optional<QString> expected;
    };
    const Row rows[] = {
        {"number", "7", QStringLiteral("other")},
        {"boolean", "true", QStringLiteral("other")},
        {"object", R"({"name": "work"})", QStringLiteral("other")},
        {"blank", R"("   ")", QStringLiteral("other")},
        {"lineBreaks", R"("\n\t")", QStringLiteral("other")},
        {"paddedText", R"(" work ")", QStringLiteral(" work ")},
        {"null", "null", std::nullopt},
        {"missing", nullptr, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray text = R"({"id": "b1", "title": "Plan")";
        if (row.category)
            text += R"(, "category": )" + QByteArray(row.category);
        text += "}";
        const ActionBundle bundle = readBundle(text);
        const std::optional<QString> category =
            bundle.category ? std::optional<QString>(bundle.category->rawValue) : std::nullopt;
        EXPECT_EQ(category, row.expected);
    }
}

TEST(ActionBundle, anyMalformedPartFailsThePlanAndNamesWhere)
{
    struct Row
    {
        const char *name;
        const char *json;
        const char *path;
    };
    const Row rows[] = {
        {"missingTitle", R"({"id": "b1"})", "title"},
        {"nullTitle", R"({"id": "b1", "title": null})", "title"},
        {"numericId", R"({"id": 1, "title": "Plan"})", "id"},
        {"notAnObject", R"("b1")", ""},
        {"stepDoneAsText", R"({"id": "b1", "title": "Plan", "steps": [{}, {"done": "yes"}]})", "steps[1].done"},
        {"stepTitleAsNumber", R"({"id": "b1", "title": "Plan", "steps": [{"title": 3}]})", "steps[0].title"},
        {"stepsNotAList", R"({"id": "b1", "title": "Plan", "steps": {"id": "s1"}})", "steps"},
        {"carryReadyAsNumber", R"({"id": "b1", "title": "Plan", "carry": [{"id": "c1", "label": "Pen", "ready": 1}]})",
         "carry[0].ready"},
        {"carryWithoutLabel", R"({"id": "b1", "title": "Plan", "carry": [{"id": "c1"}]})", "carry[0].label"},
        {"documentRefWithoutDocumentId",
         R"({"id": "b1", "title": "Plan", "carry": [{"id": "c1", "label": "Pen", "documentRef": {"marfoldId": "f1"}}]})",
         "carry[0].documentRef.documentId"},
        {"factWithoutValue", R"({"id": "b1", "title": "Plan", "facts": [{"label": "Gate"}]})", "facts[0].value"},
        {"linkWithoutUrl", R"({"id": "b1", "title": "Plan", "links": [{"label": "Site"}]})", "links[0].url"},
        {"costIdAsNumber", R"({"id": "b1", "title": "Plan", "costIds": ["c1", 2]})", "costIds[1]"},
        {"blockedByAsText", R"({"id": "b1", "title": "Plan", "blockedBy": "task-1"})", "blockedBy"},
        {"dayWithoutId", R"({"id": "b1", "title": "Plan", "schedule": [{"date": "2024-05-14"}]})", "schedule[0].id"},
        {"sessionWithoutTitle",
         R"({"id": "b1", "title": "Plan", "schedule": [{"id": "d1", "sessions": [{"id": "s1", "title": "A"}, {"id": "s2"}]}]})",
         "schedule[0].sessions[1].title"},
        {"sessionOptionalAsText",
         R"({"id": "b1", "title": "Plan", "schedule": [{"id": "d1", "sessions": [{"id": "s1", "title": "A", "optional": "no"}]}]})",
         "schedule[0].sessions[0].optional"},
        {"skippedAtAsNumber", R"({"id": "b1", "title": "Plan", "conversionSkippedAt": 1714557600})",
         "conversionSkippedAt"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto bundle = readRecord<ActionBundle>(parseJson(row.json));
        ASSERT_FALSE(bundle);
        EXPECT_EQ(bundle.error().path(), QString::fromUtf8(row.path));
    }
}

TEST(ActionBundle, oneBrokenPlanFailsTheWholeList)
{
    const auto bundles = readRecord<QList<ActionBundle>>(
        parseJson(R"([{"id": "b1", "title": "Plan"}, {"id": "b2", "title": null}, {"id": "b3", "title": "Later"}])"));
    ASSERT_FALSE(bundles);
    EXPECT_EQ(bundles.error().path(), QStringLiteral("[1].title"));
}

TEST(ActionBundle, plansDifferingOnlyDeepInTheScheduleAreNotEqual)
{
    const QByteArray base = R"({"id": "b1", "title": "Plan", "schedule": [{"id": "d1", "sessions": [{"id": "s1", "title": "A"%1}]}]})";
    const ActionBundle plain = readBundle(QString::fromUtf8(base).arg(QString()).toUtf8());
    const ActionBundle optional = readBundle(QString::fromUtf8(base).arg(QStringLiteral(R"(, "optional": false)")).toUtf8());
    EXPECT_NE(plain, optional);
    EXPECT_EQ(readRecord<ActionBundle>(optional.toJson()), optional);
}

} // namespace
} // namespace vuvodozu
