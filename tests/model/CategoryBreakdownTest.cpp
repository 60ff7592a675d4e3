#include "model/CategoryBreakdown.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// Housing, then Finance, then Travel; "other" last, as the catalogue keeps it.
CategoryCatalog catalog()
{
    return CategoryCatalog::assemble({{u"housing"_s, u"Home"_s, u"blue"_s, u"house"_s, 0},
                                      {u"finance"_s, u"Money"_s, u"green"_s, u"creditcard"_s, 1},
                                      {u"logistics"_s, u"Travel"_s, u"red"_s, u"car"_s, 2},
                                      {u"other"_s, u"Other"_s, u"purple"_s, u"tray"_s, 3}},
                                     {});
}

TEST(CategoryBreakdownTest, ordersByNumberThenCatalogueThenId)
{
    struct Row
    {
        const char *name;
        QHash<QString, double> numbers;
        QStringList expected;
    };
    const std::vector<Row> rows{
        {"larger first", {{u"housing"_s, 1}, {u"logistics"_s, 5}, {u"finance"_s, 3}},
         {u"logistics"_s, u"finance"_s, u"housing"_s}},
        {"equal numbers keep the catalogue's order", {{u"logistics"_s, 2}, {u"housing"_s, 2}, {u"finance"_s, 2}},
         {u"housing"_s, u"finance"_s, u"logistics"_s}},
        {"unknown ids after known ones, by id", {{u"zebra"_s, 2}, {u"apple"_s, 2}, {u"logistics"_s, 2}},
         {u"logistics"_s, u"apple"_s, u"zebra"_s}},
        {"an unknown id with a larger number still leads", {{u"zebra"_s, 9}, {u"housing"_s, 2}},
         {u"zebra"_s, u"housing"_s}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CategoryBreakdown::order(row.numbers, catalog()), row.expected);
    }
}

TEST(CategoryBreakdownTest, orderByTakesMissingNumbersAsZero)
{
    const QStringList ids{u"logistics"_s, u"housing"_s, u"finance"_s};
    EXPECT_EQ(CategoryBreakdown::orderBy(ids, QHash<QString, double>{{u"finance"_s, 4.5}}, catalog()),
              (QStringList{u"finance"_s, u"housing"_s, u"logistics"_s}));
    EXPECT_EQ(CategoryBreakdown::orderBy(ids, QHash<QString, qint64>{{u"logistics"_s, 1}}, catalog()),
              (QStringList{u"logistics"_s, u"housing"_s, u"finance"_s}));
}

TEST(CategoryBreakdownTest, countsMakeSlicesWithSharesNamesAndSymbols)
{
    const QList<StatSlice> slices = CategoryBreakdown::counts(
        {u"finance"_s, u"housing"_s, u"finance"_s, u"gardening"_s}, catalog());

    ASSERT_EQ(slices.size(), 3);
    EXPECT_EQ(slices.at(0), (StatSlice{u"finance"_s, u"Money"_s, 2, u"2"_s, 0.5, u"creditcard"_s, u"finance"_s, std::nullopt, std::nullopt}));
    EXPECT_EQ(slices.at(1), (StatSlice{u"housing"_s, u"Home"_s, 1, u"1"_s, 0.25, u"house"_s, u"housing"_s, std::nullopt, std::nullopt}));
    // A category the catalogue lacks is named from its id and takes the plain tag.
    EXPECT_EQ(slices.at(2), (StatSlice{u"gardening"_s, u"Gardening"_s, 1, u"1"_s, 0.25, u"tag"_s, u"gardening"_s, std::nullopt, std::nullopt}));
}

TEST(CategoryBreakdownTest, sharesAreZeroWhenTheTotalIsNotAboveZero)
{
    struct Row
    {
        const char *name;
        QHash<QString, double> numbers;
    };
    const std::vector<Row> rows{
        {"all zero", {{u"housing"_s, 0}, {u"finance"_s, 0}}},
        {"a refund cancels a payment", {{u"housing"_s, 50}, {u"finance"_s, -50}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (const StatSlice &slice : CategoryBreakdown::slices(row.numbers, catalog()))
            EXPECT_EQ(slice.share, 0.0);
    }
}

TEST(CategoryBreakdownTest, moneySlicesWriteAmountsInTheCurrency)
{
    const QList<StatSlice> slices =
        CategoryBreakdown::moneySlices({{u"housing"_s, 900}, {u"finance"_s, 300}}, u"czk"_s, catalog());

    ASSERT_EQ(slices.size(), 2);
    EXPECT_EQ(slices.at(0).text, StatMoney::text(u"CZK"_s, 900));
    EXPECT_TRUE(slices.at(0).text.endsWith(u"CZK"_s)) << slices.at(0).text.toStdString();
    EXPECT_EQ(slices.at(0).share, 0.75);
    EXPECT_EQ(slices.at(1).value, 300);
}

TEST(CategoryBreakdownTest, colourNameFallsBackToOther)
{
    struct Row
    {
        const char *name;
        std::optional<QString> id;
        QString expected;
    };
    const std::vector<Row> rows{
        {"a catalogued category", u"finance"_s, u"green"_s},
        {"no id", std::nullopt, u"purple"_s},
        {"a blank id", u"  "_s, u"purple"_s},
        {"an id the catalogue lacks", u"gardening"_s, u"gray"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CategoryBreakdown::colourName(row.id, catalog()), row.expected);
    }
}

TEST(StatReadingLineTest, reportsFailuresBeforeLoading)
{
    struct Row
    {
        const char *name;
        int loading;
        int failed;
        std::optional<StatReadingLine::Line> expected;
    };
    const std::vector<Row> rows{
        {"nothing pending", 0, 0, std::nullopt},
        {"one failure", 0, 1, StatReadingLine::Line{u"1 statistic couldn't be read"_s, true}},
        {"three loading", 3, 0, StatReadingLine::Line{u"Reading 3 statistics from connected services…"_s, false}},
        {"one loading", 1, 0, StatReadingLine::Line{u"Reading 1 statistic from connected services…"_s, false}},
        {"failures win over loading", 4, 2, StatReadingLine::Line{u"2 statistics couldn't be read"_s, true}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto line = StatReadingLine::text(row.loading, row.failed);
        ASSERT_EQ(line.has_value(), row.expected.has_value());
        if (line) {
            EXPECT_EQ(line->text, row.expected->text);
            EXPECT_EQ(line->problem, row.expected->problem);
        }
    }
}

} // namespace
} // namespace vuvodozu
