#include "store/FolderLists.h"

#include "store/RecordReferences.h"
#include "store/Store.h"

using namespace Qt::StringLiterals;

namespace vuvodozu::FolderLists {

namespace {

const QString kFolders = u"vuvodozu"_s;

} // namespace

QJsonObject referenceRecord(const QString &folderId, const QString &key, const QString &value, bool fresh)
{
    QJsonObject reference{{u"list"_s, kFolders}, {u"id"_s, folderId}, {u"key"_s, key}, {u"value"_s, value}};
    if (fresh)
        reference.insert(u"fresh"_s, true);
    return reference;
}

bool addIDToMarfoldList(const QString &id, const QString &key, const QString &folderId, QJsonObject &data)
{
    const QJsonValue foldersValue = data.value(kFolders);
    if (!foldersValue.isArray())
        return false;
    QJsonArray folders = foldersValue.toArray();
    const qsizetype index = RecordReferences::indexOfId(folders, folderId);
    if (index < 0)
        return false;
    QJsonObject folder = folders.at(index).toObject();
    // An unreadable list counts as empty, and is replaced.
    const QJsonValue listValue = folder.value(key);
    QJsonArray list = listValue.isArray() ? listValue.toArray() : QJsonArray();
    if (list.contains(QJsonValue(id)))
        return false;
    list.append(id);
    folder.insert(key, list);
    folders.replace(index, folder);
    data.insert(kFolders, folders);
    return true;
}

std::optional<QJsonObject> linkIDToMarfold(const QString &id, const QString &key, const QString &folderId,
                                           QJsonObject &data)
{
    const auto folder = RecordReferences::findRecord(data, kFolders, folderId);
    const bool hadKey = folder && folder->first.contains(key);
    if (!addIDToMarfoldList(id, key, folderId, data))
        return std::nullopt;
    return referenceRecord(folderId, key, id, !hadKey);
}

QJsonArray unlinkIDFromVuvodozu(const QString &id, const QString &key, QJsonObject &data)
{
    QJsonArray references;
    const QJsonValue foldersValue = data.value(kFolders);
    if (!foldersValue.isArray())
        return references;
    QJsonArray folders = foldersValue.toArray();
    for (qsizetype i = 0; i < folders.size(); ++i) {
        QJsonObject folder = folders.at(i).toObject();
        const QJsonValue listValue = folder.value(key);
        if (!listValue.isArray())
            continue;
        QJsonArray list = listValue.toArray();
        const qsizetype before = list.size();
        for (qsizetype j = list.size() - 1; j >= 0; --j) {
            if (list.at(j) == QJsonValue(id))
                list.removeAt(j);
        }
        if (list.size() == before)
            continue;
        folder.insert(key, list);
        folders.replace(i, folder);
        const QJsonValue folderId = folder.value(u"id"_s);
        references.append(referenceRecord(folderId.isString() ? folderId.toString() : QString(), key, id));
    }
    data.insert(kFolders, folders);
    return references;
}

QJsonObject relinkToMarfold(const QString &id, const QString &key, const std::optional<QString> &newFolderId,
                            QJsonObject &data)
{
    QJsonObject relink{{u"key"_s, key}, {u"value"_s, id}};
    const QJsonArray references = unlinkIDFromVuvodozu(id, key, data);
    if (!references.isEmpty())
        relink.insert(u"from"_s, references.first().toObject().value(u"id"_s));
    if (newFolderId) {
        // Undo takes away a list the move had to make.
        const auto target = RecordReferences::findRecord(data, kFolders, *newFolderId);
        if (target && !target->first.value(key).isArray())
            relink.insert(u"fresh"_s, true);
        addIDToMarfoldList(id, key, *newFolderId, data);
        relink.insert(u"to"_s, *newFolderId);
    }
    return relink;
}

void markStructureEdit(QJsonObject &data, const std::optional<QString> &group)
{
    QJsonArray audit = data.take(u"audit"_s).toArray();
    if (!audit.isEmpty()) {
        QJsonObject newest = audit.first().toObject();
        newest.insert(u"structure"_s, true);
        if (group)
            newest.insert(u"group"_s, *group);
        audit.replace(0, newest);
    }
    data.insert(u"audit"_s, audit);
}

std::expected<QString, QString> editMarfoldRecords(Store &store, const FolderEdit &edit)
{
    const auto current = store.currentRecord(kFolders, edit.folderId);
    if (!current)
        return std::unexpected(u"That folder is gone."_s);
    if (auto refusal = store.editRefusal(edit.folderId))
        return std::unexpected(*refusal);

    auto refusal = std::make_shared<std::optional<QString>>();
    auto entryId = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, edit, refusal, entryId](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray folders = data.value(kFolders).toArray();
        const qsizetype index = RecordReferences::indexOfId(folders, edit.folderId);
        if (index < 0) {
            *refusal = u"That folder is gone."_s;
            return;
        }
        QJsonObject folder = folders.at(index).toObject();
        const QJsonObject before = Store::fieldSnapshot(folder, edit.keys);
        if (edit.edit && (*refusal = edit.edit(folder)))
            return;
        if (edit.dataEdit && (*refusal = edit.dataEdit(folder, data)))
            return;
        if (edit.dataEdit) {
            folders = data.value(kFolders).toArray();
            const qsizetype now = RecordReferences::indexOfId(folders, edit.folderId);
            if (now < 0)
                folders.append(folder);
            else
                folders.replace(now, folder);
        } else {
            folders.replace(index, folder);
        }
        data.insert(kFolders, folders);
        QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, kFolders}, {u"id"_s, edit.folderId},
                         {u"before"_s, before}};
        for (auto it = edit.extraUndo.begin(); it != edit.extraUndo.end(); ++it)
            undo.insert(it.key(), it.value());
        store.makeAuditEntry(edit.summary, edit.detail,
                             edit.target ? std::optional(edit.target->kind) : std::nullopt,
                             edit.target ? edit.target->id : QString(), undo, Store::kUndoSizeLimit, true, data);
        *entryId = data.value(u"audit"_s).toArray().first().toObject().value(u"id"_s).toString();
        if (edit.structure)
            markStructureEdit(data, edit.group);
        tree.insert(u"data"_s, data);
    });
    if (*refusal)
        return std::unexpected(**refusal);
    if (!kept || !*entryId)
        return std::unexpected(store.problem().value_or(u"That folder is gone."_s));
    return **entryId;
}

} // namespace vuvodozu::FolderLists
