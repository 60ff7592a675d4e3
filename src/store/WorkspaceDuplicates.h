#pragma once

// Copies of a folder's workspace items: pages, canvases and boards through
// the workspace item edit (a "wsItem" entry whose undo removes the copy),
// trackers with their whole document (a "tracker" entry). A copy is titled
// after its source with " Copy" and lands right after it.
//
// Every write asks the store's edit gate for the folder first and answers
// its sentence without writing.

#include <QJsonObject>
#include <QString>

#include <expected>
#include <optional>

namespace vuvodozu {

class Store;

// Yes for "page", "canvas", "board" and "tracker".
bool isDuplicableWorkspaceKind(const QString &kind);

// The copy's id, or the refusal: "That item is gone.", "That tracker could
// not be copied.", "Only pages, canvases, boards and trackers can be
// duplicated.", those of a workspace item edit, or the edit gate's. A page's
// picture folder is copied too when the copy has none yet; a failed copy of
// it leaves no half folder and does not undo the duplicate.
[[nodiscard]] std::expected<QString, QString>
duplicateItem(Store &store, const QString &marfoldId, const QString &itemId);

// The tracker item with that id in the folder's workspace and its document
// (its "tracker" object, empty when it has none); nothing when the item is
// missing or not a tracker.
struct TrackerItem {
  QJsonObject item;
  QJsonObject document;
};
std::optional<TrackerItem> trackerItem(const Store &store,
                                       const QString &marfoldId,
                                       const QString &itemId);

// The copy's id, or nothing when nothing was written (item gone, not a
// tracker, id clash, refused by the edit gate or the store). Records get new
// ids, relations to the tracker itself point to the copy and its records,
// and the copy's document starts at "rev" 1.
[[nodiscard]] std::optional<QString>
duplicateTracker(Store &store, const QString &marfoldId, const QString &itemId);

// Takes back a tracker record whose creation is the newest open change of
// it: the record and its creation entry both go, as if it was never made.
// False when there is no such entry, its undo is refused, or the edit gate
// refuses; then nothing is written.
[[nodiscard]] bool discardNewTrackerRecord(Store &store,
                                           const QString &marfoldId,
                                           const QString &trackerItemId,
                                           const QString &recordId);

} // namespace vuvodozu
