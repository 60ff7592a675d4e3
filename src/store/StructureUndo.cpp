#include "store/StructureUndo.h"

#include "platform/DocumentStorage.h"
#include "store/FolderLook.h"
#include "store/RecordReferences.h"
#include "store/StoredDate.h"
#include "store/Trash.h"
#include "store/UndoSentences.h"
#include "store/WorkspaceItemUndo.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

using RecordReferences::indexOfId;
using RecordReferences::textOf;

const QString &kNothingRecorded = UndoSentences::nothingRecorded;
const QString kNoLongerExists = u"That record no longer exists."_s;
const QString kChangedAgain = u"It was changed again since. Undoing would overwrite that."_s;
const QString kNothingToPutBack = u"Nothing to put back."_s;
const QString kExistsAgain = u"Something with that id exists again."_s;
const QString kChangedSince = u"It was changed since. Delete it instead."_s;
const QString kNothingToUndo = u"Nothing to undo."_s;
const QString kTooLarge = u"Too large to keep a copy of."_s;
const QString kOtherRoot = u"That folder was renamed in another place on disk, so it can’t be renamed here."_s;

QJsonArray objectsOf(const QJsonValue &value)
{
    return RecordReferences::listOfObjects(value).value_or(QJsonArray());
}

// The record's values for the keys of `after` equal `after`; a missing key
// counts as null.
bool holdsAfter(const QJsonObject &record, const QJsonObject &after)
{
    for (auto it = after.begin(); it != after.end(); ++it) {
        const QJsonValue now = record.contains(it.key()) ? record.value(it.key()) : QJsonValue(QJsonValue::Null);
        if (now != it.value())
            return false;
    }
    return true;
}

std::optional<QString> undoField(const QJsonObject &undo, const QString &list, const QString &id,
                                 QJsonArray &records, QJsonObject &data)
{
    const qsizetype index = indexOfId(records, id);
    if (index < 0 || !undo.value(u"before"_s).isObject())
        return kNoLongerExists;
    QJsonObject record = records.at(index).toObject();
    const QJsonValue after = undo.value(u"after"_s);
    if (!after.isObject() || !holdsAfter(record, after.toObject()))
        return kChangedAgain;
    RecordReferences::applyFieldValues(record, undo.value(u"before"_s).toObject());
    records.replace(index, record);
    data.insert(list, records);
    const QJsonValue relinks = undo.value(u"relink"_s);
    if (relinks.isArray())
        RecordReferences::applyRelinks(relinks.toArray(), true, data);
    records = objectsOf(data.value(list));
    return std::nullopt;
}

std::optional<QString> undoRemoval(const QJsonObject &undo, const QString &list, const QString &id,
                                   QJsonArray &records, QJsonObject &data)
{
    const QJsonValue before = undo.value(u"before"_s);
    if (!before.isObject())
        return kNothingToPutBack;
    if (indexOfId(records, id) >= 0)
        return kExistsAgain;
    records.insert(RecordReferences::insertPosition(undo.value(u"at"_s), records.size()), before.toObject());
    data.insert(list, records);
    dropTrashEntries(data, list, id);
    RecordReferences::restoreReferences(RecordReferences::referencesOf(undo), data, {});
    records = objectsOf(data.value(list));
    return std::nullopt;
}

std::optional<QString> undoCreation(const QJsonObject &undo, const QString &list, const QString &id,
                                    QJsonArray &records, QJsonObject &data)
{
    const qsizetype index = indexOfId(records, id);
    // Deleted by the user since: nothing left to remove.
    if (index < 0)
        return std::nullopt;
    const QJsonValue after = undo.value(u"after"_s);
    if (after.isObject() && records.at(index).toObject() != after.toObject())
        return kChangedSince;
    records.removeAt(index);
    data.insert(list, records);
    RecordReferences::takeBackReferences(RecordReferences::referencesOf(undo), data,
                                         {.skipList = std::nullopt, .dropFreshEmptyLists = true});
    records = objectsOf(data.value(list));
    return std::nullopt;
}

