#include "store/TaskMerge.h"

#include "model/LinkMoves.h"
#include "store/DuplicateEvents.h"
#include "store/ListScan.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoredDate.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

using RecordReferences::indexOfId;

std::optional<QJsonArray> taskList(const QJsonObject &data)
{
    return RecordReferences::listOfObjects(data.value(u"tasks"_s));
}

QString titleOr(const QJsonObject &task, const QString &fallback)
{
    const QJsonValue title = task.value(u"title"_s);
    return title.isString() ? title.toString() : fallback;
}

bool isMergeRecordFor(const QJsonValue &value, const QString &keepId, const QString &dropId)
{
    const QJsonObject record = value.toObject();
    return record.value(u"keptId"_s) == QJsonValue(keepId) && record.value(u"record"_s).isObject()
           && record.value(u"record"_s).toObject().value(u"id"_s) == QJsonValue(dropId);
}

QJsonValue valueOrNull(const QJsonObject &record, const QString &key)
{
    return record.contains(key) ? record.value(key) : QJsonValue();
}

QStringList textsOf(const QJsonValue &value, bool *ok)
{
    QStringList texts;
    *ok = value.isArray();
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            *ok = false;
        texts.append(element.toString());
    }
    return texts;
}

// The list as the merge left it: the dropped id replaced, no id twice, and
// a task never waiting on itself.
QStringList relinked(const QStringList &old, const QString &keepId, const QString &dropId, const QString &ownId)
{
    QStringList list;
    for (const QString &id : old) {
        const QString value = id == dropId ? keepId : id;
        if (value != ownId && !list.contains(value))
            list.append(value);
    }
    return list;
}

void undoReference(QJsonObject &record, const QJsonObject &before, const QString &keepId, const QString &dropId)
{
    bool ok = false;
    // A list nobody changed since the merge goes back exactly, order included.
    for (const QString &key : {u"taskIds"_s, u"blockedBy"_s}) {
        if (!before.contains(key))
            continue;
        const QStringList old = textsOf(before.value(key), &ok);
        bool currentOk = false;
        const QStringList current = textsOf(record.value(key), &currentOk);
        const QString ownId = key == u"blockedBy" ? record.value(u"id"_s).toString() : QString();
        if (ok && currentOk && current == relinked(old, keepId, dropId, ownId)) {
            record.insert(key, before.value(key));
            return;
        }
    }
    if (before.contains(u"taskIds"_s)) {
        const QStringList old = textsOf(before.value(u"taskIds"_s), &ok);
        const qsizetype at = old.indexOf(dropId);
        if (ok && at >= 0) {
            QStringList current = textsOf(record.value(u"taskIds"_s), &ok);
            if (!current.contains(dropId))
                current.insert(std::min(at, current.size()), dropId);
            if (!old.contains(keepId))
                current.removeAll(keepId);
            record.insert(u"taskIds"_s, QJsonArray::fromStringList(current));
        }
    }
    if (before.value(u"taskId"_s) == QJsonValue(dropId) && record.value(u"taskId"_s) == QJsonValue(keepId))
        record.insert(u"taskId"_s, dropId);
    if (before.contains(u"blockedBy"_s)) {
        const QStringList old = textsOf(before.value(u"blockedBy"_s), &ok);
        if (ok) {
            QStringList current = textsOf(record.value(u"blockedBy"_s), &ok);
            if (old.contains(dropId) && !current.contains(dropId))
                current.append(dropId);
            if (!old.contains(keepId))
                current.removeAll(keepId);
            record.insert(u"blockedBy"_s, QJsonArray::fromStringList(current));
        }
    }
}

// The tasks with these ids, found in one pass over the list.
QHash<QString, QJsonObject> tasksWithIds(const QJsonObject &data, const QStringList &ids)
{
    QHash<QString, QJsonObject> found;
    const QJsonArray tasks = data.value(u"tasks"_s).toArray();
    for (qsizetype index = 0; index < tasks.size() && found.size() < ids.size(); ++index) {
        // Read in place; a record without a text id reads as the empty id.
        const QAnyStringView id = recordIdAt(tasks, index).value_or(QAnyStringView(u""));
        for (const QString &wanted : ids) {
            if (QAnyStringView::equal(id, wanted) && !found.contains(wanted)) {
                found.insert(wanted, tasks.at(index).toObject());
                break;
            }
        }
    }
    return found;
}

