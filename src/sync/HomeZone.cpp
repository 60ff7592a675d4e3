#include "sync/HomeZone.h"

#include "store/JsonDocumentWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <optional>

using namespace Qt::StringLiterals;

namespace vuvodozu::HomeZone {

namespace {

constexpr QStringView kFolderListPrefix = u"marfold.";
constexpr QStringView kSettingsList = u"settings";
constexpr QStringView kFolderList = u"vuvodozu";
constexpr QStringView kAuditList = u"audit";

bool isSkippedSection(QStringView name)
{
    return name == kAuditList || name == kFolderList;
}

bool isFolderOwnList(QStringView list)
{
    return list.startsWith(kFolderListPrefix);
}

std::optional<QString> textID(const QJsonValue &element)
{
    const QJsonValue id = element.toObject().value("id"_L1);
    if (!id.isString())
        return std::nullopt;
    return id.toString();
}

QString ownedKey(const QString &list, const QString &itemId)
{
    return list + QChar(u'\0') + itemId;
}

QJsonArray folderList(const QJsonObject &tree)
{
    return tree.value(kFolderList).toArray();
}

// The first folder with the id wins, as everywhere else.
std::optional<QJsonObject> findFolder(const QJsonObject &tree, const QString &marfoldId)
{
    for (const QJsonValue &folder : folderList(tree)) {
        if (folder.isObject() && textID(folder) == marfoldId)
            return folder.toObject();
    }
    return std::nullopt;
}

qsizetype indexOfItem(const QJsonArray &array, const QString &itemId)
{
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (array.at(i).isObject() && textID(array.at(i)) == itemId)
            return i;
    }
    return -1;
}

// An incoming item's object, or nothing when it must not be applied: empty,
// not a JSON object, or carrying an id other than its record's (it would
// leave the section with an element the record no longer names).
std::optional<QJsonObject> incomingObject(const CloudItemRecord &record, bool needsOwnID)
{
    if (record.json.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(record.json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (needsOwnID && textID(object) != record.itemId)
        return std::nullopt;
    return object;
}

void applySetting(const CloudItemRecord &record, QJsonObject &settings, AppliedChanges &changes)
{
    if (isLocalOnlySetting(record.itemId))
        return;
    const QString key = kSettingsList.toString() + u':' + record.itemId;
    if (record.deleted) {
        if (record.moved || !settings.contains(record.itemId))
            return;
        settings.remove(record.itemId);
        changes.removed.append(key);
        return;
    }
    const auto object = incomingObject(record, false);
    if (!object || !object->contains("value"_L1))
        return;
    settings.insert(record.itemId, object->value("value"_L1));
    changes.changed.append(key);
}

void applyItem(const CloudItemRecord &record, QJsonObject &tree, AppliedChanges &changes)
{
    if (record.list.isEmpty() || isFolderOwnList(record.list) || isSkippedSection(record.list))
        return;
    const QJsonValue current = tree.value(record.list);
    if (!current.isUndefined() && !current.isNull() && !current.isArray())
        return;
    QJsonArray array = current.toArray();
    const qsizetype index = indexOfItem(array, record.itemId);
    const QString key = record.list + u':' + record.itemId;
    if (record.deleted) {
        if (record.moved || index < 0)
            return;
        array.removeAt(index);
        tree.insert(record.list, array);
        changes.removed.append(key);
        return;
    }
    const auto object = incomingObject(record, true);
    if (!object)
        return;
    if (index < 0)
        array.append(*object);
    else
        array.replace(index, *object);
    tree.insert(record.list, array);
    changes.changed.append(key);
}

} // namespace

bool isLocalOnlySetting(QStringView key)
{
    static constexpr QStringView localOnly[] = {u"vantrel",  u"team",      u"connections", u"tasks",
                                                u"consents", u"messaging", u"reminderRefs"};
    for (QStringView name : localOnly) {
        if (key == name)
            return true;
    }
    return false;
}

bool isHomeOnlyList(QStringView list)
{
    return list == u"accounts" || list == u"resources" || list == u"discrepancies";
}

QList<ItemKey> marfoldItems(const QString &marfoldId, const QJsonObject &tree)
{
    const auto folder = findFolder(tree, marfoldId);
    if (!folder)
        return {};
    QList<ItemKey> items;
    for (auto it = folder->begin(); it != folder->end(); ++it) {
        if (!it.value().isArray())
            continue;
        for (const QJsonValue &element : it.value().toArray()) {
            if (const auto id = textID(element))
                items.append({kFolderListPrefix.toString() + it.key(), *id});
        }
    }
    static constexpr std::pair<QStringView, QStringView> idLists[] = {
        {u"taskIds", u"tasks"}, {u"costIds", u"costs"}, {u"eventIds", u"events"}};
    for (const auto &[field, section] : idLists) {
        for (const QJsonValue &id : folder->value(field).toArray()) {
            if (id.isString())
                items.append({section.toString(), id.toString()});
        }
    }
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        if (isSkippedSection(it.key()) || !it.value().isArray())
            continue;
        for (const QJsonValue &element : it.value().toArray()) {
            const QJsonObject object = element.toObject();
            const auto id = textID(object);
            if (id && object.value("marfoldId"_L1) == marfoldId)
                items.append({it.key(), *id});
        }
    }
    return items;
}

QSet<QString> folderOwnedKeys(const QJsonObject &tree, const FolderItems &folderItems)
{
    QSet<QString> keys;
    if (!folderItems)
        return keys;
    for (const QJsonValue &folder : folderList(tree)) {
        const auto marfoldId = textID(folder);
        if (!marfoldId)
            continue;
        for (const ItemKey &item : folderItems(*marfoldId, tree)) {
            if (isFolderOwnList(item.list) || isHomeOnlyList(item.list))
                continue;
            keys.insert(ownedKey(item.list, item.itemId));
        }
    }
    return keys;
}

QList<HomeItem> homeItems(const QJsonObject &tree, const QJsonObject &settings, const FolderItems &folderItems)
{
    const QSet<QString> owned = folderOwnedKeys(tree, folderItems);
    QList<HomeItem> items;
    // QJsonObject iterates its keys in sorted order.
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        if (isSkippedSection(it.key()) || !it.value().isArray())
            continue;
        const QJsonArray array = it.value().toArray();
        QList<HomeItem> section;
        bool whole = true;
        for (const QJsonValue &element : array) {
            const auto id = textID(element);
            if (!element.isObject() || !id) {
                whole = false;
                break;
            }
            if (!owned.contains(ownedKey(it.key(), *id)))
                section.append({it.key(), *id, element});
        }
        if (whole)
            items.append(section);
    }
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        if (isLocalOnlySetting(it.key()))
            continue;
        items.append({kSettingsList.toString(), it.key(), QJsonObject{{"value"_L1, it.value()}}});
    }
    return items;
}

