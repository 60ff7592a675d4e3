#include "store/Annotation.h"
#include "store/JsonRead.h"
#include "support/TestSupport.h"

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using test::parseJson;
using test::parseObject;
using test::utc;

struct LenientIntCase
{
    const char *name;
    const char *json; // the value under "page"
    std::optional<qint64> expected;
};

class ReadLenientInt : public ::testing::TestWithParam<LenientIntCase>
{};

TEST_P(ReadLenientInt, takesWholeNumbersAndFloorsSmallFractions)
{
    const LenientIntCase &c = GetParam();
    const QJsonObject object{{u"page"_s, parseJson(c.json)}};
    EXPECT_EQ(readLenientInt(object, "page"_L1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ReadLenientInt,
    ::testing::Values(LenientIntCase{"integer", "7", 7},
                      LenientIntCase{"wholeDouble", "7.0", 7},
                      LenientIntCase{"fractionRoundsDown", "3.7", 3},
                      LenientIntCase{"negativeFractionRoundsTowardMinusInfinity", "-2.5", -3},
                      LenientIntCase{"largeIntegerStaysInteger", "10000000000000", 10000000000000},
                      LenientIntCase{"fractionJustBelowLimit", "-999999999999.5", -1000000000000},
                      LenientIntCase{"fractionAtLimitIsAbsent", "1000000000000.5", std::nullopt},
                      LenientIntCase{"beyond64BitsIsAbsent", "1e20", std::nullopt},
                      LenientIntCase{"digitsInTextAreAbsent", "\"3\"", std::nullopt},
                      LenientIntCase{"booleanIsAbsent", "true", std::nullopt},
                      LenientIntCase{"nullIsAbsent", "null", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReadLenientInt, missingKeyIsAbsent)
{
    EXPECT_EQ(readLenientInt(QJsonObject{}, "page"_L1), std::nullopt);
}

struct NoteRoundTrip
{
    const char *name;
    const char *stored;
    const char *written;
};

TEST(Annotation, unreadableValuesFallBackAndAreWrittenWithTheirDefaults)
{
    const NoteRoundTrip rows[] = {
        {"onlyId", R"({"id":"n1"})", R"({"id":"n1","text":""})"},
        {"textNumber", R"({"id":"n1","text":5})", R"({"id":"n1","text":""})"},
        {"textNull", R"({"id":"n1","text":null})", R"({"id":"n1","text":""})"},
        {"datesOfWrongType", R"({"id":"n1","text":"hi","createdAt":12,"at":false})", R"({"id":"n1","text":"hi"})"},
        {"anchorIsText", R"({"id":"n1","text":"","anchor":"Safari"})", R"({"id":"n1","text":""})"},
        {"anchorIsNumber", R"({"id":"n1","text":"","anchor":3})", R"({"id":"n1","text":""})"},
        {"anchorWithoutKind", R"({"id":"n1","text":"","anchor":{"app":"Safari"}})",
         R"({"id":"n1","text":"","anchor":{"kind":"app","app":"Safari"}})"},
        {"anchorValuesOfWrongType",
         R"({"id":"n1","text":"","anchor":{"kind":4,"title":[],"page":"3","at":2.9,"url":null}})",
         R"({"id":"n1","text":"","anchor":{"kind":"app","at":2}})"},
        {"tagsWithANumber", R"({"id":"n1","text":"","tags":["a",1]})", R"({"id":"n1","text":""})"},
        {"tagsNotAList", R"({"id":"n1","text":"","tags":"a"})", R"({"id":"n1","text":""})"},
        {"emptyTagsKept", R"({"id":"n1","text":"","tags":[]})", R"({"id":"n1","text":"","tags":[]})"},
    };
    for (const NoteRoundTrip &row : rows) {
        SCOPED_TRACE(row.name);
        const auto note = readRecord<Annotation>(parseJson(row.stored));
        ASSERT_TRUE(note.has_value()) << note.error().message().toStdString();
        EXPECT_EQ(note->toJson(), parseObject(row.written));
    }
}

TEST(Annotation, everyFieldSurvivesARoundTrip)
{
    const QJsonObject stored = parseObject(R"({
        "id": "n1", "text": "Check the second paragraph", "createdAt": "2024-03-05T14:07:00Z",
        "at": "2024-03-05", "marfoldId": "m1", "taskId": "t1", "thumbnail": "thumb.png",
        "tags": ["work", "read"],
        "anchor": {"kind": "page", "app": "Firefox", "bundleId": "org.mozilla.firefox",
                   "title": "Tax rules", "url": "https://example.org/tax", "at": 95,
                   "quote": "deadline", "path": "/tmp/tax.pdf", "page": 4}
    })");
    const Annotation note = Annotation::fromJson(stored);
    ASSERT_TRUE(note.anchor);
    EXPECT_EQ(note.anchor->page, 4);
    EXPECT_EQ(note.tags, QStringList({u"work"_s, u"read"_s}));
    EXPECT_EQ(note.toJson(), stored);
    EXPECT_EQ(Annotation::fromJson(note.toJson()), note);
}

TEST(Annotation, failsWithoutATextId)
{
    const struct
    {
        const char *name;
        const char *json;
    } rows[] = {
        {"missingId", R"({"text":"hello"})"},
        {"nullId", R"({"id":null})"},
        {"numericId", R"({"id":7})"},
        {"notAnObject", R"("n1")"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(readRecord<Annotation>(parseJson(row.json)).has_value());
    }
}

TEST(Annotation, aBrokenNoteFailsTheListThatHoldsIt)
{
    const auto notes = readRecord<QList<Annotation>>(parseJson(R"([{"id":"a"},{"text":"no id"}])"));
    ASSERT_FALSE(notes.has_value());
    EXPECT_EQ(notes.error().path(), u"[1].id"_s);
}

TEST(Annotation, dateIsCreatedAtThenAt)
{
    const struct
    {
        const char *name;
        std::optional<QString> createdAt;
        std::optional<QString> at;
        std::optional<QDateTime> expected;
    } rows[] = {
        {"createdAtWins", u"2024-03-05T14:07:00Z"_s, u"2023-01-01T00:00:00Z"_s, utc(2024, 3, 5, 14, 7)},
        {"emptyCreatedAtFallsBack", u""_s, u"2024-03-05T14:07:00Z"_s, utc(2024, 3, 5, 14, 7)},
        {"unreadableCreatedAtFallsBack", u"yesterday"_s, u"2024-03-05"_s, utc(2024, 3, 4, 23)},
        {"onlyAt", std::nullopt, u"2024-03-05T14:07:00Z"_s, utc(2024, 3, 5, 14, 7)},
        {"neitherReads", u"soon"_s, u"later"_s, std::nullopt},
        {"neitherPresent", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Annotation note;
        note.id = u"n1"_s;
        note.createdAt = row.createdAt;
        note.at = row.at;
        EXPECT_EQ(note.date(), row.expected);
    }
}

} // namespace
} // namespace vuvodozu
