#include "store/Trash.h"

#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/StoredDate.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kTrash = u"trash"_s;
const QString kNotInTrash = u"That item is no longer in the Trash."_s;
const QString kSpaceGone = u"That Space is gone. Put the Space back first."_s;
const QString kNothingKept = u"Nothing was kept to put back."_s;
const QString kExistsAgain = u"Something with that id exists again."_s;
constexpr qint64 kDefaultKeepDays = 90;
constexpr QChar kKeySeparator = QChar(0x1F);

using RecordReferences::textOf;

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Past 2^53 a double no longer tells whole numbers apart.
    if (std::trunc(number) != number || std::abs(number) > 9.007199254740992e15)
        return std::nullopt;
    return qint64(number);
}

// Only the objects of data "trash"; the rest counts as no Trash.
QJsonArray trashArray(const QJsonObject &data)
{
    const QJsonValue trash = data.value(kTrash);
    return trash.isArray() ? trash.toArray() : QJsonArray();
}

void writeTrash(QJsonObject &data, const QJsonArray &trash)
{
    if (trash.isEmpty())
        data.remove(kTrash);
    else
        data.insert(kTrash, trash);
}

bool sameText(const QJsonObject &object, QLatin1StringView key, QStringView text)
{
    const QJsonValue value = object.value(key);
    return value.isString() && value.toString() == text;
}

// Removes the elements whose `key` is `match` and whose "itemId" is `itemId`.
qsizetype removeMatching(QJsonArray &trash, QLatin1StringView key, QStringView match, QStringView itemId)
{
    qsizetype removed = 0;
    for (qsizetype i = trash.size() - 1; i >= 0; --i) {
        const QJsonObject element = trash.at(i).toObject();
        if (sameText(element, key, match) && sameText(element, "itemId"_L1, itemId)) {
            trash.removeAt(i);
            ++removed;
        }
    }
    return removed;
}

// The store writes instants as whole-second internet date-times; only that
// form (with "Z" or an offset) reads here.
std::optional<QDateTime> readDeletedAt(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.size() < 20 || text.at(10) != u'T' || text.at(19) == u'.')
        return std::nullopt;
    return parseISODateFast(QStringView(text));
}

QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

using RecordReferences::indexOfId;

qsizetype clampedIndex(std::optional<qint64> at, qsizetype count)
{
    if (!at)
        return count;
    return qsizetype(std::min<qint64>(std::max<qint64>(*at, 0), count));
}

bool isReferenceListKey(QStringView key)
{
    return key.endsWith(u"Ids") || key == u"blockedBy";
}

// ---- Putting back, inside the edit ------------------------------------------

