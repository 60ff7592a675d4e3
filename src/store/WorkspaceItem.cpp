#include "store/WorkspaceItem.h"

#include "store/JsonRead.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

WorkspaceExternal WorkspaceExternal::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    WorkspaceExternal external;
    external.serviceId = r.required<QString>("serviceId"_L1);
    external.url = r.required<QString>("url"_L1);
    external.resourceKind = r.strict<QString>("resourceKind"_L1);
    external.bookmark = r.strict<QString>("bookmark"_L1);
    external.account = r.strict<QString>("account"_L1);
    return external;
}

QJsonObject WorkspaceExternal::toJson() const
{
    json::ObjectWriter w;
    w.put("serviceId"_L1, serviceId);
    w.put("url"_L1, url);
    w.put("resourceKind"_L1, resourceKind);
    w.put("bookmark"_L1, bookmark);
    w.put("account"_L1, account);
    return w.take();
}

WorkspaceItem WorkspaceItem::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    WorkspaceItem item;
    item.id = r.required<QString>("id"_L1);
    item.kind = r.required<QString>("kind"_L1);
    item.title = r.required<QString>("title"_L1);
    item.parentId = r.strict<QString>("parentId"_L1);
    item.external = r.strict<WorkspaceExternal>("external"_L1);
    item.createdAt = r.strict<QString>("createdAt"_L1);
    item.updatedAt = r.strict<QString>("updatedAt"_L1);
    item.icon = r.strict<QString>("icon"_L1);
    item.navigationPinned = r.strict<bool>("navigationPinned"_L1);
    item.page = r.strict<QList<PageBlock>>("page"_L1);
    item.canvas = r.strict<CanvasBoard>("canvas"_L1);
    item.board = r.strict<BoardContent>("board"_L1);
    item.style = r.strict<PageStyle>("style"_L1);
    item.folderKind = r.strict<QString>("folderKind"_L1);
    item.folderSize = r.strict<QString>("folderSize"_L1);
    return item;
}

QJsonObject WorkspaceItem::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("kind"_L1, kind);
    w.put("title"_L1, title);
    w.put("parentId"_L1, parentId);
    w.put("external"_L1, external);
    w.put("createdAt"_L1, createdAt);
    w.put("updatedAt"_L1, updatedAt);
    w.put("icon"_L1, icon);
    w.put("navigationPinned"_L1, navigationPinned);
    w.put("page"_L1, page);
    w.put("canvas"_L1, canvas);
    w.put("board"_L1, board);
    w.put("style"_L1, style);
    w.put("folderKind"_L1, folderKind);
    w.put("folderSize"_L1, folderSize);
    return w.take();
}

} // namespace vuvodozu
