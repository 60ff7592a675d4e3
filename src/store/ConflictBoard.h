#pragma once

// The conflicts of one store as the review screens list them: each with its
// state and, for every version, what choosing it would change. Open
// conflicts come first.
//
// Building reads every conflict against all tasks, payments, events and
// folders, so one process-wide memo keeps the last rows and is rebuilt only
// when the folders, events, payments or other areas of its store move, or
// when a task a conflict names changes its id, title, due date or folder.
// Main thread only.

#include "store/ConflictTargets.h"
#include "store/Discrepancy.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace vuvodozu {

struct AppData;
struct AppState;
class Store;

struct ConflictRow
{
    // Open states first, then the closed ones.
    enum class State { needsDecision, needsCorrection, resolved, settled };

    Discrepancy item;
    State state = State::needsDecision;
    // By version key ("source|value").
    QHash<QString, QList<ConflictTarget>> plans;

    bool isOpen() const { return state == State::needsDecision || state == State::needsCorrection; }
    // Nothing for an absent key or one no version has.
    std::optional<QList<ConflictTarget>> plan(const std::optional<QString> &versionKey) const;

    friend bool operator==(const ConflictRow &, const ConflictRow &) = default;
};

namespace ConflictBoard {

// What the plans read of a task named by a conflict.
struct RelatedTask
{
    QString id;
    QString title;
    std::optional<QString> dueAt;
    std::optional<QString> marfoldId;

    friend bool operator==(const RelatedTask &, const RelatedTask &) = default;
};

// The sorted rows of the store's conflicts; registers the areas it reads
// with the active observation scope.
QList<ConflictRow> rows(const Store &store);

QList<ConflictRow> buildRows(const std::optional<AppState> &state, const QDateTime &now);
ConflictRow row(const Discrepancy &conflict, const AppData &data, ConflictFieldCache &cache, const QDateTime &now);
// The tasks any conflict names, in the order of the tasks list.
QList<RelatedTask> relatedTasks(const std::optional<AppState> &state);

// How many times rows were built in this process; for diagnostics and tests.
quint64 buildCount();

} // namespace ConflictBoard

} // namespace vuvodozu
