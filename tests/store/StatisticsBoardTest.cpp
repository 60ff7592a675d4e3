#include "store/StatisticsBoard.h"

#include "model/StatBoard.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

class StatisticsBoardTest : public ::testing::Test
{
protected:
    void TearDown() override { StoreSteps::setTypingInTextView(false); }

    static QDateTime clock() { return test::utc(2024, 3, 5, 14, 7); }

    std::unique_ptr<Store> openStore(const QString &name, const QJsonObject &settings = {},
                                     const QJsonObject &sections = {})
    {
        QJsonObject tree = test::documentWithData(sections);
        if (!settings.isEmpty())
            tree.insert(u"settings"_s, settings);
        return test::openStoreOn(m_dir.filePath(name + u"/state.json"_s), tree, &clock);
    }

    static QJsonObject statistics(const Store &store)
    {
        return store.raw().value(u"settings"_s).toObject().value(u"statistics"_s).toObject();
    }

    QTemporaryDir m_dir;
};

TEST_F(StatisticsBoardTest, savingTheBoardWritesItsGroupsAndTheFiguresItUses)
{
    struct Row
    {
        const char *name;
        const char *settings;
        const char *groups;
        const char *statistics; // "settings" › "statistics" afterwards
    };
    const std::vector<Row> rows{
        {"settings without statistics", R"({"theme": "dark"})",
         R"([{"id": "g1", "cards": [{"id": "c1", "figure": "rent"}]}])",
         R"({"board": {"groups": [{"id": "g1", "cards": [{"id": "c1", "figure": "rent"}]}]}, "figures": ["rent"]})"},
        {"two cards of one figure name it once, cards without one add nothing", "{}",
         R"([{"id": "g1", "cards": [{"id": "c1", "figure": "rent"}, {"id": "c2"}]},
             {"id": "g2", "cards": [{"id": "c3", "figure": "fuel"}, {"id": "c4", "figure": "rent"}]}])",
         R"({"board": {"groups": [{"id": "g1", "cards": [{"id": "c1", "figure": "rent"}, {"id": "c2"}]},
                                  {"id": "g2", "cards": [{"id": "c3", "figure": "fuel"}, {"id": "c4", "figure": "rent"}]}]},
             "figures": ["rent", "fuel"]})"},
        {"other keys of the board and of a stored group stay, dropped groups go",
         R"({"statistics": {"sheets": [{"id": "s1"}], "figures": ["old"],
                            "board": {"layout": "wide", "groups": [{"id": "g1", "title": "Money", "cards": []},
                                                                   {"id": "g9", "cards": []}]}}})",
         R"([{"id": "g1", "cards": [{"id": "c1"}]}, "not a group"])",
         R"({"sheets": [{"id": "s1"}], "figures": [],
             "board": {"layout": "wide", "groups": [{"id": "g1", "title": "Money", "cards": [{"id": "c1"}]}]}})"},
        {"a board that is not an object is started afresh", R"({"statistics": {"board": [1, 2]}})", "[]",
         R"({"board": {"groups": []}, "figures": []})"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto store = openStore(QString::fromLatin1(row.name).left(12), test::parseObject(row.settings));
        const QJsonObject dataBefore = store->raw().value(u"data"_s).toObject();

        setStatisticsBoard(*store, test::parseJson(row.groups).toArray());

        EXPECT_EQ(statistics(*store), test::parseObject(row.statistics));
        EXPECT_EQ(store->raw().value(u"data"_s).toObject(), dataBefore);
    }
}

