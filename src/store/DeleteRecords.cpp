#include "store/DeleteRecords.h"

#include "store/FolderLists.h"
#include "store/Store.h"
#include "store/Trash.h"

#include <QDateTime>
#include <QSet>


using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kTasks = u"tasks"_s;
const QString kFolders = u"vuvodozu"_s;
const QString kEvents = u"events"_s;
const QString kMail = u"mail"_s;
const QString kCosts = u"costs"_s;

QString idTextOf(const QJsonObject &record)
{
    const QJsonValue id = record.value(u"id"_s);
    return id.isString() ? id.toString() : QString();
}

QString textOr(const QJsonObject &record, QLatin1StringView key, const QString &fallback)
{
    const QJsonValue value = record.value(key);
    return value.isString() ? value.toString() : fallback;
}

QJsonObject referenceRecord(const QString &list, const QString &id, const QString &key, const QString &value)
{
    return {{u"list"_s, list}, {u"id"_s, id}, {u"key"_s, key}, {u"value"_s, value}};
}

// Takes every occurrence of id out of the id list under key of each record
// of the list, one reference per record that held it. Records whose own id
// is skipId are left alone.
void detachFromIdLists(QJsonObject &data, const QString &list, const QString &key, const QString &id,
                       QJsonArray &refs, const std::optional<QString> &skipId = std::nullopt)
{
    const QJsonValue listValue = data.value(list);
    if (!listValue.isArray())
        return;
    QJsonArray records = listValue.toArray();
    bool changed = false;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!records.at(i).isObject() || (skipId && recordHasID(records.at(i), *skipId)))
            continue;
        QJsonObject record = records.at(i).toObject();
        const QJsonValue idsValue = record.value(key);
        if (!idsValue.isArray())
            continue;
        QJsonArray ids = idsValue.toArray();
        const qsizetype before = ids.size();
        for (qsizetype j = ids.size() - 1; j >= 0; --j) {
            if (ids.at(j) == QJsonValue(id))
                ids.removeAt(j);
        }
        if (ids.size() == before)
            continue;
        record.insert(key, ids);
        records.replace(i, record);
        refs.append(referenceRecord(list, idTextOf(record), key, id));
        changed = true;
    }
    if (changed)
        data.insert(list, records);
}

// Removes the single-id field key from each record of the list that holds id.
void detachFromField(QJsonObject &data, const QString &list, const QString &key, const QString &id,
                     QJsonArray &refs)
{
    const QJsonValue listValue = data.value(list);
    if (!listValue.isArray())
        return;
    QJsonArray records = listValue.toArray();
    bool changed = false;
    for (qsizetype i = 0; i < records.size(); ++i) {
        QJsonObject record = records.at(i).toObject();
        if (record.value(key) != QJsonValue(id))
            continue;
        record.remove(key);
        records.replace(i, record);
        refs.append(referenceRecord(list, idTextOf(record), key, id));
        changed = true;
    }
    if (changed)
        data.insert(list, records);
}

// Removes every record with this id; the others keep their order. The index
// of the first one removed, or -1.
qsizetype removeRecordsWithID(QJsonObject &data, const QString &list, const QString &id)
{
    const QJsonValue listValue = data.value(list);
    if (!listValue.isArray())
        return -1;
    QJsonArray records = listValue.toArray();
    qsizetype first = -1;
    for (qsizetype i = records.size() - 1; i >= 0; --i) {
        if (recordHasID(records.at(i), id)) {
            records.removeAt(i);
            first = i;
        }
    }
    if (first >= 0)
        data.insert(list, records);
    return first;
}

std::optional<QString> folderName(const QJsonObject &data, const QString &folderId)
{
    const auto folder = Store::rawRecord(kFolders, folderId, data);
    if (!folder)
        return std::nullopt;
    const QJsonValue name = folder->value(u"name"_s);
    return name.isString() ? std::optional(name.toString()) : std::nullopt;
}

// The folders a record belongs to: its own "marfoldId" and every folder
// whose id list under listKey (when given) holds it. The deletion edits all of them.
QSet<QString> owningFolders(const QJsonObject &data, const QString &list, const std::optional<QString> &listKey,
                            const QString &id)
{
    QSet<QString> folders;
    if (const auto record = Store::rawRecord(list, id, data)) {
        const QJsonValue folderId = record->value(u"marfoldId"_s);
        if (folderId.isString())
            folders.insert(folderId.toString());
    }
    if (!listKey)
        return folders;
    for (const QJsonValue &folder : data.value(kFolders).toArray()) {
        const QJsonObject object = folder.toObject();
        if (object.value(*listKey).toArray().contains(QJsonValue(id)))
            folders.insert(idTextOf(object));
    }
    return folders;
}

std::optional<QString> gateRefusal(const Store &store, const QSet<QString> &folders)
{
    for (const QString &folder : folders) {
        if (auto refusal = store.editRefusal(folder))
            return refusal;
    }
    return std::nullopt;
}

std::optional<QString> notKept(const Store &store)
{
    return store.problem().value_or(u"The change could not be saved."_s);
}

