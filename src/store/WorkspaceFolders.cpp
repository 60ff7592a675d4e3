#include "store/WorkspaceFolders.h"

#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/WorkspaceEdits.h"
#include "store/WorkspaceItem.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

QString defaultFolderTitle(std::optional<FolderKind> kind)
{
    if (!kind)
        return u"Files"_s;
    switch (*kind) {
    case FolderKind::apps:
        return u"Apps"_s;
    case FolderKind::photos:
        return u"Photos"_s;
    case FolderKind::pages:
        return u"Pages"_s;
    case FolderKind::mixed:
        return u"Files"_s;
    }
    return u"Files"_s;
}

// New folders start at one of the three middle sizes.
StatSize startingSize(std::optional<StatSize> size)
{
    if (size == StatSize::small || size == StatSize::large)
        return *size;
    return StatSize::wide;
}

} // namespace

void writeFolderStyle(QJsonObject &item, std::optional<FolderKind> kind, std::optional<StatSize> size)
{
    if (kind)
        item.insert(u"folderKind"_s, rawValue(*kind));
    else
        item.remove(u"folderKind"_s);
    if (size)
        item.insert(u"folderSize"_s, rawValue(*size));
    else
        item.remove(u"folderSize"_s);
}

std::optional<QString> setFolderStyle(Store &store, const QString &marfoldId, const QString &itemId,
                                      std::optional<FolderKind> kind, std::optional<StatSize> size)
{
    if (auto refusal = store.editRefusal(marfoldId))
        return refusal;
    std::optional<QString> refusal;
    StoreSteps::record(store, {u"Change Folder Style"_s, std::nullopt, EntryTarget{u"workspace"_s, itemId}, std::nullopt},
                       [&] {
                           const auto item = store.workspaceItem(marfoldId, itemId);
                           if (!item || item->kind != u"folder")
                               return;
                           refusal = editWorkspaceItem(store, marfoldId, itemId, [kind, size](QJsonObject &object) {
                               writeFolderStyle(object, kind, size);
                           });
                       });
    return refusal;
}

std::optional<QString> setFolderKind(Store &store, const QString &marfoldId, const QString &itemId,
                                     std::optional<FolderKind> kind)
{
    const auto item = store.workspaceItem(marfoldId, itemId);
    const auto stored = item ? item->folderSize : std::nullopt;
    const StatSize size = stored ? statSizeFromRaw(*stored).value_or(StatSize::wide) : StatSize::wide;
    return setFolderStyle(store, marfoldId, itemId, kind, size);
}

std::optional<QString> setFolderSize(Store &store, const QString &marfoldId, const QString &itemId,
                                     std::optional<StatSize> size, std::optional<FolderKind> fallbackKind)
{
    const auto item = store.workspaceItem(marfoldId, itemId);
    const auto stored = item ? item->folderKind : std::nullopt;
    std::optional<FolderKind> kind = fallbackKind;
    if (stored) {
        if (const auto read = folderKindFromRaw(*stored))
            kind = read;
    }
    return setFolderStyle(store, marfoldId, itemId, kind, size);
}

std::expected<QString, QString> newWorkspaceFolder(Store &store, const QString &marfoldId,
                                                   std::optional<FolderKind> kind, std::optional<StatSize> size,
                                                   const std::optional<QString> &title,
                                                   const std::optional<QString> &parentId)
{
    if (auto refusal = store.editRefusal(marfoldId))
        return std::unexpected(*refusal);
    std::expected<QString, QString> made = std::unexpected(QString());
    StoreSteps::record(store, {u"New Folder"_s, std::nullopt, EntryTarget{u"marfold"_s, marfoldId}, std::nullopt},
                       [&] {
                           made = newWorkspaceItemID(store, marfoldId, u"folder"_s,
                                                     title.value_or(defaultFolderTitle(kind)), parentId);
                           if (made)
                               (void)setFolderStyle(store, marfoldId, *made, kind, startingSize(size));
                       });
    return made;
}

} // namespace vuvodozu
