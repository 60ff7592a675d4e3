#include "store/RecordReferences.h"

#include "store/JsonScan_p.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace vuvodozu::RecordReferences {

namespace {

// Runs `change` on the referring record; a missing list or record is skipped.
template<typename Change>
void editReferringRecord(QJsonObject &data, const Reference &ref, Change change)
{
    const QJsonValue listValue = data.value(ref.list);
    if (!listValue.isArray())
        return;
    QJsonArray records = listValue.toArray();
    const qsizetype index = indexOfId(records, ref.id);
    if (index < 0)
        return;
    QJsonObject record = records.at(index).toObject();
    change(record);
    records.replace(index, record);
    data.insert(ref.list, records);
}

void removeAll(QJsonArray &ids, const QString &value)
{
    for (qsizetype i = ids.size() - 1; i >= 0; --i) {
        if (ids.at(i) == QJsonValue(value))
            ids.removeAt(i);
    }
}

// Applies `change` to the id list `key` of the folder `folderId`, if any.
// A list left empty is dropped when `dropWhenEmpty`.
template<typename Change>
void editFolderIds(QJsonArray &folders, const QString &folderId, const QString &key, Change change,
                   bool dropWhenEmpty = false)
{
    const qsizetype index = indexOfId(folders, folderId);
    if (index < 0)
        return;
    QJsonObject folder = folders.at(index).toObject();
    QJsonArray ids = folder.value(key).toArray();
    change(ids);
    if (dropWhenEmpty && ids.isEmpty())
        folder.remove(key);
    else
        folder.insert(key, ids);
    folders.replace(index, folder);
}

} // namespace

bool isReferenceListKey(QStringView key)
{
    return key.endsWith(u"Ids") || key == u"blockedBy";
}

std::optional<QString> textOf(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

qsizetype indexOfId(const QJsonArray &records, QStringView id)
{
    return jsonscan::indexOfId(records, id);
}

std::optional<QJsonObject> objectWithId(const QJsonArray &records, QStringView id)
{
    const qsizetype index = indexOfId(records, id);
    return index < 0 ? std::nullopt : std::optional(records.at(index).toObject());
}

void applyFieldValues(QJsonObject &record, const QJsonObject &values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.value().isNull())
            record.remove(it.key());
        else
            record.insert(it.key(), it.value());
    }
}

std::optional<QJsonArray> listOfObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray records = value.toArray();
    if (!jsonscan::allObjects(records))
        return std::nullopt;
    return records;
}

std::optional<std::pair<QJsonObject, qsizetype>> findRecord(const QJsonObject &data, QStringView list,
                                                            QStringView id)
{
    const QJsonValue listValue = data.value(list);
    if (!listValue.isArray())
        return std::nullopt;
    const QJsonArray records = listValue.toArray();
    const qsizetype index = indexOfId(records, id);
    if (index < 0)
        return std::nullopt;
    return std::pair(records.at(index).toObject(), index);
}

qsizetype insertPosition(const QJsonValue &at, qsizetype size)
{
    if (!at.isDouble())
        return size;
    const double position = at.toDouble();
    if (!std::isfinite(position) || std::trunc(position) != position)
        return size;
    if (position <= 0)
        return 0;
    return position >= double(size) ? size : qsizetype(position);
}

QList<Reference> referencesOf(const QJsonObject &undo)
{
    QList<Reference> references;
    for (const QJsonValue &element : undo.value(u"refs"_s).toArray()) {
        const QJsonObject ref = element.toObject();
        const auto list = textOf(ref, "list"_L1);
        const auto id = textOf(ref, "id"_L1);
        const auto key = textOf(ref, "key"_L1);
        const auto value = textOf(ref, "value"_L1);
        if (list && id && key && value)
            references.append({*list, *id, *key, *value, ref.value(u"fresh"_s) == QJsonValue(true),
                               ref.value(u"at"_s), textOf(ref, "previous"_L1)});
    }
    return references;
}

void restoreReferences(const QList<Reference> &references, QJsonObject &data, const RestoreOptions &options)
{
    for (const Reference &ref : references) {
        if (options.skipList && ref.list == *options.skipList)
            continue;
        editReferringRecord(data, ref, [&](QJsonObject &record) {
            if (isReferenceListKey(ref.key)) {
                QJsonArray ids = record.value(ref.key).toArray();
                if (!ids.contains(QJsonValue(ref.value))) {
                    const qsizetype position =
                        options.atRecordedPosition ? insertPosition(ref.at, ids.size()) : ids.size();
                    ids.insert(position, ref.value);
                }
                record.insert(ref.key, ids);
                return;
            }
            // A reference set since is newer and wins; the one it replaced
            // when it was first made is not.
            const QJsonValue current = record.value(ref.key);
            if (current.isString() && current.toString() != ref.value && current.toString() != ref.previous)
                return;
            record.insert(ref.key, ref.value);
        });
    }
}

void takeBackReferences(const QList<Reference> &references, QJsonObject &data, const TakeBackOptions &options)
{
    for (const Reference &ref : references) {
        if (options.skipList && ref.list == *options.skipList)
            continue;
        editReferringRecord(data, ref, [&](QJsonObject &record) {
            if (isReferenceListKey(ref.key)) {
                QJsonArray ids = record.value(ref.key).toArray();
                removeAll(ids, ref.value);
                if (ids.isEmpty() && ref.fresh && options.dropFreshEmptyLists)
                    record.remove(ref.key);
                else
                    record.insert(ref.key, ids);
                return;
            }
            if (record.value(ref.key) != QJsonValue(ref.value))
                return;
            if (ref.previous)
                record.insert(ref.key, *ref.previous);
            else
                record.remove(ref.key);
        });
    }
}

void applyRelinks(const QJsonArray &relinks, bool reverse, QJsonObject &data)
{
    const QJsonValue foldersValue = data.value(u"vuvodozu"_s);
    if (!foldersValue.isArray())
        return;
    QJsonArray folders = foldersValue.toArray();
    for (const QJsonValue &element : relinks) {
        const QJsonObject relink = element.toObject();
        const auto key = textOf(relink, "key"_L1);
        const auto value = textOf(relink, "value"_L1);
        if (!key || !value)
            continue;
        const auto source = textOf(relink, reverse ? "to"_L1 : "from"_L1);
        const auto target = textOf(relink, reverse ? "from"_L1 : "to"_L1);
        // Undoing a move that made the target's list takes the list away again.
        const bool madeList = reverse && relink.value("fresh"_L1).toBool();
        if (source)
            editFolderIds(folders, *source, *key, [&](QJsonArray &ids) { removeAll(ids, *value); }, madeList);
        if (target) {
            editFolderIds(folders, *target, *key, [&](QJsonArray &ids) {
                if (!ids.contains(QJsonValue(*value)))
                    ids.append(*value);
            });
        }
    }
    data.insert(u"vuvodozu"_s, folders);
}

} // namespace vuvodozu::RecordReferences