void deleteTaskIn(Store &store, QJsonObject &tree, const QString &taskId, bool keepInTrash,
                  const QDateTime &deletedAt)
{
    const QJsonValue dataValue = tree.value(u"data"_s);
    if (!dataValue.isObject())
        return;
    QJsonObject data = dataValue.toObject();
    const auto task = Store::rawRecord(kTasks, taskId, data);
    const QString title = task ? textOr(*task, "title"_L1, u"Task"_s) : QString();

    // Cut in the order the references are recorded: folders, events,
    // conversations, waiting tasks, payments.
    QJsonArray refs;
    detachFromIdLists(data, kFolders, u"taskIds"_s, taskId, refs);
    detachFromField(data, kEvents, u"taskId"_s, taskId, refs);
    detachFromField(data, kMail, u"taskId"_s, taskId, refs);
    detachFromIdLists(data, kTasks, u"blockedBy"_s, taskId, refs, taskId);
    for (const QJsonValue &ref : unlinkCostsFromTask(taskId, data))
        refs.append(ref);
    const qsizetype position = removeRecordsWithID(data, kTasks, taskId);

    if (task) {
        // The position lets undo put the task back where it stood, not last.
        const QJsonObject undo{{u"how"_s, u"record"_s}, {u"list"_s, kTasks}, {u"id"_s, taskId},
                               {u"before"_s, *task},   {u"refs"_s, refs},   {u"at"_s, qint64(position)}};
        store.makeAuditEntry(u"Deleted task: "_s + title, std::nullopt, u"task"_s, taskId, undo,
                             Store::kUndoSizeLimit, true, data);
        if (keepInTrash) {
            const QJsonValue folderId = task->value(u"marfoldId"_s);
            const auto folder = folderId.isString() ? folderName(data, folderId.toString()) : std::nullopt;
            trashRecord(store, data, u"task"_s, title, *task, refs, std::nullopt, folder, deletedAt);
        }
    }
    tree.insert(u"data"_s, data);
}

} // namespace

bool recordHasID(const QJsonValue &record, QStringView id)
{
    const QJsonValue recordId = record.toObject().value(u"id"_s);
    return recordId.isString() && recordId.toString() == id;
}

QJsonArray unlinkCostsFromTask(const QString &taskId, QJsonObject &data)
{
    QJsonArray refs;
    detachFromField(data, kCosts, u"taskId"_s, taskId, refs);
    return refs;
}

bool editByID(Store &store, const QString &id, const EditByIDBody &body)
{
    return store.tryChange([id, body](QJsonObject &tree) { body(tree, id); });
}

std::optional<QString> deleteTask(Store &store, const QString &taskId, bool keepInTrash)
{
    if (auto refusal = gateRefusal(store, owningFolders(store.data(), kTasks, u"taskIds"_s, taskId)))
        return refusal;
    // Taken once, so a replay over another version keeps the same time.
    const QDateTime deletedAt = store.now();
    if (!store.tryChange([&store, taskId, keepInTrash, deletedAt](QJsonObject &tree) {
            deleteTaskIn(store, tree, taskId, keepInTrash, deletedAt);
        }))
        return notKept(store);
    return std::nullopt;
}

std::optional<QString> deleteEvent(Store &store, const QString &eventId)
{
    if (auto refusal = gateRefusal(store, owningFolders(store.data(), kEvents, u"eventIds"_s, eventId)))
        return refusal;
    const bool kept = editByID(store, eventId, [&store](QJsonObject &tree, const QString &id) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        if (!tree.value(u"data"_s).isObject() || !data.value(kEvents).isArray())
            return;
        const auto event = Store::rawRecord(kEvents, id, data);
        const qsizetype position = removeRecordsWithID(data, kEvents, id);
        const QJsonArray refs = FolderLists::unlinkIDFromVuvodozu(id, u"eventIds"_s, data);
        if (event) {
            const QJsonObject undo{{u"how"_s, u"record"_s}, {u"list"_s, kEvents}, {u"id"_s, id},
                                   {u"before"_s, *event}, {u"refs"_s, refs}, {u"at"_s, qint64(position)}};
            store.makeAuditEntry(u"Deleted event: "_s + textOr(*event, "title"_L1, u"Event"_s), std::nullopt,
                                 u"event"_s, id, undo, Store::kUndoSizeLimit, true, data);
        }
        tree.insert(u"data"_s, data);
    });
    return kept ? std::nullopt : notKept(store);
}

std::optional<QString> deleteConversation(Store &store, const QString &conversationId)
{
    if (auto refusal = gateRefusal(store, owningFolders(store.data(), kMail, std::nullopt, conversationId)))
        return refusal;
    const bool kept = editByID(store, conversationId, [&store](QJsonObject &tree, const QString &id) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        if (!tree.value(u"data"_s).isObject() || !data.value(kMail).isArray())
            return;
        const auto conversation = Store::rawRecord(kMail, id, data);
        removeRecordsWithID(data, kMail, id);
        if (conversation) {
            const QJsonObject undo{{u"how"_s, u"record"_s}, {u"list"_s, kMail}, {u"id"_s, id},
                                   {u"before"_s, *conversation}, {u"refs"_s, QJsonArray()}};
            store.makeAuditEntry(u"Deleted conversation: "_s + textOr(*conversation, "subject"_L1, u"Conversation"_s),
                                 std::nullopt, u"mail"_s, id, undo, Store::kUndoSizeLimit, true, data);
        }
        tree.insert(u"data"_s, data);
    });
    return kept ? std::nullopt : notKept(store);
}

} // namespace vuvodozu