std::optional<QString> putBackWorkspaceItem(const QJsonObject &element, QJsonObject &data)
{
    const auto marfoldId = textOf(element, "marfold"_L1);
    QJsonArray spaces = data.value(u"vuvodozu"_s).toArray();
    const qsizetype spaceIndex = marfoldId ? indexOfId(spaces, *marfoldId) : -1;
    if (spaceIndex < 0)
        return kSpaceGone;

    QList<std::pair<qint64, QJsonObject>> kept;
    for (const QJsonValue &value : element.value(u"items"_s).toArray()) {
        const QJsonObject pair = value.toObject();
        if (!pair.value(u"node"_s).isObject())
            continue;
        kept.append({wholeNumber(pair.value(u"at"_s)).value_or(std::numeric_limits<qint64>::max()),
                     pair.value(u"node"_s).toObject()});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    if (kept.isEmpty())
        return kNothingKept;

    QJsonObject space = spaces.at(spaceIndex).toObject();
    QJsonArray workspace = space.value(u"workspace"_s).toArray();
    QSet<QString> existing;
    for (const QJsonValue &node : std::as_const(workspace)) {
        if (const auto id = textOf(node.toObject(), "id"_L1))
            existing.insert(*id);
    }
    QSet<QString> restored;
    for (const auto &[at, node] : std::as_const(kept)) {
        if (const auto id = textOf(node, "id"_L1))
            restored.insert(*id);
    }
    if (existing.intersects(restored))
        return kExistsAgain;

    const QSet<QString> known = existing + restored;
    for (auto [at, node] : std::as_const(kept)) {
        // A node whose folder is neither here nor coming back goes to the top.
        const auto parent = textOf(node, "parentId"_L1);
        if (parent && !known.contains(*parent))
            node.remove(u"parentId"_s);
        workspace.insert(clampedIndex(at, workspace.size()), node);
    }
    space.insert(u"workspace"_s, workspace);
    spaces.replace(spaceIndex, space);
    data.insert(u"vuvodozu"_s, spaces);
    return std::nullopt;
}

void putBackReference(const QJsonObject &ref, QJsonObject &data)
{
    const auto list = textOf(ref, "list"_L1);
    const auto id = textOf(ref, "id"_L1);
    const auto key = textOf(ref, "key"_L1);
    const auto value = textOf(ref, "value"_L1);
    if (!list || !id || !key || !value)
        return;
    const QJsonValue listValue = data.value(*list);
    if (!listValue.isArray())
        return;
    QJsonArray records = listValue.toArray();
    const qsizetype index = indexOfId(records, *id);
    if (index < 0)
        return;
    QJsonObject record = records.at(index).toObject();
    if (isReferenceListKey(*key)) {
        QJsonArray ids;
        for (const QJsonValue &element : record.value(*key).toArray()) {
            if (element.isString())
                ids.append(element);
        }
        if (!ids.contains(QJsonValue(*value)))
            ids.append(*value);
        record.insert(*key, ids);
    } else {
        // A field that points somewhere else by now keeps that.
        const QJsonValue current = record.value(*key);
        if (current.isString() && current.toString() != *value)
            return;
        record.insert(*key, *value);
    }
    records.replace(index, record);
    data.insert(*list, records);
}

std::optional<QString> putBackRecord(Store &store, const QJsonObject &element, qsizetype elementIndex,
                                     QJsonArray trash, QJsonObject &data)
{
    const auto list = textOf(element, "list"_L1);
    const QJsonValue recordValue = element.value(u"record"_s);
    QJsonObject record = recordValue.toObject();
    const auto recordId = textOf(record, "id"_L1);
    if (!list || !recordValue.isObject() || !recordId)
        return kNothingKept;

    QJsonArray records = data.value(*list).toArray();
    if (indexOfId(records, *recordId) >= 0)
        return kExistsAgain;

    const QJsonArray spaces = data.value(u"vuvodozu"_s).toArray();
    if (*list != u"vuvodozu") {
        const auto marfoldId = textOf(record, "marfoldId"_L1);
        if (marfoldId && indexOfId(spaces, *marfoldId) < 0)
            record.remove(u"marfoldId"_s);
    }
    records.insert(clampedIndex(wholeNumber(element.value(u"at"_s)), records.size()), record);
    data.insert(*list, records);

    for (const QJsonValue &ref : element.value(u"refs"_s).toArray())
        putBackReference(ref.toObject(), data);

    if (*list == u"tasks") {
        if (const auto marfoldId = textOf(record, "marfoldId"_L1)) {
            QJsonArray currentSpaces = data.value(u"vuvodozu"_s).toArray();
            const qsizetype spaceIndex = indexOfId(currentSpaces, *marfoldId);
            if (spaceIndex >= 0) {
                QJsonObject space = currentSpaces.at(spaceIndex).toObject();
                QJsonArray taskIds = space.value(u"taskIds"_s).toArray();
                if (!taskIds.contains(QJsonValue(*recordId))) {
                    taskIds.append(*recordId);
                    space.insert(u"taskIds"_s, taskIds);
                    currentSpaces.replace(spaceIndex, space);
                    data.insert(u"vuvodozu"_s, currentSpaces);
                }
            }
        }
    }

    trash.removeAt(elementIndex);
    writeTrash(data, trash);

    const auto kind = textOf(element, "kind"_L1);
    const QString kindWord = kind == u"marfold" ? u"Space"_s : kind.value_or(u"item"_s);
    const QString title = textOf(element, "title"_L1).value_or(u"Item"_s);
    store.makeAuditEntry(u"Restored "_s + kindWord + u" from Trash: "_s + title, std::nullopt,
                         kind.value_or(u"item"_s), *recordId, std::nullopt, Store::kUndoSizeLimit, true, data);
    return std::nullopt;
}

// The key that tells which removed item a change-log entry could bring back.
std::optional<QString> removalKey(const QJsonObject &item)
{
    const auto itemId = textOf(item, "itemId"_L1);
    if (!itemId)
        return std::nullopt;
    if (sameText(item, "kind"_L1, u"workspace"))
        return u"workspace"_s + kKeySeparator + *itemId;
    const auto list = textOf(item, "list"_L1);
    if (!list)
        return std::nullopt;
    return *list + kKeySeparator + *itemId;
}

bool bringsBackRemoved(const QJsonObject &undo, const QSet<QString> &keys)
{
    const QJsonValue items = undo.value(u"trashItems"_s);
    if (items.isArray()) {
        const QJsonArray ids = items.toArray();
        const bool allTexts = std::all_of(ids.begin(), ids.end(), [](const QJsonValue &id) { return id.isString(); });
        if (allTexts) {
            return std::any_of(ids.begin(), ids.end(), [&](const QJsonValue &id) {
                return keys.contains(u"workspace"_s + kKeySeparator + id.toString());
            });
        }
    }
    if (const auto item = textOf(undo, "trashItem"_L1))
        return keys.contains(u"workspace"_s + kKeySeparator + *item);
    if (!sameText(undo, "how"_L1, u"record"))
        return false;
    const auto list = textOf(undo, "list"_L1);
    const auto id = textOf(undo, "id"_L1);
    return list && id && keys.contains(*list + kKeySeparator + *id);
}

// Takes away the undo records that would bring back a removed item.
void voidUndoRecords(QJsonObject &data, const QSet<QString> &keys)
{
    QJsonArray audit = data.value(u"audit"_s).toArray();
    bool changed = false;
    for (qsizetype i = 0; i < audit.size(); ++i) {
        QJsonObject entry = audit.at(i).toObject();
        const QJsonValue undo = entry.value(u"undo"_s);
        if (!undo.isObject() || !bringsBackRemoved(undo.toObject(), keys))
            continue;
        entry.insert(u"undo"_s, QJsonObject{{u"how"_s, u"none"_s}, {u"why"_s, u"emptied"_s}});
        audit.replace(i, entry);
        changed = true;
    }
    if (changed)
        data.insert(u"audit"_s, audit);
}

} // namespace

