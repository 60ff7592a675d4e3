#include "store/AssignRecords.h"

#include "model/SourceKind.h"
#include "model/Texts.h"
#include "platform/DocumentStorage.h"
#include "store/ActionBundle.h"
#include "store/FolderLists.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/WorkTask.h"
#include "store/WorkspaceMoves.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kFolders = u"vuvodozu"_s;
const QString kOutsideFolders = u"externalFolders"_s;
const QString kFolderGone = u"That folder is gone."_s;
const QString kRecordGone = u"That record is gone."_s;
const QString kItemGone = u"That item is gone."_s;
const QString kDidNotWork = u"That didn't work."_s;
const QString kBankEverywhere = u"Bank accounts belong to every folder."_s;
const QString kWorkspaceNeedsFolder = u"Workspace items always live in a folder."_s;
const QString kRecordNeedsFolder = u"This record always lives in a folder."_s;
const QString kSameIdThere = u"Something with the same id is already in that folder."_s;
const QString kHasAttachments = u"This document has attachments stored with its folder. Move them out first."_s;
const QString kHasFiles = u"This document has files in its folder's file storage. Move them out first."_s;
const QString kNoFolder = u"No Folder"_s;

QString folderName(const Store &store, const std::optional<QString> &id)
{
    if (!id)
        return kNoFolder;
    const auto folder = store.marfold(*id);
    return folder ? folder->name : kNoFolder;
}

QString displayName(const QJsonObject &record, SourceKind kind)
{
    for (const QString &key : {u"label"_s, u"service"_s, u"name"_s}) {
        const QJsonValue value = record.value(key);
        if (value.isString())
            return value.toString();
    }
    return sourceTitle(kind);
}

// Task steps and plan items that need the document; a move would break them.
QStringList documentUsers(const Store &store, const SourceRef &ref)
{
    QStringList titles;
    const auto &state = store.state();
    if (ref.kind != SourceKind::document || !ref.marfoldId || !state)
        return titles;
    const auto names = [&](const std::optional<CarryDocument> &document) {
        return document && document->marfoldId == *ref.marfoldId && document->documentId == ref.id;
    };
    for (const WorkTask &task : state->data.tasks) {
        for (const TaskStep &step : task.steps.value_or(QList<TaskStep>{})) {
            if (names(step.documentRef))
                titles.append(task.title + u" › "_s + step.title);
        }
    }
    if (state->data.bundles) {
        for (const ActionBundle &bundle : *state->data.bundles) {
            for (const CarryItem &item : bundle.carry.value_or(QList<CarryItem>{})) {
                if (names(item.documentRef))
                    titles.append(bundle.title + u" › "_s + item.label);
            }
        }
    }
    return titles;
}

// One visible child folder: the exact name, else one that is the same name
// in composed form.
std::optional<QString> childFolder(const QString &parent, const QString &name)
{
    const QDir dir(parent);
    if (QFileInfo(dir.filePath(name)).isDir())
        return dir.filePath(name);
    const QString wanted = name.normalized(QString::NormalizationForm_C);
    for (const QString &entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.normalized(QString::NormalizationForm_C) == wanted)
            return dir.filePath(entry);
    }
    return std::nullopt;
}

std::optional<QString> outsideAssignment(const QJsonObject &data, const QString &key)
{
    std::optional<QString> found;
    for (const QJsonValue &value : data.value(kOutsideFolders).toArray()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(u"id"_s) == QJsonValue(key) && entry.value(u"marfoldId"_s).isString())
            found = entry.value(u"marfoldId"_s).toString();
    }
    return found;
}

QJsonObject folderUndo(const QString &folderId, const QJsonObject &before)
{
    return QJsonObject{{u"how"_s, u"field"_s}, {u"list"_s, kFolders}, {u"id"_s, folderId}, {u"before"_s, before}};
}

MarfoldAssignOutcome refused(const QString &problem)
{
    return {QString(), std::nullopt, problem};
}

} // namespace

