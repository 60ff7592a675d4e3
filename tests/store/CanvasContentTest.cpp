#include "store/CanvasContent.h"

#include "store/JsonRead.h"
#include "support/TestSupport.h"

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using test::parseJson;
using test::parseObject;

template<typename T>
T readOk(const QByteArray &text)
{
    auto record = readRecord<T>(parseJson(text));
    EXPECT_TRUE(record.has_value()) << (record ? "" : record.error().message().toStdString());
    return record.value_or(T{});
}

struct RoundTripCase
{
    const char *name;
    const char *json;
};

class CanvasRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{};

TEST_P(CanvasRoundTrip, writesBackWhatItRead)
{
    EXPECT_EQ(readOk<CanvasBoard>(GetParam().json).toJson(), parseObject(GetParam().json));
}

INSTANTIATE_TEST_SUITE_P(
    Canvases, CanvasRoundTrip,
    ::testing::Values(
        RoundTripCase{"emptyCardsAlone", R"({"cards": []})"},
        RoundTripCase{"everyCardKey",
                      R"({"cards": [{"id": "card-1", "kind": "shape", "x": 12.5, "y": -3, "w": 80, "h": 40.25, "text": "Start", "tone": "purple",
                                     "z": -2, "done": true, "shape": "ellipse", "url": "https://example.org", "image": "pic-1"}]})"},
        RoundTripCase{"unknownTexts", R"({"cards": [{"id": "card-1", "kind": "sketch", "x": 0, "y": 0, "w": 1, "h": 1, "text": "", "tone": "teal",
                                                     "shape": "star"}]})"},
        RoundTripCase{"edgesToMissingCardsAndAView",
                      R"({"cards": [], "edges": [{"id": "edge-1", "from": "card-x", "to": "card-y", "label": "next"}, {"id": "edge-2", "from": "a", "to": "a"}],
                          "view": {"x": -120.5, "y": 0, "zoom": 0.75}})"},
        RoundTripCase{"emptyEdges", R"({"cards": [], "edges": []})"},
        RoundTripCase{"duplicateCardIds", R"({"cards": [{"id": "card-1", "x": 0, "y": 0, "w": 1, "h": 1, "text": "a"},
                                                        {"id": "card-1", "x": 5, "y": 5, "w": 1, "h": 1, "text": "b"}]})"}),
    [](const auto &info) { return std::string(info.param.name); });

class BoardRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{};

TEST_P(BoardRoundTrip, writesBackWhatItRead)
{
    EXPECT_EQ(readOk<BoardContent>(GetParam().json).toJson(), parseObject(GetParam().json));
}

INSTANTIATE_TEST_SUITE_P(
    Boards, BoardRoundTrip,
    ::testing::Values(
        RoundTripCase{"noColumns", R"({"columns": []})"},
        RoundTripCase{"columnWithoutMarksOrTone", R"({"columns": [{"id": "col-1", "title": "Ideas", "cards": []}]})"},
        RoundTripCase{"cardForADeletedTask",
                      R"({"columns": [{"id": "col-1", "title": "Doing", "tone": "blue", "marks": "in_progress",
                                       "cards": [{"id": "bc-1", "title": "Call", "note": "Before noon", "taskId": "task-deleted"}]}]})"},
        RoundTripCase{"unknownMark", R"({"columns": [{"id": "col-1", "title": "Later", "marks": "someday", "cards": [{"id": "bc-1", "title": "x"}]}]})"}),
    [](const auto &info) { return std::string(info.param.name); });

struct FailureCase
{
    const char *name;
    const char *json;
    const char *path; // where the reading stops
};

class CanvasFailure : public ::testing::TestWithParam<FailureCase>
{};

TEST_P(CanvasFailure, failsAtTheBrokenValue)
{
    const auto canvas = readRecord<CanvasBoard>(parseJson(GetParam().json));
    ASSERT_FALSE(canvas.has_value());
    EXPECT_EQ(canvas.error().path(), QString::fromUtf8(GetParam().path));
}

