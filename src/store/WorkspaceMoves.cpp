#include "store/WorkspaceMoves.h"

#include "model/Texts.h"
#include "store/FolderLists.h"
#include "store/Marfold.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoredDate.h"
#include "store/TaskAttachments.h"
#include "store/UndoSentences.h"
#include "store/WorkspaceItem.h"
#include "store/WorkspaceItemUndo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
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
const QString kFilesRoot = u"soubory/"_s;
const QString kLinkScheme = u"vuvodozu-file:"_s;

// The relative path inside a file link; none for other links.
std::optional<QString> fileLinkPath(const QString &link)
{
    if (!link.startsWith(kLinkScheme))
        return std::nullopt;
    const QString path = QUrl::fromPercentEncoding(link.mid(kLinkScheme.size()).toUtf8());
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

// A stored path must name a file below the data folder by plain names only:
// a link must never reach, or copy, anything else on the disk.
bool isPlainRelativePath(const QString &relativePath)
{
    if (relativePath.startsWith(u'/') || relativePath.contains(u'\\'))
        return false;
    const QStringList parts = relativePath.split(u'/');
    return std::none_of(parts.begin(), parts.end(),
                        [](const QString &part) { return part.isEmpty() || part == u"." || part == u".."; });
}

// Links inside the data folder may still lead out of it.
bool resolvesInside(const QString &dataFolder, const QString &relativePath)
{
    const QString root = QFileInfo(dataFolder).canonicalFilePath();
    const QString resolved = QFileInfo(QDir(dataFolder).filePath(relativePath)).canonicalFilePath();
    return !root.isEmpty() && !resolved.isEmpty() && resolved.startsWith(root + u'/');
}

QString freeFileName(const QDir &folder, const QString &name)
{
    if (!folder.exists(name))
        return name;
    const QFileInfo info(name);
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int number = 2;; ++number) {
        const QString candidate = stem + u' ' + QString::number(number) + suffix;
        if (!folder.exists(candidate))
            return candidate;
    }
}

