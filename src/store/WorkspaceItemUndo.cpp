#include "store/WorkspaceItemUndo.h"

#include "model/Texts.h"
#include "store/FolderLists.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoredDate.h"
#include "store/UndoSentences.h"
#include "store/WorkspaceItem.h"
#include "store/WorkspaceMoves.h"

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kFolders = u"vuvodozu"_s;
const QString kWorkspace = u"workspace"_s;
const QString kFolderGone = u"That folder is gone."_s;
const QString kItemGone = u"That item is gone."_s;
const QString kDidNotWork = u"That didn't work."_s;
const QString &kNothingRecorded = UndoSentences::nothingRecorded;
const QString &kFolderNoLonger = UndoSentences::folderNoLonger;
const QString &kItemNoLonger = UndoSentences::itemNoLonger;
const QString &kChangedAgain = UndoSentences::changedAgain;
const QString kInsideItself = u"A folder can't go inside itself or one of its own folders."_s;

QJsonObject withoutUnsavedLook(QJsonObject item)
{
    item.remove(u"updatedAt"_s);
    const QJsonValue canvas = item.value(u"canvas"_s);
    if (canvas.isObject()) {
        QJsonObject inner = canvas.toObject();
        inner.remove(u"view"_s);
        item.insert(u"canvas"_s, inner);
    }
    return item;
}

} // namespace

WorkspacePairs workspacePairs(const QJsonArray &workspace)
{
    WorkspacePairs pairs;
    for (const QJsonValue &value : workspace) {
        const QJsonObject item = value.toObject();
        if (const auto id = RecordReferences::textOf(item, "id"_L1))
            pairs.append({*id, RecordReferences::textOf(item, "parentId"_L1)});
    }
    return pairs;
}

QSet<QString> workspaceDescendants(const QString &rootId, const WorkspacePairs &pairs)
{
    QSet<QString> result;
    QSet<QString> frontier{rootId};
    while (!frontier.isEmpty()) {
        QSet<QString> next;
        for (const auto &[id, parent] : pairs) {
            if (parent && frontier.contains(*parent) && id != rootId && !result.contains(id))
                next.insert(id);
        }
        result.unite(next);
        frontier = next;
    }
    return result;
}

bool workspaceItemsMatch(const QJsonObject &first, const QJsonObject &second)
{
    return withoutUnsavedLook(first) == withoutUnsavedLook(second);
}

WorkspaceChange changeWorkspace(Store &store, const QString &marfoldId, const QString &summary,
                                const WorkspaceBody &body)
{
    if (auto refusal = store.editRefusal(marfoldId))
        return {std::nullopt, refusal};
    auto result = std::make_shared<WorkspaceChange>();
    const bool kept = store.tryChange([&store, marfoldId, summary, body, result](QJsonObject &tree) {
        *result = {};
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject()) {
            result->refusal = kFolderGone;
            return;
        }
        QJsonObject data = dataValue.toObject();
        QJsonArray folders = data.value(kFolders).toArray();
        const qsizetype index = RecordReferences::indexOfId(folders, marfoldId);
        if (index < 0) {
            result->refusal = kFolderGone;
            return;
        }
        QJsonObject folder = folders.at(index).toObject();
        QJsonArray workspace = folder.value(kWorkspace).toArray();
        std::pair<QString, std::optional<QJsonObject>> touched;
        try {
            touched = body(workspace);
        } catch (const WorkspaceRefusal &refusal) {
            result->refusal = refusal.why;
            return;
        } catch (const std::exception &) {
            result->refusal = kDidNotWork;
            return;
        }
        const auto after = RecordReferences::objectWithId(workspace, touched.first);
        if (!after) {
            result->refusal = kItemGone;
            return;
        }
        folder.insert(kWorkspace, workspace);
        folders.replace(index, folder);
        data.insert(kFolders, folders);
        QJsonObject undo{{u"how"_s, u"wsItem"_s}, {u"list"_s, kFolders}, {u"id"_s, marfoldId},
                         {u"item"_s, touched.first}, {u"after"_s, *after}};
        if (touched.second)
            undo.insert(u"before"_s, *touched.second);
        store.makeAuditEntry(summary, std::nullopt, u"marfold"_s, marfoldId, undo, kWorkspaceUndoLimit, true, data);
        FolderLists::markStructureEdit(data);
        result->entryId = data.value(u"audit"_s).toArray().first().toObject().value(u"id"_s).toString();
        tree.insert(u"data"_s, data);
    });
    if (result->refusal)
        return {std::nullopt, result->refusal};
    if (!kept)
        return {std::nullopt, store.problem().value_or(kDidNotWork)};
    return *result;
}

