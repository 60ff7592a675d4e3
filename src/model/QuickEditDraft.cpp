#include "model/QuickEditDraft.h"

#include "store/StoredDate.h"

#include <QTime>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace QuickEditDrafts {

std::optional<QDateTime> start(const QuickEditDraft &draft, const QTimeZone &calendar)
{
    if (!draft.day || !draft.day->isValid())
        return std::nullopt;
    if (!draft.timed)
        return draft.day->startOfDay(calendar);
    const int minute = std::clamp(draft.start, 0, 1439);
    // Built from the wall-clock time, not by adding minutes to midnight, so a
    // day with a clock change still gets the time the user picked; Qt moves a
    // time the day skips forward to a valid one.
    const QDateTime at(*draft.day, QTime(minute / 60, minute % 60), calendar);
    if (!at.isValid())
        return draft.day->startOfDay(calendar).addSecs(qint64(minute) * 60);
    return at;
}

std::optional<QDateTime> end(const QuickEditDraft &draft, const QTimeZone &calendar)
{
    if (!draft.timed)
        return std::nullopt;
    const auto from = start(draft, calendar);
    if (!from)
        return std::nullopt;
    return from->addSecs(qint64(std::max(draft.length, 0)) * 60);
}

std::optional<TaskPlan> plan(const QuickEditDraft &draft, const QTimeZone &calendar)
{
    const auto from = start(draft, calendar);
    if (!from)
        return std::nullopt;
    TaskPlan result{*from, std::nullopt};
    if (draft.timed)
        result.minutes = std::max(draft.length, 15);
    return result;
}

QList<EventPerson> invitees(const QuickEditDraft &draft)
{
    QList<EventPerson> people;
    for (const QString &name : draft.invitees) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            people.append(EventPerson{trimmed, std::nullopt, std::nullopt});
    }
    return people;
}

QList<TaskLink> mergedLinks(const QString &linkText, QList<TaskLink> links)
{
    const QString text = linkText.trimmed();
    if (text.isEmpty()) {
        if (!links.isEmpty())
            links.removeFirst();
        return links;
    }
    if (links.isEmpty()) {
        links.append(TaskLink{text, text, std::nullopt, std::nullopt});
        return links;
    }
    links.first().url = text;
    links.first().label = text;
    return links;
}

} // namespace QuickEditDrafts

namespace PlannerExternal {

QString dayText(const QDateTime &instant, int minute, bool dateOnly, const QTimeZone &calendar)
{
    const QDate day = instant.toTimeZone(calendar).date();
    QString text = QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
    if (!dateOnly)
        text += QString::asprintf("T%02d:%02d", minute / 60, minute % 60);
    return text;
}

QString isoText(const QDateTime &instant)
{
    return storedDateTimeText(instant);
}

} // namespace PlannerExternal

} // namespace vuvodozu