// ---- TrashEntry ----------------------------------------------------------------

std::optional<TrashEntry> TrashEntry::fromRaw(const QJsonValue &value)
{
    const QJsonObject item = value.toObject();
    const auto id = textOf(item, "id"_L1);
    const auto kind = textOf(item, "kind"_L1);
    const auto itemId = textOf(item, "itemId"_L1);
    if (!id || !kind || !itemId)
        return std::nullopt;
    return TrashEntry{*id,
                      *kind,
                      textOf(item, "title"_L1).value_or(u"Untitled"_s),
                      *itemId,
                      readDeletedAt(item.value(u"deletedAt"_s)).value_or(distantPast()),
                      textOf(item, "folder"_L1),
                      textOf(item, "itemKind"_L1),
                      wholeNumber(item.value(u"keepDays"_s))};
}

std::optional<QString> trashListOfKind(QStringView kind)
{
    if (kind == u"task")
        return u"tasks"_s;
    if (kind == u"marfold")
        return u"vuvodozu"_s;
    if (kind == u"workspace")
        return u"workspace"_s;
    return std::nullopt;
}

std::optional<QString> trashKindOfList(QStringView list)
{
    if (list == u"tasks")
        return u"task"_s;
    if (list == u"vuvodozu")
        return u"marfold"_s;
    if (list == u"workspace")
        return u"workspace"_s;
    return std::nullopt;
}

// ---- Keeping -------------------------------------------------------------------