// Copies the file into the folder (made when needed) under a free name;
// the copy's path relative to the data folder, or the error.
std::expected<QString, QString> copyIntoFolder(const QString &source, const QString &folderPath,
                                               const QString &dataFolder)
{
    QDir data(dataFolder);
    if (!data.mkpath(folderPath))
        return std::unexpected(u"The folder could not be made."_s);
    const QDir folder(data.filePath(folderPath));
    const QString name = freeFileName(folder, QFileInfo(source).fileName());
    QFile file(source);
    if (!file.copy(folder.filePath(name)))
        return std::unexpected(file.errorString());
    QFile::setPermissions(folder.filePath(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return folderPath + u'/' + name;
}

QJsonObject sideRecord(const QString &marfoldId, const QString &key, const QJsonArray &value)
{
    return QJsonObject{{u"how"_s, u"wsMove"_s}, {u"list"_s, kFolders}, {u"id"_s, marfoldId}, {key, value}};
}

} // namespace

std::expected<QHash<QString, QString>, QString> copyFilesForWorkspaceMove(Store &store, const QSet<QString> &itemIds,
                                                                          const QString &sourceId,
                                                                          const QString &destinationId)
{
    const QJsonArray workspace = store.marfoldWorkspace(sourceId);
    const WorkspacePairs pairs = workspacePairs(workspace);
    QSet<QString> moving = itemIds;
    for (const QString &id : itemIds)
        moving.unite(workspaceDescendants(id, pairs));
    const QString dataFolder = QFileInfo(store.file()).absolutePath();
    const QString destination = kFilesRoot + marfoldFolderName(destinationId);

    QHash<QString, QString> links;
    for (const QJsonValue &value : workspace) {
        const QJsonObject item = value.toObject();
        const auto id = RecordReferences::textOf(item, "id"_L1);
        if (!id || !moving.contains(*id))
            continue;
        const auto url = RecordReferences::textOf(item.value(u"external"_s).toObject(), "url"_L1);
        if (!url || links.contains(*url))
            continue;
        const auto path = fileLinkPath(*url);
        if (!path || !path->startsWith(kFilesRoot))
            continue;
        const QString name = RecordReferences::textOf(item, "title"_L1).value_or(u"The file"_s);
        const QString absolute = QDir(dataFolder).filePath(*path);
        const QString outside = quoted(name) + u" isn't a file in this account's data folder, so it can't be moved."_s;
        if (!isPlainRelativePath(*path))
            return std::unexpected(outside);
        if (!QFileInfo::exists(absolute) && !QFileInfo(absolute).isSymLink())
            return std::unexpected(quoted(name) + u" isn't downloaded yet. Download it, then move it."_s);
        if (!resolvesInside(dataFolder, *path) || !QFileInfo(absolute).isFile())
            return std::unexpected(outside);
        const auto copied = copyIntoFolder(absolute, destination, dataFolder);
        if (!copied)
            return std::unexpected(u"Could not copy "_s + quoted(name) + u": "_s + copied.error());
        links.insert(*url, fileLinkText(*copied));
    }
    return links;
}

MovedWorkspaceNodes moveWorkspaceNodes(const QSet<QString> &itemIds, QJsonArray &source, QJsonArray &destination,
                                       const QString &now, const QHash<QString, QString> &links)
{
    for (const QString &id : itemIds) {
        if (RecordReferences::indexOfId(source, id) < 0)
            throw WorkspaceRefusal{kItemGone};
    }
    const WorkspacePairs pairs = workspacePairs(source);
    QSet<QString> below;
    for (const QString &id : itemIds)
        below.unite(workspaceDescendants(id, pairs));
    const QSet<QString> moving = QSet<QString>(itemIds).unite(below);
    for (const QJsonValue &value : destination) {
        if (const auto id = RecordReferences::textOf(value.toObject(), "id"_L1); id && moving.contains(*id))
            throw WorkspaceRefusal{u"Something with the same id is already in that folder."_s};
    }

    MovedWorkspaceNodes result;
    QJsonArray staying;
    for (qsizetype i = 0; i < source.size(); ++i) {
        QJsonObject item = source.at(i).toObject();
        const auto id = RecordReferences::textOf(item, "id"_L1);
        if (!id || !moving.contains(*id)) {
            staying.append(source.at(i));
            continue;
        }
        result.restore.append(QJsonObject{{u"at"_s, i}, {u"node"_s, item}});
        // Items below a chosen root keep their parent, so the tree arrives whole.
        if (itemIds.contains(*id) && !below.contains(*id)) {
            item.remove(u"parentId"_s);
            item.insert(u"updatedAt"_s, now);
        }
        QJsonObject external = item.value(u"external"_s).toObject();
        if (const auto url = RecordReferences::textOf(external, "url"_L1); url && links.contains(*url)) {
            external.insert(u"url"_s, links.value(*url));
            item.insert(u"external"_s, external);
        }
        result.moved.append(item);
    }
    source = staying;
    for (const QJsonValue &item : std::as_const(result.moved))
        destination.append(item);
    return result;
}

std::optional<QString> undoWorkspaceMoveRecord(const QJsonObject &record, QJsonArray &vuvodozu)
{
    const auto marfoldId = RecordReferences::textOf(record, "id"_L1);
    if (!marfoldId)
        return kNothingRecorded;
    const qsizetype folderIndex = RecordReferences::indexOfId(vuvodozu, *marfoldId);
    if (folderIndex < 0)
        return kFolderNoLonger;
    QJsonObject folder = vuvodozu.at(folderIndex).toObject();
    QJsonArray workspace = folder.value(kWorkspace).toArray();

    const QJsonValue remove = record.value(u"remove"_s);
    if (remove.isArray()) {
        QSet<QString> added;
        for (const QJsonValue &value : remove.toArray()) {
            const auto id = RecordReferences::textOf(value.toObject(), "id"_L1);
            const auto current = id ? RecordReferences::objectWithId(workspace, *id) : std::nullopt;
            if (!current)
                return kItemNoLonger;
            if (!workspaceItemsMatch(*current, value.toObject()))
                return kChangedAgain;
            added.insert(*id);
        }
        QJsonArray kept;
        for (const QJsonValue &value : std::as_const(workspace)) {
            const auto id = RecordReferences::textOf(value.toObject(), "id"_L1);
            if (!id || !added.contains(*id))
                kept.append(value);
        }
        workspace = kept;
    }

    const QJsonValue restore = record.value(u"restore"_s);
    if (!restore.isUndefined()) {
        struct Entry
        {
            std::optional<qint64> at;
            QJsonObject node;
        };
        QList<Entry> entries;
        for (const QJsonValue &value : restore.toArray()) {
            const QJsonObject entry = value.toObject();
            const QJsonValue node = entry.value(u"node"_s);
            const auto id = RecordReferences::textOf(node.toObject(), "id"_L1);
            if (!node.isObject() || !id)
                return kNothingRecorded;
            if (RecordReferences::indexOfId(workspace, *id) >= 0)
                return u"Something with that id exists again."_s;
            const QJsonValue at = entry.value(u"at"_s);
            entries.append({at.isDouble() ? std::optional<qint64>(at.toInteger()) : std::nullopt, node.toObject()});
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry &a, const Entry &b) { return a.at.value_or(0) < b.at.value_or(0); });
        for (const Entry &entry : std::as_const(entries)) {
            if (!entry.at) {
                workspace.append(entry.node);
                continue;
            }
            workspace.insert(std::clamp<qint64>(*entry.at, 0, workspace.size()), entry.node);
        }
    }

    folder.insert(kWorkspace, workspace);
    vuvodozu.replace(folderIndex, folder);
    return std::nullopt;
}

