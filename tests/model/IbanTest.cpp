#include "model/Iban.h"

#include "support/TestSupport.h"

#include <QThread>

#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

const QString kMismatch = u"The check digits do not match — one character is probably mistyped."_s;
const QString kShape = u"An IBAN starts with a two-letter country code and two check digits."_s;
const QString kBounds = u"An IBAN has between 15 and 34 characters."_s;

TEST(Iban, normalisedUpperCasesAndDropsSpacesAndHyphens)
{
    EXPECT_EQ(IBAN::normalised(u"de89 3704-0044\t0532 0130 00\n"), u"DE89370400440532013000"_s);
    EXPECT_EQ(IBAN::normalised(u" - "), QString());
}

TEST(Iban, problemFollowsTheChecksInOrder)
{
    struct Row
    {
        const char *name;
        QString input;
        std::optional<QString> problem;
    };
    const std::vector<Row> rows = {
        {"validGerman", u"DE89370400440532013000"_s, std::nullopt},
        {"germanLowerCaseGrouped", u"de89 3704 0044-0532-0130 00"_s, std::nullopt},
        {"validBritishWithLetters", u"GB82 WEST 1234 5698 7654 32"_s, std::nullopt},
        {"shortestListedCountry", u"NO93 8601 1117 947"_s, std::nullopt},
        {"blank", u""_s, u"Enter the IBAN."_s},
        {"onlySpacesAndHyphens", u"  - -  "_s, u"Enter the IBAN."_s},
        {"letterInThirdPlace", u"DEA9370400440532013000"_s, kShape},
        {"letterInFourthPlace", u"DE8A370400440532013000"_s, kShape},
        {"slash", u"DE89/370400440532013000"_s, kShape},
        {"digitCountryCode", u"1E89370400440532013000"_s, kShape},
        {"onlyCountryAndCheckDigits", u"DE89"_s, kShape},
        {"nonAsciiDigit", u"DE89٣70400440532013000"_s, kShape},
        {"germanOneShort", u"DE8937040044053201300"_s, u"A DE IBAN has 22 characters; this one has 21."_s},
        {"germanOneLong", u"DE893704004405320130000"_s, u"A DE IBAN has 22 characters; this one has 23."_s},
        {"unlistedFifteen", u"ZZ1201234567890"_s, std::nullopt},
        {"unlistedThirtyFour", u"ZZ42012345678901234567890123456789"_s, std::nullopt},
        {"unlistedFourteen", u"ZZ800123456789"_s, kBounds},
        {"unlistedThirtyFive", u"ZZ200123456789012345678901234567890"_s, kBounds},
        {"swappedNeighbours", u"DE89370400440532013000"_s.replace(u"0532"_s, u"0523"_s), kMismatch},
        {"wrongCheckDigits", u"DE88370400440532013000"_s, kMismatch},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IBAN::problem(row.input), row.problem);
    }
}

TEST(Iban, checksumIsTheMod97RemainderAndRefusesOtherCharacters)
{
    EXPECT_EQ(IBAN::checksum(u"DE89370400440532013000"), 1);
    EXPECT_EQ(IBAN::checksum(u"GB82WEST12345698765432"), 1);
    // With "00" as check digits the remainder is 98 minus the right ones.
    EXPECT_EQ(IBAN::checksum(u"DE00370400440532013000"), 9);
    EXPECT_EQ(IBAN::checksum(u"DE89 3704"), std::nullopt);
    EXPECT_EQ(IBAN::checksum(u"de89370400440532013000"), std::nullopt);
}

TEST(Iban, groupedPutsASpaceBeforeEveryFourthCharacter)
{
    struct Row
    {
        const char *name;
        QString input;
        QString grouped;
    };
    const std::vector<Row> rows = {
        {"empty", u""_s, u""_s},
        {"four", u"abcd"_s, u"ABCD"_s},
        {"five", u"ABCDE"_s, u"ABCD E"_s},
        {"german", u"de89-3704 00440532013000"_s, u"DE89 3704 0044 0532 0130 00"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IBAN::grouped(row.input), row.grouped);
    }
}

TEST(Iban, countryTableHoldsTheRegistryLengths)
{
    const QHash<QString, int> &lengths = IBAN::countryLengths();
    EXPECT_EQ(lengths.size(), 70);
    EXPECT_EQ(lengths.value(u"DE"_s), 22);
    EXPECT_EQ(lengths.value(u"MT"_s), 31);
    EXPECT_EQ(lengths.value(u"NO"_s), 15);
    EXPECT_EQ(lengths.contains(u"US"_s), false);
}

TEST(Iban, firstUseFromSeveralThreadsSeesOneTable)
{
    std::vector<const QHash<QString, int> *> seen(4, nullptr);
    std::vector<std::unique_ptr<QThread>> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back(QThread::create([&seen, i] { seen[i] = &IBAN::countryLengths(); }));
    for (auto &thread : threads)
        thread->start();
    for (auto &thread : threads)
        thread->wait();
    for (const auto *table : seen)
        EXPECT_EQ(table, &IBAN::countryLengths());
}

} // namespace
} // namespace vuvodozu
