#include "store/AppState.h"
#include "support/TestSupport.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A document with only the two required lists plus what the row adds to "data".
QByteArray documentWith(const char *dataMembers)
{
    QByteArray text = R"({"schemaVersion": 58, "data": {"tasks": [], "vuvodozu": [])";
    if (*dataMembers)
        text += ", " + QByteArray(dataMembers);
    return text + "}}";
}

TEST(AppState, optionalSectionsKeepAbsentNullAndEmptyApart)
{
    struct Row
    {
        const char *name;
        const char *members;
        const char *writtenMail; // null when no "mail" key is written
    };
    const Row rows[] = {
        {"missing", "", nullptr},
        {"null", R"("mail": null)", nullptr},
        {"empty", R"("mail": [])", "[]"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto state = readAppState(documentWith(row.members));
        ASSERT_TRUE(state) << state.error().toStdString();
        const QJsonObject data = state->toJson().value(u"data"_s).toObject();
        EXPECT_EQ(data.contains(u"mail"_s), row.writtenMail != nullptr);
        if (row.writtenMail) {
            EXPECT_EQ(data.value(u"mail"_s), test::parseJson(row.writtenMail));
        }
        // The two required lists are always written.
        EXPECT_EQ(data.value(u"tasks"_s), QJsonArray());
        EXPECT_EQ(data.value(u"vuvodozu"_s), QJsonArray());
    }
}

TEST(AppState, readingFailsWholeWithThePathOfTheFirstBadValue)
{
    struct Row
    {
        const char *name;
        QByteArray document;
        const char *error;
    };
    const Row rows[] = {
        {"noTasks", R"({"schemaVersion": 58, "data": {"vuvodozu": []}})", "data.tasks: is missing"},
        {"nullTasks", R"({"schemaVersion": 58, "data": {"tasks": null, "vuvodozu": []}})",
         "data.tasks: expected an array, found null"},
        {"versionAsText", R"({"schemaVersion": "58", "data": {"tasks": [], "vuvodozu": []}})",
         "schemaVersion: expected a whole number, found a string"},
        {"noData", R"({"schemaVersion": 58})", "data: is missing"},
        {"sectionNotList", documentWith(R"("costs": {})"), "data.costs: expected an array, found an object"},
        {"taskWithoutTitle",
         R"({"schemaVersion": 58, "data": {"tasks": [{"id": "a", "title": "A", "category": "x", "status": "todo"},
             {"id": "b", "category": "x", "status": "todo"}], "vuvodozu": []}})",
         "data.tasks[1].title: is missing"},
        {"folderWithoutCategory",
         R"({"schemaVersion": 58, "data": {"tasks": [], "vuvodozu": [{"id": "m", "name": "Car", "taskIds": []}]}})",
         "data.vuvodozu[0].category: is missing"},
        {"firstSectionInReadingOrderWins",
         documentWith(R"("audit": [{"id": 1}], "mail": [{}])"), "data.mail[0].id: is missing"},
        {"notAnObject", "[]", "The data file does not hold a JSON object."},
        {"truncated", R"({"schemaVersion": 58, "data": {"tasks": [)",
         "The data file is not valid JSON (unterminated array at byte 41)."},
        {"nanText", R"({"schemaVersion": NaN, "data": {}})", "The data file is not valid JSON (illegal number at byte 18)."},
        {"hugeNumber", R"({"schemaVersion": 1e999, "data": {}})",
         "The data file is not valid JSON (illegal number at byte 23)."},
        {"hugeVersion", R"({"schemaVersion": 1e300, "data": {"tasks": [], "vuvodozu": []}})",
         "schemaVersion: expected a whole number, found 1e+300"},
        {"empty", "", "The data file is not valid JSON (illegal value at byte 0)."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto state = readAppState(row.document);
        ASSERT_FALSE(state);
        EXPECT_EQ(state.error(), QString::fromUtf8(row.error));
    }
}

TEST(AppState, schemaVersionIsTakenAsRead)
{
    const auto state = readAppState(R"({"schemaVersion": 57, "data": {"tasks": [], "vuvodozu": []}})");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->schemaVersion, 57);
}

TEST(AppState, blankDocumentReadsWithItsTypedSectionsEmpty)
{
    const QJsonObject blank = blankStateDocument();
    EXPECT_EQ(blank, test::parseObject(R"({"schemaVersion": 58, "settings": {}, "data": {
        "tasks": [], "vuvodozu": [], "events": [], "costs": [], "mail": [], "bundles": [], "audit": [],
        "discrepancies": [], "integrations": [], "accounts": [], "annotations": [], "resources": [], "relations": []}})"));
    const auto state = readRecord<AppState>(blank);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->schemaVersion, 58);
    EXPECT_EQ(state->data.events, RecordList<CalendarEvent>());
    EXPECT_EQ(state->data.eventAnnotations, std::nullopt);
    EXPECT_TRUE(state->data.resources && state->data.resources->isEmpty());
    // "integrations" and "relations" are no part of the typed form.
    EXPECT_EQ(state->toJson().value(u"data"_s).toObject().keys(),
              (QStringList{u"accounts"_s, u"annotations"_s, u"audit"_s, u"bundles"_s, u"costs"_s, u"discrepancies"_s,
                           u"events"_s, u"mail"_s, u"resources"_s, u"tasks"_s, u"vuvodozu"_s}));
}

