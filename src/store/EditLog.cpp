#include "store/EditLog.h"

#include "store/DeleteRecords.h"
#include "store/JsonScan_p.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoredDate.h"

#include <QHash>
#include <QSet>

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kFolders = u"vuvodozu"_s;

QJsonValue valueOrNull(const QJsonObject &record, const QString &key)
{
    return record.contains(key) ? record.value(key) : QJsonValue(QJsonValue::Null);
}

QString titleOr(const QJsonObject &record, const QString &fallback)
{
    const QJsonValue title = record.value(u"title"_s);
    return title.isString() ? title.toString() : fallback;
}

bool onlyTextKeys(const QStringList &keys, const QStringList &textKeys)
{
    for (const QString &key : keys) {
        if (!textKeys.contains(key))
            return false;
    }
    return true;
}

// The id list of a folder that ties records of this list to it.
std::optional<QString> folderListKey(QStringView list)
{
    if (list == u"tasks")
        return u"taskIds"_s;
    if (list == u"events")
        return u"eventIds"_s;
    if (list == u"costs")
        return u"costIds"_s;
    return std::nullopt;
}

std::optional<QString> firstFolderHolding(const QJsonArray &folders, const QString &key, const QString &id)
{
    for (const QJsonValue &value : folders) {
        const QJsonObject folder = value.toObject();
        if (folder.value(key).toArray().contains(QJsonValue(id))) {
            const QJsonValue folderId = folder.value(u"id"_s);
            return folderId.isString() ? folderId.toString() : QString();
        }
    }
    return std::nullopt;
}

struct FieldEdit
{
    QString list;
    QString id;
    QString summaryPrefix;
    QString untitled;
    QString targetKind;
    QStringList textKeys;
};

void logFieldEdit(Store &store, const FieldEdit &edit, const QStringList &changed, const QJsonObject &before,
                  const QJsonObject &after, const std::optional<QJsonObject> &relink, QJsonObject &data)
{
    QJsonObject beforeValues;
    for (const QString &key : changed)
        beforeValues.insert(key, valueOrNull(before, key));
    QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, edit.list}, {u"id"_s, edit.id}, {u"before"_s, beforeValues}};
    if (relink)
        undo.insert(u"relink"_s, QJsonArray{*relink});

    if (onlyTextKeys(changed, edit.textKeys) && mergeTypingEdit(store, data, edit.list, edit.id, changed, after))
        return;
    store.makeAuditEntry(edit.summaryPrefix + titleOr(after, edit.untitled), changedFieldLabels(changed), edit.targetKind,
                         edit.id, undo, Store::kUndoSizeLimit, true, data);
}

} // namespace

bool sameJson(const QJsonValue &a, const QJsonValue &b)
{
    if (a.isDouble() && b.isDouble())
        return a.toDouble() == b.toDouble();
    if (a.type() != b.type())
        return false;
    if (a.isArray()) {
        const QJsonArray left = a.toArray();
        const QJsonArray right = b.toArray();
        if (left.size() != right.size())
            return false;
        for (qsizetype i = 0; i < left.size(); ++i) {
            if (!sameJson(left.at(i), right.at(i)))
                return false;
        }
        return true;
    }
    if (a.isObject()) {
        const QJsonObject left = a.toObject();
        const QJsonObject right = b.toObject();
        if (left.size() != right.size())
            return false;
        for (auto it = left.begin(); it != left.end(); ++it) {
            if (!right.contains(it.key()) || !sameJson(it.value(), right.value(it.key())))
                return false;
        }
        return true;
    }
    return a == b;
}

QStringList changedKeys(const QJsonObject &before, const QJsonObject &after)
{
    QSet<QString> keys;
    for (auto it = before.begin(); it != before.end(); ++it)
        keys.insert(it.key());
    for (auto it = after.begin(); it != after.end(); ++it)
        keys.insert(it.key());
    QStringList changed;
    for (const QString &key : std::as_const(keys)) {
        if (!sameJson(valueOrNull(before, key), valueOrNull(after, key)))
            changed.append(key);
    }
    changed.sort();
    return changed;
}