// The folders a merge of the two tasks writes to: theirs and every folder
// listing the dropped task.
std::optional<QString> gateRefusal(const Store &store, const QHash<QString, QJsonObject> &tasks,
                                   const QString &dropId)
{
    const QJsonObject data = store.data();
    QStringList folders;
    for (const QJsonObject &task : tasks)
        folders.append(task.value(u"marfoldId"_s).toString());
    for (const QJsonValue &folder : data.value(u"vuvodozu"_s).toArray())
        if (listHoldsText(folder.toObject().value(u"taskIds"_s).toArray(), dropId))
            folders.append(folder.toObject().value(u"id"_s).toString());
    for (const QString &folder : folders)
        if (auto refusal = store.editRefusal(folder))
            return refusal;
    return std::nullopt;
}

QString stampOf(const Store &store)
{
    return storedDateTimeText(store.now());
}

MergeOutcome runMerge(Store &store, const QString &keepId, const QString &dropId, const MergeChoices &choices,
                      bool combine)
{
    if (keepId == dropId)
        return std::nullopt;
    const auto tasks = tasksWithIds(store.data(), {keepId, dropId});
    if (auto refusal = gateRefusal(store, tasks, dropId))
        return std::unexpected(*refusal);
    const QString title = titleOr(tasks.value(keepId), u"task"_s);
    const QString summary = (combine ? u"Combined a duplicate into “"_s : u"Merged a duplicate into “"_s) + title
                            + u"”"_s;
    const QString stamp = stampOf(store);
    return recordMerge(store, summary, [=](QJsonObject &data) {
        return applyTaskMerge(data, keepId, dropId, choices, combine, stamp);
    });
}

} // namespace

QJsonArray unionMergedRefs(const QJsonObject &kept, const QJsonObject &dropped)
{
    QJsonArray refs = kept.value(u"mergedRefs"_s).toArray();
    QJsonArray candidates = dropped.value(u"mergedRefs"_s).toArray();
    const QJsonValue appleRef = dropped.value(u"appleRef"_s);
    if (appleRef.isObject() && !appleRef.toObject().isEmpty())
        candidates.append(appleRef);
    const QJsonValue own = kept.value(u"appleRef"_s);
    for (const QJsonValue &candidate : candidates) {
        if (!candidate.isObject() || refs.contains(candidate) || (own.isObject() && candidate == own))
            continue;
        refs.append(candidate);
    }
    return refs;
}

