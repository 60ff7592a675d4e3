#pragma once

// Builds realistic state documents for benchmarks: tasks with steps, links
// and sources, folders, events, costs and a long change log. The same seed
// gives the same document.

#include <QByteArray>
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

} // namespace vuvodozu::bench
