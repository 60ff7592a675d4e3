#include "model/StatBoard.h"
#include "support/TestSupport.h"

#include <QRegularExpression>

namespace vuvodozu {

void PrintTo(const StatBoard &board, std::ostream *os)
{
    ::PrintTo(QJsonValue(board.storedGroups()), os);
}

void PrintTo(const StatGroup &group, std::ostream *os)
{
    ::PrintTo(QJsonValue(group.stored()), os);
}

namespace {

using namespace Qt::StringLiterals;
using test::parseJson;
using test::parseObject;

// New ids are random: each must have its prefix and 8 lower-case hex
// characters, and is then replaced by the prefix and "*" for comparing.
QJsonArray withNewIdsMasked(const StatBoard &board)
{
    static const QRegularExpression newId(u"^(card|group)-[0-9a-f]{8}$"_s);
    StatBoard masked = board;
    for (StatGroup &group : masked.groups) {
        if (!group.id.startsWith(u"group-payments"_s)) {
            EXPECT_TRUE(newId.match(group.id).hasMatch()) << group.id.toStdString();
            group.id = u"group-*"_s;
        }
        for (StatCard &card : group.cards) {
            if (newId.match(card.id).hasMatch())
                card.id = u"card-*"_s;
        }
    }
    return masked.storedGroups();
}

TEST(StatCardTest, readsWhatItCanAndWritesItBack)
{
    struct Row
    {
        const char *name;
        const char *stored;
        const char *written; // "null" when the value reads as no card
    };
    const std::vector<Row> rows{
        {"not an object", R"("card-1")", "null"},
        {"an id that is not text", R"({"id": 7, "figure": "tasks-open"})", "null"},
        {"only an id shows nothing", R"({"id": "card-1"})", "null"},
        {"frame false with nothing shown", R"({"id": "card-1", "frame": false})", "null"},
        {"a shown record that is not an object", R"({"id": "card-1", "source": "ga4.sessions"})", "null"},
        {"a bare frame spans its defaults",
         R"({"id": "frame-1", "frame": true})",
         R"({"id": "frame-1", "style": "number", "size": "small", "frame": true, "width": 3, "height": 2, "cards": []})"},
        {"unknown style text and a numeric size",
         R"({"id": "card-1", "figure": "tasks-open", "style": "sparkles", "size": 5})",
         R"({"id": "card-1", "figure": "tasks-open", "style": "number", "size": "small"})"},
        {"rowHalf false is not kept",
         R"({"id": "card-1", "figure": "tasks-open", "column": 0, "row": 2, "rowHalf": false})",
         R"({"id": "card-1", "figure": "tasks-open", "style": "number", "size": "small", "column": 0, "row": 2})"},
        {"rowHalf without a row is not written",
         R"({"id": "card-1", "figure": "tasks-open", "column": 1, "rowHalf": true})",
         R"({"id": "card-1", "figure": "tasks-open", "style": "number", "size": "small", "column": 1})"},
        {"a card that is no frame writes no frame size",
         R"({"id": "card-1", "sheet": "s1", "width": 4, "height": 2, "cards": []})",
         R"({"id": "card-1", "sheet": "s1", "style": "number", "size": "small"})"},
        {"values of the wrong type read as absent",
         R"({"id": "card-1", "figure": 3, "sheet": "s1", "symbol": 5, "tint": null, "frame": "yes",
             "column": 2.5, "row": "1", "style": 4})",
         R"({"id": "card-1", "sheet": "s1", "style": "number", "size": "small"})"},
        {"an empty figure is kept, empty texts of the look are not",
         R"({"id": "card-1", "figure": "", "symbol": "", "tint": "", "title": "", "style": "trend", "size": "wide"})",
         R"({"id": "card-1", "figure": "", "style": "trend", "size": "wide"})"},
        {"a frame keeps its inner cards that read, in order",
         R"({"id": "frame-1", "frame": true, "width": 0, "height": -2, "title": "Week",
             "cards": [{"id": "card-a", "figure": "tasks-open"}, {"id": "card-b"}, 4,
                       {"id": "card-c", "stock": {"ticker": "AAPL"}, "size": "large"}]})",
         R"({"id": "frame-1", "style": "number", "size": "small", "frame": true, "width": 0, "height": -2, "title": "Week",
             "cards": [{"id": "card-a", "figure": "tasks-open", "style": "number", "size": "small"},
                       {"id": "card-c", "stock": {"ticker": "AAPL"}, "style": "number", "size": "large"}]})"},
        {"shown records are kept in their stored form",
         R"({"id": "card-1", "source": {"metric": "ga4.sessions", "extra": [1]}, "content": {"kind": "notes"},
             "combo": 3})",
         R"({"id": "card-1", "source": {"metric": "ga4.sessions", "extra": [1]}, "content": {"kind": "notes"},
             "style": "number", "size": "small"})"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<StatCard> card = StatCard::fromStored(parseJson(row.stored));
        const QJsonValue written = card ? QJsonValue(card->stored()) : QJsonValue();
        EXPECT_EQ(written, parseJson(row.written));
    }
}