TEST(AppState, sampleDocumentReadsAndKeepsUnknownKeysInTheTree)
{
    const QByteArray bytes = test::readFixture(u"state-sample.json"_s);
    const ParsedStateDocument parsed = parseAndReadStateDocument(bytes);
    ASSERT_TRUE(parsed.tree);
    ASSERT_TRUE(parsed.state) << parsed.state.error().toStdString();
    EXPECT_EQ(parsed.state->data.tasks.size(), 2);
    EXPECT_EQ(parsed.state->data.vuvodozu.size(), 2);
    EXPECT_EQ(parsed.state->data.mail, std::nullopt);
    EXPECT_EQ(parsed.tree->value(u"futureTopLevel"_s), test::parseJson("[1, 2, 3]"));
    const QJsonObject secondTask = parsed.tree->value(u"data"_s)[u"tasks"_s][1].toObject();
    EXPECT_EQ(secondTask.value(u"futureKey"_s), test::parseJson(R"({"kept": true})"));
    EXPECT_EQ(parsed.tree->value(u"data"_s)[u"trash"_s], test::parseJson(R"([{"id": "x"}])"));
}

// The split reading must agree with the plain one on every input, good or bad.
TEST(AppState, splitReadingAgreesWithPlainReading)
{
    const QByteArray sample = test::readFixture(u"state-sample.json"_s);
    const QByteArray task = R"({"id": "t", "title": "T", "category": "c", "status": "todo"})";
    QByteArray many = R"({"schemaVersion": 58, "settings": {"a": [1, {"b": "]}\"["}]}, "data": {"vuvodozu": [], "tasks": [)";
    for (int i = 0; i < 3000; ++i)
        many += (i ? ",\n " : "") + task;
    many += "]}}";
    QByteArray manyWithBadElement = many;
    manyWithBadElement.replace(manyWithBadElement.lastIndexOf(R"("status": "todo")"), 16, R"("status": 4)");

    const struct
    {
        const char *name;
        QByteArray bytes;
    } rows[] = {
        {"sample", sample},
        {"many", many},
        {"manyWithBadElement", manyWithBadElement},
        {"blank", R"({"schemaVersion": 58, "data": {"tasks": [], "vuvodozu": []}, "settings": {}})"},
        {"escapedKey", R"({"schemaVersion": 58, "data": {"t\u0061sks": [], "vuvodozu": []}})"},
        {"repeatedData", R"({"schemaVersion": 58, "data": {}, "data": {"tasks": [], "vuvodozu": []}})"},
        {"repeatedList", R"({"schemaVersion": 58, "data": {"tasks": [1], "vuvodozu": [], "tasks": []}})"},
        {"trailingComma", R"({"schemaVersion": 58, "data": {"tasks": [], "vuvodozu": [],}})"},
        {"missingComma", R"({"schemaVersion": 58, "data": {"tasks": [{} {}], "vuvodozu": []}})"},
        {"emptyElement", R"({"schemaVersion": 58, "data": {"tasks": [,], "vuvodozu": []}})"},
        {"quotesAndBracketsInText", R"({"schemaVersion": 58, "data": {"vuvodozu": [], "tasks": [{"id": "[\"{", "title": "\\", "category": "}", "status": "todo"}]}})"},
        {"truncatedInList", sample.left(sample.size() / 2)},
        {"garbageAfter", R"({"schemaVersion": 58, "data": {"tasks": [], "vuvodozu": []}} x)"},
        {"byteOrderMark", "\xEF\xBB\xBF" R"({"schemaVersion": 58, "data": {"tasks": [], "vuvodozu": []}})"},
        {"dataNotObject", R"({"schemaVersion": 58, "data": []})"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ParsedStateDocument plain = parseAndReadStateDocument(row.bytes, std::numeric_limits<qsizetype>::max());
        const ParsedStateDocument split = parseAndReadStateDocument(row.bytes, 0);
        ASSERT_EQ(plain.tree.has_value(), split.tree.has_value());
        if (plain.tree)
            EXPECT_EQ(compact(*plain.tree), compact(*split.tree));
        else
            EXPECT_EQ(plain.tree.error(), split.tree.error());
        ASSERT_EQ(plain.state.has_value(), split.state.has_value());
        if (plain.state)
            EXPECT_EQ(compact(plain.state->toJson()), compact(split.state->toJson()));
        else
            EXPECT_EQ(plain.state.error(), split.state.error());
    }
}

TEST(AppState, readingTheTypedFormBackGivesTheSameForm)
{
    const auto state = readAppState(test::readFixture(u"state-sample.json"_s));
    ASSERT_TRUE(state);
    const QJsonObject written = state->toJson();
    const auto again = readRecord<AppState>(written);
    ASSERT_TRUE(again) << again.error().message().toStdString();
    EXPECT_EQ(again->toJson(), written);
}

} // namespace
} // namespace vuvodozu
