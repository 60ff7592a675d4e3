#include "store/FolderLook.h"

#include "platform/DocumentStorage.h"
#include "store/FinderColours.h"
#include "store/FolderLists.h"
#include "store/RecordReferences.h"
#include "store/ShellUndo.h"
#include "store/Store.h"
#include "store/UndoSentences.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kFolders = u"vuvodozu"_s;
const QString kFolderGone = u"That folder is gone."_s;
const QString kOtherRoot = u"That folder was renamed in another place on disk, so it can’t be renamed here."_s;

struct FoldersRoot
{
    QString parent;
    QString name;
};

FoldersRoot splitRoot(const QString &root)
{
    const QFileInfo info(QDir::cleanPath(root));
    return {QDir::cleanPath(info.absolutePath()), info.fileName()};
}

// Renames the folder and ignores a failure: used only to put the disk back
// in step with the document.
void renameBack(const FoldersRoot &root, const QString &from, const QString &to)
{
    (void)DocumentStorage::renameMarfoldFolder(root.name, from, to, root.parent);
}

std::optional<QString> lookLabel(const QString &key)
{
    if (key == u"sections")
        return u"content"_s;
    if (key == u"toolbar")
        return u"toolbar"_s;
    if (key == u"tint" || key == u"folderStyle" || key == u"folderIcon")
        return u"appearance"_s;
    return std::nullopt;
}

bool isUndone(const Store &store, const QString &entryId)
{
    const auto entry = RecordReferences::objectWithId(store.auditEntries(), entryId);
    return entry && entry->contains(u"undoneAt"_s);
}

// A folder rename recorded in an undo record, checked against the current
// folders root: a record from another root is never acted on.
struct RecordedRename
{
    FoldersRoot root;
    QString from;
    QString to;
};

std::expected<std::optional<RecordedRename>, QString> recordedRename(const QJsonObject &undo,
                                                                      const FoldersRoot &current)
{
    const QJsonValue value = undo.value(u"folderRename"_s);
    if (value.isUndefined())
        return std::nullopt;
    const QJsonObject rename = value.toObject();
    const QJsonValue root = rename.value(u"root"_s);
    const QJsonValue marfold = rename.value(u"marfold"_s);
    const QJsonValue from = rename.value(u"from"_s);
    const QJsonValue to = rename.value(u"to"_s);
    if (!root.isString() || !marfold.isString() || !from.isString() || !to.isString())
        return std::unexpected(UndoSentences::nothingRecorded);
    if (QDir::cleanPath(root.toString()) != current.parent || marfold.toString() != current.name)
        return std::unexpected(kOtherRoot);
    return RecordedRename{current, from.toString(), to.toString()};
}

// Moves the folder named `from` to `to` before the document changes: a
// failure refuses; true when a folder was really moved.
std::expected<bool, QString> renameOnDisk(const RecordedRename &rename, const QString &from, const QString &to)
{
    const auto moved = DocumentStorage::renameMarfoldFolder(rename.root.name, from, to, rename.root.parent);
    if (!moved)
        return std::unexpected(moved.error().description());
    return moved->has_value();
}

using RecordReferences::textOf;

Store::UndoPutBack undoFieldEntry(Store &store, const QJsonObject &entry, const FoldersRoot &current)
{
    const QJsonObject undo = entry.value(u"undo"_s).toObject();
    const QString entryId = entry.value(u"id"_s).toString();
    const auto rename = recordedRename(undo, current);
    if (!rename)
        return {rename.error()};
    bool moved = false;
    if (*rename) {
        if (auto refusal = store.editRefusal(textOf(undo, "id"_L1)))
            return {refusal};
        const auto done = renameOnDisk(**rename, (*rename)->from, (*rename)->to);
        if (!done)
            return {done.error()};
        moved = *done;
    }

    auto refusal = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, undo, entryId, entry, refusal](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        if ((*refusal = Store::putBackRecord(data, undo)))
            return;
        store.recordPutBack(entryId, entry, data);
        tree.insert(u"data"_s, data);
    });
    if (*refusal || !kept || !isUndone(store, entryId)) {
        if (moved)
            renameBack((*rename)->root, (*rename)->to, (*rename)->from);
        return {refusal->value_or(store.problem().value_or(UndoSentences::nothingRecorded))};
    }
    if (moved) {
        const RecordedRename done = **rename;
        store.addDiskUndo([done] { renameBack(done.root, done.to, done.from); });
    }
    return {};
}

