#include "model/ProjectDaySource.h"

#include "store/StoredDate.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

bool isConnected(const CalendarEvent &event)
{
    return event.id.startsWith(u"connected-"_s);
}

// Same title, start and all-day flag: how a mirrored copy looks from outside.
QString copyKey(const CalendarEvent &event)
{
    const std::optional<qint64> start = parseStoredDateMSecs(event.startsAt);
    if (!start)
        return {};
    return event.title.trimmed().toCaseFolded() + u'\n' + QString::number(*start) + u'\n'
           + (event.allDay.value_or(false) ? u'1' : u'0');
}

std::optional<QString> duplicateOf(const CalendarEvent &event, const QHash<QString, EventAnnotation> &annotations)
{
    if (event.duplicateOf)
        return event.duplicateOf;
    if (const auto annotation = annotations.constFind(event.id); annotation != annotations.constEnd())
        return annotation->duplicateOf;
    return std::nullopt;
}

} // namespace

QSet<QString> hiddenEventCopies(const QList<CalendarEvent> &events,
                                const QHash<QString, EventAnnotation> &annotations)
{
    QSet<QString> ownIds;
    QSet<QString> ownKeys;
    bool anyConnected = false;
    for (const CalendarEvent &event : events) {
        if (isConnected(event)) {
            anyConnected = true;
            continue;
        }
        ownIds.insert(event.id);
        if (const QString key = copyKey(event); !key.isEmpty())
            ownKeys.insert(key);
    }
    QSet<QString> hidden;
    if (ownIds.isEmpty() || !anyConnected)
        return hidden;
    for (const CalendarEvent &event : events) {
        if (!isConnected(event))
            continue;
        const std::optional<QString> marked = duplicateOf(event, annotations);
        const QString key = copyKey(event);
        if ((marked && ownIds.contains(*marked)) || (!key.isEmpty() && ownKeys.contains(key)))
            hidden.insert(event.id);
    }
    return hidden;
}

ProjectDaySource ProjectDaySource::make(const QList<WorkTask> &tasks, const QList<CalendarEvent> &events,
                                        const QHash<QString, EventAnnotation> &annotations)
{
    ProjectDaySource source;
    source.annotations = annotations;
    QSet<QString> seen;
    for (const WorkTask &task : tasks) {
        if (!seen.contains(task.id)) {
            seen.insert(task.id);
            source.tasks.append(task);
        }
    }
    seen.clear();
    QList<CalendarEvent> unique;
    for (const CalendarEvent &event : events) {
        if (!seen.contains(event.id)) {
            seen.insert(event.id);
            unique.append(event);
        }
    }
    const QSet<QString> hidden = hiddenEventCopies(unique, annotations);
    for (const CalendarEvent &event : unique) {
        if (!hidden.contains(event.id))
            source.events.append(event);
    }
    return source;
}

} // namespace vuvodozu