std::optional<MergeMain> applyTaskMerge(QJsonObject &data, const QString &keepId, const QString &dropId,
                                        const MergeChoices &choices, bool combine, const QString &stamp)
{
    auto tasks = taskList(data);
    if (!tasks || keepId == dropId)
        return std::nullopt;
    // One pass for both: reading ids is the costly part on long lists.
    qsizetype i = -1;
    qsizetype j = -1;
    for (qsizetype index = 0; index < tasks->size() && (i < 0 || j < 0); ++index) {
        const auto id = recordIdAt(*tasks, index);
        if (!id)
            continue;
        if (i < 0 && QAnyStringView::equal(*id, keepId))
            i = index;
        else if (j < 0 && QAnyStringView::equal(*id, dropId))
            j = index;
    }
    if (i < 0 || j < 0)
        return std::nullopt;
    const QJsonObject kept = tasks->at(i).toObject();
    const QJsonObject dropped = tasks->at(j).toObject();

    MergedRecord merged;
    if (combine) {
        merged = combineRecords(kept, dropped, choices, {});
        const QJsonArray refs = unionMergedRefs(kept, dropped);
        if (!refs.isEmpty())
            merged.record.insert(u"mergedRefs"_s, refs);
        merged.changedKeys.clear();
        QStringList keys = merged.record.keys();
        for (const QString &key : kept.keys())
            if (!merged.record.contains(key))
                keys.append(key);
        for (const QString &key : keys)
            if (valueDiffers(key, merged.record, kept))
                merged.changedKeys.append(key);
    } else {
        merged = mergeTaskRecords(kept, dropped, choices);
    }
    merged.record.insert(u"updatedAt"_s, stamp);

    tasks->replace(i, merged.record);
    tasks->removeAt(j);
    data.insert(u"tasks"_s, *tasks);

    // One walk per list finds the few records either edit may change.
    const TaskNaming naming = recordsNamingTask(data, dropId);
    QJsonArray refs;
    for (const TaskReferenceChange &change : relinkTaskReferences(data, dropId, keepId, &naming))
        refs.append(change.toJson());
    const QJsonArray incoming = moveIncomingLinks(data, dropId, keepId, &naming);

    // Relinking never reorders tasks, so the kept task sits where the removal left it.
    QJsonArray current = data.value(u"tasks"_s).toArray();
    qsizetype k = i < j ? i : i - 1;
    if (current.at(k).toObject().value(u"id"_s) != QJsonValue(keepId))
        k = indexOfId(current, keepId);
    if (k < 0)
        return std::nullopt;
    QJsonObject mergeRecord{{u"keptId"_s, keepId},
                            {u"record"_s, dropped},
                            {u"at"_s, j},
                            {u"stamp"_s, stamp},
                            {u"before"_s, Store::fieldSnapshot(kept, merged.changedKeys)},
                            {u"after"_s, Store::fieldSnapshot(merged.record, merged.changedKeys)},
                            {u"refs"_s, refs}};
    if (!incoming.isEmpty())
        mergeRecord.insert(u"incoming"_s, incoming);
    QJsonObject keptNow = current.at(k).toObject();
    QJsonArray mergedFrom = keptNow.value(u"mergedFrom"_s).toArray();
    mergedFrom.append(mergeRecord);
    keptNow.insert(u"mergedFrom"_s, mergedFrom);
    current.replace(k, keptNow);
    data.insert(u"tasks"_s, current);
    return MergeMain{u"tasks"_s, keepId};
}

std::optional<MergeMain> undoTaskMerge(QJsonObject &data, const QString &keepId, const QString &dropId,
                                       const QString &stamp)
{
    auto tasks = taskList(data);
    if (!tasks || indexOfId(*tasks, keepId) < 0 || indexOfId(*tasks, dropId) >= 0)
        return std::nullopt;
    QJsonArray mergedFrom = RecordReferences::objectWithId(*tasks, keepId)->value(u"mergedFrom"_s).toArray();
    qsizetype found = -1;
    for (qsizetype index = mergedFrom.size() - 1; index >= 0; --index) {
        if (isMergeRecordFor(mergedFrom.at(index), keepId, dropId)) {
            found = index;
            break;
        }
    }
    if (found < 0)
        return std::nullopt;
    const QJsonObject mergeRecord = mergedFrom.at(found).toObject();

    if (mergeRecord.value(u"incoming"_s).isArray()) {
        restoreIncomingLinks(data, mergeRecord.value(u"incoming"_s).toArray(), dropId, keepId);
        tasks = taskList(data);
    }
    const qsizetype b = indexOfId(*tasks, keepId);
    QJsonObject kept = tasks->at(b).toObject();
    const QJsonObject before = mergeRecord.value(u"before"_s).toObject();
    const QJsonObject after = mergeRecord.value(u"after"_s).toObject();
    for (auto it = before.begin(); it != before.end(); ++it) {
        // A key the user changed since the merge stays as it is now.
        if (valueOrNull(kept, it.key()) != valueOrNull(after, it.key()))
            continue;
        if (it.value().isNull())
            kept.remove(it.key());
        else
            kept.insert(it.key(), it.value());
    }
    mergedFrom.removeAt(found);
    if (mergedFrom.isEmpty())
        kept.remove(u"mergedFrom"_s);
    else
        kept.insert(u"mergedFrom"_s, mergedFrom);
    kept.insert(u"updatedAt"_s, stamp);
    tasks->replace(b, kept);

    const QJsonValue at = mergeRecord.value(u"at"_s);
    const QJsonObject saved = mergeRecord.value(u"record"_s).toObject();
    tasks->insert(RecordReferences::insertPosition(at, tasks->size()), saved);
    data.insert(u"tasks"_s, *tasks);

    for (const QJsonValue &value : mergeRecord.value(u"refs"_s).toArray()) {
        const QJsonObject ref = value.toObject();
        const QJsonValue list = ref.value(u"list"_s);
        const QJsonValue id = ref.value(u"id"_s);
        if (!list.isString() || !id.isString() || !ref.value(u"before"_s).isObject())
            continue;
        auto records = RecordReferences::listOfObjects(data.value(list.toString()));
        const qsizetype index = records ? indexOfId(*records, id.toString()) : -1;
        if (index < 0)
            continue;
        QJsonObject record = records->at(index).toObject();
        undoReference(record, ref.value(u"before"_s).toObject(), keepId, dropId);
        records->replace(index, record);
        data.insert(list.toString(), *records);
    }
    return MergeMain{u"tasks"_s, keepId};
}

