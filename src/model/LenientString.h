#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace vuvodozu {

// A text field that a malformed value cannot break: anything that is not a
// JSON string (null, a number, a boolean, an object, an array) reads as an
// absent text, and reading never fails. Written as the text, or as null when
// absent, so the key is always present.
struct LenientString
{
    std::optional<QString> wrappedValue;

    static LenientString fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    friend bool operator==(const LenientString &, const LenientString &) = default;
};

} // namespace vuvodozu
