#pragma once

// Patch ops of recorded undo steps: the differences between a snapshot taken
// before a user action and the document after it, checked and applied in
// either direction. Pure functions over raw JSON trees.
//
// A path is a JSON array read from the root: a text is the key of an object;
// {"id": "x"} is the first element of an array that is an object with that
// text "id". The first component is "data" or "settings".
//
// A value op is {"p": path, "b": before, "a": after}, "b" or "a" left out
// when there was no value on that side. Adding or removing an element of a
// keyed array also carries "i" (its position, in the array it was in) and
// "prev" (the id of the element before it, null for the first).
// An order op is {"p": path, "ob": [ids before], "oa": [ids after]}: the
// elements common to both sides of a keyed array, in their two orders.
//
// A keyed array is one whose elements are all non-empty objects with a text
// "id", all distinct; the empty array is keyed. Other arrays are compared as
// whole values.
//
// An absent value is QJsonValue::Undefined throughout.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu::StoreSteps {

// The ops that turn before into after, both snapshots with "data" and
// "settings" (a missing or non-object section counts as empty). The change
// log ("audit" of "data") and the window state ("shell" of "settings") never
// appear. Subtrees both sides share are not entered, so the cost follows what
// changed.
QJsonArray diff(const QJsonObject &before, const QJsonObject &after);

// Nothing when every op can be reversed (undo) or re-applied (redo) against
// tree; otherwise the sentence of the first op that cannot. The sentences say
// "Undoing"; a redo caller words them itself.
[[nodiscard]] std::optional<QString> checkOps(const QJsonArray &ops, bool undo, const QJsonObject &tree);

// Applies every op in the direction asked, removals first, then changes,
// reorders and additions (by position). True only when every op applied;
// tree holds the patched copy either way, so a caller that gets false keeps
// its own copy.
bool applyOps(const QJsonArray &ops, bool undo, QJsonObject &tree);

// The value at path, Undefined when anything on the way is missing or of the
// wrong kind.
QJsonValue valueAt(const QJsonValue &tree, const QJsonArray &path);

// The text ids of the object elements of the array at path, in order
// (elements without one are passed over); nothing when no array is there.
std::optional<QStringList> idsAt(const QJsonValue &tree, const QJsonArray &path);

// The ids of a keyed array in order; nothing when the array is not keyed.
std::optional<QStringList> keyedIds(const QJsonArray &array);

// Puts newValue at path below node, or removes what is there when newValue
// is Undefined. An element added to an array by id goes right after the
// element whose id is prev (a text), first when prev is null, else at index
// (clamped), else at the end. Removing under a parent that is gone succeeds;
// setting under one fails, as does a path through a value of the wrong kind.
bool setAt(QJsonValue &node, const QJsonArray &path, const QJsonValue &newValue, std::optional<qint64> index,
           const QJsonValue &prev);

// Puts the elements of the array at path whose ids are in order into that
// order, within the places they hold; other elements stay where they are.
// Fails when the path does not lead to an array.
bool reorderAt(QJsonValue &node, const QJsonArray &path, const QStringList &order);

// True when some op's path begins with "data".
bool touchesData(const QJsonArray &ops);

} // namespace vuvodozu::StoreSteps
