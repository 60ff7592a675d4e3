#pragma once

// The kind and size of a workspace folder's card, and new folders made with
// them. Each call is one undo step; inside a step already open (or a quiet
// group) it joins that step, so a new folder and its style undo together.
//
// A missing folder, item, or an item that is not a folder changes nothing.

#include "model/Category.h"
#include "model/StatSize.h"

#include <QJsonObject>
#include <QString>

#include <expected>
#include <optional>

namespace vuvodozu {

class Store;

// "folderKind" and "folderSize" by name; none removes the key.
void writeFolderStyle(QJsonObject &item, std::optional<FolderKind> kind, std::optional<StatSize> size);

// Nothing when done or nothing to change; else the edit gate's refusal.
[[nodiscard]] std::optional<QString> setFolderStyle(Store &store, const QString &marfoldId, const QString &itemId,
                                                    std::optional<FolderKind> kind, std::optional<StatSize> size);
// Keeps the stored size; an unreadable or missing one becomes "wide".
[[nodiscard]] std::optional<QString> setFolderKind(Store &store, const QString &marfoldId, const QString &itemId,
                                                   std::optional<FolderKind> kind);
// Keeps the stored kind; an unreadable or missing one becomes `fallbackKind`.
[[nodiscard]] std::optional<QString> setFolderSize(Store &store, const QString &marfoldId, const QString &itemId,
                                                   std::optional<StatSize> size,
                                                   std::optional<FolderKind> fallbackKind);

// A new folder item titled `title` or after its kind ("Files" without one),
// sized small, wide or large (anything else: wide). The new id only when
// the folder was written; otherwise the refusal.
[[nodiscard]] std::expected<QString, QString> newWorkspaceFolder(Store &store, const QString &marfoldId,
                                                                 std::optional<FolderKind> kind,
                                                                 std::optional<StatSize> size,
                                                                 const std::optional<QString> &title,
                                                                 const std::optional<QString> &parentId);

} // namespace vuvodozu
