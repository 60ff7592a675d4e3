#pragma once

// Planning in the day planner: a task's planned start and length, an event
// taken out of the Available list onto a day or an hour, and the plans kept
// for items of outside services ("externalPlans"), which the document does
// not own. Each write is one store change with one change-log entry whose
// undo puts the previous plan back; nothing to change writes nothing.
//
// Main thread only.

#include "model/QuickEntry.h"
#include "store/CalendarEvent.h"
#include "store/WorkTask.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace vuvodozu {

class Store;

// The start as stored: "yyyy-MM-dd" (the user's day) without minutes, the
// UTC time stamp with them.
QString storedStart(const TaskPlan &plan);
// "Today" or the short date of the start's day, seen from `now`; with
// minutes also the clock time and the length ("Tomorrow 09:30, 1 h 15 min").
QString summaryText(const TaskPlan &plan, const QDateTime &now, const QLocale &locale = QLocale(),
                    const QTimeZone &zone = QTimeZone::systemTimeZone());
// "45 min", "2 h", "1 h 30 min".
QString durationText(int minutes);

// The task's current plan: none while it waits in Available or when
// "scheduledAt" does not read; a day plan for a date without a time; else
// "scheduledMinutes" kept within 15...1440, 30 when absent.
std::optional<TaskPlan> scheduledDate(const WorkTask &task);

// Ids of tasks tied to live events (not cancelled, not waiting in Available):
// each such event's "taskId" and each given task whose "eventId" names one.
// Given tasks that wait in Available are left out.
QSet<QString> tiedTaskIDs(const QList<CalendarEvent> &events, const QList<WorkTask> &tasks);

namespace PlannerExternal {

struct Record
{
    QString id;
    QString source;
    QString title;
    QString due;
    std::optional<int> minutes;
    std::optional<QString> changedAt;

    friend bool operator==(const Record &, const Record &) = default;
};

// The "externalPlans" of the data object by item id; the first object of an
// id wins, and objects without a text id are skipped.
QHash<QString, Record> storedPlans(const QJsonObject &data);

} // namespace PlannerExternal

namespace W12Stage {
// "Reminders", "Notion", else the source id with its first letter capitalised.
QString sourceName(const QString &source);
} // namespace W12Stage

// Puts an own event on the plan's day (all day) or time and takes it out of
// Available. False, writing nothing, when the event is gone, its folder may
// only be viewed, the plan is not valid or nothing would change.
[[nodiscard]] bool scheduleEventFromAvailable(Store &store, const QString &eventId, const TaskPlan &plan);

// Plans the task, or unplans it given none; unplanning a task tied to a live
// event puts it back into Available. False, writing nothing, when the task is
// gone, its folder may only be viewed, the plan is not valid or equals the
// current one.
[[nodiscard]] bool setTaskPlan(Store &store, const QString &taskId, const std::optional<TaskPlan> &plan);

// Keeps a plan for an outside item: `due` is the new day or time text,
// `ownDue` the item's own. False, writing nothing, for an empty item id, a
// plan equal to the stored one, a first plan that only repeats the item's own
// date, or minutes below 1.
[[nodiscard]] bool setExternalPlan(Store &store, const QString &itemId, const QString &source, const QString &title,
                                   const QString &ownDue, const QString &due, std::optional<int> minutes,
                                   const QDateTime &changedAt);

} // namespace vuvodozu
