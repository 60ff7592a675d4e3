#include "store/FolderDelete.h"

#include "store/JsonDocumentWriter.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/Trash.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kFolders = u"vuvodozu"_s;
const QString kFolderGone = u"That folder is gone."_s;

// Takes "marfoldId" out of every element of the list that names the folder;
// a list with anything but objects in it is left alone.
void detachList(QJsonObject &data, const QString &list, const QString &marfoldId, QJsonArray &refs)
{
    auto records = RecordReferences::listOfObjects(data.value(list));
    if (!records)
        return;
    bool changed = false;
    for (qsizetype i = 0; i < records->size(); ++i) {
        QJsonObject record = records->at(i).toObject();
        if (record.value(u"marfoldId"_s) != QJsonValue(marfoldId))
            continue;
        record.remove(u"marfoldId"_s);
        records->replace(i, record);
        const QJsonValue id = record.value(u"id"_s);
        refs.append(QJsonObject{{u"list"_s, list},
                                {u"id"_s, id.isString() ? id.toString() : QString()},
                                {u"key"_s, u"marfoldId"_s},
                                {u"value"_s, marfoldId}});
        changed = true;
    }
    if (changed)
        data.insert(list, *records);
}

MarfoldDeletion refused(QString sentence)
{
    return {std::nullopt, std::move(sentence)};
}

QString folderNameOf(const QJsonObject &folder)
{
    const QJsonValue name = folder.value(u"name"_s);
    return name.isString() ? name.toString() : u"Folder"_s;
}

} // namespace

std::optional<QJsonObject> removeMarfold(const QString &marfoldId, QJsonObject &data)
{
    const auto folders = RecordReferences::listOfObjects(data.value(kFolders));
    if (!folders)
        return std::nullopt;
    const qsizetype position = RecordReferences::indexOfId(*folders, marfoldId);
    if (position < 0)
        return std::nullopt;
    QJsonArray rest = *folders;
    const QJsonObject folder = rest.takeAt(position).toObject();
    data.insert(kFolders, rest);

    QJsonArray refs;
    for (const QString &key : data.keys()) {
        if (key != kFolders && key != u"audit")
            detachList(data, key, marfoldId, refs);
    }
    return QJsonObject{{u"how"_s, u"record"_s}, {u"list"_s, kFolders}, {u"id"_s, marfoldId},
                       {u"before"_s, folder},   {u"refs"_s, refs},    {u"at"_s, qint64(position)}};
}

MarfoldDeletion deleteMarfold(Store &store, const QString &marfoldId)
{
    if (!store.marfold(marfoldId))
        return refused(kFolderGone);
    if (auto refusal = store.editRefusal(marfoldId))
        return refused(*refusal);

    auto entryId = std::make_shared<std::optional<QString>>();
    auto refusal = std::make_shared<std::optional<QString>>();
    const QDateTime deletedAt = store.now();
    const bool kept = store.tryChange([&store, marfoldId, deletedAt, entryId, refusal](QJsonObject &tree) {
        entryId->reset();
        refusal->reset();
        QJsonObject data = tree.value(u"data"_s).toObject();
        const auto undo = tree.value(u"data"_s).isObject() ? removeMarfold(marfoldId, data) : std::nullopt;
        if (!undo) {
            *refusal = kFolderGone;
            return;
        }
        const QJsonObject folder = undo->value(u"before"_s).toObject();
        const QString name = folderNameOf(folder);
        const QJsonArray refs = undo->value(u"refs"_s).toArray();
        store.makeAuditEntry(u"Deleted folder: "_s + name, std::nullopt, u"marfold"_s, marfoldId, *undo,
                             kMarfoldUndoLimit, true, data);
        const QJsonValue newest = data.value(u"audit"_s).toArray().first().toObject().value(u"id"_s);
        if (newest.isString())
            *entryId = newest.toString();
        trashRecord(store, data, u"marfold"_s, name, folder, refs, undo->value(u"at"_s).toInteger(), std::nullopt,
                    deletedAt);
        tree.insert(u"data"_s, data);
    });
    if (*refusal)
        return refused(**refusal);
    if (!kept)
        return refused(store.problem().value_or(u"The change could not be saved."_s));
    return {*entryId, std::nullopt};
}

bool canUndoMarfoldDelete(const Store &store, const QString &marfoldId)
{
    // Measured on a copy, exactly as the deletion would record it: the
    // references count against the limit as much as the folder does.
    QJsonObject data = store.data();
    const auto undo = removeMarfold(marfoldId, data);
    if (!undo)
        return false;
    const auto compact = writeCompactJson(*undo);
    return compact && compact->size() <= kMarfoldUndoLimit;
}

} // namespace vuvodozu