TEST(StatCardTest, aFullCardReadsEveryFieldAndWritesTheSameObject)
{
    const QJsonObject stored = parseObject(R"({"id": "card-1", "figure": "tasks-open", "sheet": "s1",
        "style": "breakdown", "size": "huge", "symbol": "star", "tint": "mint", "title": "Open",
        "column": 3, "row": 1, "rowHalf": true, "query": {"q": 1}, "integration": {"i": 2}, "combo": {"c": 3},
        "stock": {"ticker": "MSFT"}})");

    const std::optional<StatCard> card = StatCard::fromStored(stored);

    ASSERT_TRUE(card);
    EXPECT_EQ(card->style, StatStyle::breakdown);
    EXPECT_EQ(card->size, StatSize::huge);
    EXPECT_EQ(card->column, 3);
    EXPECT_EQ(card->row, 1);
    EXPECT_EQ(card->halfRow, true);
    EXPECT_EQ(card->frame, std::nullopt);
    EXPECT_EQ(card->cards, std::nullopt);
    EXPECT_EQ(card->stored(), stored);
}

TEST(StatGroupTest, readsGroupsLeniently)
{
    struct Row
    {
        const char *name;
        const char *stored;
        const char *written; // "null" when the value reads as no group
    };
    const std::vector<Row> rows{
        {"not an object", R"([])", "null"},
        {"no text id", R"({"id": null, "title": "Now", "cards": []})", "null"},
        {"missing title and cards", R"({"id": "g1"})", R"({"id": "g1", "title": "", "cards": []})"},
        {"title and cards of the wrong type", R"({"id": "g1", "title": 4, "cards": {"id": "c"}})",
         R"({"id": "g1", "title": "", "cards": []})"},
        {"damaged cards are dropped one by one",
         R"({"id": "g1", "title": "Now", "cards": [{"id": "c1"}, {"id": "c2", "figure": "events-week"}, null]})",
         R"({"id": "g1", "title": "Now", "cards": [{"id": "c2", "figure": "events-week", "style": "number", "size": "small"}]})"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<StatGroup> group = StatGroup::fromStored(parseJson(row.stored));
        const QJsonValue written = group ? QJsonValue(group->stored()) : QJsonValue();
        EXPECT_EQ(written, parseJson(row.written));
    }
}

TEST(StatBoardTest, decodesOnlyAnObjectWithAListOfGroups)
{
    struct Row
    {
        const char *name;
        const char *stored;
        const char *groups; // "null" when there is no board
    };
    const std::vector<Row> rows{
        {"not an object", R"([{"id": "g1"}])", "null"},
        {"no groups", R"({"cards": []})", "null"},
        {"groups that are no list", R"({"groups": {"id": "g1"}})", "null"},
        {"an empty list is an empty board", R"({"groups": []})", "[]"},
        {"damaged groups are dropped, the rest keep their order",
         R"({"layout": 2, "groups": [{"id": "g2", "title": "B"}, {"title": "no id"}, "x", {"id": "g1", "title": "A"}]})",
         R"([{"id": "g2", "title": "B", "cards": []}, {"id": "g1", "title": "A", "cards": []}])"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<StatBoard> board = StatBoard::decodeGroups(parseJson(row.stored));
        const QJsonValue groups = board ? QJsonValue(board->storedGroups()) : QJsonValue();
        EXPECT_EQ(groups, parseJson(row.groups));
    }
}

TEST(StatBoardTest, convertsTheOlderFigureListAndSpreadsheetFigures)
{
    struct Row
    {
        const char *name;
        QStringList figures;
        QStringList sheets;
        const char *groups;
    };
    const std::vector<Row> rows{
        {"nothing gives an empty board", {}, {}, "[]"},
        {"figures: the first large, the rest small",
         {u"tasks-open"_s, u"events-week"_s},
         {},
         R"([{"id": "group-*", "title": "Your statistics", "cards": [
               {"id": "card-*", "figure": "tasks-open", "style": "number", "size": "large"},
               {"id": "card-*", "figure": "events-week", "style": "number", "size": "small"}]}])"},
        {"figures and spreadsheet figures, in that order",
         {u"tasks-open"_s},
         {u"s1"_s, u"s2"_s},
         R"([{"id": "group-*", "title": "Your statistics", "cards": [
               {"id": "card-*", "figure": "tasks-open", "style": "number", "size": "large"}]},
             {"id": "group-*", "title": "From your spreadsheets", "cards": [
               {"id": "card-*", "sheet": "s1", "style": "number", "size": "small"},
               {"id": "card-*", "sheet": "s2", "style": "number", "size": "small"}]}])"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QJsonValue(withNewIdsMasked(StatBoard::fromFigures(row.figures, row.sheets))), parseJson(row.groups));
    }
}