std::optional<QString> currentMarfoldId(const MarfoldAssignTarget &target)
{
    if (const auto *workspace = std::get_if<WorkspaceAssign>(&target))
        return workspace->marfold;
    if (const auto *source = std::get_if<SourceAssign>(&target))
        return source->ref.marfoldId;
    const auto &outside = std::get<ExternalAssign>(target);
    if (outside.current && !outside.current->isEmpty())
        return outside.current;
    return std::nullopt;
}

bool isMovable(const MarfoldAssignTarget &target)
{
    if (const auto *workspace = std::get_if<WorkspaceAssign>(&target))
        return !workspace->items.isEmpty();
    if (const auto *source = std::get_if<SourceAssign>(&target))
        return source->ref.kind != SourceKind::bank && source->ref.marfoldId.has_value();
    return !std::get<ExternalAssign>(target).key.isEmpty();
}

size_t qHash(const MarfoldAssignTarget &target, size_t seed)
{
    const auto optionalHash = [](const std::optional<QString> &text) {
        return text ? ::qHash(*text) : size_t(0x9e37);
    };
    seed = qHashMulti(seed, target.index());
    if (const auto *workspace = std::get_if<WorkspaceAssign>(&target))
        return qHashMulti(seed, workspace->marfold, workspace->items);
    if (const auto *source = std::get_if<SourceAssign>(&target))
        return qHashMulti(seed, int(source->ref.kind), optionalHash(source->ref.marfoldId), source->ref.id);
    const auto &outside = std::get<ExternalAssign>(target);
    return qHashMulti(seed, outside.key, optionalHash(outside.current));
}

MarfoldAssignOutcome assign(Store &store, const MarfoldAssignTarget &target, const std::optional<QString> &destination)
{
    const QString name = folderName(store, destination);
    if (const auto *workspace = std::get_if<WorkspaceAssign>(&target)) {
        if (!destination)
            return refused(kWorkspaceNeedsFolder);
        const WorkspaceMoveResult moved = moveWorkspaceItems(store, workspace->items, workspace->marfold, *destination);
        if (moved.problem)
            return refused(*moved.problem);
        return {u"Moved to "_s + quoted(name), moved.entry, std::nullopt};
    }
    if (const auto *source = std::get_if<SourceAssign>(&target)) {
        if (!destination)
            return refused(kRecordNeedsFolder);
        const SourceMoveResult moved = moveSourceRecord(store, source->ref, *destination);
        if (moved.problem)
            return refused(*moved.problem);
        return {u"Moved to "_s + quoted(name), moved.entry, std::nullopt};
    }
    const auto &outside = std::get<ExternalAssign>(target);
    if (destination.value_or(QString()) == outside.current.value_or(QString()))
        return {};
    // A refused assignment must say why, never confirm a move that did not happen.
    const auto assigned = assignOutsideItem(store, outside.key, destination);
    if (!assigned)
        return refused(assigned.error());
    return {destination ? u"Assigned to "_s + quoted(name) : u"Removed from its folder"_s, std::nullopt, std::nullopt};
}

std::optional<QString> assignProblem(const Store &store, const MarfoldAssignTarget &target, const QString &destination)
{
    if (auto refusal = store.editRefusal(currentMarfoldId(target)))
        return refusal;
    if (auto refusal = store.editRefusal(destination))
        return refusal;
    if (!store.marfold(destination))
        return kFolderGone;
    return std::nullopt;
}

