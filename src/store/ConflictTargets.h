#pragma once

// The plan of one version of a conflict: every record field that states the
// same fact, and for each whether it already holds the version, can be
// corrected to it (with the exact stored values before and after), or keeps
// its value for a stated reason.

#include "store/Conflicts.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

struct AppData;
struct Discrepancy;

// Where one field lives in the data object.
struct ConflictFieldPath
{
    QString list;                   // "tasks", "costs", "events" or "vuvodozu"
    QString id;                     // the record's id in that list
    std::optional<QString> nested;  // a list inside the record
    std::optional<QString> item;    // the entry of that list (a fact: its label)
    std::optional<QString> field;   // an account field's label
    QString key;

    // The six parts joined by "|"; the identity of a target.
    QString text() const;

    friend bool operator==(const ConflictFieldPath &, const ConflictFieldPath &) = default;
};

// A stored value exactly as the JSON holds it.
struct ConflictScalar
{
    enum class Kind { string, number };
    Kind kind = Kind::string;
    QString string;
    double number = 0;

    static ConflictScalar ofString(QString text) { return {Kind::string, std::move(text), 0}; }
    static ConflictScalar ofNumber(double value) { return {Kind::number, {}, value}; }
    QJsonValue toJson() const;

    friend bool operator==(const ConflictScalar &, const ConflictScalar &) = default;
};

// One field of a plan: holding (holds), kept (a reason) or a correction.
struct ConflictTarget
{
    ConflictFieldPath path;
    QString record;     // the record's name as shown
    QString fieldName;  // "Due date", "Amount", ...
    QString current;
    QString proposed;   // equal to current unless corrected
    bool holds = false;
    bool direct = false; // reached through the conflict's related tasks
    ConflictScalar before;
    ConflictScalar after; // equal to before unless corrected
    std::optional<QString> kept;

    bool isCorrection() const { return !holds && !kept; }

    friend bool operator==(const ConflictTarget &, const ConflictTarget &) = default;
};

// The plan for the version with this value and source; empty when the
// conflict has no such version, or when a text conflict's versions appear
// in no folder field. Reads only. `now` decides whether a payment counts
// as paid.
QList<ConflictTarget> conflictTargets(const Discrepancy &conflict, const QString &chosenValue,
                                      const QString &chosenSource, const AppData &data, ConflictFieldCache &cache,
                                      const QDateTime &now = QDateTime::currentDateTimeUtc());

// Folded runs of at least four letters, stop words left out.
QStringList labelWords(const QString &text);
// Some word of each shares its first four or more characters.
bool wordsOverlap(const QStringList &a, const QStringList &b);

} // namespace vuvodozu