WorkspaceChange editWorkspaceItem(Store &store, const QString &marfoldId, const QString &itemId,
                                  const QString &summary, const WorkspaceItemMutation &mutation)
{
    // The stamp is taken once, so a replay of the edit writes the same text.
    const QString now = storedDateTimeText(store.now());
    return changeWorkspace(store, marfoldId, summary, [itemId, mutation, now](QJsonArray &workspace) {
        const qsizetype index = RecordReferences::indexOfId(workspace, itemId);
        if (index < 0)
            throw WorkspaceRefusal{kItemGone};
        QJsonObject item = workspace.at(index).toObject();
        const QJsonObject before = item;
        if (auto refusal = mutation(item, workspace))
            throw WorkspaceRefusal{*refusal};
        item.insert(u"updatedAt"_s, now);
        workspace.replace(index, item);
        return std::pair<QString, std::optional<QJsonObject>>{itemId, before};
    });
}

std::optional<QString> renameItem(Store &store, const QString &marfoldId, const QString &itemId, const QString &title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return u"Give it a name."_s;
    const auto item = store.workspaceItem(marfoldId, itemId);
    if (!item)
        return kItemGone;
    if (trimmed == item->title)
        return std::nullopt;
    const QString summary = u"Renamed "_s + quoted(item->title) + u" to "_s + quoted(trimmed);
    return editWorkspaceItem(store, marfoldId, itemId, summary, [trimmed](QJsonObject &object, const QJsonArray &) {
               object.insert(u"title"_s, trimmed);
               return std::optional<QString>();
           }).refusal;
}

std::optional<QString> moveItem(Store &store, const QString &marfoldId, const QString &itemId,
                                         const std::optional<QString> &folderId)
{
    const auto item = store.workspaceItem(marfoldId, itemId);
    if (!item)
        return kItemGone;
    if (item->parentId == folderId)
        return std::nullopt;
    QString destination = u"the top level"_s;
    if (folderId) {
        const auto folder = store.workspaceItem(marfoldId, *folderId);
        if (!folder || folder->kind != u"folder")
            return kFolderGone;
        destination = quoted(folder->title);
    }
    const QString summary = u"Moved "_s + quoted(item->title) + u" to "_s + destination;
    return editWorkspaceItem(store, marfoldId, itemId, summary,
                             [itemId, folderId](QJsonObject &object, const QJsonArray &workspace) -> std::optional<QString> {
                                 if (!folderId) {
                                     object.remove(u"parentId"_s);
                                     return std::nullopt;
                                 }
                                 if (*folderId == itemId
                                     || workspaceDescendants(itemId, workspacePairs(workspace)).contains(*folderId))
                                     return kInsideItself;
                                 object.insert(u"parentId"_s, *folderId);
                                 return std::nullopt;
                             })
        .refusal;
}