void trashWorkspaceItem(Store &store, QJsonObject &data, const QString &marfoldId,
                        const std::optional<QString> &marfoldName, const QString &itemId,
                        const QList<std::pair<qint64, QJsonObject>> &removed, const QDateTime &deletedAt)
{
    const auto item = std::find_if(removed.begin(), removed.end(),
                                   [&](const auto &pair) { return sameText(pair.second, "id"_L1, itemId); });
    if (item == removed.end())
        return;
    QJsonArray trash = trashArray(data);
    removeMatching(trash, "kind"_L1, u"workspace", itemId);

    QJsonArray items;
    for (const auto &[at, node] : removed)
        items.append(QJsonObject{{u"at"_s, at}, {u"node"_s, node}});
    const auto title = textOf(item->second, "title"_L1);
    QJsonObject entry{{u"id"_s, store.newID(kTrash)},
                      {u"kind"_s, u"workspace"_s},
                      {u"list"_s, u"workspace"_s},
                      {u"itemId"_s, itemId},
                      {u"marfold"_s, marfoldId},
                      {u"title"_s, title && !title->isEmpty() ? *title : u"Untitled"_s},
                      {u"deletedAt"_s, storedDateTimeText(deletedAt)},
                      {u"items"_s, items}};
    if (const auto itemKind = textOf(item->second, "kind"_L1))
        entry.insert(u"itemKind"_s, *itemKind);
    if (marfoldName && !marfoldName->isEmpty())
        entry.insert(u"folder"_s, *marfoldName);
    trash.prepend(entry);
    data.insert(kTrash, trash);
}

void trashRecord(Store &store, QJsonObject &data, const QString &kind, const QString &title,
                 const QJsonObject &record, const QJsonArray &refs, std::optional<qint64> position,
                 const std::optional<QString> &folder, const QDateTime &deletedAt)
{
    const auto recordId = textOf(record, "id"_L1);
    const auto list = trashListOfKind(kind);
    if (record.isEmpty() || !recordId || !list)
        return;
    QJsonArray trash = trashArray(data);
    removeMatching(trash, "kind"_L1, kind, *recordId);

    QJsonObject entry{{u"id"_s, store.newID(kTrash)},
                      {u"kind"_s, kind},
                      {u"list"_s, *list},
                      {u"itemId"_s, *recordId},
                      {u"title"_s, title},
                      {u"deletedAt"_s, storedDateTimeText(deletedAt)},
                      {u"record"_s, record},
                      {u"refs"_s, refs}};
    if (position)
        entry.insert(u"at"_s, *position);
    if (folder && !folder->isEmpty())
        entry.insert(u"folder"_s, *folder);
    trash.prepend(entry);
    data.insert(kTrash, trash);
}

void retrashRecord(Store &store, QJsonObject &data, const QString &list, const QJsonObject &record,
                   const QJsonArray &refs, std::optional<qint64> position,
                   const std::optional<QJsonObject> &kept, const QDateTime &now)
{
    const auto kind = trashKindOfList(list);
    if (!kind)
        return;
    const QJsonValue recordId = record.value(u"id"_s);
    if (kept && sameText(*kept, "list"_L1, list) && kept->value(u"itemId"_s) == recordId) {
        QJsonArray trash = trashArray(data);
        for (qsizetype i = trash.size() - 1; i >= 0; --i) {
            const QJsonObject element = trash.at(i).toObject();
            if (sameText(element, "list"_L1, list) && element.value(u"itemId"_s) == recordId)
                trash.removeAt(i);
        }
        trash.prepend(*kept);
        data.insert(kTrash, trash);
        return;
    }
    const bool isSpace = *kind == u"marfold";
    const auto title = textOf(record, isSpace ? "name"_L1 : "title"_L1);
    trashRecord(store, data, *kind, title.value_or(isSpace ? u"Space"_s : u"Task"_s), record, refs, position,
                std::nullopt, now);
}

void dropTrashEntries(QJsonObject &data, QStringView list, QStringView id)
{
    QJsonArray trash = trashArray(data);
    if (removeMatching(trash, "list"_L1, list, id) > 0)
        writeTrash(data, trash);
}

// ---- Listing -------------------------------------------------------------------

QList<TrashEntry> trashEntries(const QJsonObject &data)
{
    QList<TrashEntry> entries;
    for (const QJsonValue &element : trashArray(data)) {
        if (auto entry = TrashEntry::fromRaw(element))
            entries.append(std::move(*entry));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TrashEntry &a, const TrashEntry &b) { return a.deletedAt > b.deletedAt; });
    return entries;
}

QList<TrashEntry> trashEntries(const Store &store)
{
    return trashEntries(store.data());
}