std::optional<QString> applyOne(const QJsonObject &undo, QJsonObject &data)
{
    const auto how = textOf(undo, "how"_L1);
    const auto list = textOf(undo, "list"_L1);
    const auto id = textOf(undo, "id"_L1);
    if (!how || !list || !id)
        return kNothingRecorded;
    if (isWorkspaceUndoRecord(undo))
        return putBackWorkspaceRecord(undo, data);
    QJsonArray records = objectsOf(data.value(*list));
    std::optional<QString> refusal;
    if (*how == u"field")
        refusal = undoField(undo, *list, *id, records, data);
    else if (*how == u"record")
        refusal = undoRemoval(undo, *list, *id, records, data);
    else if (*how == u"created")
        refusal = undoCreation(undo, *list, *id, records, data);
    else
        return kNothingRecorded;
    if (refusal)
        return refusal;
    data.insert(*list, records);
    return std::nullopt;
}

QList<QJsonObject> undoRecordsOf(const QList<QJsonObject> &members)
{
    QList<QJsonObject> records;
    for (const QJsonObject &member : members) {
        const QJsonValue undo = member.value(u"undo"_s);
        if (undo.isObject())
            records.append(undo.toObject());
    }
    return records;
}

// The gate and the folders root, asked before anything is touched.
std::optional<QString> stepRefusal(const QList<QJsonObject> &undoRecords, const Store &store,
                                   const QString &foldersRoot)
{
    const QJsonObject data = store.data();
    for (const QJsonObject &undo : undoRecords) {
        if (auto refusal = store.editRefusal(folderOfUndoRecord(undo, data)))
            return refusal;
        if (const auto rename = recordedFolderRename(undo)) {
            if (auto refusal = foldersRootRefusal(*rename, foldersRoot))
                return refusal;
        }
    }
    return std::nullopt;
}

std::optional<QJsonObject> auditEntry(const Store &store, const QString &entryId)
{
    return RecordReferences::objectWithId(store.auditEntries(), entryId);
}

} // namespace

std::optional<RecordedFolderRename> recordedFolderRename(const QJsonObject &undo)
{
    const QJsonObject rename = undo.value(u"folderRename"_s).toObject();
    const auto root = textOf(rename, "root"_L1);
    const auto marfold = textOf(rename, "marfold"_L1);
    const auto from = textOf(rename, "from"_L1);
    const auto to = textOf(rename, "to"_L1);
    if (!root || !marfold || !from || !to)
        return std::nullopt;
    return RecordedFolderRename{*root, *marfold, *from, *to};
}

std::optional<QString> foldersRootRefusal(const RecordedFolderRename &rename, const QString &foldersRoot)
{
    const QString current = QDir::cleanPath(QFileInfo(foldersRoot).absoluteFilePath());
    const QString root = QDir::cleanPath(QFileInfo(rename.root).absoluteFilePath());
    const QFileInfo currentInfo(current);
    // The root's own folders (root/marfold is the folders root) or the
    // folders of one of them (root is the folders root).
    const bool ownFolders = root == QDir::cleanPath(currentInfo.absolutePath()) && rename.marfold == currentInfo.fileName();
    const bool folderOfOne = root == current && !DocumentStorage::folderName(rename.marfold).isEmpty();
    if (ownFolders || folderOfOne)
        return std::nullopt;
    return kOtherRoot;
}

