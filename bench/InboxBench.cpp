// Taking 500 toolbar notes from the inbox file into a large document: the
// file's text parsed and checked, and the one store change that adds them.

#include "StateGenerator.h"

#include "store/NotesInbox.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace vuvodozu;
using namespace Qt::StringLiterals;

namespace {

constexpr int kNotes = 500;

QByteArray inboxText(int round)
{
    QJsonArray notes;
    for (int i = 0; i < kNotes; ++i) {
        const QString id = u"note-%1-%2"_s.arg(round).arg(i);
        notes.append(QJsonObject{{u"id"_s, id},
                                 {u"text"_s, u"Look at this again later, number %1"_s.arg(i)},
                                 {u"createdAt"_s, u"2026-12-17T10:00:00Z"_s},
                                 {u"marfoldId"_s, u"folder-%1"_s.arg(i % 50)},
                                 {u"anchor"_s, QJsonObject{{u"kind"_s, u"page"_s},
                                                           {u"title"_s, u"Article %1"_s.arg(i)},
                                                           {u"url"_s, u"https://example.org/a/%1"_s.arg(i)}}}});
    }
    return QJsonDocument(notes).toJson(QJsonDocument::Compact);
}

void BM_ImportInboxNotes(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"state.json"_s);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        state.SkipWithError("could not write the document");
        return;
    }
    out.write(bench::generateStateBytes());
    out.close();
    StoreEnvironment environment;
    environment.searchMirror = false;
    environment.dailyBackups = false;
    environment.saveDelayMs = 3'600'000; // no write while measuring
    Store store(file, environment);
    if (!store.hasState()) {
        state.SkipWithError("could not open the store");
        return;
    }

    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray text = inboxText(round++);
        state.ResumeTiming();
        const qsizetype added = importToolbarNotes(store, usableInboxNotes(text), {});
        if (added != kNotes) {
            state.SkipWithError("not every note was imported");
            return;
        }
    }
}
BENCHMARK(BM_ImportInboxNotes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ComputeStatistics("median", [](const std::vector<double> &v) {
        auto copy = v;
        std::nth_element(copy.begin(), copy.begin() + copy.size() / 2, copy.end());
        return copy[copy.size() / 2];
    });

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