WorkspaceMoveResult moveWorkspaceItems(Store &store, const QSet<QString> &itemIds, const QString &sourceId,
                                       const QString &destinationId, const std::function<void()> &markSyncStale)
{
    if (itemIds.isEmpty() || sourceId == destinationId)
        return {};
    const auto source = store.marfold(sourceId);
    const auto destination = store.marfold(destinationId);
    if (!source || !destination)
        return {std::nullopt, kFolderGone};
    if (auto refusal = store.editRefusal(sourceId))
        return {std::nullopt, refusal};
    if (auto refusal = store.editRefusal(destinationId))
        return {std::nullopt, refusal};

    const auto links = copyFilesForWorkspaceMove(store, itemIds, sourceId, destinationId);
    if (!links)
        return {std::nullopt, links.error()};

    QString phrase = QString::number(itemIds.size()) + u" Workspace items"_s;
    if (itemIds.size() == 1) {
        QString title = u"Item"_s;
        for (const QJsonValue &value : store.marfoldWorkspace(sourceId)) {
            const QJsonObject item = value.toObject();
            if (itemIds.contains(item.value(u"id"_s).toString()) && item.value(u"id"_s).isString()) {
                title = item.value(u"title"_s).toString();
                break;
            }
        }
        phrase = quoted(title);
    }
    const QString now = storedDateTimeText(store.now());
    const QString group = store.newID(u"grp");
    const QString sourceName = source->name;
    const QString destinationName = destination->name;

    auto result = std::make_shared<WorkspaceMoveResult>();
    const QHash<QString, QString> fileLinks = *links;
    const bool kept = store.tryChange([&store, itemIds, sourceId, destinationId, now, group, phrase, sourceName,
                                       destinationName, fileLinks, result](QJsonObject &tree) {
        *result = {};
        const QJsonValue dataValue = tree.value(u"data"_s);
        const QJsonValue foldersValue = dataValue.toObject().value(kFolders);
        if (!dataValue.isObject() || !foldersValue.isArray()) {
            result->problem = kFolderGone;
            return;
        }
        QJsonObject data = dataValue.toObject();
        QJsonArray folders = foldersValue.toArray();
        const qsizetype from = RecordReferences::indexOfId(folders, sourceId);
        const qsizetype to = RecordReferences::indexOfId(folders, destinationId);
        if (from < 0 || to < 0) {
            result->problem = kFolderGone;
            return;
        }
        QJsonObject sourceFolder = folders.at(from).toObject();
        QJsonObject destinationFolder = folders.at(to).toObject();
        QJsonArray sourceItems = sourceFolder.value(kWorkspace).toArray();
        QJsonArray destinationItems = destinationFolder.value(kWorkspace).toArray();
        MovedWorkspaceNodes nodes;
        try {
            nodes = moveWorkspaceNodes(itemIds, sourceItems, destinationItems, now, fileLinks);
        } catch (const WorkspaceRefusal &refusal) {
            result->problem = refusal.why;
            return;
        } catch (const std::exception &) {
            result->problem = kDidNotWork;
            return;
        }
        sourceFolder.insert(kWorkspace, sourceItems);
        folders.replace(from, sourceFolder);
        destinationFolder.insert(kWorkspace, destinationItems);
        folders.replace(to, destinationFolder);
        data.insert(kFolders, folders);

        store.makeAuditEntry(u"Moved "_s + phrase + u" to "_s + quoted(destinationName), std::nullopt, u"marfold"_s,
                             sourceId, sideRecord(sourceId, u"restore"_s, nodes.restore), kWorkspaceUndoLimit, true,
                             data);
        FolderLists::markStructureEdit(data, group);
        store.makeAuditEntry(u"Added "_s + phrase + u" from "_s + quoted(sourceName), std::nullopt, u"marfold"_s,
                             destinationId, sideRecord(destinationId, u"remove"_s, nodes.moved), kWorkspaceUndoLimit,
                             true, data);
        FolderLists::markStructureEdit(data, group);
        result->entry = data.value(u"audit"_s).toArray().first().toObject().value(u"id"_s).toString();
        tree.insert(u"data"_s, data);
    });
    if (result->problem)
        return {std::nullopt, result->problem};
    if (!kept)
        return {std::nullopt, store.problem().value_or(kDidNotWork)};
    if (!fileLinks.isEmpty() && markSyncStale)
        markSyncStale();
    return *result;
}

} // namespace vuvodozu
