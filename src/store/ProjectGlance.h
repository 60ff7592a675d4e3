#pragma once

// What a project tile, row or widget shows at a glance: how far the project
// is, what comes next and its phase.
//
// Tiles ask on every render, so glances are kept in one process-wide memo
// keyed by the store's instance number, its revisions of tasks, folders and
// "other", the user's member id and today's day number. A change of any of
// them empties the memo as a whole; a caller holding a different copy of the
// project recomputes that one entry. Main thread only, no lock.

#include "model/ProjectLookups.h"
#include "store/WorkTask.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace vuvodozu {

class Store;

namespace ProjectPlan {

struct Progress
{
    int done = 0;
    int total = 0;
    friend bool operator==(const Progress &, const Progress &) = default;
};

struct Deadline
{
    QString title;
    QDateTime date;
    bool milestone = false;
    friend bool operator==(const Deadline &, const Deadline &) = default;
};

// Done and cancelled tasks count as finished.
Progress progress(const QList<WorkTask> &tasks);
// The earliest of the open tasks' due dates, the milestones and the project's
// own due date (the last two left out once every task is finished); on a tie
// the first in that order. Unreadable dates are skipped.
std::optional<Deadline> nearestDeadline(const Project &project, const QList<WorkTask> &tasks);
// None without tasks. Done when every task is finished; overdue when the
// project's or an open task's due day is before today. Otherwise, looking at
// the open tasks that can be worked on (not waiting, no open blocker):
// waitingOnYou when one is assigned to the user, waiting when there is none,
// inProgress when work has started (a task in progress or finished), else
// notStarted.
std::optional<ProjectPhase> automaticPhase(const Project &project, const QList<WorkTask> &tasks,
                                           const std::optional<QString> &me, const QDateTime &now,
                                           const QTimeZone &zone);

} // namespace ProjectPlan

// Whole days since 1970-01-01 in the zone.
qint64 dayNumber(const QDateTime &instant, const QTimeZone &zone);
// The day number of a stored day or date-time text; none when unreadable.
std::optional<qint64> dayNumberFromText(const std::optional<QString> &text, const QTimeZone &zone);

struct ProjectStatus
{
    ProjectPhase phase = ProjectPhase::notStarted;
    bool manual = false;
    friend bool operator==(const ProjectStatus &, const ProjectStatus &) = default;
};

struct ProjectGlance
{
    ProjectPlan::Progress progress;
    std::optional<ProjectPlan::Deadline> next;
    // None for a project without tasks and without a phase set by hand.
    std::optional<ProjectStatus> status;

    struct Key
    {
        quint64 store = 0;
        qint64 revision = 0;
        std::optional<QString> me;
        qint64 day = 0;
        friend bool operator==(const Key &, const Key &) = default;
    };

    // The user is the team identity's member id.
    static ProjectGlance forProject(const Project &project, const Store &store, const QDateTime &now);
    // The same with the user's member id for the project's folder given.
    static ProjectGlance forProject(const Project &project, const Store &store, const QDateTime &now,
                                    const std::optional<QString> &me);

    // How many glances were computed rather than taken from the memo.
    static quint64 computeCount();

    friend bool operator==(const ProjectGlance &, const ProjectGlance &) = default;
};

} // namespace vuvodozu
