#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace vuvodozu {

// Registration for an event: where and with whom one registers, by when,
// and how far it has got.
//
// Reading never fails: each key is read on its own, and a missing, null or
// non-text value leaves its text absent; a missing or unknown "status" reads
// as `required`; a value that is not an object reads as a registration with
// no texts and status `required`. Writing puts the texts only when present
// and "status" always.
struct EventRegistration
{
    enum class Status { required, pending, confirmed, notRequired, rejected };

    std::optional<QString> url;
    std::optional<QString> service;
    std::optional<QString> deadline;
    Status status = Status::required;

    static EventRegistration fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const EventRegistration &, const EventRegistration &) = default;
};

// Exact match of the stored text; anything else is absent.
std::optional<EventRegistration::Status> registrationStatusFromRaw(QStringView raw);
QString rawValue(EventRegistration::Status status);
// "Registration Required", "Registered, Waiting", ...
QString label(EventRegistration::Status status);

} // namespace vuvodozu
