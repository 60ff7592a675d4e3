#pragma once

// Undoing a folder-structure change: entries marked "structure" are undone
// together with every entry of the same "group" not undone yet (the entry
// alone when it has none), newest first, as one store edit. The first entry
// that cannot be put back refuses the whole change, and nothing is written.

#include "store/Store.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace vuvodozu {

// The not-undone entries of the entry's group in change-log order (newest
// first); the entry alone when it has no group.
QList<QJsonObject> structureGroup(const QJsonArray &audit, const QJsonObject &entry);

// Puts back every record of the group on `data`: nothing when all went back,
// else the first refusal (and `data` may be half changed).
[[nodiscard]] std::optional<QString> applyStructureUndo(const QList<QJsonObject> &group, QJsonObject &data);

[[nodiscard]] Store::UndoDecision checkStructureUndo(const Store &store, const QJsonObject &entry);
// Done, or the refusal; marks every entry of the group undone and logs one
// "Undid: " entry for the one chosen.
[[nodiscard]] Store::UndoPutBack undoStructureChange(Store &store, const QJsonObject &entry);

} // namespace vuvodozu
