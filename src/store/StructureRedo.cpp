#include "store/StructureRedo.h"

#include "store/FolderLists.h"
#include "store/FolderLook.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StructureUndo.h"
#include "store/UndoSentences.h"

#include <QJsonArray>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

using RecordReferences::textOf;

const QString kChangedAgain = u"It was changed again since. Redoing would overwrite that."_s;
const QString kNothingToRedo = u"Nothing to redo."_s;

StructureRedo::Snap snapOf(const StructureRedo::Key &key, const QJsonObject &data)
{
    if (const auto found = RecordReferences::findRecord(data, key.list, key.id))
        return {found->first, found->second};
    return {};
}

bool stillAsUndone(const StructureRedo &redo, const QJsonObject &data)
{
    for (auto it = redo.undone.begin(); it != redo.undone.end(); ++it) {
        if (snapOf(it.key(), data).record != it.value().record)
            return false;
    }
    return true;
}

// Puts every record of one list back as the step left it.
void restoreList(const QString &list, const QMap<StructureRedo::Key, StructureRedo::Snap> &done, QJsonObject &data)
{
    QJsonArray records = RecordReferences::listOfObjects(data.value(list)).value_or(QJsonArray());
    QList<std::pair<QJsonObject, qint64>> missing;
    QStringList gone;
    for (auto it = done.begin(); it != done.end(); ++it) {
        if (it.key().list != list)
            continue;
        if (!it.value().record) {
            gone.append(it.key().id);
            continue;
        }
        const qsizetype index = RecordReferences::indexOfId(records, it.key().id);
        if (index >= 0)
            records.replace(index, *it.value().record);
        else
            missing.append({*it.value().record, it.value().at});
    }
    QJsonArray kept;
    for (const QJsonValue &record : records) {
        if (!gone.contains(record.toObject().value(u"id"_s).toString()))
            kept.append(record);
    }
    std::stable_sort(missing.begin(), missing.end(),
                     [](const auto &first, const auto &second) { return first.second < second.second; });
    for (const auto &[record, at] : missing)
        kept.insert(std::clamp<qint64>(at, 0, kept.size()), record);
    data.insert(list, kept);
}

} // namespace

std::optional<StructureRedo> StructureRedo::capture(const QString &entryId, const Store &store)
{
    const QJsonArray audit = store.auditEntries();
    const auto entry = RecordReferences::objectWithId(audit, entryId);
    if (!entry || entry->contains(u"undoneAt"_s))
        return std::nullopt;
    const QList<QJsonObject> members = structureGroupMembers(*entry, audit);
    const QJsonObject data = store.data();
    StructureRedo redo;
    redo.grouped = entry->value(u"group"_s).isString();
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        const QJsonObject undo = it->value(u"undo"_s).toObject();
        const auto list = textOf(undo, "list"_L1);
        const auto id = textOf(undo, "id"_L1);
        if (!list || !id)
            return std::nullopt;
        const QJsonValue summary = it->value(u"summary"_s);
        redo.entries.append({summary.isString() ? summary.toString() : u"a change"_s, EntryTarget::of(*it), undo});
        const Key key{*list, *id};
        if (!redo.done.contains(key))
            redo.done.insert(key, snapOf(key, data));
    }
    return redo;
}

void StructureRedo::fillUndone(StructureRedo &redo, const Store &store)
{
    const QJsonObject data = store.data();
    for (auto it = redo.done.begin(); it != redo.done.end(); ++it)
        redo.undone.insert(it.key(), snapOf(it.key(), data));
}

std::optional<QString> StructureRedo::redo(const StructureRedo &redo, Store &store,
                                           const std::optional<QString> &foldersRoot)
{
    if (redo.undone.size() != redo.done.size() || redo.entries.isEmpty())
        return UndoSentences::nothingToRedo;
    const QJsonObject data = store.data();
    if (!stillAsUndone(redo, data))
        return kChangedAgain;

    // Asked before the disk is touched, so a refused redo moves nothing.
    const QString root = foldersRoot.value_or(defaultFoldersRoot(store));
    QList<RecordedFolderRename> renames;
    for (const Entry &entry : redo.entries) {
        if (auto refusal = store.editRefusal(folderOfUndoRecord(entry.payload, data)))
            return refusal;
        if (const auto rename = recordedFolderRename(entry.payload)) {
            if (auto refusal = foldersRootRefusal(*rename, root))
                return refusal;
            renames.append(*rename);
        }
    }
    const auto done = renameRecordedFolders(renames, true);
    if (!done)
        return done.error();

    const std::optional<QString> group = redo.grouped ? std::optional(store.newID(u"grp")) : std::nullopt;
    auto refusal = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, redo, group, refusal](QJsonObject &tree) {
        refusal->reset();
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject()) {
            *refusal = kNothingToRedo;
            return;
        }
        QJsonObject data = dataValue.toObject();
        if (!stillAsUndone(redo, data)) {
            *refusal = kChangedAgain;
            return;
        }
        QStringList lists;
        for (const Key &key : redo.done.keys()) {
            if (!lists.contains(key.list))
                lists.append(key.list);
        }
        for (const QString &list : lists)
            restoreList(list, redo.done, data);
        for (const Entry &entry : redo.entries) {
            store.makeAuditEntry(u"Redid: "_s + entry.summary, std::nullopt,
                                 entry.target ? std::optional(entry.target->kind) : std::nullopt,
                                 entry.target ? entry.target->id : QString(), entry.payload, Store::kUndoSizeLimit,
                                 true, data);
            FolderLists::markStructureEdit(data, group);
        }
        tree.insert(u"data"_s, data);
    });
    if (*refusal || !kept) {
        reverseFolderRenames(*done);
        return refusal->value_or(store.problem().value_or(UndoSentences::nothingToRedo));
    }
    if (!done->isEmpty()) {
        const QList<RecordedFolderRename> renamed = *done;
        store.addDiskUndo([renamed] { reverseFolderRenames(renamed); });
    }
    return std::nullopt;
}

} // namespace vuvodozu
