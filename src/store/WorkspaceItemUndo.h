#pragma once

// Single workspace items changed as one undoable change-log entry each
// ("how": "wsItem", holding the whole item before and after), and the
// put-back of such records. Renaming and moving an item into a workspace
// folder are built on it, and so are the canvas and board card edits.
//
// Every write asks the store's edit gate for the folder first. A refusal
// comes back as the sentence and writes nothing.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace vuvodozu {

// Workspace structure edits may carry whole canvases and boards.
inline constexpr qsizetype kWorkspaceUndoLimit = 262144;

class Store;

// Thrown inside a workspace edit to refuse; the operation answers `why`.
struct WorkspaceRefusal
{
    QString why;
};

// The newest entry written, or the refusal; both empty when nothing changed.
struct WorkspaceChange
{
    std::optional<QString> entryId;
    std::optional<QString> refusal;
};

// (id, parentId) of every workspace item with a text id, in list order; a
// parentId that is not text counts as absent.
using WorkspacePairs = QList<std::pair<QString, std::optional<QString>>>;
WorkspacePairs workspacePairs(const QJsonArray &workspace);

// Every id below `rootId`, at any depth; never the root itself. Stored cycles
// end the walk.
QSet<QString> workspaceDescendants(const QString &rootId, const WorkspacePairs &pairs);

// Equal apart from "updatedAt" and the canvas viewport ("canvas"."view").
bool workspaceItemsMatch(const QJsonObject &first, const QJsonObject &second);

// The body edits the workspace in place and answers the id of the item it
// touched and, when it existed before, that item as it was. It may throw
// WorkspaceRefusal. The entry is marked as a structure edit with no group.
using WorkspaceBody = std::function<std::pair<QString, std::optional<QJsonObject>>(QJsonArray &workspace)>;
[[nodiscard]] WorkspaceChange changeWorkspace(Store &store, const QString &marfoldId, const QString &summary,
                                              const WorkspaceBody &body);

// Changes one item with an entry of its own and stamps its "updatedAt". The
// mutation gets the item and the whole workspace (read only) and may answer
// a refusal.
using WorkspaceItemMutation = std::function<std::optional<QString>(QJsonObject &item, const QJsonArray &workspace)>;
[[nodiscard]] WorkspaceChange editWorkspaceItem(Store &store, const QString &marfoldId, const QString &itemId,
                                                const QString &summary, const WorkspaceItemMutation &mutation);

// Trims the title; blank: "Give it a name.". The current title writes nothing.
[[nodiscard]] std::optional<QString> renameItem(Store &store, const QString &marfoldId, const QString &itemId,
                                                const QString &title);

// Puts the item under the workspace folder (none: the top level), keeping its
// place in the list. Already there writes nothing.
[[nodiscard]] std::optional<QString> moveItem(Store &store, const QString &marfoldId,
                                                       const QString &itemId, const std::optional<QString> &folderId);

// Puts a "wsItem" record back on the folders list: the item as it was, or
// removed when the record made it. Refused when the item changed since
// (the canvas viewport and "updatedAt" aside); then `vuvodozu` is unchanged.
[[nodiscard]] std::optional<QString> undoWorkspaceItem(const QJsonObject &record, QJsonArray &vuvodozu);

// Whether the undo record is "wsItem" or "wsMove".
bool isWorkspaceUndoRecord(const QJsonObject &undo);
// Puts such a record back on `data`'s list named by its "list": nothing when
// done, else the refusal, and then `data` is unchanged.
[[nodiscard]] std::optional<QString> putBackWorkspaceRecord(const QJsonObject &undo, QJsonObject &data);

// Registers the checks and put-backs of "wsItem" and "wsMove" records that
// are not part of a structure change.
void installWorkspaceItemUndo(Store &store);

} // namespace vuvodozu