std::expected<QList<RecordedFolderRename>, QString> renameRecordedFolders(const QList<RecordedFolderRename> &renames,
                                                                          bool reverse)
{
    QList<RecordedFolderRename> done;
    for (const RecordedFolderRename &rename : renames) {
        const QString &current = reverse ? rename.to : rename.from;
        const QString &wanted = reverse ? rename.from : rename.to;
        const auto moved = DocumentStorage::renameFolder(rename.marfold, current, wanted, rename.root);
        if (!moved) {
            reverseFolderRenames(done);
            return std::unexpected(moved.error().description());
        }
        // A folder that was not on disk counts as renamed: taking it back
        // finds nothing to move either.
        done.append({rename.root, rename.marfold, wanted, current});
    }
    return done;
}

void reverseFolderRenames(const QList<RecordedFolderRename> &done)
{
    for (auto it = done.rbegin(); it != done.rend(); ++it)
        (void)DocumentStorage::renameFolder(it->marfold, it->from, it->to, it->root);
}

std::optional<QString> folderOfUndoRecord(const QJsonObject &undo, const QJsonObject &data)
{
    const auto list = textOf(undo, "list"_L1);
    const auto id = textOf(undo, "id"_L1);
    if (!list || !id)
        return std::nullopt;
    if (*list == u"vuvodozu")
        return id;
    if (const auto record = Store::rawRecord(*list, *id, data)) {
        if (auto folder = textOf(*record, "marfoldId"_L1))
            return folder;
    }
    for (const char *key : {"before", "after"}) {
        if (auto folder = textOf(undo.value(QLatin1StringView(key)).toObject(), "marfoldId"_L1))
            return folder;
    }
    return std::nullopt;
}

QList<QJsonObject> structureGroupMembers(const QJsonObject &entry, const QJsonArray &audit)
{
    const QJsonValue group = entry.value(u"group"_s);
    if (!group.isString())
        return {entry};
    QList<QJsonObject> members;
    for (const QJsonValue &value : audit) {
        const QJsonObject other = value.toObject();
        if (other.value(u"group"_s) == group && !other.contains(u"undoneAt"_s))
            members.append(other);
    }
    return members;
}

std::optional<QString> applyStructureUndo(const QList<QJsonObject> &undoRecords, QJsonObject &data)
{
    for (const QJsonObject &undo : undoRecords) {
        if (auto refusal = applyOne(undo, data))
            return refusal;
    }
    return std::nullopt;
}

Store::UndoDecision structureUndoProblem(const QJsonObject &entry, const Store &store, const QString &foldersRoot)
{
    if (entry.contains(u"undoneAt"_s))
        return Store::UndoDecision::refused(UndoSentences::alreadyUndone);
    const QList<QJsonObject> members = structureGroupMembers(entry, store.auditEntries());
    const QList<QJsonObject> records = undoRecordsOf(members);
    if (records.isEmpty() || records.size() != members.size()) {
        if (members.size() == 1 && !members.first().contains(u"undo"_s))
            return Store::UndoDecision::noUndoRecord();
        return Store::UndoDecision::refused(kNothingRecorded);
    }
    for (const QJsonObject &undo : records) {
        if (undo.value(u"how"_s) == QJsonValue(u"none"_s))
            return Store::UndoDecision::refused(undo.value(u"why"_s) == QJsonValue(u"too-large"_s) ? kTooLarge
                                                                                                  : kNothingRecorded);
    }
    if (auto refusal = stepRefusal(records, store, foldersRoot))
        return Store::UndoDecision::refused(*refusal);
    QJsonObject data = store.data();
    if (auto refusal = applyStructureUndo(records, data))
        return Store::UndoDecision::refused(*refusal);
    return Store::UndoDecision::canUndo();
}

Store::UndoDecision checkStructureUndo(const Store &store, const QJsonObject &entry)
{
    return structureUndoProblem(entry, store, defaultFoldersRoot(store));
}

