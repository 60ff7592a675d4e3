// The store's edit entry and saving on a large document: one task-title edit
// on 20,000 and on 2,000 tasks (the cost must follow the change, not the
// document), scheduling a save, and the background write compared with
// Node's JSON.stringify plus writeFileSync of the same document.

#include "StateGenerator.h"

#include "accounts/DataVault.h"
#include "platform/FileOps.h"
#include "store/JsonDocumentWriter.h"
#include "store/StateWriter.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace vuvodozu;
using namespace Qt::StringLiterals;

namespace {

struct OpenStore
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
};

std::unique_ptr<OpenStore> openStore(int tasks)
{
    auto open = std::make_unique<OpenStore>();
    const QString file = open->dir.filePath(u"state.json"_s);
    bench::StateShape shape;
    shape.tasks = tasks;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return nullptr;
    out.write(bench::generateStateBytes(shape));
    out.close();
    StoreEnvironment environment;
    environment.searchMirror = false;
    environment.saveDelayMs = 3'600'000; // no write while measuring edits
    open->store = std::make_unique<Store>(file, environment);
    return open;
}

void renameTask(Store &store, qsizetype index, const QString &title)
{
    store.change([index, title](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        QJsonObject task = tasks.at(index).toObject();
        task.insert(u"title"_s, title);
        tasks.replace(index, task);
        data.insert(u"tasks"_s, tasks);
        tree.insert(u"data"_s, data);
    });
}

void BM_TaskTitleEdit(benchmark::State &state)
{
    auto open = openStore(int(state.range(0)));
    if (!open || !open->store->hasState()) {
        state.SkipWithError("could not open the store");
        return;
    }
    qsizetype i = 0;
    for (auto _ : state) {
        renameTask(*open->store, (i * 7919) % state.range(0), u"Edited %1"_s.arg(i));
        ++i;
    }
    if (open->store->problem())
        state.SkipWithError(qPrintable(*open->store->problem()));
}
BENCHMARK(BM_TaskTitleEdit)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMicrosecond)->ComputeStatistics(
    "median", [](const std::vector<double> &v) {
        auto copy = v;
        std::nth_element(copy.begin(), copy.begin() + copy.size() / 2, copy.end());
        return copy[copy.size() / 2];
    })->Repetitions(5);

void BM_ScheduleSave(benchmark::State &state)
{
    auto open = openStore(20'000);
    for (auto _ : state)
        open->store->scheduleSave();
}
BENCHMARK(BM_ScheduleSave)->Unit(benchmark::kMicrosecond);

void BM_BackgroundWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"state.json"_s);
    const QJsonObject tree = bench::generateState();
    DataVault vault;
    std::optional<QByteArray> mark;
    for (auto _ : state) {
        W10PerfWrite write(tree, file, mark, 1, 0);
        write.run(posixFileOps(), vault);
        const auto *written = std::get_if<W10PerfWrite::Written>(&write.outcome());
        if (!written) {
            state.SkipWithError("the write did not succeed");
            return;
        }
        mark = written->mark;
    }
}
BENCHMARK(BM_BackgroundWrite)->Unit(benchmark::kMillisecond)->MinTime(3.0);

double medianOf(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

void compareWriteWithNode()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"state.json"_s);
    const QJsonObject tree = bench::generateState();
    const QByteArray bytes = writeJsonDocument(tree).value();
    DataVault vault;
    std::optional<QByteArray> mark;
    std::vector<double> ours;
    for (int i = 0; i < 11; ++i) {
        QElapsedTimer timer;
        timer.start();
        W10PerfWrite write(tree, file, mark, 1, 0);
        write.run(posixFileOps(), vault);
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (const auto *written = std::get_if<W10PerfWrite::Written>(&write.outcome()))
            mark = written->mark;
    }
    std::printf("\nbackground write, with fsync (median of 11): %.1f ms\n", medianOf(ours));

    const QString node = QStandardPaths::findExecutable(u"node"_s);
    if (node.isEmpty()) {
        std::printf("node not found: no comparison\n");
        return;
    }
    const QString script = u"const fs=require('fs');const o=JSON.parse(fs.readFileSync(process.argv[1],'utf8'));"
                           "const t=[];for(let i=0;i<11;i++){const a=process.hrtime.bigint();"
                           "fs.writeFileSync(process.argv[2],JSON.stringify(o,null,2));"
                           "t.push(Number(process.hrtime.bigint()-a)/1e6);}t.sort((a,b)=>a-b);console.log(t[5]);"_s;
    QProcess process;
    process.start(node, {u"-e"_s, script, file, dir.filePath(u"node.json"_s)});
    if (!process.waitForFinished(300'000))
        return;
    const double nodeMs = process.readAllStandardOutput().trimmed().toDouble();
    std::printf("node JSON.stringify + writeFileSync, no fsync (median of 11): %.1f ms\nratio ours/node: %.2f\n",
                nodeMs, medianOf(ours) / nodeMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    compareWriteWithNode();
    return 0;
}
