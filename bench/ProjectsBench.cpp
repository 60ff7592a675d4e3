// Reading the projects of the large generated document with 200 projects
// added: a memo miss decodes the whole list, a hit returns the kept one.
// Two stores are asked in turn so that every call of the miss case decodes.

#include "StateGenerator.h"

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

QJsonObject projectObject(int index)
{
    const QString id = u"project-%1"_s.arg(index, 8, 10, QChar(u'0'));
    QJsonArray columns;
    for (const QString &name : {u"To Do"_s, u"Doing"_s, u"Review"_s, u"Done"_s})
        columns.append(QJsonObject{{u"id"_s, id + u"-col-"_s + name}, {u"name"_s, name}});
    QJsonArray members;
    for (int member = 0; member < 4; ++member)
        members.append(QJsonObject{{u"memberId"_s, u"member-%1"_s.arg(member)},
                                   {u"name"_s, u"Member %1"_s.arg(member)},
                                   {u"email"_s, u"m%1@example.com"_s.arg(member)},
                                   {u"aliases"_s, QJsonArray{u"M%1"_s.arg(member)}}});
    QJsonArray links;
    QJsonArray milestones;
    for (int item = 0; item < 3; ++item) {
        links.append(QJsonObject{{u"id"_s, u"%1-link-%2"_s.arg(id).arg(item)}, {u"kind"_s, u"item"_s},
                                 {u"marfoldId"_s, u"folder-1"_s}, {u"itemId"_s, u"item-%1"_s.arg(item)},
                                 {u"title"_s, u"Link %1"_s.arg(item)}, {u"itemKind"_s, u"page"_s}});
        milestones.append(QJsonObject{{u"id"_s, u"%1-ms-%2"_s.arg(id).arg(item)},
                                      {u"title"_s, u"Milestone %1"_s.arg(item)},
                                      {u"dueAt"_s, u"2026-0%1-15"_s.arg(item + 1)}});
    }
    return QJsonObject{{u"id"_s, id},
                       {u"marfoldId"_s, u"folder-%1"_s.arg(index % 50)},
                       {u"name"_s, u"Project %1"_s.arg(index)},
                       {u"summary"_s, u"What project %1 is about"_s.arg(index)},
                       {u"columns"_s, columns},
                       {u"members"_s, members},
                       {u"links"_s, links},
                       {u"milestones"_s, milestones},
                       {u"dueAt"_s, u"2026-12-31"_s},
                       {u"createdAt"_s, u"2026-01-01T10:00:00Z"_s},
                       {u"phase"_s, u"in_progress"_s}};
}

QByteArray documentBytes()
{
    QJsonObject tree = bench::generateState();
    QJsonObject data = tree.value(u"data"_s).toObject();
    QJsonArray projects;
    for (int index = 0; index < kProjects; ++index)
        projects.append(projectObject(index));
    data.insert(u"projects"_s, projects);
    tree.insert(u"data"_s, data);
    return QJsonDocument(tree).toJson(QJsonDocument::Compact);
}

struct OpenStores
{
    QTemporaryDir dir;
    std::unique_ptr<Store> first;
    std::unique_ptr<Store> second;
};

std::unique_ptr<Store> openOn(const QString &file, const QByteArray &bytes)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return nullptr;
    out.write(bytes);
    out.close();
    StoreEnvironment environment;
    environment.searchMirror = false;
    environment.dailyBackups = false;
    environment.saveDelayMs = 3'600'000;
    return std::make_unique<Store>(file, environment);
}

// Closed before the application object goes, in main.
std::unique_ptr<OpenStores> g_open;

bool ensureOpen()
{
    if (g_open)
        return g_open->first && g_open->second;
    g_open = std::make_unique<OpenStores>();
    const QByteArray bytes = documentBytes();
    g_open->first = openOn(g_open->dir.filePath(u"first.json"_s), bytes);
    g_open->second = openOn(g_open->dir.filePath(u"second.json"_s), bytes);
    return g_open->first && g_open->second;
}

void BM_ProjectsMemoMiss(benchmark::State &state)
{
    if (!ensureOpen()) {
        state.SkipWithError("could not open the stores");
        return;
    }
    bool useFirst = true;
    for (auto _ : state) {
        const QList<Project> list = projects(useFirst ? *g_open->first : *g_open->second);
        benchmark::DoNotOptimize(list.size());
        useFirst = !useFirst;
    }
    if (projects(*g_open->first).size() != kProjects)
        state.SkipWithError("the projects did not decode");
}
BENCHMARK(BM_ProjectsMemoMiss)->Unit(benchmark::kMillisecond);

void BM_ProjectsMemoHit(benchmark::State &state)
{
    if (!ensureOpen()) {
        state.SkipWithError("could not open the stores");
        return;
    }
    (void)projects(*g_open->first);
    for (auto _ : state) {
        const QList<Project> list = projects(*g_open->first);
        benchmark::DoNotOptimize(list.size());
    }
}
BENCHMARK(BM_ProjectsMemoHit)->Unit(benchmark::kNanosecond);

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