QMap<QString, CloudItemRecord> homeRecords(const QJsonObject &tree, const QJsonObject &settings,
                                           const QDateTime &now, const QString &updatedBy,
                                           const FolderItems &folderItems)
{
    QMap<QString, CloudItemRecord> records;
    for (const HomeItem &item : homeItems(tree, settings, folderItems)) {
        if (!item.value.isObject())
            continue;
        const auto json = writeCompactJson(item.value);
        if (!json)
            continue;
        CloudItemRecord record;
        record.kind = CloudRecordKind::item;
        record.recordName = itemRecordName(item.list, item.itemId);
        record.list = item.list;
        record.itemId = item.itemId;
        record.json = *json;
        record.updatedAt = now;
        record.updatedBy = updatedBy;
        records.insert(record.recordName, record);
    }
    return records;
}

QStringList keysWithoutZone(const QJsonObject &tree, const QHash<QString, CloudShareZoneState> &zoneStates)
{
    QStringList keys;
    if (!zoneStates.contains(kHomeKey.toString()))
        keys.append(kHomeKey.toString());
    for (const QJsonValue &folder : folderList(tree)) {
        const auto id = textID(folder);
        if (!id || id->isEmpty() || zoneStates.contains(*id) || keys.contains(*id))
            continue;
        keys.append(*id);
    }
    return keys;
}

AppliedChanges applyHomeRecords(const QList<CloudItemRecord> &records, QJsonObject &tree, QJsonObject &settings)
{
    AppliedChanges changes;
    for (const CloudItemRecord &record : records) {
        if (record.kind != CloudRecordKind::item)
            continue;
        if (record.list == kSettingsList)
            applySetting(record, settings, changes);
        else
            applyItem(record, tree, changes);
    }
    return changes;
}

ZoneMergeResult applyFolderRecords(const QList<CloudItemRecord> &records, const QString &marfoldId,
                                   QJsonObject &tree, bool mayRemove, const ZoneMerge &zoneMerge)
{
    ZoneMergeResult result;
    if (zoneMerge)
        result = zoneMerge(records, marfoldId, tree);

    bool folderDeleted = false;
    bool folderLive = false;
    for (const CloudItemRecord &record : records) {
        if (record.kind != CloudRecordKind::marfold)
            continue;
        (record.deleted ? folderDeleted : folderLive) = true;
    }
    if (!folderDeleted || folderLive || !mayRemove)
        return result;

    // Every copy goes: a second element with the same id would otherwise
    // bring the folder back.
    QJsonArray folders = folderList(tree);
    bool removed = false;
    for (qsizetype i = folders.size() - 1; i >= 0; --i) {
        if (folders.at(i).isObject() && textID(folders.at(i)) == marfoldId) {
            folders.removeAt(i);
            removed = true;
        }
    }
    if (!removed)
        return result;
    tree.insert(kFolderList, folders);
    const QString key = kFolderList.toString() + u':' + marfoldId;
    if (!result.changed.contains(key))
        result.changed.append(key);
    return result;
}

QList<CloudItemRecord> markMovedDeletions(const QList<CloudItemRecord> &records, const QJsonObject &tree)
{
    QList<CloudItemRecord> marked;
    marked.reserve(records.size());
    for (CloudItemRecord record : records) {
        if (record.deleted && record.kind == CloudRecordKind::item && record.list != kSettingsList &&
            itemExists(record.list, record.itemId, tree))
            record.moved = true;
        marked.append(record);
    }
    return marked;
}

bool itemExists(const QString &list, const QString &itemId, const QJsonObject &tree)
{
    if (!isFolderOwnList(list))
        return indexOfItem(tree.value(list).toArray(), itemId) >= 0;
    const QString name = list.mid(kFolderListPrefix.size());
    for (const QJsonValue &folder : folderList(tree)) {
        if (indexOfItem(folder.toObject().value(name).toArray(), itemId) >= 0)
            return true;
    }
    return false;
}

QString zoneName(const QString &key)
{
    if (key == kHomeKey)
        return u"home"_s;
    return u"marfold-"_s + key;
}

bool isSharedZone(const CloudShareZoneState &state)
{
    if (state.marfoldId == kHomeKey)
        return false;
    switch (state.scope) {
    case CloudShareZoneState::Scope::joined:
        return true;
    case CloudShareZoneState::Scope::owned:
        return state.shared.value_or(true);
    }
    return false;
}

} // namespace vuvodozu::HomeZone
