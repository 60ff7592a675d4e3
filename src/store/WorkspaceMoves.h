#pragma once

// Moving workspace items, with everything nested below them, from one
// folder's workspace to another's. Stored files the items link to are copied
// into the destination's files folder first (never moved: the source keeps
// them). The move is one store edit with two change-log entries ("how":
// "wsMove"), one per folder, undone together as one group.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

// The newest entry written (the destination's), or the problem that left
// everything in place; both empty when there was nothing to move.
struct WorkspaceMoveResult
{
    std::optional<QString> entry;
    std::optional<QString> problem;
};

// `markSyncStale` is called after a move that copied files, so the workspace
// file sync looks again. Either folder refused by the edit gate refuses.
[[nodiscard]] WorkspaceMoveResult moveWorkspaceItems(Store &store, const QSet<QString> &itemIds,
                                                     const QString &sourceId, const QString &destinationId,
                                                     const std::function<void()> &markSyncStale = {});

// Copies the stored files ("vuvodozu-file:" links under "soubory/") of the
// moved items into the destination's files folder; answers old link to new
// link. A link whose path is absolute, holds "." or ".." parts, or resolves
// outside the data folder is refused, and so is a file missing on disk.
[[nodiscard]] std::expected<QHash<QString, QString>, QString>
copyFilesForWorkspaceMove(Store &store, const QSet<QString> &itemIds, const QString &sourceId,
                          const QString &destinationId);

struct MovedWorkspaceNodes
{
    QJsonArray restore; // {"at": former index, "node": the item as it was}, in source order
    QJsonArray moved;   // the items as written into the destination
};

// Takes the chosen items and their descendants out of `source` and appends
// them to `destination`. Only the chosen roots lose "parentId" and get
// `now` as "updatedAt"; file links are rewritten by `links`. Throws
// WorkspaceRefusal when an item is gone or an id is already in the destination.
MovedWorkspaceNodes moveWorkspaceNodes(const QSet<QString> &itemIds, QJsonArray &source, QJsonArray &destination,
                                       const QString &now, const QHash<QString, QString> &links);

// Puts one side of a move back on the folders list: removes what was added
// (refused when it changed since) and puts the removed items back at their
// former places. A refusal leaves `vuvodozu` unchanged.
[[nodiscard]] std::optional<QString> undoWorkspaceMoveRecord(const QJsonObject &record, QJsonArray &vuvodozu);

} // namespace vuvodozu
