#include "store/FolderTexts.h"

#include "store/FolderLists.h"
#include "store/Marfold.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/StoredDate.h"
#include "store/Trash.h"
#include "store/WorkspaceEdits.h"
#include "store/WorkspaceItem.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kWorkspace = u"workspace"_s;

QString presentText(const Marfold &folder, const QString &key)
{
    if (key == u"subtitle")
        return folder.subtitle.value_or(QString());
    if (key == u"summary")
        return folder.summary.value_or(QString());
    if (key == u"status")
        return folder.status.value_or(QString());
    return folder.notes.value_or(QString());
}

FolderEditOutcome outcomeOf(const std::expected<QString, QString> &written)
{
    if (!written)
        return {std::nullopt, written.error()};
    return {*written, std::nullopt};
}

bool isText(const QJsonObject &object, QLatin1StringView key)
{
    return object.value(key).isString();
}

// The item and every item under it, at any depth; a stored cycle ends the walk.
QSet<QString> itemWithDescendants(const QString &itemId, const QJsonArray &workspace)
{
    QSet<QString> collected{itemId};
    for (bool grew = true; grew;) {
        grew = false;
        for (const QJsonValue &value : workspace) {
            const QJsonObject item = value.toObject();
            const QJsonValue id = item.value(u"id"_s);
            const QJsonValue parent = item.value(u"parentId"_s);
            if (id.isString() && parent.isString() && collected.contains(parent.toString())
                && !collected.contains(id.toString())) {
                collected.insert(id.toString());
                grew = true;
            }
        }
    }
    return collected;
}

} // namespace

FolderEditOutcome editMarfoldTexts(Store &store, const QString &folderId, const QMap<QString, QString> &texts)
{
    const auto folder = store.marfold(folderId);
    if (!folder)
        return {};
    // QMap keeps its keys in ascending order.
    QMap<QString, QString> changed;
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        static const QStringList kTexts{u"subtitle"_s, u"summary"_s, u"status"_s, u"notes"_s};
        if (!kTexts.contains(it.key()))
            continue;
        const QString text = it.value().trimmed();
        if (text != presentText(*folder, it.key()))
            changed.insert(it.key(), text);
    }
    if (changed.isEmpty())
        return {};

    FolderLists::FolderEdit edit;
    edit.folderId = folderId;
    edit.keys = changed.keys();
    edit.summary = u"Edited folder: "_s + folder->name;
    edit.target = EntryTarget{u"marfold"_s, folderId};
    edit.edit = [changed](QJsonObject &record) -> std::optional<QString> {
        for (auto it = changed.begin(); it != changed.end(); ++it) {
            if (it.value().isEmpty())
                record.remove(it.key());
            else
                record.insert(it.key(), it.value());
        }
        return std::nullopt;
    };
    return outcomeOf(FolderLists::editMarfoldRecords(store, edit));
}

WorkspaceLinkOutcome addLinkToWorkspace(Store &store, const QString &folderId, const QString &title,
                                        const QJsonObject &external, const std::optional<QString> &parentId,
                                        const std::optional<QString> &icon)
{
    const QString name = title.trimmed();
    if (name.isEmpty())
        return {std::nullopt, std::nullopt, u"Give it a name."_s};
    if (!isText(external, "url"_L1) || !isText(external, "serviceId"_L1))
        return {std::nullopt, std::nullopt, u"Nothing to link to."_s};

    const QString itemId = store.newID(u"ext");
    const QString now = storedDateTimeText(store.now());
    QJsonObject item{{u"id"_s, itemId},   {u"kind"_s, u"external"_s}, {u"title"_s, name},
                     {u"createdAt"_s, now}, {u"updatedAt"_s, now},     {u"external"_s, external}};
    if (parentId)
        item.insert(u"parentId"_s, *parentId);
    if (icon)
        item.insert(u"icon"_s, *icon);

    FolderLists::FolderEdit edit;
    edit.folderId = folderId;
    edit.keys = {kWorkspace};
    edit.summary = u"Added to workspace: "_s + name;
    edit.target = EntryTarget{u"marfold"_s, folderId};
    edit.edit = [item](QJsonObject &folder) -> std::optional<QString> {
        QJsonArray workspace = folder.value(kWorkspace).toArray();
        workspace.append(item);
        folder.insert(kWorkspace, workspace);
        return std::nullopt;
    };
    const auto written = FolderLists::editMarfoldRecords(store, edit);
    if (!written)
        return {std::nullopt, std::nullopt, written.error()};
    return {itemId, *written, std::nullopt};
}

