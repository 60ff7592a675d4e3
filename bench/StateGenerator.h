#pragma once

// Builds realistic state documents for benchmarks: tasks with steps, links
// and sources, folders, events, costs and a long change log. The same seed
// gives the same document.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

namespace vuvodozu::bench {

struct StateShape
{
    int tasks = 20'000;
    int folders = 300;
    int events = 5'000;
    int costs = 2'000;
    int auditEntries = 20'000;
    unsigned seed = 20261217;
};

QJsonObject generateState(const StateShape &shape = {});
// The generated document as the store writes it.
QByteArray generateStateBytes(const StateShape &shape = {});

// The tree with its "data" "tasks" replaced, sharing everything else.
QJsonObject withTasks(const QJsonObject &tree, const QJsonArray &tasks);
// The title of the task in the middle renamed, the way the store's edits do it.
QJsonObject oneTaskEdited(const QJsonObject &tree);

} // namespace vuvodozu::bench
