// Reading the state document: parse plus typed reading of a large generated
// document, compared with Node's JSON.parse of the same file in the same run,
// and the stored-date reader over mixed forms.

#include "StateGenerator.h"

#include "store/AppState.h"
#include "store/StoredDate.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace vuvodozu;

namespace {

const QByteArray &document()
{
    static const QByteArray bytes = bench::generateStateBytes();
    return bytes;
}

void BM_ParseAndReadState(benchmark::State &state)
{
    const QByteArray &bytes = document();
    for (auto _ : state) {
        auto read = parseAndReadStateDocument(bytes);
        if (!read.state) {
            state.SkipWithError(read.state.error().toUtf8().constData());
            return;
        }
        benchmark::DoNotOptimize(read);
        // Freeing the previous document is not part of reading the next one.
        state.PauseTiming();
        read = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ParseAndReadState)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ParseOnly(benchmark::State &state)
{
    const QByteArray &bytes = document();
    for (auto _ : state)
        benchmark::DoNotOptimize(parseStateDocument(bytes));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_TypedReadingOnly(benchmark::State &state)
{
    const QJsonObject tree = *parseStateDocument(document());
    for (auto _ : state) {
        auto read = readRecord<AppState>(tree);
        benchmark::DoNotOptimize(read);
        state.PauseTiming();
        read = std::unexpected(JsonReadError(QString())); // freed outside the timing
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TypedReadingOnly)->Unit(benchmark::kMillisecond);

void BM_ParseStoredDateMixed(benchmark::State &state)
{
    // A mix of what documents hold: date-times, days, fractions, offsets, junk.
    const QString texts[] = {u"2024-03-05T14:07:00Z"_qs, u"2024-03-05"_qs, u"2025-11-30T08:00:00.123Z"_qs,
                             u"2024-07-01T09:30:00+02:00"_qs, u"2023-12-24"_qs, u"not a date"_qs,
                             u"2026-01-15T23:59:59Z"_qs, u"2024-02-29"_qs};
    constexpr int kCalls = 1'000'000;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(parseStoredDate(QStringView(texts[i & 7])));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
    state.counters["ns_per_call"] = benchmark::Counter(double(state.iterations()) * kCalls,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseStoredDateMixed)->Unit(benchmark::kMillisecond);

double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Node's JSON.parse of the same file, median of several runs, in milliseconds.
std::optional<double> nodeParseMs(const QString &path)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        return std::nullopt;
    const QString script = QStringLiteral(
        "const fs=require('fs');const s=fs.readFileSync(process.argv[1],'utf8');const t=[];"
        "for(let i=0;i<15;i++){const a=process.hrtime.bigint();JSON.parse(s);t.push(Number(process.hrtime.bigint()-a)/1e6);}"
        "t.sort((a,b)=>a-b);console.log(t[7]);");
    QProcess process;
    process.start(node, {QStringLiteral("-e"), script, path});
    if (!process.waitForFinished(120'000) || process.exitCode() != 0)
        return std::nullopt;
    bool ok = false;
    const double ms = process.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? std::optional(ms) : std::nullopt;
}

void compareWithNode()
{
    const QByteArray &bytes = document();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return;
    file.close();

    std::vector<double> ours;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer timer;
        timer.start();
        auto read = parseAndReadStateDocument(bytes);
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!read.state) {
            std::printf("typed reading failed: %s\n", qPrintable(read.state.error()));
            return;
        }
    }
    const double oursMs = medianMs(ours);
    std::printf("\ndocument: %.1f MB\nparse + typed reading (median of 15): %.1f ms\n", bytes.size() / 1e6, oursMs);
    if (const auto nodeMs = nodeParseMs(path))
        std::printf("node JSON.parse (median of 15):       %.1f ms\nratio ours/node: %.2f\n", *nodeMs, oursMs / *nodeMs);
    else
        std::printf("node not found: no comparison\n");
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    compareWithNode();
    return 0;
}
