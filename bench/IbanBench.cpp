// Checking bank account numbers as the sources editor and the re-sorting of
// drafts do: 100,000 numbers per run, typed in the ways people type them
// (groups, lower case, hyphens), a quarter of them wrong in some way.

#include "model/Iban.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace vuvodozu;
using namespace Qt::StringLiterals;

namespace {

constexpr int kChecks = 100'000;

struct Country
{
    QString code;
    int length;
};

// A number with correct check digits for a random account of the country.
QString validNumber(const Country &country, QRandomGenerator &random)
{
    QString bban;
    for (int i = 4; i < country.length; ++i)
        bban.append(QChar(u'0' + random.bounded(10)));
    const int check = 98 - *IBAN::checksum(country.code + u"00"_s + bban);
    return country.code + u"%1"_s.arg(check, 2, 10, QChar(u'0')) + bban;
}

QList<QString> typedNumbers(int count)
{
    const QList<Country> countries = {{u"DE"_s, 22}, {u"CZ"_s, 24}, {u"FR"_s, 27}, {u"NL"_s, 18}, {u"MT"_s, 31}};
    QRandomGenerator random(1234);
    QList<QString> numbers;
    numbers.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString number = validNumber(countries[i % countries.size()], random);
        switch (i % 8) {
        case 1: // grouped and lower-cased, as copied from a statement
            number = IBAN::grouped(number).toLower();
            break;
        case 2: // hyphens between groups
            number = IBAN::grouped(number).replace(u' ', u'-');
            break;
        case 3: // two neighbouring characters swapped
            std::swap(number[6], number[7]);
            break;
        case 5: // one character short
            number.chop(1);
            break;
        default:
            break;
        }
        numbers.append(number);
    }
    return numbers;
}

void BM_CheckHundredThousandNumbers(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const QList<QString> numbers = typedNumbers(kChecks);
    int problems = 0;
    for (auto _ : state) {
        problems = 0;
        const auto start = Clock::now();
        for (const QString &number : numbers) {
            if (IBAN::problem(number))
                ++problems;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    // Swapped digits may by chance still pass; short ones never do.
    if (problems < kChecks / 8)
        state.SkipWithError("the wrong numbers were not caught");
    state.counters["problems"] = problems;
}
BENCHMARK(BM_CheckHundredThousandNumbers)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
