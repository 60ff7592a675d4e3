#pragma once

// A disagreement between sources about one value, and the user's choice.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

struct DiscrepancyVersion
{
    QString value;
    QString source;

    static DiscrepancyVersion fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    // "source|value", source first; never stored. Equal source and value give
    // equal identities.
    QString id() const;

    friend bool operator==(const DiscrepancyVersion &, const DiscrepancyVersion &) = default;
};

struct Discrepancy
{
    QString id;
    QString label;
    QList<DiscrepancyVersion> versions; // required; an empty list is written as []
    std::optional<QString> resolution;
    std::optional<QString> chosen; // the identity of the chosen version
    std::optional<QString> chosenAt;
    std::optional<QString> resolutionBy;
    std::optional<QStringList> relatedTaskIds;

    // A version that fails to read fails the discrepancy.
    static Discrepancy fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    // The first version whose identity equals "chosen" exactly; none when
    // "chosen" is absent or empty or names no version (a bare value without
    // its source matches nothing).
    std::optional<DiscrepancyVersion> chosenVersion() const;

    friend bool operator==(const Discrepancy &, const Discrepancy &) = default;
};

} // namespace vuvodozu
