#pragma once

// Two arrangements edited as whole values, each with an undo record holding
// the value before and after: the order of the vuvodozu in data "vuvodozu"
// (undo kind "marfold-order") and the statistics board in settings
// "statistics" (undo kind "stat-board"). Undo and redo first check that the
// arrangement was not changed again since, and refuse otherwise.

#include "store/EntryTarget.h"
#include "store/Store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

// Moves one marfold up (negative offset) or down among the vuvodozu that are
// no project space; project spaces keep their places and cannot be moved
// here. Refuses "That folder is gone.", "It is already first." or "It is
// already last." (an offset of 0 is the latter), or the edit gate's sentence.
[[nodiscard]] std::optional<QString> moveMarfold(Store &store, const QString &marfoldId, int offset);

// The vuvodozu sorted by the first place of their id in the list; those not
// listed (or without a text id) follow in their old order.
QJsonArray reorderVuvodozu(const QJsonArray &vuvodozu, const QStringList &ids);

// The board object: the earlier one (or an empty one) with "groups" replaced
// by the given groups, each keeping the keys of the earlier group of the same
// id that it does not set.
QJsonObject encodeStatBoard(const std::optional<QJsonObject> &earlier, const QJsonArray &groups);

// Saves the dashboard's board (no marfold id) or one marfold's board, and
// the spreadsheet figures when given, as one entry with the caller's summary.
// Refuses only with the edit gate's sentence for a marfold's board.
[[nodiscard]] std::optional<QString> saveStatisticsBoard(Store &store, const QString &summary, const QJsonArray &groups,
                                                         const std::optional<QJsonArray> &sheets,
                                                         const std::optional<QString> &marfoldId);

// Yes when the record's "after" and settings "statistics" are equal objects.
bool statisticsUnchangedSince(const QJsonObject &record, const QJsonObject &settings);

// The entry's target when both "kind" and "id" are texts.
std::optional<EntryTarget> auditTarget(const QJsonObject &target);

// Nothing when the entry is of neither kind; else whether it can be undone now.
std::optional<Store::UndoDecision> orderUndoRefusal(const Store &store, const QJsonObject &entry);
// Nothing when no entry has the id or it is of neither kind; else done or refused.
std::optional<Store::UndoPutBack> undoOrderChange(Store &store, const QString &entryId);
// Nothing when the record is of neither kind; else done or refused.
std::optional<Store::UndoPutBack> redoOrderChange(Store &store, const QString &summary,
                                                  const std::optional<EntryTarget> &target, const QJsonObject &record);

// Registers the checks, put-backs and redo route of both kinds.
void installFolderOrderUndo(Store &store);

} // namespace vuvodozu
