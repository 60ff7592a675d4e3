// Judging one edit of a large document: whether it can be saved, which areas
// it touched and the typed state after it. The cost should follow what the
// edit changed; a full read of the same document is measured beside it.

#include "StateGenerator.h"

#include "store/AppState.h"
#include "store/RawValues.h"
#include "store/StateRefresh.h"
#include "store/StoreAreas.h"

#include <QJsonArray>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace vuvodozu;

namespace {

using bench::oneTaskEdited;
using bench::withTasks;

struct Document
{
    QJsonObject tree;
    AppState state;
};

const Document &document()
{
    static const Document doc = [] {
        Document d;
        d.tree = bench::generateState();
        d.state = readRecord<AppState>(d.tree).value();
        return d;
    }();
    return doc;
}

QJsonObject twoTasksSwapped(const QJsonObject &tree)
{
    QJsonArray tasks = tree.value(u"data").toObject().value(u"tasks").toArray();
    const QJsonValue first = tasks.at(0);
    tasks.replace(0, tasks.at(tasks.size() - 1));
    tasks.replace(tasks.size() - 1, first);
    return withTasks(tree, tasks);
}

template<QJsonObject (*Edit)(const QJsonObject &)>
void BM_JudgeEdit(benchmark::State &state)
{
    const Document &doc = document();
    const QJsonObject after = Edit(doc.tree);
    for (auto _ : state) {
        // The refresh checks that the tree can be saved first.
        benchmark::DoNotOptimize(areasTouched(doc.tree, after));
        auto refreshed = refreshedState(doc.state, doc.tree, after);
        if (!refreshed) {
            state.SkipWithError(refreshed.error().toUtf8().constData());
            return;
        }
        benchmark::DoNotOptimize(refreshed);
    }
}
BENCHMARK(BM_JudgeEdit<oneTaskEdited>)->Name("BM_JudgeEdit/oneTaskField")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JudgeEdit<twoTasksSwapped>)->Name("BM_JudgeEdit/twoTasksSwapped")->Unit(benchmark::kMicrosecond);

void BM_IsSaveableOneTaskField(benchmark::State &state)
{
    const Document &doc = document();
    const QJsonObject after = oneTaskEdited(doc.tree);
    for (auto _ : state)
        benchmark::DoNotOptimize(isSaveable(after, doc.tree));
}
BENCHMARK(BM_IsSaveableOneTaskField)->Unit(benchmark::kMicrosecond);

void BM_AreasTouchedOneTaskField(benchmark::State &state)
{
    const Document &doc = document();
    const QJsonObject after = oneTaskEdited(doc.tree);
    for (auto _ : state)
        benchmark::DoNotOptimize(areasTouched(doc.tree, after));
}
BENCHMARK(BM_AreasTouchedOneTaskField)->Unit(benchmark::kMicrosecond);

void BM_RefreshOneTaskField(benchmark::State &state)
{
    const Document &doc = document();
    const QJsonObject after = oneTaskEdited(doc.tree);
    for (auto _ : state)
        benchmark::DoNotOptimize(refreshSections(doc.state, doc.tree, after));
}
BENCHMARK(BM_RefreshOneTaskField)->Unit(benchmark::kMicrosecond);

// What every edit would cost without the shortcuts.
void BM_FullRead(benchmark::State &state)
{
    const Document &doc = document();
    for (auto _ : state)
        benchmark::DoNotOptimize(readRecord<AppState>(doc.tree));
}
BENCHMARK(BM_FullRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
