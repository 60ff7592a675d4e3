#pragma once

// Notes the user takes, often from the toolbar while in another application.
// Both records read tolerantly: only a note's "id" is required, and any other
// value that is missing, null or of the wrong type falls back to its default.

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

// What a note was taken on. Reading a present object never fails; a value
// that is not an object fails (and the enclosing note drops its anchor).
struct NoteAnchor
{
    QString kind = QStringLiteral("app"); // any text; "app" when missing or not a text
    std::optional<QString> app;
    std::optional<QString> bundleId;
    std::optional<QString> title;
    std::optional<QString> url;
    std::optional<qint64> at; // a time or position within the anchored item
    std::optional<QString> quote;
    std::optional<QString> path;
    std::optional<qint64> page;

    static NoteAnchor fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const NoteAnchor &, const NoteAnchor &) = default;
};

struct Annotation
{
    QString id;
    QString text; // empty when missing or not a text; always written
    std::optional<QString> createdAt;
    std::optional<QString> at;
    std::optional<QString> marfoldId;
    std::optional<NoteAnchor> anchor; // absent when the value is not an object
    std::optional<QString> taskId;
    std::optional<QString> thumbnail;
    std::optional<QStringList> tags; // absent when any element is not a text

    // Fails only when the value is not an object or "id" is not a text.
    static Annotation fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    // The date the note carries: "createdAt", else "at"; none when neither reads.
    std::optional<QDateTime> date() const;

    friend bool operator==(const Annotation &, const Annotation &) = default;
};

// A whole number under a key: an integer as it is, another finite number
// below 1e12 in magnitude rounded down, anything else (texts included) absent.
std::optional<qint64> readLenientInt(const QJsonObject &object, QLatin1StringView key);

} // namespace vuvodozu
