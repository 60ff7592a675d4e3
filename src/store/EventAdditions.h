#pragma once

// What the user adds to an event: a place, a note, links, people, the folder
// it is filed in, duplicate marks and whether the planner may use its time.
// Own events keep these as fields of their record in "events"; events of
// connected calendars are not records of the document, so their additions
// live in an annotation under the event's id in "eventAnnotations".

#include "store/CalendarEvent.h"
#include "store/TaskParts.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace vuvodozu {

class Store;

enum class AdditionField { place, placeId, note, links, marfold, people, duplicateOf, distinctFrom, plannerAvailable };

struct EventAdditions
{
    std::optional<QString> place;
    std::optional<QString> placeId;
    std::optional<QString> note;
    std::optional<QList<TaskLink>> links;
    std::optional<QString> marfoldId;
    std::optional<QList<EventPerson>> people;
    std::optional<QString> duplicateOf;
    std::optional<QStringList> distinctFrom;
    std::optional<bool> plannerAvailable;

    // Texts as texts, links, people and ids as arrays, the planner flag as a
    // boolean; none when unset.
    std::optional<QJsonValue> value(AdditionField field) const;

    friend bool operator==(const EventAdditions &, const EventAdditions &) = default;
};

// A change: per field the new value, or none to clear the addition. Values
// are the JSON forms value() gives (links and people as arrays of their
// records); a value of the wrong type clears the addition.
using AdditionChanges = std::map<AdditionField, std::optional<QJsonValue>>;

// Where an event id comes from, by its prefix.
enum class EventSourceKind {
    own = 0,
    systemCalendar = 1,
    google = 2,
    outlook = 3,
    otherCalendar = 4,
    vivuv = 5,
    luma = 6
};

bool isOutsideEventID(const QString &eventId);
// The event id inside an item id "event-…"; none for other item ids.
std::optional<QString> eventIDFromItemID(const QString &itemId);
EventSourceKind eventSourceKind(const QString &eventId);
QString eventSourceTitle(EventSourceKind kind);
// "Google Calendar · Work" for an outside event with a calendar name; the
// plain source name otherwise.
QString eventSourceName(const QString &eventId, const std::optional<QString> &calendarName = std::nullopt);

// An id without the outside prefix that names an event of "events".
bool isOwnEventID(const Store &store, const QString &eventId);

// The JSON key of a field in an own event's record or in an annotation.
QString additionKey(AdditionField field, bool ownEvent);
// The stored form of a value: none means the key is removed (blank texts,
// empty lists, people without names, values of the wrong type).
std::optional<QJsonValue> normalizedAdditionValue(AdditionField field, const std::optional<QJsonValue> &value);
QString defaultAdditionsSummary(const QList<AdditionField> &fields, bool outside);

// The additions of any event: its own record, else its annotation, else
// none (lists then read as empty, the planner flag as unset).
EventAdditions eventAdditions(const Store &store, const QString &eventId);

// Writes the changes as one undoable change; true when the store changed.
// Nothing is written for an empty change, a change that alters nothing, an
// own event that is gone, or when the event's folder (or the folder it is
// being filed into) is view-only for the user.
[[nodiscard]] bool setEventAdditions(Store &store, const QString &eventId, const AdditionChanges &changes,
                                     const std::optional<QString> &summary = std::nullopt);
// Marks the first event as distinct from the other (the other is left alone).
[[nodiscard]] bool keepEventsApart(Store &store, const QString &eventId, const QString &otherId);

// From inside an edit: folds a field change of the record into the newest
// change-log entry when that entry is a not-undone "field" change of the
// same record and exactly these keys, less than a minute old. The entry
// keeps its "before" and summary and gets the new "after" and time.
bool mergeIntoRecentFieldEntry(const Store &store, QJsonObject &data, const QString &list, const QString &id,
                               const QStringList &keys, const QJsonObject &record);

} // namespace vuvodozu