QString fieldLabel(const QString &key)
{
    static const QHash<QString, QString> labels{
        {u"completedAt"_s, u"status"_s}, {u"dueAt"_s, u"due date"_s},    {u"hardDeadline"_s, u"hard deadline"_s},
        {u"marfoldId"_s, u"folder"_s},   {u"startsAt"_s, u"start"_s},    {u"endsAt"_s, u"end"_s},
        {u"allDay"_s, u"all day"_s},     {u"location"_s, u"place"_s},
    };
    return labels.value(key, key);
}

QString fieldLabels(QStringList keys)
{
    keys.sort();
    return changedFieldLabels(keys);
}

QString changedFieldLabels(const QStringList &keys)
{
    QStringList labels;
    for (const QString &key : keys) {
        const QString label = fieldLabel(key);
        if (!labels.contains(label))
            labels.append(label);
    }
    return labels.join(u", "_s);
}

bool foldIntoCreationEntry(const QString &list, const QString &id, const QJsonObject &before,
                           const QJsonObject &after, QJsonObject &data)
{
    QJsonArray audit = data.value(u"audit"_s).toArray();
    for (qsizetype i = 0; i < audit.size(); ++i) {
        QJsonObject entry = audit.at(i).toObject();
        if (entry.contains(u"undoneAt"_s))
            continue;
        QJsonObject undo = entry.value(u"undo"_s).toObject();
        if (undo.value(u"how"_s) != QJsonValue(u"created"_s) || undo.value(u"list"_s) != QJsonValue(list)
            || undo.value(u"id"_s) != QJsonValue(id))
            continue;
        const QJsonValue remembered = undo.value(u"after"_s);
        if (!remembered.isObject() || !sameJson(remembered, before))
            return false;
        undo.insert(u"after"_s, after);
        entry.insert(u"undo"_s, undo);
        audit.replace(i, entry);
        data.insert(u"audit"_s, audit);
        return true;
    }
    return false;
}

bool mergeTypingEdit(const Store &store, QJsonObject &data, const QString &list, const QString &id,
                     const QStringList &changed, const QJsonObject &after)
{
    QJsonArray audit = data.value(u"audit"_s).toArray();
    if (audit.isEmpty())
        return false;
    QJsonObject entry = audit.first().toObject();
    if (entry.contains(u"undoneAt"_s))
        return false;
    QJsonObject undo = entry.value(u"undo"_s).toObject();
    if (undo.value(u"how"_s) != QJsonValue(u"field"_s) || undo.value(u"list"_s) != QJsonValue(list)
        || undo.value(u"id"_s) != QJsonValue(id))
        return false;
    const QJsonValue before = undo.value(u"before"_s);
    if (!before.isObject())
        return false;
    QStringList recorded = before.toObject().keys();
    QStringList now = changed;
    recorded.sort();
    now.sort();
    now.removeDuplicates();
    if (recorded != now)
        return false;
    const auto at = parseStoredDate(entry.value(u"at"_s).toString());
    const QDateTime clock = store.now();
    // A stamp from the future is not part of this run of typing.
    if (!at || *at > clock || at->msecsTo(clock) >= 60'000)
        return false;

    QJsonObject afterValues;
    for (const QString &key : now)
        afterValues.insert(key, valueOrNull(after, key));
    undo.insert(u"after"_s, afterValues);
    entry.insert(u"undo"_s, undo);
    entry.insert(u"at"_s, storedDateTimeText(clock));
    audit.replace(0, entry);
    data.insert(u"audit"_s, audit);
    return true;
}

void recordTaskEdit(Store &store, const QString &id, const QJsonObject &before, const QJsonObject &after,
                    const QJsonArray &foldersBefore, bool foldIntoCreationFlag, QJsonObject &data)
{
    const QStringList changed = changedKeys(before, after);
    if (changed.isEmpty())
        return;
    if (foldIntoCreationFlag && foldIntoCreationEntry(u"tasks"_s, id, before, after, data))
        return;
    std::optional<QJsonObject> relink;
    if (changed.contains(u"marfoldId"_s)) {
        relink = QJsonObject{{u"key"_s, u"taskIds"_s}, {u"value"_s, id}};
        if (const auto from = firstFolderHolding(foldersBefore, u"taskIds"_s, id))
            relink->insert(u"from"_s, *from);
        const QJsonValue to = after.value(u"marfoldId"_s);
        if (to.isString())
            relink->insert(u"to"_s, to);
    }
    logFieldEdit(store,
                 {u"tasks"_s, id, u"Edited task: "_s, u"Task"_s, u"task"_s,
                  {u"title"_s, u"description"_s, u"notes"_s}},
                 changed, before, after, relink, data);
}

void recordEventEdit(Store &store, const QString &id, const QJsonObject &before, const QJsonObject &after,
                     const std::optional<QJsonObject> &relink, QJsonObject &data)
{
    const QStringList changed = changedKeys(before, after);
    if (changed.isEmpty())
        return;
    logFieldEdit(store,
                 {u"events"_s, id, u"Edited event: "_s, u"Event"_s, u"event"_s,
                  {u"title"_s, u"description"_s, u"notes"_s, u"location"_s}},
                 changed, before, after, relink, data);
}

QJsonArray detachPaymentsFromTask(const QString &taskId, QJsonObject &data)
{
    return unlinkCostsFromTask(taskId, data);
}

std::optional<QString> renameMarfold(Store &store, const QString &marfoldId, const QString &name)
{
    if (!store.currentRecord(kFolders, marfoldId))
        return u"That folder is gone."_s;
    if (auto refusal = store.editRefusal(marfoldId))
        return refusal;

    auto gone = std::make_shared<bool>(false);
    const bool kept = store.tryChange([&store, marfoldId, name, gone](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray folders = data.value(kFolders).toArray();
        const qsizetype index = RecordReferences::indexOfId(folders, marfoldId);
        *gone = index < 0;
        if (*gone)
            return;
        QJsonObject folder = folders.at(index).toObject();
        const QJsonObject before = Store::fieldSnapshot(folder, {u"name"_s});
        folder.insert(u"name"_s, name);
        folders.replace(index, folder);
        data.insert(kFolders, folders);
        const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, kFolders}, {u"id"_s, marfoldId},
                               {u"before"_s, before}};
        store.makeAuditEntry(u"Renamed folder: "_s + name, std::nullopt, u"marfold"_s, marfoldId, undo,
                             Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
    });
    if (*gone)
        return u"That folder is gone."_s;
    if (!kept)
        return droppedChangeSentence(store);
    return std::nullopt;
}