TEST(StatBoardTest, theDefaultBoardHoldsMoneyOnlyWithCosts)
{
    struct Row
    {
        const char *name;
        bool hasCosts;
        const char *groups;
    };
    const std::vector<Row> rows{
        {"without costs", false,
         R"([{"id": "group-*", "title": "Now", "cards": [
               {"id": "card-std-open", "figure": "tasks-open", "style": "number", "size": "short"},
               {"id": "card-std-overdue", "figure": "tasks-overdue", "style": "number", "size": "short"},
               {"id": "card-std-events", "figure": "events-week", "style": "number", "size": "short"}]}])"},
        {"with costs", true,
         R"([{"id": "group-*", "title": "Now", "cards": [
               {"id": "card-*", "figure": "left-month", "style": "number", "size": "large"},
               {"id": "card-*", "figure": "tasks-open", "style": "number", "size": "short"},
               {"id": "card-*", "figure": "events-week", "style": "number", "size": "short"},
               {"id": "card-*", "figure": "mail-waiting", "style": "number", "size": "short"}]},
             {"id": "group-payments", "title": "Money", "cards": [
               {"id": "card-fin-upcoming", "figure": "fin-upcoming", "style": "number", "size": "short", "tint": "mint"},
               {"id": "card-fin-year-spend", "figure": "fin-year-spend", "style": "number", "size": "short", "tint": "mint"},
               {"id": "card-fin-overdue-total", "figure": "fin-overdue-total", "style": "number", "size": "short", "tint": "orange"},
               {"id": "card-fin-subs-cost", "figure": "fin-subs-cost", "style": "number", "size": "short", "tint": "indigo"},
               {"id": "card-pay-monthly", "figure": "pay-monthly", "style": "trend", "size": "wide", "tint": "mint"}]}])"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QJsonValue(withNewIdsMasked(StatBoard::standard(row.hasCosts))), parseJson(row.groups));
    }
    EXPECT_EQ(StatBoard::standard(true).groups.at(1), StatBoard::moneyGroup());
}

TEST(StatBoardTest, newIdsArePrefixedRandomHex)
{
    const QRegularExpression form(u"^frame-[0-9a-f]{8}$"_s);
    const QString first = StatBoard::makeID(u"frame-");
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, StatBoard::makeID(u"frame-"));
    EXPECT_TRUE(StatCard::newID().startsWith(u"card-"_s));
    EXPECT_TRUE(StatGroup::newID().startsWith(u"group-"_s));
}

} // namespace
} // namespace vuvodozu
