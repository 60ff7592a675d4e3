#include "store/PageBlock.h"

#include "model/CalloutTone.h"
#include "store/JsonRead.h"
#include "support/TestSupport.h"

#include <QRegularExpression>

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using test::parseJson;
using test::parseObject;

PageBlock readBlock(const QByteArray &text)
{
    auto block = readRecord<PageBlock>(parseJson(text));
    EXPECT_TRUE(block.has_value()) << (block ? "" : block.error().message().toStdString());
    return block.value_or(PageBlock{});
}

struct InterestedCase
{
    const char *name;
    const char *stored; // the block's "interested" member, or "" for none
    std::optional<QStringList> expected;
};

class PageBlockInterested : public ::testing::TestWithParam<InterestedCase>
{};

TEST_P(PageBlockInterested, neverFailsTheBlock)
{
    const InterestedCase &c = GetParam();
    QByteArray text = R"({"id": "blk-1", "kind": "callout", "text": "Dinner")";
    if (*c.stored)
        text += QByteArray(", \"interested\": ") + c.stored;
    text += "}";

    const PageBlock block = readBlock(text);
    EXPECT_EQ(block.interested.wrappedValue, c.expected);
    EXPECT_EQ(block.text, u"Dinner"_s);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PageBlockInterested,
    ::testing::Values(
        InterestedCase{"missing", "", std::nullopt},
        InterestedCase{"null", "null", std::nullopt},
        InterestedCase{"textsAroundANumber", R"(["person-ann", 7, "person-bo"])", QStringList{u"person-ann"_s, u"person-bo"_s}},
        InterestedCase{"onlyOtherElements", R"([1, null, true, {"a": 1}, ["x"]])", QStringList{}},
        InterestedCase{"emptyList", "[]", QStringList{}},
        InterestedCase{"singleText", R"("person-ann")", std::nullopt},
        InterestedCase{"object", R"({"person-ann": true})", std::nullopt},
        InterestedCase{"number", "3", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PageBlock, typedFormAlwaysWritesInterested)
{
    PageBlock block = readBlock(R"({"id": "blk-1", "kind": "text", "text": "Hi"})");
    EXPECT_EQ(block.toJson(), parseObject(R"({"id": "blk-1", "kind": "text", "text": "Hi", "interested": null})"));

    block.interested.wrappedValue = QStringList{u"person-ann"_s};
    EXPECT_EQ(block.toJson(), parseObject(R"({"id": "blk-1", "kind": "text", "text": "Hi", "interested": ["person-ann"]})"));
}

TEST(PageBlock, absentAndEmptyInterestedDiffer)
{
    const PageBlock absent = readBlock(R"({"id": "blk-1", "kind": "text"})");
    const PageBlock empty = readBlock(R"({"id": "blk-1", "kind": "text", "interested": []})");
    EXPECT_NE(absent, empty);
    EXPECT_EQ(empty.toJson().value("interested"_L1), QJsonValue(QJsonArray()));
}

struct RoundTripCase
{
    const char *name;
    const char *json; // a block in its typed form
};

class PageBlockRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{};

TEST_P(PageBlockRoundTrip, writesBackWhatItRead)
{
    EXPECT_EQ(readBlock(GetParam().json).toJson(), parseObject(GetParam().json));
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, PageBlockRoundTrip,
    ::testing::Values(
        RoundTripCase{"everyScalarKey",
                      R"({"id": "blk-1", "kind": "todo", "text": "Pack", "done": false, "tone": "ok", "align": "right", "indent": 2,
                          "taskId": "task-1", "chart": "line", "icon": "checkmark", "interested": null})"},
        RoundTripCase{"unknownKindAndValues",
                      R"({"id": "blk-1", "kind": "optional-event", "tone": "loud", "align": "justify", "chart": "pie", "interested": null})"},
        RoundTripCase{"rowsShorterAndLongerThanColumns",
                      R"({"id": "blk-1", "kind": "table", "table": {"columns": ["A", "B", "C"], "rows": [["1"], [], ["1", "2", "3", "4"]]},
                          "interested": null})"},
        RoundTripCase{"emptyTable", R"({"id": "blk-1", "kind": "table", "table": {"columns": [], "rows": []}, "interested": null})"},
        RoundTripCase{"imageWithCaptionAndFractionalWidth",
                      R"({"id": "blk-1", "kind": "image", "image": {"name": "a.png", "caption": "Map", "width": 212.5}, "interested": null})"},
        RoundTripCase{"eventCard",
                      R"({"id": "blk-1", "kind": "callout", "text": "Dinner",
                          "event": {"title": "Dinner", "start": "2024-04-01", "end": "2024-04-02", "allDay": true, "location": "Lodge",
                                    "url": "https://example.org", "eventId": "evt-1", "optional": true},
                          "interested": ["person-ann"]})"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PageBlock, imageWidthMayBeAWholeNumber)
{
    const PageBlock block = readBlock(R"({"id": "blk-1", "kind": "image", "image": {"name": "a.png", "width": 320}})");
    EXPECT_EQ(block.image, (BlockImage{u"a.png"_s, std::nullopt, 320.0}));
}

struct FailureCase
{
    const char *name;
    const char *json;
    const char *path; // where the reading stops
};

class PageBlockFailure : public ::testing::TestWithParam<FailureCase>
{};

TEST_P(PageBlockFailure, failsAtTheBrokenValue)
{
    const auto block = readRecord<PageBlock>(parseJson(GetParam().json));
    ASSERT_FALSE(block.has_value());
    EXPECT_EQ(block.error().path(), QString::fromUtf8(GetParam().path));
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, PageBlockFailure,
    ::testing::Values(
        FailureCase{"missingKind", R"({"id": "blk-1", "text": "x"})", "kind"},
        FailureCase{"idAsNumber", R"({"id": 1, "kind": "text"})", "id"},
        FailureCase{"textAsNumber", R"({"id": "blk-1", "kind": "text", "text": 12})", "text"},
        FailureCase{"doneAsText", R"({"id": "blk-1", "kind": "todo", "done": "true"})", "done"},
        FailureCase{"fractionalIndent", R"({"id": "blk-1", "kind": "bullet", "indent": 1.5})", "indent"},
        FailureCase{"indentAsText", R"({"id": "blk-1", "kind": "bullet", "indent": "1"})", "indent"},
        FailureCase{"toneAsNumber", R"({"id": "blk-1", "kind": "callout", "tone": 1})", "tone"},
        FailureCase{"rowHoldsANumber", R"({"id": "blk-1", "kind": "table", "table": {"columns": ["A"], "rows": [["1"], 2]}})",
                    "table.rows[1]"},
        FailureCase{"cellIsANumber", R"({"id": "blk-1", "kind": "table", "table": {"columns": ["A"], "rows": [["1", 2]]}})",
                    "table.rows[0][1]"},
        FailureCase{"tableWithoutRows", R"({"id": "blk-1", "kind": "table", "table": {"columns": ["A"]}})", "table.rows"},
        FailureCase{"imageWithoutName", R"({"id": "blk-1", "kind": "image", "image": {"caption": "Map"}})", "image.name"},
        FailureCase{"imageWidthAsText", R"({"id": "blk-1", "kind": "image", "image": {"name": "a.png", "width": "320"}})",
                    "image.width"},
        FailureCase{"eventNotAnObject", R"({"id": "blk-1", "kind": "callout", "event": "Dinner"})", "event"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PageEventInfo, readsLenientlyAndIsAlwaysOptional)
{
    const auto info = readRecord<PageEventInfo>(parseJson(
        R"({"title": 4, "end": 5, "allDay": "yes", "location": "Lodge", "url": null, "eventId": ["e"], "optional": false, "seats": 2})"));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(*info, (PageEventInfo{QString(), QString(), std::nullopt, std::nullopt, u"Lodge"_s, std::nullopt, std::nullopt, true}));
    EXPECT_EQ(info->toJson(), parseObject(R"({"title": "", "start": "", "location": "Lodge", "optional": true})"));
}

TEST(PageEventInfo, writesEmptyTextsThatArePresent)
{
    const PageEventInfo info{u"Dinner"_s, u"2024-04-01"_s, QString(), false, std::nullopt, std::nullopt, std::nullopt, true};
    EXPECT_EQ(info.toJson(), parseObject(R"({"title": "Dinner", "start": "2024-04-01", "end": "", "allDay": false, "optional": true})"));
}

TEST(PageStyle, readsTextsStrictly)
{
    const auto style = readRecord<PageStyle>(parseJson(R"({"font": "serif", "size": null, "theme": 3})"));
    ASSERT_TRUE(style.has_value());
    EXPECT_EQ(*style, (PageStyle{u"serif"_s, std::nullopt, std::nullopt}));
    EXPECT_EQ(style->toJson(), parseObject(R"({"font": "serif"})"));

    const auto broken = readRecord<PageStyle>(parseJson(R"({"font": "serif", "width": 800})"));
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().path(), u"width"_s);
}

struct MakeCase
{
    const char *kind;
    std::optional<QString> text;
    std::optional<bool> done;
    std::optional<QString> tone;
    bool hasTable;
};

TEST(PageBlockMake, startsEachKindWithItsValues)
{
    const std::vector<MakeCase> rows{
        {"text", u"Hello"_s, std::nullopt, std::nullopt, false},
        {"h2", u"Hello"_s, std::nullopt, std::nullopt, false},
        {"todo", u"Hello"_s, false, std::nullopt, false},
        {"callout", u"Hello"_s, std::nullopt, u"note"_s, false},
        {"divider", std::nullopt, std::nullopt, std::nullopt, false},
        {"image", std::nullopt, std::nullopt, std::nullopt, false},
        {"table", std::nullopt, std::nullopt, std::nullopt, true},
    };
    const BlockTable emptyTable{{QString(), QString(), QString()},
                                {{QString(), QString(), QString()}, {QString(), QString(), QString()}}};
    for (const MakeCase &row : rows) {
        SCOPED_TRACE(row.kind);
        const PageBlock block = PageBlock::make(QString::fromUtf8(row.kind), u"Hello"_s);
        EXPECT_EQ(block.kind, QString::fromUtf8(row.kind));
        EXPECT_EQ(block.text, row.text);
        EXPECT_EQ(block.done, row.done);
        EXPECT_EQ(block.tone, row.tone);
        EXPECT_EQ(block.table, row.hasTable ? std::optional(emptyTable) : std::nullopt);
        EXPECT_EQ(block.interested.wrappedValue, std::nullopt);
        EXPECT_EQ(block.indent, std::nullopt);
        EXPECT_EQ(block.image, std::nullopt);
        EXPECT_EQ(block.event, std::nullopt);
    }
}

TEST(PageBlockMake, givesEachBlockAFreshShortId)
{
    // The first 12 characters of a UUID text include its first hyphen.
    static const QRegularExpression shape(u"^blk-[0-9a-f]{8}-[0-9a-f]{3}$"_s);
    const QString first = PageBlock::newID();
    const QString second = PageBlock::make(u"text"_s).id;
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(shape.match(second).hasMatch()) << second.toStdString();
    EXPECT_NE(first, second);
}

TEST(CalloutTone, rawValuesAndLabels)
{
    struct Row
    {
        CalloutTone tone;
        const char *raw;
        const char *label;
    };
    const std::vector<Row> rows{
        {CalloutTone::note, "note", "Note"},
        {CalloutTone::info, "info", "Information"},
        {CalloutTone::warn, "warn", "Careful"},
        {CalloutTone::ok, "ok", "Settled"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(rawValue(row.tone), QString::fromUtf8(row.raw));
        EXPECT_EQ(label(row.tone), QString::fromUtf8(row.label));
        EXPECT_EQ(calloutToneFromRaw(QString::fromUtf8(row.raw)), row.tone);
    }
    EXPECT_EQ(calloutToneFromRaw(u"warning"), std::nullopt);
    EXPECT_EQ(calloutToneFromRaw(u"Note"), std::nullopt);
}

} // namespace
} // namespace vuvodozu
