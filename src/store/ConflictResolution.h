#pragma once

// Taking one version of a conflict as the right one: the decision is written
// into the conflict, and every field its plan marks as a correction is
// corrected in the same edit. The whole resolution is one undoable step;
// each corrected record and the conflict get change-log entries of their
// own, grouped under one id.

#include "store/ConflictTargets.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace vuvodozu {

class Store;

struct ConflictOutcome
{
    QList<ConflictTarget> updated; // written, in plan order
    int holding = 0;               // fields that already held the chosen value
    QList<ConflictTarget> kept;    // fields that keep their value, with the reason
    bool pending = false;          // decided, but no record carries the value
    std::optional<QString> problem; // for the user; nothing when it went through

    friend bool operator==(const ConflictOutcome &, const ConflictOutcome &) = default;
};

// Resolves the conflict with the version of this value and source. A gone
// conflict or version, a folder the user may only view, or an edit the
// store refuses changes nothing and answers with the sentence in `problem`.
[[nodiscard]] ConflictOutcome resolveConflict(Store &store, const QString &conflictId, const QString &value,
                                              const QString &source);

// Writes one correction into a record object; false, writing nothing, when
// the field is missing or no longer holds the target's value before.
bool applyConflictTarget(const ConflictTarget &target, QJsonObject &record);
// A string equal to the text, or any number within a millionth of it.
bool storedScalarMatches(const QJsonValue &value, const ConflictScalar &scalar);
// What the conflict's "applied" list keeps of one written target.
QJsonObject appliedEntry(const ConflictTarget &target);
// Marks the newest change-log entry of the data object as part of a resolution.
void tagConflictLogEntry(QJsonObject &data, const QString &group, const QString &conflictId);
// The change-log kind of a data section ("tasks" is "task").
QString auditKind(QStringView section);

} // namespace vuvodozu