QStringList owningFolderIds(const QJsonObject &data, QStringView list, const QJsonObject &record)
{
    QStringList ids;
    const QJsonValue id = record.value(u"id"_s);
    if (list == kFolders) {
        if (id.isString())
            ids.append(id.toString());
        return ids;
    }
    const QJsonValue own = record.value(u"marfoldId"_s);
    if (own.isString() && !own.toString().isEmpty())
        ids.append(own.toString());
    const auto key = folderListKey(list);
    if (!key || !id.isString())
        return ids;
    // Read in place: a list of folders holds every record's id once over.
    const QString text = id.toString();
    const QByteArray keyBytes = key->toLatin1();
    const QLatin1StringView keyView(keyBytes);
    const QJsonArray folders = data.value(kFolders).toArray();
    const jsonscan::Storage *d = jsonStorage(folders);
    for (qsizetype i = 0; d && i < d->elements.size(); ++i) {
        const jsonscan::Element &e = d->elements.at(i);
        if (!jsonscan::isObject(e))
            continue;
        const jsonscan::Storage *folder = jsonscan::containerOf(e);
        const jsonscan::Element *folderId = jsonscan::member(folder, QLatin1StringView("id"));
        const jsonscan::Element *held = jsonscan::member(folder, keyView);
        if (!folderId || !jsonscan::isText(*folderId) || !held || !jsonscan::isArray(*held)
            || !jsonscan::containsText(jsonscan::containerOf(*held), text))
            continue;
        const QString folderText = jsonscan::textAt(folder, *folderId);
        if (!ids.contains(folderText))
            ids.append(folderText);
    }
    return ids;
}

std::optional<QString> recordEditRefusal(const Store &store, const QJsonObject &data, QStringView list,
                                         const QJsonObject &record, const std::optional<QString> &target)
{
    if (!store.hasEditGate())
        return std::nullopt;
    QStringList folders = owningFolderIds(data, list, record);
    if (target)
        folders.append(*target);
    for (const QString &folderId : std::as_const(folders)) {
        if (auto refusal = store.editRefusal(folderId))
            return refusal;
    }
    return std::nullopt;
}

QString droppedChangeSentence(const Store &store)
{
    return store.problem().value_or(u"The change could not be saved."_s);
}

} // namespace vuvodozu