INSTANTIATE_TEST_SUITE_P(
    Canvases, CanvasFailure,
    ::testing::Values(
        FailureCase{"withoutCards", R"({"edges": []})", "cards"},
        FailureCase{"cardsNull", R"({"cards": null})", "cards"},
        FailureCase{"cardsAsSingleCard", R"({"cards": {"id": "card-1", "x": 0, "y": 0, "w": 1, "h": 1, "text": ""}})", "cards"},
        FailureCase{"cardWithoutW", R"({"cards": [{"id": "card-1", "x": 0, "y": 0, "h": 1, "text": ""}]})", "cards[0].w"},
        FailureCase{"cardWithoutText", R"({"cards": [{"id": "card-1", "x": 0, "y": 0, "w": 1, "h": 1}]})", "cards[0].text"},
        FailureCase{"xAsText", R"({"cards": [{"id": "card-1", "x": "12", "y": 0, "w": 1, "h": 1, "text": ""}]})", "cards[0].x"},
        FailureCase{"fractionalZ", R"({"cards": [{"id": "card-1", "x": 0, "y": 0, "w": 1, "h": 1, "text": "", "z": 1.5}]})", "cards[0].z"},
        FailureCase{"doneAsText", R"({"cards": [{"id": "card-1", "x": 0, "y": 0, "w": 1, "h": 1, "text": "", "done": "no"}]})", "cards[0].done"},
        FailureCase{"secondCardBroken",
                    R"({"cards": [{"id": "card-1", "x": 0, "y": 0, "w": 1, "h": 1, "text": ""}, {"id": 2, "x": 0, "y": 0, "w": 1, "h": 1, "text": ""}]})",
                    "cards[1].id"},
        FailureCase{"edgeWithoutTo", R"({"cards": [], "edges": [{"id": "edge-1", "from": "card-1"}]})", "edges[0].to"},
        FailureCase{"edgesAsObject", R"({"cards": [], "edges": {"id": "edge-1", "from": "a", "to": "b"}})", "edges"},
        FailureCase{"viewWithoutZoom", R"({"cards": [], "view": {"x": 0, "y": 0}})", "view.zoom"},
        FailureCase{"viewAsNumber", R"({"cards": [], "view": 1})", "view"}),
    [](const auto &info) { return std::string(info.param.name); });

class BoardFailure : public ::testing::TestWithParam<FailureCase>
{};

TEST_P(BoardFailure, failsAtTheBrokenValue)
{
    const auto board = readRecord<BoardContent>(parseJson(GetParam().json));
    ASSERT_FALSE(board.has_value());
    EXPECT_EQ(board.error().path(), QString::fromUtf8(GetParam().path));
}

INSTANTIATE_TEST_SUITE_P(
    Boards, BoardFailure,
    ::testing::Values(
        FailureCase{"withoutColumns", R"({})", "columns"},
        FailureCase{"columnWithoutCards", R"({"columns": [{"id": "col-1", "title": "To do"}]})", "columns[0].cards"},
        FailureCase{"columnWithoutTitle", R"({"columns": [{"id": "col-1", "cards": []}]})", "columns[0].title"},
        FailureCase{"marksAsNumber", R"({"columns": [{"id": "col-1", "title": "T", "marks": 2, "cards": []}]})", "columns[0].marks"},
        FailureCase{"cardWithoutTitle", R"({"columns": [{"id": "col-1", "title": "T", "cards": [{"id": "bc-1"}]}]})",
                    "columns[0].cards[0].title"},
        FailureCase{"cardTaskIdAsNumber", R"({"columns": [{"id": "col-1", "title": "T", "cards": [{"id": "bc-1", "title": "x", "taskId": 7}]}]})",
                    "columns[0].cards[0].taskId"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CanvasCard, readsWholeAndFractionalNumbers)
{
    const CanvasCard card = readOk<CanvasCard>(R"({"id": "card-1", "x": 120, "y": 12.5, "w": 200, "h": 0.5, "text": "", "z": 3})");
    EXPECT_EQ(card.x, 120.0);
    EXPECT_EQ(card.y, 12.5);
    EXPECT_EQ(card.w, 200.0);
    EXPECT_EQ(card.h, 0.5);
    EXPECT_EQ(card.z, 3);
    EXPECT_EQ(card.text, QString());
    EXPECT_EQ(card.kind, std::nullopt);
}

TEST(CanvasBoard, onlyCardsReadsWithoutEdgesOrView)
{
    const CanvasBoard canvas = readOk<CanvasBoard>(R"({"cards": [], "edges": null, "view": null, "grid": true})");
    EXPECT_EQ(canvas.edges, std::nullopt);
    EXPECT_EQ(canvas.view, std::nullopt);
    EXPECT_EQ(canvas.toJson(), parseObject(R"({"cards": []})"));
}

TEST(CanvasBoard, absentAndEmptyEdgesDiffer)
{
    EXPECT_NE(readOk<CanvasBoard>(R"({"cards": []})"), readOk<CanvasBoard>(R"({"cards": [], "edges": []})"));
}

TEST(BoardColumn, withoutMarksReadsAbsentAndWritesNoKey)
{
    const BoardColumn column = readOk<BoardColumn>(R"({"id": "col-1", "title": "Ideas", "cards": [{"id": "bc-1", "title": "Read"}]})");
    EXPECT_EQ(column.marks, std::nullopt);
    EXPECT_EQ(column.cards, (QList<BoardCard>{BoardCard{u"bc-1"_s, u"Read"_s, std::nullopt, std::nullopt}}));
    EXPECT_FALSE(column.toJson().contains("marks"_L1));
}

} // namespace
} // namespace vuvodozu
