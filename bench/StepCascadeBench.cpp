// Ticking the last open step of a task on the generated 20,000-task
// document when five tasks stand above each other as steps: the tick, the
// task's completion and the carrying through every level, in one change.

#include "StateGenerator.h"

#include "store/Steps.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace vuvodozu;
using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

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
    out.write(bench::generateStateBytes({}));
    out.close();
    StoreEnvironment environment;
    environment.searchMirror = false;
    environment.dailyBackups = false;
    environment.saveDelayMs = 3'600'000; // no write while measuring
    open->store = std::make_unique<Store>(file, environment);
    return open->store->hasState() ? std::move(open) : nullptr;
}

// cascade-0 has one open step; cascade-N holds cascade-(N-1) as its only step.
void addChain(Store &store)
{
    store.change([](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        for (int level = 0; level < 5; ++level) {
            const QJsonObject step = level == 0
                                         ? QJsonObject{{u"id"_s, u"step-0"_s}, {u"title"_s, u"Start"_s}, {u"done"_s, false}}
                                         : QJsonObject{{u"id"_s, u"step-%1"_s.arg(level)}, {u"title"_s, u"Below"_s},
                                                       {u"taskId"_s, u"cascade-%1"_s.arg(level - 1)}};
            tasks.append(QJsonObject{{u"id"_s, u"cascade-%1"_s.arg(level)}, {u"title"_s, u"Level %1"_s.arg(level)},
                                     {u"category"_s, u"personal"_s}, {u"status"_s, u"todo"_s},
                                     {u"steps"_s, QJsonArray{step}}});
        }
        data.insert(u"tasks"_s, tasks);
        tree.insert(u"data"_s, data);
    });
}

void BM_TickCascadingThroughFiveLevels(benchmark::State &state)
{
    auto open = openStore();
    if (!open) {
        state.SkipWithError("could not open the store");
        return;
    }
    Store &store = *open->store;
    addChain(store);
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto ticked = tickStep(store, u"cascade-0"_s, u"step-0"_s, true);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        const bool reachedTop = store.task(u"cascade-4")->status == TaskStatus::done;
        const auto unticked = tickStep(store, u"cascade-0"_s, u"step-0"_s, false);
        if (ticked || unticked || !reachedTop) {
            state.SkipWithError("the cascade did not run");
            return;
        }
    }
}
BENCHMARK(BM_TickCascadingThroughFiveLevels)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