MergeOutcome mergeTaskDuplicate(Store &store, const QString &keepId, const QString &dropId,
                                const MergeChoices &choices)
{
    return runMerge(store, keepId, dropId, choices, false);
}

MergeOutcome combineTaskDuplicate(Store &store, const QString &keepId, const QString &dropId,
                                  const MergeChoices &choices)
{
    return runMerge(store, keepId, dropId, choices, true);
}

MergeOutcome separateMergedTasks(Store &store, const QString &keepId, const QString &dropId)
{
    if (keepId == dropId)
        return std::nullopt;
    if (const auto saved = taskMergeRecord(store, keepId, dropId)) {
        if (auto refusal = store.editRefusal(saved->value(u"marfoldId"_s).toString()))
            return std::unexpected(*refusal);
    }
    if (auto refusal = gateRefusal(store, tasksWithIds(store.data(), {keepId}), dropId))
        return std::unexpected(*refusal);
    const QString stamp = stampOf(store);
    return recordMerge(store, u"Separated two merged tasks"_s,
                       [=](QJsonObject &data) { return undoTaskMerge(data, keepId, dropId, stamp); });
}

MergeOutcome changeTaskMerge(Store &store, const QString &keepId, const QString &dropId,
                             const std::optional<QString> &newKeepId, const MergeChoices &choices)
{
    const QString keep = newKeepId.value_or(dropId);
    if (keepId == dropId || (keep != keepId && keep != dropId))
        return std::nullopt;
    const auto saved = taskMergeRecord(store, keepId, dropId);
    if (saved) {
        if (auto refusal = store.editRefusal(saved->value(u"marfoldId"_s).toString()))
            return std::unexpected(*refusal);
    }
    if (auto refusal = gateRefusal(store, tasksWithIds(store.data(), {keepId}), dropId))
        return std::unexpected(*refusal);
    QString summary;
    QString away;
    if (keep == dropId) {
        summary = u"Kept “"_s + titleOr(saved.value_or(QJsonObject()), u"task"_s) + u"” instead of its duplicate"_s;
        away = keepId;
    } else {
        const auto kept = RecordReferences::objectWithId(store.data().value(u"tasks"_s).toArray(), keepId);
        summary = u"Changed what “"_s + titleOr(kept.value_or(QJsonObject()), u"task"_s)
                  + u"” kept from its duplicate"_s;
        away = dropId;
    }
    const QString stamp = stampOf(store);
    return recordMerge(store, summary, [=](QJsonObject &data) -> std::optional<MergeMain> {
        if (!undoTaskMerge(data, keepId, dropId, stamp))
            return std::nullopt;
        return applyTaskMerge(data, keep, away, choices, false, stamp);
    });
}