std::optional<QString> undoWorkspaceItem(const QJsonObject &record, QJsonArray &vuvodozu)
{
    const auto marfoldId = RecordReferences::textOf(record, "id"_L1);
    const auto itemId = RecordReferences::textOf(record, "item"_L1);
    const QJsonValue after = record.value(u"after"_s);
    if (!marfoldId || !itemId || !after.isObject())
        return kNothingRecorded;
    const qsizetype folderIndex = RecordReferences::indexOfId(vuvodozu, *marfoldId);
    if (folderIndex < 0)
        return kFolderNoLonger;
    QJsonObject folder = vuvodozu.at(folderIndex).toObject();
    QJsonArray workspace = folder.value(kWorkspace).toArray();
    const qsizetype index = RecordReferences::indexOfId(workspace, *itemId);
    if (index < 0)
        return kItemNoLonger;
    const QJsonObject current = workspace.at(index).toObject();
    if (!workspaceItemsMatch(current, after.toObject()))
        return kChangedAgain;

    const QJsonValue before = record.value(u"before"_s);
    if (before.isObject()) {
        QJsonObject restored = before.toObject();
        // Scrolling and zooming since are kept: they are not what is undone.
        const QJsonValue currentCanvas = current.value(u"canvas"_s);
        const QJsonValue restoredCanvas = restored.value(u"canvas"_s);
        if (restoredCanvas.isObject() && currentCanvas.isObject() && currentCanvas.toObject().contains(u"view"_s)) {
            QJsonObject canvas = restoredCanvas.toObject();
            canvas.insert(u"view"_s, currentCanvas.toObject().value(u"view"_s));
            restored.insert(u"canvas"_s, canvas);
        }
        workspace.replace(index, restored);
    } else {
        workspace.removeAt(index);
    }
    folder.insert(kWorkspace, workspace);
    vuvodozu.replace(folderIndex, folder);
    return std::nullopt;
}

bool isWorkspaceUndoRecord(const QJsonObject &undo)
{
    const QJsonValue how = undo.value(u"how"_s);
    return how == QJsonValue(u"wsItem"_s) || how == QJsonValue(u"wsMove"_s);
}

std::optional<QString> putBackWorkspaceRecord(const QJsonObject &undo, QJsonObject &data)
{
    const auto list = RecordReferences::textOf(undo, "list"_L1);
    if (!list)
        return kNothingRecorded;
    QJsonArray records = data.value(*list).toArray();
    const auto refusal = undo.value(u"how"_s) == QJsonValue(u"wsMove"_s) ? undoWorkspaceMoveRecord(undo, records)
                                                                          : undoWorkspaceItem(undo, records);
    if (refusal)
        return refusal;
    data.insert(*list, records);
    return std::nullopt;
}

void installWorkspaceItemUndo(Store &store)
{
    auto &handlers = store.undoHandlers();
    const auto check = [](const Store &owner, const QJsonObject &entry) {
        QJsonObject data = owner.raw().value(u"data"_s).toObject();
        if (auto refusal = putBackWorkspaceRecord(entry.value(u"undo"_s).toObject(), data))
            return std::optional(Store::UndoDecision::refused(*refusal));
        return std::optional(Store::UndoDecision::canUndo());
    };
    const auto putBack = [](Store &owner, const QJsonObject &entry) {
        const QString entryId = entry.value(u"id"_s).toString();
        auto refusal = std::make_shared<std::optional<QString>>();
        const bool kept = owner.tryChange([&owner, entry, entryId, refusal](QJsonObject &tree) {
            QJsonObject data = tree.value(u"data"_s).toObject();
            if ((*refusal = putBackWorkspaceRecord(entry.value(u"undo"_s).toObject(), data)))
                return;
            owner.recordPutBack(entryId, entry, data);
            tree.insert(u"data"_s, data);
        });
        if (*refusal)
            return std::optional(Store::UndoPutBack{*refusal});
        if (!kept)
            return std::optional(Store::UndoPutBack{owner.problem().value_or(kNothingRecorded)});
        return std::optional(Store::UndoPutBack{});
    };
    for (const QString &how : {u"wsItem"_s, u"wsMove"_s}) {
        handlers.checkByHow.insert(how, check);
        handlers.undoByHow.insert(how, putBack);
    }
}

} // namespace vuvodozu