TEST_F(StatisticsBoardTest, everySaveIsAStepOfItsOwnAndUndoesExactly)
{
    auto store = openStore(u"steps"_s, test::parseObject(R"({"statistics": {"board": {"groups": []}}})"));
    const QJsonObject first = store->settings();
    StoreSteps::setTypingInTextView(true);

    setStatisticsBoard(*store, test::parseJson(R"([{"id": "g1", "cards": [{"figure": "rent"}]}])").toArray());
    const QJsonObject second = store->settings();
    setStatisticsBoard(*store, test::parseJson(R"([{"id": "g1", "cards": [{"figure": "fuel"}]}])").toArray());
    StoreSteps::commitPending(*store);

    ASSERT_EQ(store->sessionHistory().size(), 2);
    for (const QJsonValue &entry : store->sessionHistory())
        EXPECT_EQ(entry.toObject().value(u"action"_s), QJsonValue(u"Edit Statistics"_s));

    ASSERT_EQ(store->undoAuditEntry(store->sessionHistory().at(0).toObject().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(store->settings(), second);
    ASSERT_EQ(store->undoAuditEntry(store->sessionHistory().at(2).toObject().value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(store->settings(), first);
}

TEST_F(StatisticsBoardTest, sheetFiguresAreStoredInOrderAndUndoneOnTheirOwn)
{
    auto store = openStore(u"sheets"_s, test::parseObject(R"({"statistics": {"figures": ["rent"]}})"));
    const QJsonObject before = store->settings();

    setSheetFigures(*store, test::parseJson(R"([{"id": "s2", "label": "Fuel", "aggregate": "total"},
                                                 7, {"id": "s1", "label": "Rent", "unit": "CZK"}])")
                                .toArray());

    const QJsonArray expected = test::parseJson(R"([{"id": "s2", "label": "Fuel", "aggregate": "total"},
                                                     {"id": "s1", "label": "Rent", "unit": "CZK"}])")
                                    .toArray();
    EXPECT_EQ(statistics(*store).value(u"sheets"_s), QJsonValue(expected));
    EXPECT_EQ(statistics(*store).value(u"figures"_s), test::parseJson(R"(["rent"])"));
    EXPECT_EQ(statisticSheets(*store), expected);

    ASSERT_EQ(store->sessionHistory().size(), 1);
    const QJsonObject entry = store->sessionHistory().first().toObject();
    EXPECT_EQ(entry.value(u"action"_s), QJsonValue(u"Edit Figures"_s));
    ASSERT_EQ(store->undoAuditEntry(entry.value(u"id"_s).toString()), std::nullopt);
    EXPECT_EQ(store->settings(), before);
}

TEST_F(StatisticsBoardTest, storedSheetsThatAreNotObjectsAreNotRead)
{
    auto store = openStore(u"read"_s, test::parseObject(R"({"statistics": {"sheets": [{"id": "s1"}, "x", null]}})"));
    EXPECT_EQ(statisticSheets(*store), test::parseJson(R"([{"id": "s1"}])").toArray());

    auto other = openStore(u"read-odd"_s, test::parseObject(R"({"statistics": {"sheets": {"id": "s1"}}})"));
    EXPECT_EQ(statisticSheets(*other), QJsonArray());
}

// Figure and sheet names of a board, group by group, so boards with new
// random ids compare by what they show.
QJsonArray shown(const StatBoard &board)
{
    QJsonArray groups;
    for (const StatGroup &group : board.groups) {
        QJsonArray cards;
        for (const StatCard &card : group.cards)
            cards.append(card.figure ? *card.figure : u"sheet:"_s + card.sheet.value_or(QString()));
        groups.append(QJsonObject{{u"title"_s, group.title}, {u"cards"_s, cards}});
    }
    return groups;
}

TEST_F(StatisticsBoardTest, theBoardComesFromTheStoredBoardTheOlderFiguresOrTheDefault)
{
    const char *noCosts = "{}";
    const char *oneCost = R"({"costs": [{"id": "cost-1", "label": "Rent", "amount": 450, "currency": "CZK"}]})";
    const char *defaultWithoutMoney = R"([{"title": "Now", "cards": ["tasks-open", "tasks-overdue", "events-week"]}])";
    struct Row
    {
        const char *name;
        const char *settings;
        const char *sections;
        const char *shown;
    };
    const std::vector<Row> rows{
        {"a stored board that reads, damaged entries dropped",
         R"({"statistics": {"figures": ["old"], "sheets": [{"id": "s1"}],
             "board": {"groups": [{"id": "g1", "title": "Mine", "cards": [{"id": "c1"}, {"id": "c2", "figure": "rent"}]}, 5]}}})",
         oneCost, R"([{"title": "Mine", "cards": ["rent"]}])"},
        {"an empty stored board does not fall back",
         R"({"statistics": {"figures": ["old"], "board": {"groups": []}}})", oneCost, "[]"},
        {"an unreadable board falls back to the older figures",
         R"({"statistics": {"board": {"groups": "broken"}, "figures": ["tasks-open", "events-week"]}})", noCosts,
         R"([{"title": "Your statistics", "cards": ["tasks-open", "events-week"]}])"},
        {"spreadsheet figures alone are converted",
         R"({"statistics": {"sheets": [{"id": "s1", "label": "Fuel"}, {"label": "no id"}]}})", noCosts,
         R"([{"title": "From your spreadsheets", "cards": ["sheet:s1"]}])"},
        {"an older list that is not all texts counts as empty",
         R"({"statistics": {"figures": ["tasks-open", 3]}})", noCosts, defaultWithoutMoney},
        {"nothing stored and no costs", "{}", noCosts, defaultWithoutMoney},
        {"nothing stored with costs", R"({"statistics": {"figures": []}})", oneCost,
         R"([{"title": "Now", "cards": ["left-month", "tasks-open", "events-week", "mail-waiting"]},
             {"title": "Money", "cards": ["fin-upcoming", "fin-year-spend", "fin-overdue-total", "fin-subs-cost", "pay-monthly"]}])"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto store = openStore(QString::fromLatin1(row.name).left(16), test::parseObject(row.settings),
                               test::parseObject(row.sections));
        ASSERT_TRUE(store);
        const QJsonObject settingsBefore = store->settings();

        EXPECT_EQ(QJsonValue(shown(statisticsBoard(*store))), test::parseJson(row.shown));
        EXPECT_EQ(store->settings(), settingsBefore);
    }
}

TEST_F(StatisticsBoardTest, aSavedBoardReadsBackAsItWasWritten)
{
    auto store = openStore(u"round"_s);
    const StatBoard board = StatBoard::standard(true);

    setStatisticsBoard(*store, board.storedGroups());

    EXPECT_EQ(statisticsBoard(*store).storedGroups(), board.storedGroups());
}

} // namespace
} // namespace vuvodozu