std::optional<QString> undoStructureChange(Store &store, const QString &entryId, const QString &foldersRoot)
{
    const auto picked = auditEntry(store, entryId);
    if (!picked)
        return UndoSentences::entryGone;
    if (picked->contains(u"undoneAt"_s))
        return UndoSentences::alreadyUndone;
    const QList<QJsonObject> members = structureGroupMembers(*picked, store.auditEntries());
    QStringList ids;
    for (const QJsonObject &member : members) {
        if (const auto id = textOf(member, "id"_L1))
            ids.append(*id);
    }
    const QList<QJsonObject> records = undoRecordsOf(members);
    if (records.size() < members.size())
        return kNothingRecorded;
    if (auto refusal = stepRefusal(records, store, foldersRoot))
        return refusal;

    QList<RecordedFolderRename> renames;
    for (const QJsonObject &undo : records) {
        if (const auto rename = recordedFolderRename(undo))
            renames.append(*rename);
    }
    const auto done = renameRecordedFolders(renames, false);
    if (!done)
        return done.error();

    auto refusal = std::make_shared<std::optional<QString>>();
    const QJsonObject entry = *picked;
    const bool kept = store.tryChange([&store, records, ids, entry, refusal](QJsonObject &tree) {
        refusal->reset();
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject()) {
            *refusal = kNothingToUndo;
            return;
        }
        QJsonObject data = dataValue.toObject();
        if ((*refusal = applyStructureUndo(records, data)))
            return;
        for (const QJsonObject &undo : records) {
            if (const auto item = textOf(undo, "trashItem"_L1))
                dropTrashEntries(data, u"workspace"_s, *item);
            for (const QJsonValue &item : undo.value(u"trashItems"_s).toArray()) {
                if (item.isString())
                    dropTrashEntries(data, u"workspace"_s, item.toString());
            }
        }
        QJsonArray audit = data.take(u"audit"_s).toArray();
        const QString undoneAt = storedDateTimeText(store.now());
        for (qsizetype i = 0; i < audit.size(); ++i) {
            QJsonObject old = audit.at(i).toObject();
            if (!ids.contains(old.value(u"id"_s).toString()))
                continue;
            old.insert(u"undoneAt"_s, undoneAt);
            old.remove(u"undo"_s);
            audit.replace(i, old);
        }
        data.insert(u"audit"_s, audit);
        const QJsonValue summary = entry.value(u"summary"_s);
        const QJsonObject target = entry.value(u"target"_s).toObject();
        const auto targetKind = textOf(target, "kind"_L1);
        const auto targetId = textOf(target, "id"_L1);
        store.makeAuditEntry(u"Undid: "_s + (summary.isString() ? summary.toString() : u"a change"_s), std::nullopt,
                             targetKind && targetId ? targetKind : std::nullopt, targetId.value_or(QString()),
                             std::nullopt, Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
    });
    if (*refusal || !kept) {
        reverseFolderRenames(*done);
        return refusal->value_or(store.problem().value_or(kNothingRecorded));
    }
    // Until the edit is saved, a merge may still drop it; the disk follows.
    if (!done->isEmpty()) {
        const QList<RecordedFolderRename> renamed = *done;
        store.addDiskUndo([renamed] { reverseFolderRenames(renamed); });
    }
    return std::nullopt;
}

Store::UndoPutBack undoStructureChange(Store &store, const QJsonObject &entry)
{
    return {undoStructureChange(store, entry.value(u"id"_s).toString(), defaultFoldersRoot(store))};
}

void installStructureUndo(Store &store, const std::optional<QString> &foldersRoot)
{
    auto &handlers = store.undoHandlers();
    const std::optional<QString> root = foldersRoot;
    handlers.checkStructure = [root](const Store &owner, const QJsonObject &entry) {
        return std::optional(structureUndoProblem(entry, owner, root.value_or(defaultFoldersRoot(owner))));
    };
    handlers.undoStructure = [root](Store &owner, const QJsonObject &entry) {
        return std::optional(Store::UndoPutBack{
            undoStructureChange(owner, entry.value(u"id"_s).toString(), root.value_or(defaultFoldersRoot(owner)))});
    };
}

} // namespace vuvodozu