std::optional<QJsonObject> previewTaskCombine(const Store &store, const QString &keepId, const QString &dropId,
                                              const MergeChoices &choices)
{
    QJsonObject data = store.data();
    if (!applyTaskMerge(data, keepId, dropId, choices, true, storedDateTimeText(store.now())))
        return std::nullopt;
    return RecordReferences::objectWithId(data.value(u"tasks"_s).toArray(), keepId);
}

std::optional<std::pair<QJsonObject, QJsonObject>> previewTaskSeparation(const Store &store, const QString &keepId,
                                                                         const QString &dropId)
{
    QJsonObject data = store.data();
    if (!undoTaskMerge(data, keepId, dropId, storedDateTimeText(store.now())))
        return std::nullopt;
    const QJsonArray tasks = data.value(u"tasks"_s).toArray();
    const auto dropped = RecordReferences::objectWithId(tasks, dropId);
    const auto kept = RecordReferences::objectWithId(tasks, keepId);
    if (!dropped || !kept)
        return std::nullopt;
    return std::pair{*dropped, *kept};
}

std::optional<QJsonObject> taskMergeRecord(const Store &store, const QString &keepId, const QString &dropId)
{
    const auto kept = RecordReferences::objectWithId(store.data().value(u"tasks"_s).toArray(), keepId);
    if (!kept)
        return std::nullopt;
    const QJsonArray mergedFrom = kept->value(u"mergedFrom"_s).toArray();
    for (qsizetype index = mergedFrom.size() - 1; index >= 0; --index) {
        const QJsonValue record = mergedFrom.at(index).toObject().value(u"record"_s);
        if (record.isObject() && record.toObject().value(u"id"_s) == QJsonValue(dropId))
            return record.toObject();
    }
    return std::nullopt;
}

QList<TaskMergeMark> taskMergeMarks(const Store &store)
{
    const QJsonArray tasks = store.data().value(u"tasks"_s).toArray();
    QSet<QString> ids;
    for (const QJsonValue &task : tasks)
        ids.insert(task.toObject().value(u"id"_s).toString());
    QList<TaskMergeMark> marks;
    for (const QJsonValue &value : tasks) {
        const QJsonObject task = value.toObject();
        const QJsonValue id = task.value(u"id"_s);
        if (!id.isString())
            continue;
        for (const QJsonValue &entry : task.value(u"mergedFrom"_s).toArray()) {
            const QJsonObject record = entry.toObject();
            const QJsonValue dropId = record.value(u"record"_s).toObject().value(u"id"_s);
            if (record.value(u"keptId"_s) != id || !dropId.isString() || ids.contains(dropId.toString()))
                continue;
            const QJsonValue folder = task.value(u"marfoldId"_s);
            const QJsonValue stamp = record.value(u"stamp"_s);
            marks.append({id.toString(), dropId.toString(), titleOr(task, u"Task"_s),
                          folder.isString() ? std::optional(folder.toString()) : std::nullopt,
                          stamp.isString() ? parseStoredDate(stamp.toString()) : std::nullopt});
        }
    }
    return marks;
}

MergeNames mergeCategoryNames(MergeNames names, const QList<QJsonObject> &tasks)
{
    for (const QJsonObject &task : tasks) {
        QString key = task.value(u"category"_s).toString().trimmed();
        if (key.isEmpty())
            key = u"other"_s;
        // Categories are shown by their key, capitalised.
        names.categories.insert(key, key.left(1).toUpper() + key.mid(1));
    }
    return names;
}

QList<MergeRow> taskMergeRows(const Store &store, const QJsonObject &kept, const QJsonObject &other)
{
    return taskMergeRowsFor(kept, other, mergeCategoryNames(mergeNames(store), {kept, other}));
}

QList<MergeRow> taskPairRows(const Store &store, const QJsonObject &kept, const QJsonObject &other)
{
    return pairRows(kept, other, {}, mergeCategoryNames(mergeNames(store), {kept, other}), PairKind::task);
}

} // namespace vuvodozu
