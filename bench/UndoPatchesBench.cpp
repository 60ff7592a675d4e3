// Undo patches on a document of 20,000 tasks: diffing one task-field edit
// (must give one op, at a cost that follows the edit), applying it back,
// checking and applying it back as an undo does, and diffing one task moved,
// with the size of the order op that move records.

#include "StateGenerator.h"

#include "store/JsonDocumentWriter.h"
#include "store/UndoPatches.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace vuvodozu;

namespace {

using bench::oneTaskEdited;
using bench::withTasks;

// Read back from its bytes, as the store holds it.
const QJsonObject &document()
{
    static const QJsonObject tree = QJsonDocument::fromJson(bench::generateStateBytes()).object();
    return tree;
}

// The first task moved to the end.
QJsonObject oneTaskMoved(const QJsonObject &tree)
{
    QJsonArray tasks = tree.value(u"data").toObject().value(u"tasks").toArray();
    const QJsonValue first = tasks.takeAt(0);
    tasks.append(first);
    return withTasks(tree, tasks);
}

void BM_DiffOneTaskField(benchmark::State &state)
{
    const QJsonObject &before = document();
    const QJsonObject after = oneTaskEdited(before);
    qsizetype opCount = 0;
    for (auto _ : state) {
        const QJsonArray ops = StoreSteps::diff(before, after);
        opCount = ops.size();
        benchmark::DoNotOptimize(ops);
    }
    if (opCount != 1)
        state.SkipWithError("one edited field must give one op");
    state.counters["ops"] = double(opCount);
}
BENCHMARK(BM_DiffOneTaskField)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_UndoOneTaskField(benchmark::State &state)
{
    const QJsonObject &before = document();
    const QJsonObject after = oneTaskEdited(before);
    const QJsonArray ops = StoreSteps::diff(before, after);
    QJsonObject tree = after;
    if (!StoreSteps::applyOps(ops, true, tree) || tree != before) {
        state.SkipWithError("undo must give back the document before");
        return;
    }
    for (auto _ : state) {
        tree = after;
        benchmark::DoNotOptimize(StoreSteps::applyOps(ops, true, tree));
    }
}
BENCHMARK(BM_UndoOneTaskField)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// What an undo of the edit costs: the check against the current document,
// then the patch of a copy of it.
void BM_CheckAndUndoOneTaskField(benchmark::State &state)
{
    const QJsonObject &before = document();
    const QJsonObject after = oneTaskEdited(before);
    const QJsonArray ops = StoreSteps::diff(before, after);
    QJsonObject tree = after;
    if (StoreSteps::checkOps(ops, true, tree) || !StoreSteps::applyOps(ops, true, tree) || tree != before) {
        state.SkipWithError("undo must pass its check and give back the document before");
        return;
    }
    for (auto _ : state) {
        tree = after;
        const auto refusal = StoreSteps::checkOps(ops, true, tree);
        benchmark::DoNotOptimize(refusal);
        benchmark::DoNotOptimize(StoreSteps::applyOps(ops, true, tree));
    }
}
BENCHMARK(BM_CheckAndUndoOneTaskField)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The same on a copy of the list nothing has looked at yet, as after the
// document was read from disk: the first look reads every id once.
void BM_CheckAndUndoOneTaskFieldUnseenList(benchmark::State &state)
{
    const QJsonObject &before = document();
    const QJsonObject after = oneTaskEdited(before);
    const QJsonArray ops = StoreSteps::diff(before, after);
    for (auto _ : state) {
        state.PauseTiming();
        QJsonArray tasks = after.value(u"data").toObject().value(u"tasks").toArray();
        tasks.replace(0, tasks.at(0)); // a storage of its own
        QJsonObject tree = withTasks(after, tasks);
        tasks = QJsonArray();
        state.ResumeTiming();
        const auto refusal = StoreSteps::checkOps(ops, true, tree);
        benchmark::DoNotOptimize(refusal);
        benchmark::DoNotOptimize(StoreSteps::applyOps(ops, true, tree));
        state.PauseTiming();
        tree = QJsonObject();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CheckAndUndoOneTaskFieldUnseenList)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_DiffOneTaskMoved(benchmark::State &state)
{
    const QJsonObject &before = document();
    const QJsonObject after = oneTaskMoved(before);
    QJsonArray ops;
    for (auto _ : state) {
        ops = StoreSteps::diff(before, after);
        benchmark::DoNotOptimize(ops);
    }
    if (ops.size() != 1 || !ops.at(0).toObject().contains(u"ob")) {
        state.SkipWithError("a move must give one order op");
        return;
    }
    state.counters["orderOpBytes"] = double(writeCompactJson(ops.at(0)).value().size());
}
BENCHMARK(BM_DiffOneTaskMoved)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
