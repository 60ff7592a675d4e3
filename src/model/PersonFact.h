#pragma once

// One fact kept about a person (a contact's "facts").
//
// Reading fails only when the value is not an object. Every key is read
// leniently: a missing key or one of the wrong type takes its default
// ("kind" "other"; "label" the read kind, else "Fact"; "value" empty; "id"
// "fact-<label>-<value>" in lower case, from the values after their
// defaults; the rest absent).

#include "store/TaskParts.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace vuvodozu {

struct PersonFact
{
    QString id;
    QString label;
    QString value;
    QString kind;
    std::optional<QString> source; // where the fact came from, as one line
    // Structured provenance; an absent list stays absent, unlike an empty one.
    std::optional<QList<ItemSource>> sources;
    std::optional<QString> learnedAt; // kept as the stored text

    static PersonFact fromJson(const QJsonValue &value);
    // "id", "label", "value" and "kind" always; the others when present.
    QJsonObject toJson() const;

    friend bool operator==(const PersonFact &, const PersonFact &) = default;
};

} // namespace vuvodozu
