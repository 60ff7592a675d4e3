#pragma once

// Small records a page keeps beside its blocks: the event an event card
// shows, the tolerant list of people interested in it, and the page's look.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

// The event shown by an event card of a page. Reading fails only when the
// value is not an object: "title" and "start" read as empty text when missing
// or not text; the optional texts and "allDay" read as absent when missing or
// of another type; "optional" is not read, every event read is optional.
struct PageEventInfo
{
    QString title;
    QString start;
    std::optional<QString> end;
    std::optional<bool> allDay;
    std::optional<QString> location;
    std::optional<QString> url;
    std::optional<QString> eventId;
    bool optional = true;

    static PageEventInfo fromJson(const QJsonValue &value);
    // "title", "start" and "optional" always; the others only when present.
    QJsonObject toJson() const;

    friend bool operator==(const PageEventInfo &, const PageEventInfo &) = default;
};

// A list of texts that never fails to read: a value that is not an array is
// absent; in an array every text element is kept in order and every other
// element is skipped. Written as an array, or null when absent.
struct LenientStrings
{
    std::optional<QStringList> wrappedValue;

    static LenientStrings fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    friend bool operator==(const LenientStrings &, const LenientStrings &) = default;
};

// The look of a page: tokens chosen in the page editor, kept uninterpreted.
// Null or missing keys are absent; a key holding another type than text fails
// the style. Absent fields are not written.
struct PageStyle
{
    std::optional<QString> font;
    std::optional<QString> size;
    std::optional<QString> width;

    static PageStyle fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const PageStyle &, const PageStyle &) = default;
};

} // namespace vuvodozu
