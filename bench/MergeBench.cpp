// One duplicate task merged into another on the large generated document:
// the whole recorded merge, i.e. the store edit, the merge rules, moving
// references and links, and the before/after comparison of the watched
// lists that writes the change-log entries. Each iteration merges a fresh pair.

#include "StateGenerator.h"

#include "store/Store.h"
#include "store/TaskMerge.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace vuvodozu;
using namespace Qt::StringLiterals;

namespace {

QString taskId(int index)
{
    return u"task-%1"_s.arg(index, 8, 10, QChar(u'0'));
}

struct OpenStore
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
};

std::unique_ptr<OpenStore> openStore()
{
    auto open = std::make_unique<OpenStore>();
    const QString file = open->dir.filePath(u"state.json"_s);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return nullptr;
    out.write(bench::generateStateBytes());
    out.close();
    StoreEnvironment environment;
    environment.searchMirror = false;
    environment.dailyBackups = false;
    environment.saveDelayMs = 3'600'000;
    open->store = std::make_unique<Store>(file, environment);
    return open;
}

// Closed before the application object goes, in main.
std::unique_ptr<OpenStore> g_open;

void BM_MergeTaskDuplicate(benchmark::State &state)
{
    if (!g_open)
        g_open = openStore();
    if (!g_open) {
        state.SkipWithError("could not write the document");
        return;
    }
    Store &store = *g_open->store;
    if (!store.hasState()) {
        state.SkipWithError("could not open the store");
        return;
    }
    static int pair = 0;
    int merged = 0;
    for (auto _ : state) {
        const QString keep = taskId(2 * pair);
        const QString drop = taskId(2 * pair + 1);
        ++pair;
        const MergeOutcome outcome = mergeTaskDuplicate(store, keep, drop, {});
        if (outcome && *outcome)
            ++merged;
    }
    if (merged == 0)
        state.SkipWithError("no task was merged");
}
BENCHMARK(BM_MergeTaskDuplicate)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_open.reset();
    return 0;
}