std::optional<Store::UndoPutBack> redoFolderRename(Store &store, const QString &summary,
                                                   const std::optional<EntryTarget> &target,
                                                   const QJsonObject &payload, const FoldersRoot &current)
{
    const auto rename = recordedRename(payload, current);
    if (!rename)
        return Store::UndoPutBack{rename.error()};
    const auto list = textOf(payload, "list"_L1);
    const auto id = textOf(payload, "id"_L1);
    if (!list || !id || !payload.value(u"before"_s).isObject())
        return Store::UndoPutBack{UndoSentences::nothingToRedo};
    if (auto refusal = store.editRefusal(id))
        return Store::UndoPutBack{refusal};
    // Redoing moves the folder the other way round.
    const auto done = renameOnDisk(**rename, (*rename)->to, (*rename)->from);
    if (!done)
        return Store::UndoPutBack{done.error()};
    const bool moved = *done;

    const QJsonObject before = payload.value(u"before"_s).toObject();
    const QDateTime now = store.now();
    auto result = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, list = *list, id = *id, payload, before, summary, target, now,
                                       result](QJsonObject &tree) {
        ShellUndo::applyRecordedRedo(store, tree, list, u"field"_s, payload, id, before, summary, target, now,
                                     *result);
    });
    if (*result || !kept) {
        if (moved)
            renameBack((*rename)->root, (*rename)->from, (*rename)->to);
        return Store::UndoPutBack{result->value_or(store.problem().value_or(UndoSentences::nothingToRedo))};
    }
    if (moved) {
        const RecordedRename redone = **rename;
        store.addDiskUndo([redone] { renameBack(redone.root, redone.from, redone.to); });
    }
    return Store::UndoPutBack{};
}

} // namespace

FolderEditOutcome editMarfoldFields(Store &store, const MarfoldFieldEdit &edit)
{
    const auto entry = FolderLists::editMarfoldRecords(
        store, {edit.marfoldId, edit.keys, edit.summary, edit.detail,
                edit.targetKind ? std::optional(EntryTarget{*edit.targetKind, edit.targetId}) : std::nullopt,
                edit.edit, false, edit.extraUndo});
    if (!entry)
        return {std::nullopt, entry.error()};
    return {*entry, std::nullopt};
}

std::optional<QString> marfoldNameProblem(const Store &store, const QString &name,
                                          const std::optional<QString> &excludedId)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return u"Give the folder a name."_s;
    const QString safe = safeFolderName(trimmed);
    if (safe.isEmpty())
        return u"That name cannot be a folder name."_s;
    const QString key = folderNameKey(safe);
    for (const Marfold &marfold : store.vuvodozu()) {
        if (excludedId && marfold.id == *excludedId)
            continue;
        if (folderNameKey(safeFolderName(marfold.name)) == key)
            return u"Another folder is already called “"_s + marfold.name + u"”."_s;
    }
    return std::nullopt;
}

QString defaultFoldersRoot(const Store &store)
{
    return QFileInfo(store.file()).absolutePath() + u"/slozky"_s;
}

