#pragma once

// The program's own events ("events") and what the user adds to events of
// outside calendars ("eventAnnotations").
//
// Four fields of both records are wrappers: "plannerAvailable", "projectId",
// "optional" and "attendance". Under their keys a missing key, null or any
// unreadable value reads as absent and never fails the record, and they are
// always written, as null when absent. Every other optional key is strict: a
// value of the wrong type, or a malformed element of "sources", "links",
// "people" or "assignees", fails the record. Date texts are kept as stored.

#include "model/Category.h"
#include "model/EventRegistration.h"
#include "model/LenientString.h"
#include "store/TaskParts.h"
#include "store/WorkTask.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

// A flag that a malformed value cannot break: only JSON true and false read;
// null, numbers, strings (even "true") and objects read as absent.
struct EventOptionalBool
{
    std::optional<bool> wrappedValue;

    static EventOptionalBool fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    friend bool operator==(const EventOptionalBool &, const EventOptionalBool &) = default;
};

struct EventPerson
{
    QString name;
    std::optional<QString> contactId;
    std::optional<QString> email;

    static EventPerson fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const EventPerson &, const EventPerson &) = default;
};

struct CalendarEvent
{
    QString id;
    QString title;
    std::optional<QString> description;
    QString startsAt;
    std::optional<QString> endsAt;
    std::optional<bool> allDay;
    // A present key always reads; a blank or non-text value is "other".
    std::optional<Category> category;
    std::optional<QString> status;
    std::optional<QString> location;
    std::optional<QString> taskId;
    std::optional<QString> marfoldId;
    std::optional<QString> origin;
    std::optional<QList<ItemSource>> sources;
    std::optional<QList<TaskLink>> links;
    std::optional<QString> notes;
    std::optional<QString> externalSource;
    std::optional<bool> externallyManaged;
    // An unknown text reads as normal; a value that is not text fails.
    std::optional<Priority> priority;
    std::optional<QString> kind;
    std::optional<QString> placeId;
    std::optional<QList<EventPerson>> people;
    std::optional<QString> duplicateOf;
    std::optional<QStringList> distinctFrom;
    std::optional<QList<TaskAssignee>> assignees;
    std::optional<AppleRef> appleRef;
    std::optional<QString> invitation;
    EventOptionalBool plannerAvailable;
    LenientString projectId;
    EventOptionalBool optional;
    LenientString attendance;
    std::optional<EventRegistration> registration;

    static CalendarEvent fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    // Only the exact status text "cancelled" counts.
    bool isCancelled() const;

    friend bool operator==(const CalendarEvent &, const CalendarEvent &) = default;
};

// What the user added to an event that lives in an outside calendar; the
// outside event itself is not stored. "place" and "note" stand for the
// event's location and notes.
struct EventAnnotation
{
    QString id;
    std::optional<QString> place;
    std::optional<QString> placeId;
    std::optional<QString> note;
    std::optional<QList<TaskLink>> links;
    std::optional<QString> marfoldId;
    std::optional<QList<EventPerson>> people;
    std::optional<QString> duplicateOf;
    std::optional<QStringList> distinctFrom;
    std::optional<QString> updatedAt;
    EventOptionalBool plannerAvailable;
    LenientString projectId;
    EventOptionalBool optional;
    LenientString attendance;
    std::optional<EventRegistration> registration;

    static EventAnnotation fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const EventAnnotation &, const EventAnnotation &) = default;
};

} // namespace vuvodozu
