#include "store/CalendarEvent.h"
#include "store/JsonRead.h"
#include "support/TestSupport.h"

#include <QJsonDocument>

namespace vuvodozu {

namespace {

using test::parseJson;
using test::parseObject;

template<typename Record>
Record readOrFail(const QJsonValue &value)
{
    const auto record = readRecord<Record>(value);
    if (!record) {
        ADD_FAILURE() << record.error().message().toStdString();
        return {};
    }
    return *record;
}

EventRegistration registration(EventRegistration::Status status, std::optional<QString> url = std::nullopt,
                               std::optional<QString> service = std::nullopt)
{
    EventRegistration made;
    made.url = std::move(url);
    made.service = std::move(service);
    made.status = status;
    return made;
}

CalendarEvent readEvent(const QByteArray &text)
{
    return readOrFail<CalendarEvent>(parseJson(text));
}

TEST(CalendarEvent, fullEventReadsEveryFieldAndWritesItBackUnchanged)
{
    const QJsonObject stored = parseObject(test::readFixture(QStringLiteral("event-full.json")));
    const CalendarEvent event = readOrFail<CalendarEvent>(stored);

    EXPECT_EQ(event.startsAt, QStringLiteral("2024-03-05T14:00:00Z"));
    EXPECT_EQ(event.allDay, false);
    EXPECT_EQ(event.category, Category{QStringLiteral("health")});
    EXPECT_EQ(event.priority, Priority::high);
    ASSERT_TRUE(event.sources);
    EXPECT_EQ(event.sources->at(0).whereAt, QStringLiteral("Inbox"));
    ASSERT_TRUE(event.people);
    EXPECT_EQ(event.people->at(0), (EventPerson{QStringLiteral("Dr. Nováková"), QStringLiteral("contact-9"),
                                                QStringLiteral("novakova@example.org")}));
    EXPECT_EQ(event.people->at(1), (EventPerson{QStringLiteral("Receptionist"), std::nullopt, std::nullopt}));
    EXPECT_EQ(event.distinctFrom, (QStringList{QStringLiteral("event-a"), QStringLiteral("event-b")}));
    ASSERT_TRUE(event.appleRef);
    EXPECT_EQ(event.appleRef->localId, QStringLiteral("loc-1"));
    EXPECT_EQ(event.plannerAvailable.wrappedValue, true);
    EXPECT_EQ(event.projectId.wrappedValue, QStringLiteral("project-health"));
    EXPECT_EQ(event.optional.wrappedValue, false);
    EXPECT_EQ(event.attendance.wrappedValue, QStringLiteral("going"));
    EXPECT_EQ(event.registration,
              (EventRegistration{QStringLiteral("https://example.org/book"), QStringLiteral("Booking"),
                                 QStringLiteral("2024-03-01"), EventRegistration::Status::confirmed}));

    EXPECT_EQ(event.toJson(), stored);
}

TEST(CalendarEvent, minimalEventAlwaysWritesTheFourWrapperKeysAsNull)
{
    const CalendarEvent event = readEvent(R"({"id": "e1", "title": "Lunch", "startsAt": "2024-03-05"})");
    EXPECT_EQ(event.toJson(), parseObject(R"({"id": "e1", "title": "Lunch", "startsAt": "2024-03-05",
        "plannerAvailable": null, "projectId": null, "optional": null, "attendance": null})"));
}

TEST(EventAnnotation, needsOnlyAnIdAndAlwaysWritesTheFourWrapperKeys)
{
    const auto annotation = readOrFail<EventAnnotation>(parseJson(R"({"id": "connected-1"})"));
    EXPECT_EQ(annotation.toJson(), parseObject(R"({"id": "connected-1",
        "plannerAvailable": null, "projectId": null, "optional": null, "attendance": null})"));
}

TEST(EventAnnotation, fullAnnotationReadsEveryFieldAndWritesItBackUnchanged)
{
    const QJsonObject stored = parseObject(test::readFixture(QStringLiteral("event-annotation.json")));
    const auto annotation = readOrFail<EventAnnotation>(stored);
    EXPECT_EQ(annotation.place, QStringLiteral("Café Louvre"));
    EXPECT_EQ(annotation.distinctFrom, QStringList{});
    EXPECT_EQ(annotation.plannerAvailable.wrappedValue, false);
    EXPECT_EQ(annotation.projectId.wrappedValue, std::nullopt);
    EXPECT_EQ(annotation.optional.wrappedValue, true);
    EXPECT_EQ(annotation.registration, registration(EventRegistration::Status::rejected));
    EXPECT_EQ(annotation.toJson(), stored);
}

// The four wrapper keys read the same way in events and annotations: only a
// value of the wrapper's own JSON type survives, anything else is absent and
// comes back as null.
struct WrapperCase
{
    const char *name;
    const char *key;
    const char *stored; // JSON text of the value, or nullptr for a missing key
    const char *written; // JSON text of the value written back
};

class EventWrapperField : public ::testing::TestWithParam<WrapperCase>
{};

TEST_P(EventWrapperField, readsLenientlyAndIsAlwaysWritten)
{
    const WrapperCase &c = GetParam();
    const QLatin1StringView key(c.key);
    QJsonObject event = parseObject(R"({"id": "e1", "title": "Talk", "startsAt": "2024-03-05T18:00:00Z"})");
    QJsonObject annotation = parseObject(R"({"id": "connected-1"})");
    if (c.stored) {
        event.insert(key, parseJson(c.stored));
        annotation.insert(key, parseJson(c.stored));
    }
    const QJsonValue expected = parseJson(c.written);

    const auto readEvent = readRecord<CalendarEvent>(event);
    ASSERT_TRUE(readEvent) << readEvent.error().message().toStdString();
    EXPECT_EQ(readEvent->toJson().value(key), expected);

    const auto readAnnotation = readRecord<EventAnnotation>(annotation);
    ASSERT_TRUE(readAnnotation) << readAnnotation.error().message().toStdString();
    EXPECT_EQ(readAnnotation->toJson().value(key), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, EventWrapperField,
    ::testing::Values(WrapperCase{"optionalTrue", "optional", "true", "true"},
                      WrapperCase{"optionalFalse", "optional", "false", "false"},
                      WrapperCase{"optionalTextTrue", "optional", R"("true")", "null"},
                      WrapperCase{"optionalNumberOne", "optional", "1", "null"},
                      WrapperCase{"optionalNull", "optional", "null", "null"},
                      WrapperCase{"optionalMissing", "optional", nullptr, "null"},
                      WrapperCase{"plannerAvailableObject", "plannerAvailable", R"({"value": true})", "null"},
                      WrapperCase{"plannerAvailableList", "plannerAvailable", "[true]", "null"},
                      WrapperCase{"plannerAvailableTrue", "plannerAvailable", "true", "true"},
                      WrapperCase{"projectIdNumber", "projectId", "42", "null"},
                      WrapperCase{"projectIdText", "projectId", R"("project-7")", R"("project-7")"},
                      WrapperCase{"projectIdEmptyText", "projectId", R"("")", R"("")"},
                      WrapperCase{"projectIdBoolean", "projectId", "false", "null"},
                      WrapperCase{"attendanceText", "attendance", R"("notGoing")", R"("notGoing")"},
                      WrapperCase{"attendanceList", "attendance", R"(["going"])", "null"},
                      WrapperCase{"attendanceMissing", "attendance", nullptr, "null"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CalendarEvent, priorityUnknownTextReadsAsNormalButNonTextFails)
{
    struct Row
    {
        const char *name;
        const char *priority;
        std::optional<Priority> expected;
        const char *written; // nullptr: no key written
    };
    const Row rows[] = {
        {"known", R"("urgent")", Priority::urgent, "urgent"},
        {"unknownText", R"("asap")", Priority::normal, "normal"},
        {"wrongCase", R"("High")", Priority::normal, "normal"},
        {"null", "null", std::nullopt, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const CalendarEvent event = readEvent(
            R"({"id": "e1", "title": "Call", "startsAt": "2024-03-05", "priority": )" + QByteArray(row.priority) + "}");
        EXPECT_EQ(event.priority, row.expected);
        const QJsonValue written = event.toJson().value(QLatin1StringView("priority"));
        EXPECT_EQ(written, row.written ? QJsonValue(QString::fromUtf8(row.written)) : QJsonValue(QJsonValue::Undefined));
    }
}

TEST(CalendarEvent, blankOrNonTextCategoryReadsAsOther)
{
    EXPECT_EQ(readEvent(R"({"id": "e1", "title": "A", "startsAt": "2024-03-05", "category": ""})").category,
              Category{QStringLiteral("other")});
    EXPECT_EQ(readEvent(R"({"id": "e1", "title": "A", "startsAt": "2024-03-05", "category": 4})").category,
              Category{QStringLiteral("other")});
    EXPECT_EQ(readEvent(R"({"id": "e1", "title": "A", "startsAt": "2024-03-05", "category": null})").category,
              std::nullopt);
}

TEST(CalendarEvent, malformedFieldsFailTheRecordAndNameWhere)
{
    struct Row
    {
        const char *name;
        const char *json;
        const char *path;
    };
    const Row rows[] = {
        {"missingStartsAt", R"({"id": "e1", "title": "Lunch"})", "startsAt"},
        {"nullTitle", R"({"id": "e1", "title": null, "startsAt": "2024-03-05"})", "title"},
        {"numericStartsAt", R"({"id": "e1", "title": "Lunch", "startsAt": 20240305})", "startsAt"},
        {"priorityAsNumber", R"({"id": "e1", "title": "Lunch", "startsAt": "2024-03-05", "priority": 3})", "priority"},
        {"allDayAsText", R"({"id": "e1", "title": "Lunch", "startsAt": "2024-03-05", "allDay": "yes"})", "allDay"},
        {"sourceWithoutLabel",
         R"({"id": "e1", "title": "Lunch", "startsAt": "2024-03-05", "sources": [{"id": "s", "kind": "mail"}]})",
         "sources[0].label"},
        {"linkWithoutUrl", R"({"id": "e1", "title": "Lunch", "startsAt": "2024-03-05", "links": [{"label": "Menu"}]})",
         "links[0].url"},
        {"personWithoutName",
         R"({"id": "e1", "title": "Lunch", "startsAt": "2024-03-05", "people": [{"name": "Eva"}, {"email": "x@y.cz"}]})",
         "people[1].name"},
        {"assigneeMeAsText",
         R"({"id": "e1", "title": "Lunch", "startsAt": "2024-03-05", "assignees": [{"name": "Eva", "me": "yes"}]})",
         "assignees[0].me"},
        {"distinctFromNumber", R"({"id": "e1", "title": "Lunch", "startsAt": "2024-03-05", "distinctFrom": ["e2", 3]})",
         "distinctFrom[1]"},
        {"invitationAsObject", R"({"id": "e1", "title": "Lunch", "startsAt": "2024-03-05", "invitation": {}})",
         "invitation"},
        {"notAnObject", R"(["e1"])", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto event = readRecord<CalendarEvent>(parseJson(row.json));
        ASSERT_FALSE(event);
        EXPECT_EQ(event.error().path(), QString::fromUtf8(row.path));
    }
}

TEST(EventAnnotation, malformedFieldsFailTheRecordAndNameWhere)
{
    struct Row
    {
        const char *name;
        const char *json;
        const char *path;
    };
    const Row rows[] = {
        {"missingId", R"({"place": "Office"})", "id"},
        {"numericPlace", R"({"id": "a1", "place": 12})", "place"},
        {"personNameAsNumber", R"({"id": "a1", "people": [{"name": 5}]})", "people[0].name"},
        {"updatedAtAsNumber", R"({"id": "a1", "updatedAt": 1709544600})", "updatedAt"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto annotation = readRecord<EventAnnotation>(parseJson(row.json));
        ASSERT_FALSE(annotation);
        EXPECT_EQ(annotation.error().path(), QString::fromUtf8(row.path));
    }
}

TEST(CalendarEvent, registrationNeverFailsTheEvent)
{
    using Status = EventRegistration::Status;
    struct Row
    {
        const char *name;
        const char *registration;
        std::optional<EventRegistration> expected;
        const char *written; // nullptr: no key written
    };
    const Row rows[] = {
        {"null", "null", std::nullopt, nullptr},
        {"text", R"("confirmed")", EventRegistration{}, R"({"status": "required"})"},
        {"emptyObject", "{}", EventRegistration{}, R"({"status": "required"})"},
        {"unknownStatus", R"({"status": "Confirmed"})", EventRegistration{}, R"({"status": "required"})"},
        {"statusAsNumber", R"({"status": 2, "service": "Eventbrite"})",
         registration(Status::required, std::nullopt, QStringLiteral("Eventbrite")), R"({"service": "Eventbrite", "status": "required"})"},
        {"nonTextFieldsAbsent", R"({"url": 5, "deadline": null, "service": ["x"], "status": "notRequired"})",
         registration(Status::notRequired), R"({"status": "notRequired"})"},
        {"emptyTextsKept", R"({"url": "", "status": "pending"})",
         registration(Status::pending, QString()), R"({"url": "", "status": "pending"})"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const CalendarEvent event = readEvent(R"({"id": "e1", "title": "Meetup", "startsAt": "2024-03-05", "registration": )"
                                              + QByteArray(row.registration) + "}");
        EXPECT_EQ(event.registration, row.expected);
        const QJsonValue written = event.toJson().value(QLatin1StringView("registration"));
        EXPECT_EQ(written, row.written ? parseJson(row.written) : QJsonValue(QJsonValue::Undefined));
    }
}

TEST(EventRegistration, statusRawValuesAndLabels)
{
    using Status = EventRegistration::Status;
    struct Row
    {
        Status status;
        const char *raw;
        const char *label;
    };
    const Row rows[] = {
        {Status::required, "required", "Registration Required"},
        {Status::pending, "pending", "Registered, Waiting"},
        {Status::confirmed, "confirmed", "Registration Confirmed"},
        {Status::notRequired, "notRequired", "No Registration Needed"},
        {Status::rejected, "rejected", "Registration Rejected"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(rawValue(row.status), QString::fromUtf8(row.raw));
        EXPECT_EQ(registrationStatusFromRaw(QString::fromUtf8(row.raw)), row.status);
        EXPECT_EQ(label(row.status), QString::fromUtf8(row.label));
    }
    EXPECT_EQ(registrationStatusFromRaw(u"not_required"), std::nullopt);
}

TEST(CalendarEvent, onlyTheExactStatusCancelledCancels)
{
    struct Row
    {
        const char *name;
        const char *status; // JSON text, or nullptr for a missing key
        bool cancelled;
    };
    const Row rows[] = {
        {"cancelled", R"("cancelled")", true},
        {"capitalised", R"("Cancelled")", false},
        {"americanSpelling", R"("canceled")", false},
        {"paddedWithSpace", R"("cancelled ")", false},
        {"planned", R"("planned")", false},
        {"null", "null", false},
        {"missing", nullptr, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray text = R"({"id": "e1", "title": "Concert", "startsAt": "2024-03-05")";
        if (row.status)
            text += R"(, "status": )" + QByteArray(row.status);
        text += "}";
        EXPECT_EQ(readEvent(text).isCancelled(), row.cancelled);
    }
}

TEST(CalendarEvent, eventsDifferingOnlyInAWrapperValueAreNotEqual)
{
    const QByteArray base = R"({"id": "e1", "title": "Talk", "startsAt": "2024-03-05")";
    const CalendarEvent plain = readEvent(base + "}");
    EXPECT_NE(readEvent(base + R"(, "optional": true})"), plain);
    EXPECT_NE(readEvent(base + R"(, "attendance": ""})"), plain);
    // A wrapper value that does not read equals a missing one.
    EXPECT_EQ(readEvent(base + R"(, "optional": "true", "projectId": 42})"), plain);
}

} // namespace
} // namespace vuvodozu
