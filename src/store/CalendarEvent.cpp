#include "store/CalendarEvent.h"

#include "store/JsonRead.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

namespace {

// The wrappers never fail on a value; a missing key or null is absent too.
template<typename Wrapper>
Wrapper wrapperAt(const json::ObjectReader &r, QLatin1StringView key)
{
    return r.tolerant<Wrapper>(key).value_or(Wrapper{});
}

std::optional<Priority> priorityAt(const json::ObjectReader &r)
{
    const std::optional<QString> raw = r.strict<QString>("priority"_L1);
    if (!raw)
        return std::nullopt;
    return priorityFromRaw(*raw).value_or(Priority::normal);
}

// The tail both records share, read and written in the same order.
template<typename Record>
void readWrappersAndRegistration(const json::ObjectReader &r, Record &record)
{
    record.plannerAvailable = wrapperAt<EventOptionalBool>(r, "plannerAvailable"_L1);
    record.projectId = wrapperAt<LenientString>(r, "projectId"_L1);
    record.optional = wrapperAt<EventOptionalBool>(r, "optional"_L1);
    record.attendance = wrapperAt<LenientString>(r, "attendance"_L1);
    record.registration = r.strict<EventRegistration>("registration"_L1);
}

template<typename Record>
void writeWrappersAndRegistration(json::ObjectWriter &w, const Record &record)
{
    w.put("plannerAvailable"_L1, record.plannerAvailable);
    w.put("projectId"_L1, record.projectId);
    w.put("optional"_L1, record.optional);
    w.put("attendance"_L1, record.attendance);
    w.put("registration"_L1, record.registration);
}

} // namespace

EventOptionalBool EventOptionalBool::fromJson(const QJsonValue &value)
{
    if (!value.isBool())
        return {};
    return {value.toBool()};
}

QJsonValue EventOptionalBool::toJson() const
{
    if (!wrappedValue)
        return QJsonValue(QJsonValue::Null);
    return QJsonValue(*wrappedValue);
}

EventPerson EventPerson::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    EventPerson person;
    person.name = r.required<QString>("name"_L1);
    person.contactId = r.strict<QString>("contactId"_L1);
    person.email = r.strict<QString>("email"_L1);
    return person;
}

QJsonObject EventPerson::toJson() const
{
    json::ObjectWriter w;
    w.put("name"_L1, name);
    w.put("contactId"_L1, contactId);
    w.put("email"_L1, email);
    return w.take();
}

CalendarEvent CalendarEvent::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    CalendarEvent event;
    event.id = r.required<QString>("id"_L1);
    event.title = r.required<QString>("title"_L1);
    event.description = r.strict<QString>("description"_L1);
    event.startsAt = r.required<QString>("startsAt"_L1);
    event.endsAt = r.strict<QString>("endsAt"_L1);
    event.allDay = r.strict<bool>("allDay"_L1);
    event.category = r.strict<Category>("category"_L1);
    event.status = r.strict<QString>("status"_L1);
    event.location = r.strict<QString>("location"_L1);
    event.taskId = r.strict<QString>("taskId"_L1);
    event.marfoldId = r.strict<QString>("marfoldId"_L1);
    event.origin = r.strict<QString>("origin"_L1);
    event.sources = r.strict<QList<ItemSource>>("sources"_L1);
    event.links = r.strict<QList<TaskLink>>("links"_L1);
    event.notes = r.strict<QString>("notes"_L1);
    event.externalSource = r.strict<QString>("externalSource"_L1);
    event.externallyManaged = r.strict<bool>("externallyManaged"_L1);
    event.priority = priorityAt(r);
    event.kind = r.strict<QString>("kind"_L1);
    event.placeId = r.strict<QString>("placeId"_L1);
    event.people = r.strict<QList<EventPerson>>("people"_L1);
    event.duplicateOf = r.strict<QString>("duplicateOf"_L1);
    event.distinctFrom = r.strict<QStringList>("distinctFrom"_L1);
    event.assignees = r.strict<QList<TaskAssignee>>("assignees"_L1);
    event.appleRef = r.strict<AppleRef>("appleRef"_L1);
    event.invitation = r.strict<QString>("invitation"_L1);
    readWrappersAndRegistration(r, event);
    return event;
}

QJsonObject CalendarEvent::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("title"_L1, title);
    w.put("description"_L1, description);
    w.put("startsAt"_L1, startsAt);
    w.put("endsAt"_L1, endsAt);
    w.put("allDay"_L1, allDay);
    w.put("category"_L1, category);
    w.put("status"_L1, status);
    w.put("location"_L1, location);
    w.put("taskId"_L1, taskId);
    w.put("marfoldId"_L1, marfoldId);
    w.put("origin"_L1, origin);
    w.put("sources"_L1, sources);
    w.put("links"_L1, links);
    w.put("notes"_L1, notes);
    w.put("externalSource"_L1, externalSource);
    w.put("externallyManaged"_L1, externallyManaged);
    if (priority)
        w.put("priority"_L1, rawValue(*priority));
    w.put("kind"_L1, kind);
    w.put("placeId"_L1, placeId);
    w.put("people"_L1, people);
    w.put("duplicateOf"_L1, duplicateOf);
    w.put("distinctFrom"_L1, distinctFrom);
    w.put("assignees"_L1, assignees);
    w.put("appleRef"_L1, appleRef);
    w.put("invitation"_L1, invitation);
    writeWrappersAndRegistration(w, *this);
    return w.take();
}

bool CalendarEvent::isCancelled() const
{
    return status == u"cancelled"_s;
}

EventAnnotation EventAnnotation::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    EventAnnotation annotation;
    annotation.id = r.required<QString>("id"_L1);
    annotation.place = r.strict<QString>("place"_L1);
    annotation.placeId = r.strict<QString>("placeId"_L1);
    annotation.note = r.strict<QString>("note"_L1);
    annotation.links = r.strict<QList<TaskLink>>("links"_L1);
    annotation.marfoldId = r.strict<QString>("marfoldId"_L1);
    annotation.people = r.strict<QList<EventPerson>>("people"_L1);
    annotation.duplicateOf = r.strict<QString>("duplicateOf"_L1);
    annotation.distinctFrom = r.strict<QStringList>("distinctFrom"_L1);
    annotation.updatedAt = r.strict<QString>("updatedAt"_L1);
    readWrappersAndRegistration(r, annotation);
    return annotation;
}

QJsonObject EventAnnotation::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("place"_L1, place);
    w.put("placeId"_L1, placeId);
    w.put("note"_L1, note);
    w.put("links"_L1, links);
    w.put("marfoldId"_L1, marfoldId);
    w.put("people"_L1, people);
    w.put("duplicateOf"_L1, duplicateOf);
    w.put("distinctFrom"_L1, distinctFrom);
    w.put("updatedAt"_L1, updatedAt);
    writeWrappersAndRegistration(w, *this);
    return w.take();
}

} // namespace vuvodozu