std::optional<QString> updateWorkspaceLink(Store &store, const QString &folderId, const QString &itemId,
                                           const std::optional<QString> &title, const QJsonObject &externalValues)
{
    const auto item = store.workspaceItem(folderId, itemId);
    if (!item)
        return std::nullopt;
    const QString newTitle = title.value_or(QString()).trimmed();
    const bool titleChanged = !newTitle.isEmpty() && newTitle != item->title;
    const QJsonValue bookmark = externalValues.value(u"bookmark"_s);
    const std::optional<QString> storedBookmark = item->external ? item->external->bookmark : std::nullopt;
    const bool bookmarkChanged = bookmark.isString() && storedBookmark != std::optional(bookmark.toString());
    if (!titleChanged && !bookmarkChanged)
        return std::nullopt;

    if (auto refusal = store.editRefusal(folderId))
        return refusal;
    std::optional<QString> refusal;
    StoreSteps::record(store, {u"Edit Link"_s, std::nullopt, EntryTarget{kWorkspace, itemId}, std::nullopt}, [&] {
        refusal = editWorkspaceItem(store, folderId, itemId, [newTitle, externalValues](QJsonObject &raw) {
            if (!newTitle.isEmpty())
                raw.insert(u"title"_s, newTitle);
            QJsonObject external = raw.value(u"external"_s).toObject();
            for (auto it = externalValues.begin(); it != externalValues.end(); ++it)
                external.insert(it.key(), it.value());
            raw.insert(u"external"_s, external);
        });
    });
    return refusal;
}

FolderEditOutcome moveToTrash(Store &store, const QString &folderId, const QString &itemId)
{
    const auto item = store.workspaceItem(folderId, itemId);
    const QString title = item ? item->title : u"item"_s;
    const QDateTime now = store.now();

    FolderLists::FolderEdit edit;
    edit.folderId = folderId;
    edit.keys = {kWorkspace};
    edit.summary = u"Moved to Trash: "_s + title;
    edit.target = EntryTarget{u"marfold"_s, folderId};
    edit.extraUndo = QJsonObject{{u"trashItem"_s, itemId}};
    edit.dataEdit = [&store, folderId, itemId, now](QJsonObject &folder, QJsonObject &data) -> std::optional<QString> {
        const QJsonArray workspace = folder.value(kWorkspace).toArray();
        const QSet<QString> collected = itemWithDescendants(itemId, workspace);
        QJsonArray kept;
        QList<std::pair<qint64, QJsonObject>> removed;
        for (qsizetype index = 0; index < workspace.size(); ++index) {
            const QJsonObject node = workspace.at(index).toObject();
            const QJsonValue id = node.value(u"id"_s);
            if (id.isString() && collected.contains(id.toString()))
                removed.append({index, node});
            else
                kept.append(workspace.at(index));
        }
        // Items left under a parent that is gone are not this item: taking
        // them without it would leave nothing in the Trash to put back.
        const bool itemFound = std::any_of(removed.begin(), removed.end(), [&itemId](const auto &pair) {
            return pair.second.value(u"id"_s) == QJsonValue(itemId);
        });
        if (!itemFound)
            return u"That item is gone."_s;
        folder.insert(kWorkspace, kept);
        const QJsonValue name = folder.value(u"name"_s);
        trashWorkspaceItem(store, data, folderId, name.isString() ? std::optional(name.toString()) : std::nullopt,
                           itemId, removed, now);
        return std::nullopt;
    };
    return outcomeOf(FolderLists::editMarfoldRecords(store, edit));
}

} // namespace vuvodozu