SourceMoveResult moveSourceRecord(Store &store, const SourceRef &ref, const QString &destination,
                                  const std::optional<QString> &foldersRoot)
{
    const auto refuse = [&](const QString &problem) { return SourceMoveResult{ref, std::nullopt, problem}; };
    if (ref.kind == SourceKind::bank || !ref.marfoldId)
        return refuse(kBankEverywhere);
    const QString from = *ref.marfoldId;
    if (from == destination)
        return {ref, std::nullopt, std::nullopt};
    const auto target = store.marfold(destination);
    const auto origin = store.marfold(from);
    if (!target || !origin)
        return refuse(kFolderGone);
    if (auto refusal = store.editRefusal(from))
        return refuse(*refusal);
    if (auto refusal = store.editRefusal(destination))
        return refuse(*refusal);

    const QString key = listKey(ref.kind);
    const auto originRecord = Store::rawRecord(kFolders, from, store.data());
    const QJsonArray originList = originRecord ? originRecord->value(key).toArray() : QJsonArray();
    const auto index = sourceRecordIndex(originList, ref.id);
    if (!index)
        return refuse(kRecordGone);
    QJsonObject record = originList.at(*index).toObject();

    if (const QStringList users = documentUsers(store, ref); !users.isEmpty())
        return refuse(u"Still used by "_s + users.join(u", "_s) + u". It stays where it is so that link keeps working."_s);
    if (ref.kind == SourceKind::document) {
        const QString root = foldersRoot.value_or(QFileInfo(store.file()).absoluteDir().filePath(u"slozky"_s));
        if (auto problem = documentMoveProblem(record, from, root))
            return refuse(*problem);
    }

    const QString newId =
        ref.id.startsWith(kLabelReference.toString()) ? store.newID(sourceIdPrefix(ref.kind)) : ref.id;
    record.insert(u"id"_s, newId);
    // Its place in the old folder's workspace means nothing in the new one.
    record.remove(u"workspaceFolder"_s);
    record.remove(u"groupId"_s);
    const QString title = displayName(record, ref.kind);
    const QString group = store.newID(u"grp");
    const QString recordRef = ref.id;
    const SourceKind kind = ref.kind;

    std::optional<QString> problem;
    std::optional<QString> entry;
    const bool kept = store.tryChange([&store, &problem, &entry, from, destination, key, recordRef, record, newId,
                                       title, group, kind](QJsonObject &tree) {
        problem.reset();
        entry.reset();
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray folders = data.value(kFolders).toArray();
        const qsizetype originAt = RecordReferences::indexOfId(folders, from);
        const qsizetype targetAt = RecordReferences::indexOfId(folders, destination);
        if (!tree.value(u"data"_s).isObject() || !data.value(kFolders).isArray() || originAt < 0 || targetAt < 0) {
            problem = kFolderGone;
            return;
        }
        QJsonObject origin = folders.at(originAt).toObject();
        QJsonObject target = folders.at(targetAt).toObject();
        const QJsonObject originBefore = Store::fieldSnapshot(origin, {key});
        QJsonArray originList = origin.value(key).toArray();
        const auto at = sourceRecordIndex(originList, recordRef);
        if (!at) {
            problem = kRecordGone;
            return;
        }
        QJsonArray targetList = target.value(key).toArray();
        if (sourceRecordIndex(targetList, newId)) {
            problem = kSameIdThere;
            return;
        }

        originList.removeAt(*at);
        origin.insert(key, originList);
        folders.replace(originAt, origin);
        data.insert(kFolders, folders);
        store.makeAuditEntry(u"Moved "_s + title + u" to "_s + quoted(target.value(u"name"_s).toString()), std::nullopt,
                             u"marfold"_s, from, folderUndo(from, originBefore), Store::kUndoSizeLimit, true, data);
        FolderLists::markStructureEdit(data, group);

        const QJsonObject targetBefore = Store::fieldSnapshot(target, {key});
        targetList.append(record);
        target.insert(key, targetList);
        folders.replace(targetAt, target);
        data.insert(kFolders, folders);
        store.makeAuditEntry(u"Added "_s + sourceTitle(kind).toLower() + u": "_s + title + u" from "_s
                                 + quoted(origin.value(u"name"_s).toString()),
                             std::nullopt, u"marfold"_s, destination, folderUndo(destination, targetBefore),
                             Store::kUndoSizeLimit, true, data);
        FolderLists::markStructureEdit(data, group);

        entry = data.value(u"audit"_s).toArray().first().toObject().value(u"id"_s).toString();
        tree.insert(u"data"_s, data);
    });
    if (problem)
        return refuse(*problem);
    if (!kept)
        return refuse(store.problem().value_or(kDidNotWork));
    return {SourceRef{kind, destination, newId}, entry, std::nullopt};
}

