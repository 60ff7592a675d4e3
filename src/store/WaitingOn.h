#pragma once

// What review shows about a plan before the user converts or keeps it,
// keeping plans as plans, and the waiting-on links between tasks, which never
// form a loop.

#include "store/ActionBundle.h"
#include "store/Store.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

struct PlanHint
{
    QString id;
    QString title;
    std::optional<QDateTime> date;        // the plan's "at"; none when absent or unreadable
    std::optional<QString> marfoldTitle;  // name of the plan's folder while it exists
    int steps = 0;                        // steps plus things to carry
    std::optional<QString> looksDone;     // why the plan already looks done

    friend bool operator==(const PlanHint &, const PlanHint &) = default;
};

// One hint per plan, in the given order. A step linked to a known task counts
// as done by that task's status, any other by its own tick; a date counts as
// passed only before the start of the reference day (local calendar).
QList<PlanHint> planHints(const Store &store, const QList<ActionBundle> &plans, const QDateTime &reference);

// Stamps "conversionSkippedAt" on the given plans that are still open, one
// undoable entry per plan. Plans already converted or kept, plans whose task
// exists, and plans of folders the user may only view are left alone. Gives
// the ids stamped, in plan order.
QStringList keepAsPlans(Store &store, const QSet<QString> &planIds);

inline const QString kTaskGoneRefusal = QStringLiteral("That task is gone.");

// Sets the tasks the task waits on ("blockedBy"): its own id and repeats are
// dropped, order kept. Refuses a link that leads back to the task at any
// depth, naming the first such task; the same list again writes nothing.
[[nodiscard]] std::optional<QString> setWaitingOn(Store &store, const QString &taskId, const QStringList &waitsOn);

} // namespace vuvodozu
