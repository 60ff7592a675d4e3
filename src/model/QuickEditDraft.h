#pragma once

// What the quick editor holds while the user changes one item, and the day
// and time arithmetic the writer does on it. Every day and time is worked
// out in the calendar (time zone) the caller passes.

#include "model/QuickEntry.h"
#include "store/CalendarEvent.h"
#include "store/TaskParts.h"
#include "store/WorkTask.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <set>

namespace vuvodozu {

enum class QuickEditKind { event, task };

// The fields the quick editor can change, in the editor's order.
enum class QuickEditField {
    title,
    notes,
    url,
    date,
    time,
    deadline,
    repeats,
    alert,
    folder,
    calendar,
    category,
    priority,
    location,
    invitees
};
using QuickEditFields = std::set<QuickEditField>;

struct QuickEditDraft
{
    QuickEditKind kind = QuickEditKind::task;
    QString title;
    QString notes;
    QString url; // one link, as typed
    std::optional<QDate> day;
    bool timed = false;
    int start = 0;   // minute of the day, when timed
    int length = 60; // minutes, when timed
    bool deadline = false;
    std::optional<QDateTime> due;
    bool dueTimed = false;
    QString repeats; // the repeat period; empty: does not repeat
    std::optional<int> alert; // minutes before
    QString location;
    QStringList invitees; // names, in order
    std::optional<QString> marfoldId;
    QString category;
    Priority priority = Priority::normal;

    friend bool operator==(const QuickEditDraft &, const QuickEditDraft &) = default;
};

namespace QuickEditDrafts {

// The start of the draft's day, plus its start minute (kept within the day)
// when timed; a time the day skips moves on to the next valid one. None
// without a day.
std::optional<QDateTime> start(const QuickEditDraft &draft, const QTimeZone &calendar);
// The start plus the length (a negative length counts as 0); none when not
// timed or without a start.
std::optional<QDateTime> end(const QuickEditDraft &draft, const QTimeZone &calendar);
// None without a start; all day when not timed, else the length but at
// least 15 minutes.
std::optional<TaskPlan> plan(const QuickEditDraft &draft, const QTimeZone &calendar);
// The invitees as people, in order; blank names are left out.
QList<EventPerson> invitees(const QuickEditDraft &draft);
// The list with the trimmed text as its first link's address and label; a
// blank text removes the first link, and an empty list gets one link.
QList<TaskLink> mergedLinks(const QString &linkText, QList<TaskLink> links);

} // namespace QuickEditDrafts

namespace PlannerExternal {

// "YYYY-MM-DD" of the instant's day in the calendar, followed by "Thh:mm"
// of `minute` unless date-only.
QString dayText(const QDateTime &instant, int minute, bool dateOnly, const QTimeZone &calendar);
// The UTC time stamp ("2024-03-05T14:07:00Z").
QString isoText(const QDateTime &instant);

} // namespace PlannerExternal

} // namespace vuvodozu
