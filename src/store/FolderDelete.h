#pragma once

// Deleting a top-level folder. The folder's own content goes with its record;
// records elsewhere in data that name it in "marfoldId" stay and only lose
// that key. One change-log entry can put everything back, and the folder is
// kept in the Trash with the references it cut.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vuvodozu {

class Store;

// What deleteMarfold did: the id of the change-log entry it wrote (so a
// caller can offer Undo for exactly this deletion), or the refusal.
struct MarfoldDeletion
{
    std::optional<QString> entryId;
    std::optional<QString> refusal;

    friend bool operator==(const MarfoldDeletion &, const MarfoldDeletion &) = default;
};

// Larger undo records are not kept; the deletion still happens.
inline constexpr qsizetype kMarfoldUndoLimit = 262144;

// Inside an edit: takes the first folder with this id out of data
// "vuvodozu" and "marfoldId" out of every element of the other lists of
// objects (the change log aside) that names it. Gives the undo record
// ({"how": "record", "list": "vuvodozu", "id", "before", "refs", "at"}), or
// nothing, with data untouched, when there is no such folder.
std::optional<QJsonObject> removeMarfold(const QString &marfoldId, QJsonObject &data);

// Refused with "That folder is gone." or by the folder's edit gate; a dropped
// edit answers the store's problem and no entry id.
[[nodiscard]] MarfoldDeletion deleteMarfold(Store &store, const QString &marfoldId);

// Whether the deletion's whole undo record (the folder and every reference
// it would cut) fits the limit, so Edit › Undo can bring it back. False when
// the folder is missing.
bool canUndoMarfoldDelete(const Store &store, const QString &marfoldId);

} // namespace vuvodozu
