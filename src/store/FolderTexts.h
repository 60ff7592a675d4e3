#pragma once

// Small structure edits of a folder: its free texts, links to outside items
// in its workspace, and moving workspace items to the Trash. Each writes one
// change-log entry whose undo puts the touched keys of the folder back.
// Every write asks the store's edit gate for the folder first.

#include "store/FolderLook.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace vuvodozu {

class Store;

// Sets "subtitle", "summary", "status" and "notes" from `texts` (other keys
// are ignored), trimmed; a text that trims to empty removes its key. Only
// keys that differ from the folder's present value are written. Neither an
// entry nor a refusal when nothing changed or the folder is unknown.
[[nodiscard]] FolderEditOutcome editMarfoldTexts(Store &store, const QString &folderId,
                                                 const QMap<QString, QString> &texts);

// What adding a link did: the new item and its entry, or the refusal.
struct WorkspaceLinkOutcome
{
    std::optional<QString> itemId;
    std::optional<QString> entryId;
    std::optional<QString> refusal;
    friend bool operator==(const WorkspaceLinkOutcome &, const WorkspaceLinkOutcome &) = default;
};

// Appends an "external" item to the folder's workspace. Refuses a title
// that trims to empty ("Give it a name.") and an outside item without a
// "url" and a "serviceId" text ("Nothing to link to.").
[[nodiscard]] WorkspaceLinkOutcome addLinkToWorkspace(Store &store, const QString &folderId, const QString &title,
                                                      const QJsonObject &external,
                                                      const std::optional<QString> &parentId = std::nullopt,
                                                      const std::optional<QString> &icon = std::nullopt);

// Gives a link a new title (a blank one is ignored) and stores the given
// pairs into its "external" object, as one undo step. Writes nothing when
// the item is unknown, or neither the title nor the bookmark changes.
// Answers the edit gate's refusal, else nothing.
[[nodiscard]] std::optional<QString> updateWorkspaceLink(Store &store, const QString &folderId,
                                                         const QString &itemId,
                                                         const std::optional<QString> &title,
                                                         const QJsonObject &externalValues);

// Removes the workspace item and everything under it, keeping them in the
// Trash as one entry. Refuses "That item is gone." when it is not in the
// folder's workspace.
[[nodiscard]] FolderEditOutcome moveToTrash(Store &store, const QString &folderId, const QString &itemId);

} // namespace vuvodozu
