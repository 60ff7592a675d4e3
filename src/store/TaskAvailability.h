#pragma once

// The planner's Available list of tasks: kept as per-task flags in the
// "parked" object of the "placement" entry of the data object's
// "taskOrder" list, so that taking a task off the list is remembered too.

#include <QHash>
#include <QString>

namespace vuvodozu {

class Store;

// Task id to its flag; only Boolean values count. Empty without an entry.
QHash<QString, bool> parkedTaskFlags(const Store &store);

// Puts the task on or off the Available list ("Moved task to Available",
// "Removed task from Available"). A stored flag equal to the request writes
// nothing; a missing one is always written, also as an explicit false.
// True when a change was kept.
bool setTaskAvailable(Store &store, const QString &taskId, bool available);

} // namespace vuvodozu