std::optional<QString> documentMoveProblem(const QJsonObject &document, const QString &marfoldId,
                                           const std::optional<QString> &foldersRoot)
{
    const QJsonValue attachments = document.value(u"attachments"_s);
    if (attachments.isArray() && !attachments.toArray().isEmpty())
        return kHasAttachments;
    const QJsonValue label = document.value(u"label"_s);
    if (!foldersRoot || !label.isString())
        return std::nullopt;
    const QString safeLabel = safeFolderName(label.toString());
    const QString safeMarfold = safeFolderName(marfoldId);
    // An empty name would list the folder above the document's own.
    if (safeLabel.isEmpty() || safeMarfold.isEmpty())
        return std::nullopt;
    // Only a folder inside the root is looked into; a link leading elsewhere
    // counts as no folder.
    const auto folder = documentFolderPath(safeLabel, safeMarfold, *foldersRoot);
    if (!folder)
        return std::nullopt;
    const QStringList entries =
        QDir(*folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (!entry.startsWith(u'.'))
            return kHasFiles;
    }
    return std::nullopt;
}

std::optional<QString> documentFolderPath(const QString &safeLabel, const QString &safeMarfoldId,
                                          const QString &foldersRoot)
{
    const QString root = QFileInfo(foldersRoot).canonicalFilePath();
    if (root.isEmpty() || safeLabel.isEmpty() || safeMarfoldId.isEmpty())
        return std::nullopt;
    const auto marfoldFolder = childFolder(root, safeMarfoldId);
    if (!marfoldFolder)
        return std::nullopt;
    const auto documentFolder = childFolder(*marfoldFolder, safeLabel);
    if (!documentFolder)
        return std::nullopt;
    const QString resolved = QFileInfo(*documentFolder).canonicalFilePath();
    if (!resolved.startsWith(root + u'/'))
        return std::nullopt;
    return documentFolder;
}

std::expected<bool, QString> assignOutsideItem(Store &store, const QString &key,
                                               const std::optional<QString> &marfoldId)
{
    if (key.isEmpty())
        return std::unexpected(kItemGone);
    const auto current = outsideAssignment(store.data(), key);
    if (current == marfoldId)
        return false;
    if (marfoldId && !marfoldId->isEmpty()) {
        if (!store.marfold(*marfoldId))
            return std::unexpected(kFolderGone);
        if (auto refusal = store.editRefusal(marfoldId))
            return std::unexpected(*refusal);
    }
    if (auto refusal = store.editRefusal(current))
        return std::unexpected(*refusal);

    bool wrote = false;
    const bool kept = store.tryChange([&store, &wrote, key, marfoldId](QJsonObject &tree) {
        wrote = false;
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        // Another program may have made the same choice in the meantime.
        if (outsideAssignment(data, key) == marfoldId)
            return;
        // Elements that are no entries are kept as they are: they are not ours to drop.
        QJsonArray entries = data.value(kOutsideFolders).toArray();
        qsizetype at = -1;
        for (qsizetype i = 0; i < entries.size() && at < 0; ++i) {
            if (entries.at(i).isObject() && entries.at(i).toObject().value(u"id"_s) == QJsonValue(key))
                at = i;
        }
        // A new entry is taken away by undo, a removed one put back in its place.
        QJsonObject undo{{u"list"_s, kOutsideFolders}, {u"id"_s, key}};
        if (at < 0) {
            const QJsonObject entry{{u"id"_s, key}, {u"marfoldId"_s, *marfoldId}};
            entries.append(entry);
            undo.insert(u"how"_s, u"created"_s);
            undo.insert(u"after"_s, entry);
        } else if (!marfoldId) {
            undo.insert(u"how"_s, u"record"_s);
            undo.insert(u"before"_s, entries.takeAt(at));
            undo.insert(u"at"_s, at);
        } else {
            QJsonObject entry = entries.at(at).toObject();
            undo.insert(u"how"_s, u"field"_s);
            undo.insert(u"before"_s, Store::fieldSnapshot(entry, {u"marfoldId"_s}));
            entry.insert(u"marfoldId"_s, *marfoldId);
            entries.replace(at, entry);
        }
        data.insert(kOutsideFolders, entries);
        store.makeAuditEntry(u"Changed folder assignment for an external item"_s, std::nullopt, std::nullopt, key,
                             undo, Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
        wrote = true;
    });
    if (kept && wrote)
        return true;
    if (!wrote)
        return false;
    return std::unexpected(store.problem().value_or(kDidNotWork));
}

} // namespace vuvodozu