namespace {
std::pair<QString, QString> symbolAndLabel(const TrashEntry &entry)
{
    if (entry.kind == u"marfold")
        return {u"folder"_s, u"Space"_s};
    if (entry.kind == u"task")
        return {u"checklist"_s, u"Task"_s};
    if (entry.kind == u"person")
        return {u"person.crop.circle"_s, u"Contact"_s};
    const QString itemKind = entry.itemKind.value_or(QString());
    if (itemKind == u"page")
        return {u"doc.richtext"_s, u"Page"_s};
    if (itemKind == u"tracker")
        return {u"tablecells"_s, u"Tracker"_s};
    if (itemKind == u"board")
        return {u"rectangle.split.3x1"_s, u"Board"_s};
    if (itemKind == u"canvas")
        return {u"scribble.variable"_s, u"Canvas"_s};
    if (itemKind == u"folder")
        return {u"folder"_s, u"Workspace Folder"_s};
    if (itemKind == u"link")
        return {u"link"_s, u"Link"_s};
    if (itemKind == u"file" || itemKind == u"external")
        return {u"doc"_s, u"File"_s};
    return {u"doc.richtext"_s, u"Workspace Item"_s};
}
} // namespace

QString trashSymbol(const TrashEntry &entry)
{
    return symbolAndLabel(entry).first;
}

QString trashLabel(const TrashEntry &entry)
{
    return symbolAndLabel(entry).second;
}

// ---- Putting back --------------------------------------------------------------

