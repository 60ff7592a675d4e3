#include "model/QuickEntry.h"

namespace vuvodozu {

namespace {

QDateTime startOfDay(const QDate &day, const QTimeZone &zone)
{
    return day.startOfDay(zone.isValid() ? zone : QTimeZone::systemTimeZone());
}

} // namespace

std::optional<QDateTime> TaskParse::dueDate(const QTimeZone &zone) const
{
    if (!due)
        return std::nullopt;
    const QDateTime start = startOfDay(*due, zone);
    return dueMinute ? start.addSecs(qint64(*dueMinute) * 60) : start;
}

std::optional<TaskPlan> TaskParse::plan(const QTimeZone &zone) const
{
    if (!day)
        return std::nullopt;
    const QDateTime start = startOfDay(*day, zone);
    if (!minute)
        return TaskPlan{start, std::nullopt};
    int length = duration.value_or(30);
    // Shorter plans are too small to show or to work in.
    if (length < 16)
        length = 15;
    return TaskPlan{start.addSecs(qint64(*minute) * 60), length};
}

} // namespace vuvodozu
