#include "store/Conflicts.h"

#include "support/TestSupport.h"

#include <QLocale>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const ConflictValue &value, std::ostream *os)
{
    switch (value.kind) {
    case ConflictValue::Kind::day:
        *os << "day " << dayKey(value.dayValue.year, value.dayValue.month, value.dayValue.day).toStdString();
        return;
    case ConflictValue::Kind::moment:
        *os << "moment " << value.momentValue.toUTC().toString(Qt::ISODate).toStdString();
        return;
    case ConflictValue::Kind::amount:
        *os << "amount " << value.number << " " << value.currency.value_or(u"-"_s).toStdString();
        return;
    case ConflictValue::Kind::text:
        *os << "text \"" << value.textValue.toStdString() << "\"";
        return;
    }
}

namespace {

ConflictValue day(int year, int month, int dayOfMonth)
{
    return ConflictValue::day({year, month, dayOfMonth});
}

// A wall-clock time in the zone the readers use.
ConflictValue localMoment(int year, int month, int dayOfMonth, int hour, int minute)
{
    return ConflictValue::moment(
        QDateTime(QDate(year, month, dayOfMonth), QTime(hour, minute), QTimeZone::systemTimeZone()));
}

ConflictValue amount(double number, const char *currency)
{
    return ConflictValue::amount(number, QString::fromUtf8(currency));
}

ConflictValue text(const char *folded)
{
    return ConflictValue::text(QString::fromUtf8(folded));
}

// ---- Reading statements and whole values ----------------------------------------

enum class Reader { statement, value };

struct ReadingRow
{
    const char *name;
    Reader reader;
    const char *input;
    ConflictValue expected;
    const char *core; // statements only
};

TEST(ConflictReadingsTest, readsDatesAmountsAndTextsAsTheRulesSay)
{
    const ReadingRow rows[] = {
        {"dayFirstDate", Reader::statement, "7.3.2025", day(2025, 3, 7), "7.3.2025"},
        {"czechDateWithTime", Reader::value, "7. 3. 2025 v 14:30", localMoment(2025, 3, 7, 14, 30), nullptr},
        {"czechDateWithTimeStatement", Reader::statement, "7. 3. 2025 v 14:30 (SMS)", localMoment(2025, 3, 7, 14, 30),
         "7. 3. 2025 v 14:30"},
        {"englishAt", Reader::value, "7.3.2025 at 14:30", localMoment(2025, 3, 7, 14, 30), nullptr},
        {"commaBeforeTime", Reader::value, "07.03.2025, 9:05", localMoment(2025, 3, 7, 9, 5), nullptr},
        {"impossibleTimeKeptInCore", Reader::statement, "7.3.2025, 25:10", day(2025, 3, 7), "7.3.2025, 25:10"},
        {"dayTheCalendarLacks", Reader::value, "31.2.2025", day(2025, 2, 31), nullptr},
        {"impossibleMonthIsText", Reader::value, "13.13.2025", text("13.13.2025"), nullptr},
        {"isoDay", Reader::value, "2025-03-07", day(2025, 3, 7), nullptr},
        {"isoMoment", Reader::value, "2025-03-07T09:00:00Z",
         ConflictValue::moment(test::utc(2025, 3, 7, 9)), nullptr},
        {"isoMomentWithComment", Reader::statement, "2025-03-07T09:00:00Z — per phone",
         ConflictValue::moment(test::utc(2025, 3, 7, 9)), "2025-03-07T09:00:00Z"},
        {"commentInParentheses", Reader::statement, "7.3.2025 (per e-mail)", day(2025, 3, 7), "7.3.2025"},
        {"restStartingWithALetter", Reader::statement, "7.3.2025 per e-mail", text("7.3.2025 per e-mail"),
         "7.3.2025 per e-mail"},
        {"amountNotCoveringTheWhole", Reader::value, "12.50 EUR monthly", text("12.50 eur monthly"), nullptr},
        {"leadingAmount", Reader::statement, "12.50 EUR monthly", amount(12.5, "EUR"), "12.50 EUR"},
        {"codeFirst", Reader::value, "USD 1,234.56", amount(1234.56, "USD"), nullptr},
        {"lowerCaseCodeFirstIsText", Reader::value, "usd 1,234.56", text("usd 1,234.56"), nullptr},
        {"czechCrowns", Reader::value, "1 234,50 Kč", amount(1234.5, "CZK"), nullptr},
        {"czechCrownsWithStop", Reader::statement, "1 234,50 Kč. za měsíc", amount(1234.5, "CZK"), "1 234,50 Kč."},
        {"noBreakSpaceThousands", Reader::value, "1\u00A0234,50 €", amount(1234.5, "EUR"), nullptr},
        {"symbolFirst", Reader::value, "€12,50", amount(12.5, "EUR"), nullptr},
        {"dollarsFirst", Reader::statement, "US$ 40 per seat", amount(40, "USD"), "US$ 40"},
        {"negativeAmount", Reader::value, "-15 EUR", amount(-15, "EUR"), nullptr},
        {"unknownCurrencyWordIsText", Reader::value, "15 abcd", text("15 abcd"), nullptr},
        {"plainNumberIsText", Reader::value, "42", text("42"), nullptr},
        {"emptyText", Reader::statement, "", text(""), ""},
        {"blankTextTrimmed", Reader::statement, "  \n ", text(""), ""},
        {"foldedText", Reader::statement, "  Na Příkopě 12,  Praha. ", text("na prikope 12, praha"),
         "Na Příkopě 12,  Praha."},
    };
    for (const ReadingRow &row : rows) {
        SCOPED_TRACE(row.name);
        const QString input = QString::fromUtf8(row.input);
        if (row.reader == Reader::value) {
            EXPECT_EQ(readValue(input), row.expected);
            continue;
        }
        const ConflictReading reading = readStatement(input);
        EXPECT_EQ(reading.value, row.expected);
        EXPECT_EQ(reading.core, QString::fromUtf8(row.core));
    }
}

TEST(ConflictReadingsTest, readsNumbersWithEitherDecimalMark)
{
    const struct
    {
        const char *input;
        std::optional<double> expected;
    } rows[] = {
        {"1 234,50", 1234.5}, {"1,234.50", 1234.5}, {"1,234", 1234}, {"1.234", 1234}, {"1.5", 1.5},
        {"12,5", 12.5},       {"1.234.567,8", 1234567.8}, {"-1,234.5", -1234.5}, {"1\u00A0234", 1234},
        {"12a", std::nullopt}, {"1e5", std::nullopt}, {"", std::nullopt}, {"inf", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(parseConflictNumber(QString::fromUtf8(row.input)), row.expected);
    }
}

TEST(ConflictReadingsTest, foldsCaseDiacriticsSpacesAndEdgePunctuation)
{
    const struct
    {
        const char *input;
        const char *expected;
    } rows[] = {
        {"„Účet č. 123“", "ucet c. 123"},
        {"  Na Příkopě 12,  Praha.  ", "na prikope 12, praha"},
        {"«(Žluťoučký kůň)»", "zlutoucky kun"},
        {"'ÉCOLE'", "ecole"},
        {"Line\none\ttwo", "line one two"},
        {"...", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(foldConflictText(QString::fromUtf8(row.input)), QString::fromUtf8(row.expected));
    }
}

TEST(ConflictReadingsTest, leadingDateRefusesImpossibleDaysWithoutTryingTheIsoForm)
{
    EXPECT_FALSE(readLeadingDate(u"32.1.2025"_s).has_value());
    EXPECT_FALSE(readLeadingDate(u"x 7.3.2025"_s).has_value());
    EXPECT_FALSE(readLeadingDate(u""_s).has_value());
    const auto date = readLeadingDate(u"2025-03-07; later"_s);
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(date->value, day(2025, 3, 7));
    EXPECT_EQ(date->core, u"2025-03-07"_s);
    EXPECT_EQ(date->rest, u"; later"_s);
}

TEST(ConflictReadingsTest, acceptsOnlyCommentsAfterADate)
{
    const struct
    {
        const char *rest;
        bool accepted;
    } rows[] = {
        {"", true},           {"   ", true},        {" (e-mail)", true}, {" — phone", true}, {" – phone", true},
        {" - phone", true},   {", phone", true},    {"; phone", true},   {" per phone", false}, {"\nphone", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.rest);
        EXPECT_EQ(acceptsRemainder(QString::fromUtf8(row.rest)), row.accepted);
    }
}

// ---- Agreement ------------------------------------------------------------------------

TEST(ConflictReadingsTest, agreementFollowsTheFamilies)
{
    const QDateTime tenOClock = test::utc(2025, 3, 7, 10);
    const struct
    {
        const char *name;
        ConflictValue a;
        ConflictValue b;
        std::optional<bool> expected;
    } rows[] = {
        {"amountWithoutCurrencyWithinHalfACent", amount(100, "EUR"), ConflictValue::amount(100.004, std::nullopt),
         true},
        {"amountsApartByMoreThanHalfACent", amount(100, "EUR"), amount(100.006, "EUR"), false},
        {"differentCurrencies", amount(100, "EUR"), amount(100, "USD"), false},
        {"dayAndText", day(2025, 3, 7), text("7.3.2025"), std::nullopt},
        {"amountAndDay", amount(7, "EUR"), day(2025, 3, 7), std::nullopt},
        {"sameMinute", ConflictValue::moment(tenOClock.addSecs(1)), ConflictValue::moment(tenOClock.addSecs(59)),
         true},
        {"nextMinute", ConflictValue::moment(tenOClock.addSecs(59)), ConflictValue::moment(tenOClock.addSecs(60)),
         false},
        {"dayAndMomentOfThatDay", day(2025, 3, 7), localMoment(2025, 3, 7, 23, 30), true},
        {"momentAndOtherDay", localMoment(2025, 3, 8, 0, 30), day(2025, 3, 7), false},
        {"sameDays", day(2025, 2, 31), day(2025, 2, 31), true},
        {"identicalTexts", text("a b"), text("a b"), true},
        {"differentTexts", text("a b"), text("a c"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(agrees(row.a, row.b), row.expected);
        EXPECT_EQ(agrees(row.b, row.a), row.expected);
    }
}

// ---- Showing values -------------------------------------------------------------------

TEST(ConflictReadingsTest, showsAmountsInTheLocaleWithTheirCurrency)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    const struct
    {
        const char *name;
        ConflictValue value;
        std::optional<QString> defaultCurrency;
        QString expected;
    } rows[] = {
        {"euroSign", amount(1234.5, "EUR"), std::nullopt, u"1\u00A0234,5 €"_s},
        {"otherCode", amount(12, "CZK"), std::nullopt, u"12 CZK"_s},
        {"twoDigitsAtMost", amount(3.456, "USD"), std::nullopt, u"3,46 USD"_s},
        {"noCurrencyTakesTheDefault", ConflictValue::amount(5, std::nullopt), u"GBP"_s, u"5 GBP"_s},
        {"noCurrencyNoDefaultIsEuro", ConflictValue::amount(5, std::nullopt), std::nullopt, u"5 €"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(displayText(row.value, row.defaultCurrency), row.expected);
    }
    QLocale::setDefault(saved);
}

TEST(ConflictReadingsTest, showsADayTheCalendarLacksAsItsKey)
{
    EXPECT_EQ(displayText(day(2025, 2, 31)), u"2025-02-31"_s);
    EXPECT_EQ(displayText(text("na prikope 12")), u"na prikope 12"_s);
    EXPECT_EQ(dayKey(7, 3, 1), u"0007-03-01"_s);
}

TEST(ConflictReadingsTest, cacheReadsEachTextOnceAndAnswersLikeTheReaders)
{
    ConflictFieldCache cache;
    const QString input = u"12.50 EUR monthly"_s;
    EXPECT_EQ(cache.statement(input), readStatement(input));
    EXPECT_EQ(cache.value(input), readValue(input));
    EXPECT_EQ(cache.folded(input), foldConflictText(input));
    EXPECT_EQ(cache.statement(input).core, u"12.50 EUR"_s);
}

} // namespace

} // namespace vuvodozu
