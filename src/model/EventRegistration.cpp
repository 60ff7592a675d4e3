#include "model/EventRegistration.h"

#include "store/JsonRead.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> textOrAbsent(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

EventRegistration EventRegistration::fromJson(const QJsonValue &value)
{
    EventRegistration registration;
    if (!value.isObject())
        return registration;
    const QJsonObject object = value.toObject();
    registration.url = textOrAbsent(object, "url"_L1);
    registration.service = textOrAbsent(object, "service"_L1);
    registration.deadline = textOrAbsent(object, "deadline"_L1);
    if (const auto status = textOrAbsent(object, "status"_L1))
        registration.status = registrationStatusFromRaw(*status).value_or(Status::required);
    return registration;
}

QJsonObject EventRegistration::toJson() const
{
    json::ObjectWriter w;
    w.put("url"_L1, url);
    w.put("service"_L1, service);
    w.put("deadline"_L1, deadline);
    w.put("status"_L1, rawValue(status));
    return w.take();
}

std::optional<EventRegistration::Status> registrationStatusFromRaw(QStringView raw)
{
    using Status = EventRegistration::Status;
    if (raw == u"required")
        return Status::required;
    if (raw == u"pending")
        return Status::pending;
    if (raw == u"confirmed")
        return Status::confirmed;
    if (raw == u"notRequired")
        return Status::notRequired;
    if (raw == u"rejected")
        return Status::rejected;
    return std::nullopt;
}

QString rawValue(EventRegistration::Status status)
{
    using Status = EventRegistration::Status;
    switch (status) {
    case Status::required:
        return QStringLiteral("required");
    case Status::pending:
        return QStringLiteral("pending");
    case Status::confirmed:
        return QStringLiteral("confirmed");
    case Status::notRequired:
        return QStringLiteral("notRequired");
    case Status::rejected:
        return QStringLiteral("rejected");
    }
    return {};
}

QString label(EventRegistration::Status status)
{
    using Status = EventRegistration::Status;
    switch (status) {
    case Status::required:
        return QStringLiteral("Registration Required");
    case Status::pending:
        return QStringLiteral("Registered, Waiting");
    case Status::confirmed:
        return QStringLiteral("Registration Confirmed");
    case Status::notRequired:
        return QStringLiteral("No Registration Needed");
    case Status::rejected:
        return QStringLiteral("Registration Rejected");
    }
    return {};
}

} // namespace vuvodozu