FolderEditOutcome renameMarfold(Store &store, const QString &marfoldId, const QString &newName,
                                const std::optional<QString> &foldersRoot)
{
    const auto marfold = store.marfold(marfoldId);
    if (!marfold)
        return {std::nullopt, kFolderGone};
    const QString oldName = marfold->name;
    const QString name = newName.trimmed();
    if (name == oldName)
        return {};
    if (auto problem = marfoldNameProblem(store, name, marfoldId))
        return {std::nullopt, problem};
    // Asked before the disk is touched, so a refused rename moves nothing.
    if (auto refusal = store.editRefusal(marfoldId))
        return {std::nullopt, refusal};

    const FoldersRoot root = splitRoot(foldersRoot.value_or(defaultFoldersRoot(store)));
    QJsonObject extraUndo;
    bool moved = false;
    if (safeFolderName(name) != safeFolderName(oldName)) {
        const auto renamed = DocumentStorage::renameMarfoldFolder(root.name, oldName, name, root.parent);
        if (!renamed)
            return {std::nullopt, renamed.error().description()};
        moved = renamed->has_value();
        if (moved) {
            extraUndo.insert(u"folderRename"_s, QJsonObject{{u"root"_s, root.parent},
                                                            {u"marfold"_s, root.name},
                                                            {u"from"_s, name},
                                                            {u"to"_s, oldName}});
        }
    }

    const FolderEditOutcome outcome =
        editMarfoldFields(store, {.marfoldId = marfoldId,
                                  .keys = {u"name"_s},
                                  .summary = u"Renamed folder: "_s + oldName + u" → "_s + name,
                                  .detail = std::nullopt,
                                  .targetKind = u"marfold"_s,
                                  .targetId = marfoldId,
                                  .extraUndo = extraUndo,
                                  .edit = [name](QJsonObject &folder) -> std::optional<QString> {
                                      folder.insert(u"name"_s, name);
                                      return std::nullopt;
                                  }});
    if (!moved)
        return outcome;
    if (outcome.entryId && !outcome.refusal && hasAuditEntry(store, *outcome.entryId))
        store.addDiskUndo([root, name, oldName] { renameBack(root, name, oldName); });
    else
        renameBack(root, name, oldName);
    return outcome;
}

FolderEditOutcome setMarfoldLook(Store &store, const QString &marfoldId, const QString &key,
                                 const std::optional<QJsonValue> &value)
{
    std::optional<QJsonValue> stored = value;
    if (stored && (stored->isNull() || stored->isUndefined()))
        stored.reset();
    if (key == u"tint") {
        const auto colour = stored && stored->isString() ? finderColor(stored->toString()) : std::nullopt;
        stored = colour ? std::optional<QJsonValue>(*colour) : std::nullopt;
    }
    const auto label = lookLabel(key);
    if (!label)
        return {std::nullopt, kFolderGone};
    const auto record = store.currentRecord(kFolders, marfoldId);
    if (!record)
        return {std::nullopt, kFolderGone};
    const QJsonValue current = record->value(key);
    if (current.isUndefined() ? !stored : (stored && current == *stored))
        return {};
    const QJsonValue name = record->value(u"name"_s);
    const QString title = name.isString() && !name.toString().isEmpty() ? name.toString() : u"Folder"_s;

    return editMarfoldFields(store, {.marfoldId = marfoldId,
                                     .keys = {key},
                                     .summary = title + u": "_s + *label,
                                     .detail = std::nullopt,
                                     .targetKind = u"marfold"_s,
                                     .targetId = marfoldId,
                                     .extraUndo = {},
                                     .edit = [key, stored](QJsonObject &folder) -> std::optional<QString> {
                                         if (stored)
                                             folder.insert(key, *stored);
                                         else
                                             folder.remove(key);
                                         return std::nullopt;
                                     }});
}

bool hasAuditEntry(const Store &store, const QString &entryId)
{
    for (const QJsonValue &entry : store.auditEntries()) {
        if (entry.toObject().value(u"id"_s) == QJsonValue(entryId))
            return true;
    }
    return false;
}

void installFolderRenameUndo(Store &store, const std::optional<QString> &foldersRoot)
{
    const FoldersRoot current = splitRoot(foldersRoot.value_or(defaultFoldersRoot(store)));
    auto &handlers = store.undoHandlers();
    handlers.undoByHow.insert(u"field"_s, [current](Store &owner, const QJsonObject &entry) {
        return std::optional(undoFieldEntry(owner, entry, current));
    });
    // Redo of other kinds keeps going where it went before.
    auto earlier = handlers.redoOrderChange;
    handlers.redoOrderChange = [current, earlier](Store &owner, const QString &summary,
                                                  const std::optional<EntryTarget> &target,
                                                  const QJsonObject &payload) -> std::optional<Store::UndoPutBack> {
        if (payload.value(u"how"_s) == QJsonValue(u"field"_s) && payload.contains(u"folderRename"_s))
            return redoFolderRename(owner, summary, target, payload, current);
        return earlier ? earlier(owner, summary, target, payload) : std::nullopt;
    };
}

} // namespace vuvodozu
