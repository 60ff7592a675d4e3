#include "store/StoredDate.h"
#include "support/TestSupport.h"

#include <QTimeZone>

namespace vuvodozu {
namespace {

using test::utc;

QDateTime pragueMidnight(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), QTimeZone("Europe/Prague"));
}

struct DateCase
{
    const char *name;
    const char *text;
    std::optional<QDateTime> expected;
};

class ParseStoredDate : public ::testing::TestWithParam<DateCase>
{};

TEST_P(ParseStoredDate, readsTheFormsTheDocumentHolds)
{
    const DateCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(parseStoredDate(text), c.expected);
    // The UTF-8 reader gives the same answer as the text reader.
    if (!text.isEmpty() && text.size() != 10) {
        EXPECT_EQ(parseISODateFast(QByteArrayView(c.text)), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ParseStoredDate,
    ::testing::Values(
        DateCase{"empty", "", std::nullopt},
        DateCase{"dayIsLocalMidnight", "2024-03-05", pragueMidnight(2024, 3, 5)},
        DateCase{"summerDayIsLocalMidnight", "2024-07-05", pragueMidnight(2024, 7, 5)},
        DateCase{"dayCarriesIntoNextMonth", "2024-02-31", pragueMidnight(2024, 3, 2)},
        DateCase{"upperZ", "2024-03-05T14:07:00Z", utc(2024, 3, 5, 14, 7)},
        DateCase{"lowerZ", "2024-03-05T14:07:00z", utc(2024, 3, 5, 14, 7)},
        DateCase{"fractionKeepsMilliseconds", "2024-03-05T14:07:00.123456Z", utc(2024, 3, 5, 14, 7, 0, 123)},
        DateCase{"shortFraction", "2024-03-05T14:07:00.5Z", utc(2024, 3, 5, 14, 7, 0, 500)},
        DateCase{"offsetWithColon", "2024-03-05T14:07:00+01:30", utc(2024, 3, 5, 12, 37)},
        DateCase{"offsetWithoutColon", "2024-03-05T14:07:00+0130", utc(2024, 3, 5, 12, 37)},
        DateCase{"negativeOffset", "2024-03-05T14:07:00-05:00", utc(2024, 3, 5, 19, 7)},
        DateCase{"fractionAndOffset", "2024-03-05T14:07:00.250+02:00", utc(2024, 3, 5, 12, 7, 0, 250)},
        DateCase{"hour24CarriesIntoNextDay", "2024-03-05T24:00:00Z", utc(2024, 3, 6)},
        DateCase{"noZone", "2024-03-05T14:07:00", std::nullopt},
        DateCase{"spaceForT", "2024-03-05 14:07:00Z", std::nullopt},
        DateCase{"lowerT", "2024-03-05t14:07:00Z", std::nullopt},
        DateCase{"bareDot", "2024-03-05T14:07:00.", std::nullopt},
        DateCase{"dotThenZone", "2024-03-05T14:07:00.Z", std::nullopt},
        DateCase{"month13", "2024-13-05T14:07:00Z", std::nullopt},
        DateCase{"day00", "2024-03-00T14:07:00Z", std::nullopt},
        DateCase{"day32", "2024-03-32", std::nullopt},
        DateCase{"minute60", "2024-03-05T14:60:00Z", std::nullopt},
        DateCase{"hour25", "2024-03-05T25:00:00Z", std::nullopt},
        DateCase{"signWithHoursOnly", "2024-03-05T14:07:00+01", std::nullopt},
        DateCase{"trailingAfterZ", "2024-03-05T14:07:00Zx", std::nullopt},
        DateCase{"trailingAfterOffset", "2024-03-05T14:07:00+01:00 ", std::nullopt},
        DateCase{"leadingSpace", " 2024-03-05", std::nullopt},
        DateCase{"slashes", "2024/03/05", std::nullopt},
        DateCase{"dots", "05.03.2024", std::nullopt},
        DateCase{"shortYear", "24-03-05", std::nullopt},
        DateCase{"nonAsciiDigit", "２024-03-05", std::nullopt},
        DateCase{"nanLike", "NaN", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ParseStoredDate, absentTextHasNoDate)
{
    EXPECT_EQ(parseStoredDate(std::optional<QString>()), std::nullopt);
}

TEST(ParseStoredDate, resultIsUtc)
{
    const auto date = parseStoredDate(QStringLiteral("2024-03-05T14:07:00+01:00"));
    ASSERT_TRUE(date);
    EXPECT_EQ(date->timeSpec(), Qt::UTC);
}

TEST(LocalDayIndex, countsLocalDaysFrom2001)
{
    // 1 January 2001 00:00 UTC is 01:00 in Prague: still day 0.
    EXPECT_EQ(localDayIndex(utc(2001, 1, 1)), 0);
    EXPECT_EQ(localDayIndex(utc(2000, 12, 31, 23, 30)), 0);  // 00:30 local
    EXPECT_EQ(localDayIndex(utc(2000, 12, 31, 22, 30)), -1); // 23:30 local
    // Summer time: 22:30 UTC on 1 July is 00:30 on 2 July in Prague.
    EXPECT_EQ(localDayIndex(utc(2024, 7, 1, 22, 30)), localDayIndex(utc(2024, 7, 2, 12)));
    EXPECT_EQ(localDayIndex(utc(2024, 7, 1, 21, 30)) + 1, localDayIndex(utc(2024, 7, 2, 12)));
}

TEST(LocalDayIndex, sameLocalDayAcrossDaylightSavingChange)
{
    // 31 March 2024 is 23 hours long in Prague.
    const auto start = *parseStoredDate(QStringLiteral("2024-03-31"));
    const QDateTime lastMinute = start.addSecs(23 * 3600 - 60);
    EXPECT_EQ(localDayIndex(start), localDayIndex(lastMinute));
    EXPECT_EQ(localDayIndex(start) + 1, localDayIndex(start.addSecs(23 * 3600)));
}

TEST(MinuteIndex, countsWholeMinutesFrom2001)
{
    EXPECT_EQ(minuteIndex(utc(2001, 1, 1)), 0);
    EXPECT_EQ(minuteIndex(utc(2001, 1, 1, 0, 0, 59)), 0);
    EXPECT_EQ(minuteIndex(utc(2001, 1, 1, 1, 1)), 61);
    EXPECT_EQ(minuteIndex(utc(2000, 12, 31, 23, 59, 59)), -1);
}

TEST(StoredDateText, writesTheFormsTheReaderTakes)
{
    const QDateTime instant = utc(2024, 3, 5, 14, 7, 9, 800);
    EXPECT_EQ(storedDateTimeText(instant), QStringLiteral("2024-03-05T14:07:09Z"));
    EXPECT_EQ(storedDateTimeText(instant.toOffsetFromUtc(3600)), QStringLiteral("2024-03-05T14:07:09Z"));
    EXPECT_EQ(storedDayText(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
    EXPECT_EQ(parseStoredDate(storedDateTimeText(instant)), utc(2024, 3, 5, 14, 7, 9));
}

TEST(DateKey, isTheLocalCalendarDay)
{
    EXPECT_EQ(dateKey(utc(2024, 7, 1, 22, 30)), QStringLiteral("2024-07-02"));
    EXPECT_EQ(dateKey(utc(2024, 7, 1, 21, 30)), QStringLiteral("2024-07-01"));
}

} // namespace
} // namespace vuvodozu
