#pragma once

// What a project's day views are built from: its tasks, its events and the
// user's additions to outside events by event id.

#include "store/CalendarEvent.h"
#include "store/WorkTask.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vuvodozu {

struct ProjectDaySource
{
    QList<WorkTask> tasks;
    QList<CalendarEvent> events;
    QHash<QString, EventAnnotation> annotations;
    // One build of the source, for memos; none is never memoised.
    std::optional<qint64> stamp;

    // Each task and event once (the first of an id wins), without the
    // outside copies of the program's own events; no stamp.
    static ProjectDaySource make(const QList<WorkTask> &tasks, const QList<CalendarEvent> &events,
                                 const QHash<QString, EventAnnotation> &annotations);

    friend bool operator==(const ProjectDaySource &, const ProjectDaySource &) = default;
};

// Ids of connected-calendar events ("connected-…") that copy one of the own
// events in the list: marked so by their "duplicateOf" (or their
// annotation's), or with the same title (ignoring case and surrounding
// blanks), the same start and the same all-day flag. Empty when the list
// holds only one of the two kinds.
QSet<QString> hiddenEventCopies(const QList<CalendarEvent> &events,
                                const QHash<QString, EventAnnotation> &annotations);

} // namespace vuvodozu
