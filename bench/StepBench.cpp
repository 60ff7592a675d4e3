// Recorded undo steps on the generated 20,000-task document: what a step
// adds to a one-field edit (snapshot, diff, keeping the record) and undoing
// that step. Both are timed by hand so the edit itself is left out of the
// first and the recording out of the second.

#include "BenchSupport.h"
#include "StateGenerator.h"

#include "store/ShellUndo.h"
#include "store/Store.h"
#include "store/StoreSteps.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace vuvodozu;
using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<bench::OpenStore> openStore()
{
    return bench::openStoreOn(bench::generateStateBytes({}));
}

// One task title changed, logged without an undo record of its own, so the
// step's record goes onto that entry.
void renameTask(Store &store, qsizetype index, const QString &title)
{
    store.change([&store, index, title](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        QJsonObject task = tasks.at(index).toObject();
        task.insert(u"title"_s, title);
        tasks.replace(index, task);
        data.insert(u"tasks"_s, tasks);
        store.makeAuditEntry(u"Renamed task"_s, std::nullopt, std::nullopt, {}, std::nullopt, Store::kUndoSizeLimit,
                             true, data);
        tree.insert(u"data"_s, data);
    });
}

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Returns the time spent outside the edit.
Clock::duration recordRename(Store &store, qsizetype i)
{
    Clock::duration inEdit{};
    const auto start = Clock::now();
    StoreSteps::record(store, {u"Rename Task"_s, {}, {}, {}}, [&] {
        const auto editStart = Clock::now();
        renameTask(store, (i * 7919) % 20'000, u"Edited %1"_s.arg(i));
        inEdit = Clock::now() - editStart;
    });
    return Clock::now() - start - inEdit;
}

qsizetype opsOfNewestStep(const Store &store)
{
    const QJsonObject entry = store.auditEntries().first().toObject();
    return entry.value(u"undo"_s).toObject().value(u"ops"_s).toArray().size();
}

void BM_RecordStepOfOneFieldEdit(benchmark::State &state)
{
    auto open = openStore();
    if (!open) {
        state.SkipWithError("could not open the store");
        return;
    }
    recordRename(*open->store, 0); // the first diff of a list learns that it is keyed
    qsizetype i = 1;
    for (auto _ : state)
        state.SetIterationTime(seconds(recordRename(*open->store, i++)));
    state.counters["ops"] = double(opsOfNewestStep(*open->store));
}
BENCHMARK(BM_RecordStepOfOneFieldEdit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_UndoStepOfOneFieldEdit(benchmark::State &state)
{
    auto open = openStore();
    if (!open) {
        state.SkipWithError("could not open the store");
        return;
    }
    Store &store = *open->store;
    qsizetype i = 0;
    qsizetype ops = 0;
    for (auto _ : state) {
        recordRename(store, i++);
        ops = opsOfNewestStep(store);
        const QString id = store.auditEntries().first().toObject().value(u"id"_s).toString();
        const auto start = Clock::now();
        const auto refusal = store.undoAuditEntry(id);
        state.SetIterationTime(seconds(Clock::now() - start));
        if (refusal) {
            state.SkipWithError(qPrintable(*refusal));
            return;
        }
    }
    state.counters["ops"] = double(ops);
}
BENCHMARK(BM_UndoStepOfOneFieldEdit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);


// The Undo menu item's title, worked out on every menu update.
void BM_UndoMenuPlan(benchmark::State &state)
{
    auto open = openStore();
    if (!open) {
        state.SkipWithError("could not open the store");
        return;
    }
    Store &store = *open->store;
    ShellUndo &shell = ShellUndo::forStore(store);
    for (qsizetype i = 0; i < 30; ++i)
        recordRename(store, i);
    for (auto _ : state)
        benchmark::DoNotOptimize(shell.undoMenuItem(std::nullopt));
    ShellUndo::forget(store);
}
BENCHMARK(BM_UndoMenuPlan)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
