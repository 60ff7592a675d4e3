#pragma once

// The parts of a tracker document that copying a tracker and taking back a
// change of one need: re-pointing copied records, and putting a "tracker"
// undo record back on the raw data object.
//
// A tracker is a workspace item of kind "tracker" whose document (properties
// and records) lives under its "tracker" key.

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

namespace vuvodozu {

// The record with its "id" mapped through `recordIds`, and, for each property
// in `selfRelations` whose value is an array of texts, every text found in
// `recordIds` mapped too (others stay). Anything else is kept as it is.
QJsonObject trackerRecordCopy(const QJsonObject &record,
                              const QHash<QString, QString> &recordIds,
                              const QSet<QString> &selfRelations);

// Why the "tracker" undo record cannot be put back on `data` now, or nothing
// when it can. Handles the parts "item" (a workspace item of the folder
// "box") and "record" (a record of the tracker "item"): the side the change
// left ("after", null for a removal) must still be what is stored.
[[nodiscard]] std::optional<QString> checkTrackerUndo(const QJsonObject &undo,
                                                      const QJsonObject &data);

// Puts the record's "before" back: null removes what "after" added, an
// object replaces it, or is inserted at "at" when it had been removed.
// Refused as checkTrackerUndo says, and then `data` is unchanged.
[[nodiscard]] std::optional<QString> applyTrackerUndo(const QJsonObject &undo,
                                                      QJsonObject &data);

} // namespace vuvodozu