namespace {

// Putting an item back writes into the folders it belonged to: its Space,
// the folder record itself, the folder of the record, and every folder whose
// lists held it. A folder the user may only view refuses.
std::optional<QString> putBackGateRefusal(const Store &store, const QString &entryId)
{
    const QJsonArray trash = trashArray(store.data());
    const qsizetype index = indexOfId(trash, entryId);
    if (index < 0)
        return std::nullopt;
    const QJsonObject element = trash.at(index).toObject();
    QStringList folders;
    if (const auto space = textOf(element, "marfold"_L1))
        folders.append(*space);
    if (sameText(element, "kind"_L1, u"marfold")) {
        if (const auto itemId = textOf(element, "itemId"_L1))
            folders.append(*itemId);
    }
    if (const auto owner = textOf(element.value(u"record"_s).toObject(), "marfoldId"_L1))
        folders.append(*owner);
    for (const QJsonValue &value : element.value(u"refs"_s).toArray()) {
        const QJsonObject ref = value.toObject();
        if (sameText(ref, "list"_L1, u"vuvodozu")) {
            if (const auto folderId = textOf(ref, "id"_L1))
                folders.append(*folderId);
        }
    }
    for (const QString &folderId : std::as_const(folders)) {
        if (auto refusal = store.editRefusal(folderId))
            return refusal;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> restoreFromTrash(const QString &entryId, Store &store, const ContactPutBack &putBackContact)
{
    for (const QJsonValue &element : trashArray(store.data())) {
        const QJsonObject item = element.toObject();
        if (sameText(item, "id"_L1, entryId) && sameText(item, "kind"_L1, u"person")) {
            if (!putBackContact)
                return kNothingKept;
            return putBackContact(store, entryId);
        }
    }

    if (auto refusal = putBackGateRefusal(store, entryId))
        return refusal;

    auto refusal = std::make_shared<std::optional<QString>>();
    store.change([&store, entryId, refusal](QJsonObject &tree) {
        *refusal = std::nullopt;
        const QJsonValue dataValue = tree.value(u"data"_s);
        QJsonObject data = dataValue.toObject();
        const QJsonValue trashValue = data.value(kTrash);
        const QJsonArray trash = trashValue.toArray();
        const qsizetype index = indexOfId(trash, entryId);
        if (!dataValue.isObject() || !trashValue.isArray() || index < 0) {
            *refusal = kNotInTrash;
            return;
        }
        const QJsonObject element = trash.at(index).toObject();
        if (sameText(element, "kind"_L1, u"workspace")) {
            *refusal = putBackWorkspaceItem(element, data);
            if (*refusal)
                return;
            QJsonArray rest = trash;
            rest.removeAt(index);
            writeTrash(data, rest);
            store.makeAuditEntry(u"Restored from Trash: "_s + textOf(element, "title"_L1).value_or(u"Item"_s),
                                 std::nullopt, u"marfold"_s, textOf(element, "marfold"_L1).value_or(QString()),
                                 std::nullopt, Store::kUndoSizeLimit, true, data);
        } else {
            *refusal = putBackRecord(store, element, index, trash, data);
            if (*refusal)
                return;
        }
        tree.insert(u"data"_s, data);
    });
    return *refusal;
}

std::optional<QString> putBack(const QString &entryId, Store &store, const ContactPutBack &putBackContact)
{
    return StoreSteps::recorded(store, {u"Put Back"_s, {}, {}, {}},
                                [&] { return restoreFromTrash(entryId, store, putBackContact); });
}

// ---- Retention -----------------------------------------------------------------

qint64 trashKeepDays(const Store &store)
{
    const auto stored = store.setting({u"trash"_s, u"keepDays"_s});
    const auto days = stored ? wholeNumber(*stored) : std::nullopt;
    return days && *days >= 0 ? *days : kDefaultKeepDays;
}

void setTrashKeepDays(qint64 days, Store &store)
{
    store.setSetting({u"trash"_s, u"keepDays"_s}, QJsonValue(std::max<qint64>(days, 0)));
}

qint64 effectiveTrashDays(std::optional<qint64> cap, qint64 setting)
{
    if (!cap || *cap < 1)
        return setting;
    if (setting <= 0)
        return *cap;
    return std::min(*cap, setting);
}

std::optional<QDateTime> trashRemovalDate(const TrashEntry &entry, qint64 setting)
{
    const qint64 days = effectiveTrashDays(entry.keepCap, setting);
    if (days < 1)
        return std::nullopt;
    // Calendar days: a day across a clock change is still one day.
    return entry.deletedAt.toLocalTime().addDays(days).toUTC();
}

bool isTrashItemExpired(const QJsonObject &item, qint64 setting, const QDateTime &now)
{
    const qint64 days = effectiveTrashDays(wholeNumber(item.value(u"keepDays"_s)), setting);
    if (days < 1)
        return false;
    const auto deletedAt = readDeletedAt(item.value(u"deletedAt"_s));
    if (!deletedAt)
        return false;
    QDateTime cutOff = now.toLocalTime().addDays(-days);
    if (!cutOff.isValid())
        cutOff = now;
    return *deletedAt <= cutOff;
}

qsizetype deleteFromTrash(const std::function<bool(const QJsonObject &item)> &test, Store &store,
                          const std::function<void(const QJsonArray &removed)> &purgeFiles)
{
    // Looked at first, so that nothing to remove writes nothing.
    const QJsonArray current = trashArray(store.data());
    const bool anyPasses = std::any_of(current.begin(), current.end(),
                                       [&](const QJsonValue &item) { return test(item.toObject()); });
    if (!anyPasses)
        return 0;

    auto removed = std::make_shared<QJsonArray>();
    store.change([test, removed](QJsonObject &tree) {
        *removed = QJsonArray();
        const QJsonValue dataValue = tree.value(u"data"_s);
        QJsonObject data = dataValue.toObject();
        const QJsonValue trashValue = data.value(kTrash);
        if (!dataValue.isObject() || !trashValue.isArray())
            return;
        QJsonArray kept;
        for (const QJsonValue &element : trashValue.toArray()) {
            if (test(element.toObject()))
                removed->append(element);
            else
                kept.append(element);
        }
        if (removed->isEmpty())
            return;
        writeTrash(data, kept);

        QSet<QString> keys;
        for (const QJsonValue &element : std::as_const(*removed)) {
            if (const auto key = removalKey(element.toObject()))
                keys.insert(*key);
        }
        voidUndoRecords(data, keys);
        tree.insert(u"data"_s, data);
    });
    if (!removed->isEmpty() && purgeFiles)
        purgeFiles(*removed);
    return removed->size();
}

std::optional<qsizetype> purgeExpiredTrash(const QDateTime &now, Store &store,
                                           const std::function<void(const QJsonArray &removed)> &purgeFiles)
{
    const qint64 setting = trashKeepDays(store);
    if (trashArray(store.data()).isEmpty())
        return std::nullopt;
    return deleteFromTrash([setting, now](const QJsonObject &item) { return isTrashItemExpired(item, setting, now); },
                           store, purgeFiles);
}

} // namespace vuvodozu
