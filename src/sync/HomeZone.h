#pragma once

// What of the open account's data lives in the cloud's home zone (everything
// no folder owns), and the turning of the data tree into home records and
// back. Every function here is pure: it reads the data tree (the sections
// and the "vuvodozu" folder list) and the settings object, and the sync
// engine decides when to call it.

#include "sync/CloudItemRecord.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace vuvodozu::HomeZone {

// The ledger key of the home zone, beside one key per folder id.
inline constexpr QStringView kHomeKey = u"~home";

// One thing a folder's zone keeps: a section name (or "marfold." + the name
// of the folder's own list) and the item's id.
struct ItemKey
{
    QString list;
    QString itemId;

    friend bool operator==(const ItemKey &, const ItemKey &) = default;
};

struct HomeItem
{
    QString list;
    QString itemId;
    QJsonValue value;

    friend bool operator==(const HomeItem &, const HomeItem &) = default;
};

// The items the engine keeps in one folder's zone.
using FolderItems = std::function<QList<ItemKey>(const QString &marfoldId, const QJsonObject &tree)>;

// The result of merging one zone's incoming records into the tree.
struct ZoneMergeResult
{
    QStringList changed; // "list:id" keys
};
using ZoneMerge =
    std::function<ZoneMergeResult(const QList<CloudItemRecord> &records, const QString &marfoldId, QJsonObject &tree)>;

// The changes applied from home records, as "list:id" keys.
struct AppliedChanges
{
    QStringList changed;
    QStringList removed;

    friend bool operator==(const AppliedChanges &, const AppliedChanges &) = default;
};

// Settings keys that belong to this computer and never sync.
bool isLocalOnlySetting(QStringView key);
// Lists whose items stay home even when a folder names them.
bool isHomeOnlyList(QStringView list);

// What a folder's zone keeps until the engine brings its own rule: the
// folder's own lists ("marfold." + name), the sections' items its "taskIds",
// "costIds" and "eventIds" name, and every section item whose "marfoldId"
// is the folder. Nothing for a folder that is not in the list.
QList<ItemKey> marfoldItems(const QString &marfoldId, const QJsonObject &tree);

// The section items some folder's zone keeps (never the folders' own lists,
// never a home-only list), as list + NUL + id.
QSet<QString> folderOwnedKeys(const QJsonObject &tree, const FolderItems &folderItems = marfoldItems);

// Every section item no folder owns, sections in name order and items in
// array order, then every synced setting wrapped as {"value": …}. A section
// with one element lacking a text "id" (or that is not an array of objects)
// contributes nothing.
QList<HomeItem> homeItems(const QJsonObject &tree, const QJsonObject &settings,
                          const FolderItems &folderItems = marfoldItems);

// The home items as records keyed by record name; an item that cannot be
// written as JSON (NaN, infinity) is left out.
QMap<QString, CloudItemRecord> homeRecords(const QJsonObject &tree, const QJsonObject &settings,
                                           const QDateTime &now, const QString &updatedBy,
                                           const FolderItems &folderItems = marfoldItems);

// The ledger keys that have no zone yet: the home key first, then each
// folder's non-empty id in list order (a repeated id once).
QStringList keysWithoutZone(const QJsonObject &tree, const QHash<QString, CloudShareZoneState> &zoneStates);

// Applies incoming home records (item records only, in order) to the tree
// and the settings. Deletions marked as moved change nothing; a changed
// item replaces its element or is appended. A record is skipped when its
// JSON is empty or not an object, when its object's "id" is not the record's
// item id, or when the tree holds something other than an array under its
// list: a stray record never turns a section into something else.
AppliedChanges applyHomeRecords(const QList<CloudItemRecord> &records, QJsonObject &tree, QJsonObject &settings);

// Merges one folder zone's records with the engine's merge, then, when the
// batch deletes the folder's own record and holds no live copy of it and
// removal is allowed, removes the folder from the list and reports
// "vuvodozu:" + id as changed. A folder not in the list changes nothing.
ZoneMergeResult applyFolderRecords(const QList<CloudItemRecord> &records, const QString &marfoldId,
                                   QJsonObject &tree, bool mayRemove, const ZoneMerge &zoneMerge);

// Deleted item records (not settings) whose item still exists here were
// moved to another zone, not deleted: they come back with `moved` set.
QList<CloudItemRecord> markMovedDeletions(const QList<CloudItemRecord> &records, const QJsonObject &tree);

// Whether the tree holds the item: for "marfold." + name, in any folder's
// list of that name; otherwise in the section of that name.
bool itemExists(const QString &list, const QString &itemId, const QJsonObject &tree);

// "home" for the home key, else "marfold-" + the key.
QString zoneName(const QString &key);

// The home zone is never shared; a folder zone is when joined from someone
// else, or owned and shared (or not yet known not to be).
bool isSharedZone(const CloudShareZoneState &state);

} // namespace vuvodozu::HomeZone
