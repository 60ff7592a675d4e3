#pragma once

// One node of a marfold's workspace: a folder, page, canvas, board, tracker,
// file or link. The workspace is a flat list; an item lies in the folder whose
// id its "parentId" names, or at the top level without one.
//
// Reading checks types only: "kind" may be any text, and any mix of content
// fields is read and written back as stored. A "parentId" naming no folder is
// kept as it is. No key is tolerant: a wrong type, or a nested page block,
// canvas or board that fails, fails the item.

#include "model/PageEventInfo.h"
#include "store/CanvasContent.h"
#include "store/PageBlock.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace vuvodozu {

// What an "external" item points to: a file ("serviceId" "file"), a plain web
// address ("web") or an item of an outside service (that service's id).
// Further keys of the stored object are not read; they stay in the raw tree.
struct WorkspaceExternal
{
    QString serviceId;
    QString url;
    // For a file "cloud" or "linked"; for a service link, the kind of resource.
    std::optional<QString> resourceKind;
    // A saved bookmark of a linked disk file, to find it after it moved.
    std::optional<QString> bookmark;
    std::optional<QString> account;

    static WorkspaceExternal fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const WorkspaceExternal &, const WorkspaceExternal &) = default;
};

struct WorkspaceItem
{
    QString id;
    QString kind; // "folder", "page", "canvas", "board", "tracker", "external", "url", or any other text
    QString title;
    std::optional<QString> parentId;
    std::optional<WorkspaceExternal> external;
    std::optional<QString> createdAt; // date-time text
    std::optional<QString> updatedAt; // date-time text
    std::optional<QString> icon;      // one emoji; absent shows the kind's icon
    std::optional<bool> navigationPinned;
    std::optional<QList<PageBlock>> page; // absent and empty are different
    std::optional<CanvasBoard> canvas;
    std::optional<BoardContent> board;
    std::optional<PageStyle> style;
    // A FolderKind raw value; other texts are kept and count as absent.
    std::optional<QString> folderKind;
    // A StatSize raw value; other texts are kept and count as absent.
    std::optional<QString> folderSize;

    static WorkspaceItem fromJson(const QJsonValue &value);
    // "id", "kind" and "title" always; every other key only when present.
    QJsonObject toJson() const;

    friend bool operator==(const WorkspaceItem &, const WorkspaceItem &) = default;
};

} // namespace vuvodozu
