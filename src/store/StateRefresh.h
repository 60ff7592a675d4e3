#pragma once

// The typed state of the raw tree after an edit. Only the sections of "data"
// whose raw values changed are read again, and inside a changed section only
// the records that are no longer the very same stored value, matched by
// their "id"; whenever the pieces do not line up the whole tree is read.
//
// An absent raw value is QJsonValue::Undefined.

#include "store/AppState.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

#include <expected>
#include <optional>

namespace vuvodozu {

// The typed state of after. current is the typed state that matches before
// (absent before the first load). A tree holding a value that can't be
// saved gives description(W10PerfProblem::invalid); a record that does not
// read gives the reader's message, with the path of the bad value.
//
// Pairing: Checked verifies that current's records line up with before's raw
// records (same count, same ids in the same order, no id twice) before any
// typed record is reused. Trusted skips that walk over every record: the
// store may pass it because its typed state is always a reading of its tree,
// which keeps the cost of an edit to what the edit changed.
enum class Pairing { checked, trusted };
std::expected<AppState, QString> refreshedState(const std::optional<AppState> &current, const QJsonObject &before,
                                                const QJsonObject &after, Pairing pairing = Pairing::checked);

// The typed state of after built from current and the changed sections, or
// none when only a full read can decide (a changed "schemaVersion", "data"
// missing or not an object, "tasks" or "vuvodozu" removed, a section that is
// not an array, a record of an optional section that does not read). Returns
// current itself when "data" is the very same stored object. A record of
// "tasks" or "vuvodozu" that does not read throws JsonReadError with its
// path ("data.tasks[3].title").
std::optional<AppState> refreshSections(const AppState &current, const QJsonObject &before, const QJsonObject &after,
                                        Pairing pairing = Pairing::checked);

// The typed records of rawAfter, in its order, reusing the typed record of
// every raw record that is the very same stored value as the one with its
// "id" before. Reuse needs typedBefore and rawBefore to line up: the same
// count, the same text ids in the same order, no id twice; otherwise every
// record is read. None when rawAfter is not an array. A record that does
// not read throws JsonReadError with its index ("[3].title").
// Built for the element types of AppData's sections.
template<typename T>
std::optional<RecordList<T>> refreshSection(const std::optional<RecordList<T>> &typedBefore,
                                            const QJsonValue &rawBefore, const QJsonValue &rawAfter,
                                            Pairing pairing = Pairing::checked);

// The folder record without the "tracker" entries of its workspace items,
// which its typed view does not hold; the record itself when there are none.
QJsonValue stripTrackers(const QJsonValue &folder);

// The value under key when value is an object; Undefined otherwise.
QJsonValue rawField(QLatin1StringView key, const QJsonValue &value);

} // namespace vuvodozu
