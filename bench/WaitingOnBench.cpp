// Setting what a task waits on at the end of a 20,000-task waiting-on chain:
// the loop check walks the whole chain before anything is written.

#include "BenchSupport.h"
#include "StateGenerator.h"

#include "store/Store.h"
#include "store/WaitingOn.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace vuvodozu;
using namespace Qt::StringLiterals;

namespace {

// Every task waits on the one before it.
std::unique_ptr<bench::OpenStore> openChain()
{
    QJsonObject tree = bench::generateState({});
    QJsonArray tasks = tree.value(u"data"_s).toObject().value(u"tasks"_s).toArray();
    for (qsizetype i = 1; i < tasks.size(); ++i) {
        QJsonObject task = tasks.at(i).toObject();
        task.insert(u"blockedBy"_s, QJsonArray{tasks.at(i - 1).toObject().value(u"id"_s)});
        tasks.replace(i, task);
    }
    return bench::openStoreOn(bench::withTasks(tree, tasks));
}

void BM_SetWaitingOnAtTheEndOfAChain(benchmark::State &state)
{
    auto open = openChain();
    if (!open) {
        state.SkipWithError("could not open the store");
        return;
    }
    Store &store = *open->store;
    const QJsonArray tasks = store.rawList(u"tasks");
    const QString last = tasks.last().toObject().value(u"id"_s).toString();
    const QString previous = tasks.at(tasks.size() - 2).toObject().value(u"id"_s).toString();
    const QString first = tasks.first().toObject().value(u"id"_s).toString();
    bool withFirst = false;
    for (auto _ : state) {
        // Alternate so every run writes; the first task is 20,000 links away.
        withFirst = !withFirst;
        const QStringList waitsOn = withFirst ? QStringList{previous, first} : QStringList{previous};
        if (const auto refusal = setWaitingOn(store, last, waitsOn)) {
            state.SkipWithError(qPrintable(*refusal));
            return;
        }
    }
}
BENCHMARK(BM_SetWaitingOnAtTheEndOfAChain)->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(5)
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
