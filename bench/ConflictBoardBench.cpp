// The conflict board on a large generated document with 200 conflicts of
// three versions each (dates of tasks, amounts of payments and addresses of
// places): a cold build of all plans, and asking again with nothing changed.

#include "BenchSupport.h"
#include "StateGenerator.h"

#include "store/ConflictBoard.h"
#include "store/Store.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace vuvodozu;
using namespace Qt::StringLiterals;

namespace {

constexpr int kConflicts = 200;

QString taskId(int index)
{
    return u"task-%1"_s.arg(index, 8, 10, QChar(u'0'));
}

// Three kinds in turn, each naming real records of the generated document.
QJsonArray conflictsFor(const QJsonObject &data)
{
    const QJsonArray tasks = data.value(u"tasks"_s).toArray();
    const QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
    QJsonArray conflicts;
    for (int i = 0; i < kConflicts; ++i) {
        QJsonArray versions;
        QJsonObject conflict{{u"id"_s, u"disc-%1"_s.arg(i)}};
        const int task = (i * 97) % int(tasks.size());
        switch (i % 3) {
        case 0:
            conflict.insert(u"label"_s, u"Deadline of filing %1"_s.arg(i));
            conflict.insert(u"relatedTaskIds"_s, QJsonArray{taskId(task)});
            for (int v = 0; v < 3; ++v)
                versions.append(QJsonObject{{u"source"_s, u"Source %1"_s.arg(v)},
                                            {u"value"_s, u"%1.%2.2025"_s.arg(1 + (i + v) % 28).arg(1 + v)}});
            break;
        case 1:
            conflict.insert(u"label"_s, u"Monthly rent %1"_s.arg(i));
            conflict.insert(u"relatedTaskIds"_s, QJsonArray{taskId(task)});
            for (int v = 0; v < 3; ++v)
                versions.append(QJsonObject{{u"source"_s, u"Source %1"_s.arg(v)},
                                            {u"value"_s, u"%1 Kč"_s.arg(1000 + 50 * v + i)}});
            break;
        default: {
            const QJsonObject folder = folders.at(i % folders.size()).toObject();
            const QString address =
                folder.value(u"places"_s).toArray().first().toObject().value(u"address"_s).toString();
            conflict.insert(u"label"_s, u"Office address %1"_s.arg(i));
            versions.append(QJsonObject{{u"source"_s, u"Letter"_s}, {u"value"_s, address}});
            versions.append(QJsonObject{{u"source"_s, u"Web"_s}, {u"value"_s, address + u" 12"_s}});
            versions.append(QJsonObject{{u"source"_s, u"Phone"_s}, {u"value"_s, address + u" 14"_s}});
            break;
        }
        }
        conflict.insert(u"versions"_s, versions);
        conflicts.append(conflict);
    }
    return conflicts;
}

std::unique_ptr<bench::OpenStore> openStore()
{
    QJsonObject tree = bench::generateState();
    QJsonObject data = tree.value(u"data"_s).toObject();
    data.insert(u"discrepancies"_s, conflictsFor(data));
    tree.insert(u"data"_s, data);
    return bench::openStoreOn(tree);
}

// None when the store could not be opened.
Store *sharedStore()
{
    static const auto open = openStore();
    return open ? open->store.get() : nullptr;
}

void BM_ConflictBoardCold(benchmark::State &state)
{
    Store *const shared = sharedStore();
    if (!shared) {
        state.SkipWithError("could not open the store");
        return;
    }
    Store &store = *shared;
    for (auto _ : state) {
        const QList<ConflictRow> rows = ConflictBoard::buildRows(store.state(), store.now());
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["rows"] = double(ConflictBoard::buildRows(store.state(), store.now()).size());
}
BENCHMARK(BM_ConflictBoardCold)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ConflictBoardMemoHit(benchmark::State &state)
{
    Store *const shared = sharedStore();
    if (!shared) {
        state.SkipWithError("could not open the store");
        return;
    }
    Store &store = *shared;
    ConflictBoard::rows(store);
    for (auto _ : state) {
        const QList<ConflictRow> rows = ConflictBoard::rows(store);
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_ConflictBoardMemoHit)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
