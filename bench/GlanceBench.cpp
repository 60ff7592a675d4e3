// Every project's glance right after one task edit, the way a screen of
// project tiles re-renders: the edit empties the memo, so each glance is
// computed afresh. The generated document gets 200 projects, each with ten
// tasks of its own in its home folder.

#include "StateGenerator.h"

#include "store/ProjectGlance.h"
#include "store/Projects.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace vuvodozu;
using namespace Qt::StringLiterals;

namespace {

constexpr int kProjects = 200;
constexpr int kTasksPerProject = 10;

QString projectID(int index)
{
    return u"project-%1"_s.arg(index, 8, 10, QChar(u'0'));
}

QByteArray documentBytes()
{
    QJsonObject tree = bench::generateState();
    QJsonObject data = tree.value(u"data"_s).toObject();
    const QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
    QJsonArray projects;
    QJsonArray tasks = data.value(u"tasks"_s).toArray();
    for (int index = 0; index < kProjects; ++index) {
        const QString home = folders.at(index % folders.size()).toObject().value(u"id"_s).toString();
        QJsonArray milestones;
        for (int item = 0; item < 3; ++item)
            milestones.append(QJsonObject{{u"id"_s, u"%1-ms-%2"_s.arg(projectID(index)).arg(item)},
                                          {u"title"_s, u"Milestone %1"_s.arg(item)},
                                          {u"dueAt"_s, u"2026-0%1-15"_s.arg(item + 1)}});
        QJsonObject project{{u"id"_s, projectID(index)},
                            {u"marfoldId"_s, home},
                            {u"name"_s, u"Project %1"_s.arg(index)},
                            {u"milestones"_s, milestones},
                            {u"dueAt"_s, u"2026-12-31"_s}};
        // A quarter keep a phase set by hand; the rest work theirs out.
        if (index % 4 == 0)
            project.insert(u"phase"_s, u"in_progress"_s);
        projects.append(project);
        for (int task = 0; task < kTasksPerProject; ++task) {
            static const char *const statuses[] = {"todo", "in_progress", "waiting", "done", "cancelled"};
            tasks.append(QJsonObject{{u"id"_s, u"%1-task-%2"_s.arg(projectID(index)).arg(task)},
                                     {u"title"_s, u"Project task %1"_s.arg(task)},
                                     {u"category"_s, u"work"_s},
                                     {u"status"_s, QString::fromLatin1(statuses[task % 5])},
                                     {u"dueAt"_s, u"2026-05-%1"_s.arg(10 + task)},
                                     {u"marfoldId"_s, home},
                                     {u"projectId"_s, projectID(index)}});
        }
    }
    data.insert(u"projects"_s, projects);
    data.insert(u"tasks"_s, tasks);
    tree.insert(u"data"_s, data);
    return QJsonDocument(tree).toJson(QJsonDocument::Compact);
}

struct OpenStore
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
};

// Closed before the application object goes, in main.
std::unique_ptr<OpenStore> g_open;

bool ensureOpen()
{
    if (g_open)
        return g_open->store != nullptr;
    g_open = std::make_unique<OpenStore>();
    const QString file = g_open->dir.filePath(u"state.json"_s);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(documentBytes());
    out.close();
    StoreEnvironment environment;
    environment.searchMirror = false;
    environment.dailyBackups = false;
    environment.saveDelayMs = 3'600'000;
    g_open->store = std::make_unique<Store>(file, environment);
    return true;
}

void editOneTask(Store &store, int round)
{
    store.change([round](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        QJsonObject task = tasks.at(0).toObject();
        task.insert(u"title"_s, u"Edited %1"_s.arg(round));
        tasks.replace(0, task);
        data.insert(u"tasks"_s, tasks);
        tree.insert(u"data"_s, data);
    });
}

void BM_AllGlancesAfterTaskEdit(benchmark::State &state)
{
    if (!ensureOpen()) {
        state.SkipWithError("could not open the store");
        return;
    }
    Store &store = *g_open->store;
    const QDateTime now = QDateTime(QDate(2026, 4, 1), QTime(12, 0), Qt::UTC);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editOneTask(store, ++round);
        state.ResumeTiming();
        int done = 0;
        for (const Project &project : projects(store))
            done += ProjectGlance::forProject(project, store, now, std::nullopt).progress.done;
        benchmark::DoNotOptimize(done);
    }
    if (projects(store).size() != kProjects)
        state.SkipWithError("the projects did not decode");
}
BENCHMARK(BM_AllGlancesAfterTaskEdit)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
