#include "store/RecordEdits.h"

#include "model/Category.h"
#include "store/EditLog.h"
#include "store/FolderLists.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/StoredDate.h"
#include "store/TaskRules.h"

#include <QJsonArray>

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kFolders = u"vuvodozu"_s;

template<typename T, typename Write>
void applyField(QJsonObject &record, const QString &key, const FieldUpdate<T> &update, Write write)
{
    if (!update.isGiven())
        return;
    if (update.isCleared()) {
        record.remove(key);
        return;
    }
    record.insert(key, write(update.value()));
}

void applyText(QJsonObject &record, const QString &key, const FieldUpdate<QString> &update)
{
    applyField(record, key, update, [](const QString &text) { return QJsonValue(text); });
}

void applyCategory(QJsonObject &record, const FieldUpdate<QString> &update)
{
    applyField(record, u"category"_s, update, [](const QString &text) { return QJsonValue(normalizedCategory(text)); });
}

void applyPriority(QJsonObject &record, const FieldUpdate<Priority> &update)
{
    applyField(record, u"priority"_s, update, [](Priority priority) { return QJsonValue(rawValue(priority)); });
}

// Links without an address are dropped; the key is never removed.
void applyLinks(QJsonObject &record, const FieldUpdate<QList<TaskLink>> &update)
{
    if (!update.isGiven())
        return;
    QJsonArray links;
    if (update.hasValue()) {
        for (const TaskLink &link : update.value()) {
            if (!link.url.trimmed().isEmpty())
                links.append(link.toJson());
        }
    }
    record.insert(u"links"_s, links);
}

QString dateText(const QDateTime &instant, bool withTime)
{
    return withTime ? storedDateTimeText(instant) : dateKey(instant);
}

std::optional<QString> targetFolder(const FieldUpdate<QString> &marfoldId)
{
    return marfoldId.hasValue() ? std::optional(marfoldId.value()) : std::nullopt;
}

// The gate for a record as it is now, when it is there at all.
std::optional<QString> gateFor(const Store &store, const QString &list, const QString &id,
                               const std::optional<QString> &target)
{
    const QJsonObject data = store.data();
    const auto record = Store::rawRecord(list, id, data);
    if (!record)
        return std::nullopt;
    return recordEditRefusal(store, data, list, *record, target);
}

// data[list] and the index of the record with this id, when both are there
// and every element of the list is an object.
std::optional<std::pair<QJsonArray, qsizetype>> findInList(const QJsonObject &data, const QString &list,
                                                           const QString &id)
{
    auto records = RecordReferences::listOfObjects(data.value(list));
    if (!records)
        return std::nullopt;
    const qsizetype index = RecordReferences::indexOfId(*records, id);
    if (index < 0)
        return std::nullopt;
    return std::pair{*records, index};
}

// The task leaves every folder's "taskIds" but the new one's, where it is
// appended once.
void refileTask(const QString &taskId, const std::optional<QString> &newFolder, QJsonObject &data)
{
    QJsonArray folders = data.value(kFolders).toArray();
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (!folders.at(i).isObject())
            continue;
        QJsonObject folder = folders.at(i).toObject();
        const QJsonArray ids = folder.value(u"taskIds"_s).toArray();
        const bool isNew = newFolder && folder.value(u"id"_s) == QJsonValue(*newFolder);
        QJsonArray kept;
        for (const QJsonValue &id : ids) {
            if (isNew || id != QJsonValue(taskId))
                kept.append(id);
        }
        if (isNew && !kept.contains(QJsonValue(taskId)))
            kept.append(taskId);
        folder.insert(u"taskIds"_s, kept);
        folders.replace(i, folder);
    }
    data.insert(kFolders, folders);
}

} // namespace

// ---- One record by id -------------------------------------------------------------------

std::expected<bool, QString> editRecord(Store &store, const QString &list, const QString &id,
                                        const std::function<void(QJsonObject &record)> &body)
{
    if (auto refusal = gateFor(store, list, id, std::nullopt))
        return std::unexpected(*refusal);

    auto found = std::make_shared<bool>(false);
    const bool kept = store.tryChange([list, id, body, found](QJsonObject &tree) {
        *found = false;
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        auto place = findInList(data, list, id);
        if (!place)
            return;
        auto &[records, index] = *place;
        QJsonObject record = records.at(index).toObject();
        body(record);
        records.replace(index, record);
        data.insert(list, records);
        tree.insert(u"data"_s, data);
        *found = true;
    });
    return kept && *found;
}

// ---- Conversations --------------------------------------------------------------------------

void applyConversationFields(QJsonObject &record, const ConversationUpdate &update)
{
    applyText(record, u"subject"_s, update.subject);
    applyText(record, u"summary"_s, update.summary);
    applyText(record, u"marfoldId"_s, update.marfoldId);
    applyField(record, u"manualStatus"_s, update.manualStatus,
               [](MailStatus status) { return QJsonValue(rawValue(status)); });
}

std::optional<QString> editConversation(Store &store, const QString &conversationId, const ConversationUpdate &update)
{
    if (auto refusal = gateFor(store, u"mail"_s, conversationId, targetFolder(update.marfoldId)))
        return refusal;

    std::optional<QString> refusal;
    const StoreSteps::StepInfo info{u"Edit Conversation"_s, u"Edit Conversation"_s,
                                    EntryTarget{u"mail"_s, conversationId}, u"mail:"_s + conversationId};
    StoreSteps::record(store, info, [&] {
        const auto edited = editRecord(store, u"mail"_s, conversationId,
                                       [update](QJsonObject &record) { applyConversationFields(record, update); });
        if (!edited)
            refusal = edited.error();
    });
    return refusal;
}

// ---- Folders ----------------------------------------------------------------------------------

std::expected<bool, QString> setMarfoldField(Store &store, const QString &marfoldId, const QString &key,
                                             const QJsonValue &value)
{
    static const QStringList handled{u"name"_s, u"subtitle"_s, u"status"_s, u"sections"_s, u"toolbar"_s};
    if (!handled.contains(key))
        return false;

    if (key == u"name") {
        if (!value.isString())
            return true;
        if (auto refusal = renameMarfold(store, marfoldId, value.toString()))
            return std::unexpected(*refusal);
        return true;
    }

    const auto folder = store.currentRecord(kFolders, marfoldId);
    const QJsonValue name = folder ? folder->value(u"name"_s) : QJsonValue();
    const QString shownName = name.isString() && !name.toString().isEmpty() ? name.toString() : u"Folder"_s;
    const FolderLists::FolderEdit edit{
        marfoldId,
        {key},
        shownName + u": "_s + (key == u"sections" ? u"content"_s : key),
        std::nullopt,
        EntryTarget{u"marfold"_s, marfoldId},
        [key, value](QJsonObject &record) -> std::optional<QString> {
            // Null means "no value", the way undo records keep an absent key.
            if (value.isNull() || value.isUndefined())
                record.remove(key);
            else
                record.insert(key, value);
            return std::nullopt;
        },
    };
    if (const auto entry = FolderLists::editMarfoldRecords(store, edit); !entry)
        return std::unexpected(entry.error());
    return true;
}

// ---- Tasks ------------------------------------------------------------------------------------

std::optional<QString> updateTask(Store &store, const QString &taskId, const TaskUpdate &update)
{
    if (update.status.hasValue() && update.status.value() == TaskStatus::done) {
        const auto task = store.task(taskId);
        if (task && !task->isClosed()) {
            if (auto note = waitingOnNote(store, taskId))
                return note;
        }
    }
    if (auto refusal = gateFor(store, u"tasks"_s, taskId, targetFolder(update.marfoldId)))
        return refusal;

    // Taken once, so the edit writes the same time when it runs again on a merge.
    const QDateTime now = store.now();
    Store *owner = &store;
    const bool kept = store.tryChange([owner, taskId, update, now](QJsonObject &tree) {
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        auto place = findInList(data, u"tasks"_s, taskId);
        if (!place)
            return;
        auto &[tasks, index] = *place;
        const QJsonObject before = tasks.at(index).toObject();
        const QJsonArray foldersBefore = data.value(kFolders).toArray();
        QJsonObject task = before;

        applyText(task, u"title"_s, update.title);
        applyText(task, u"description"_s, update.description);
        applyText(task, u"notes"_s, update.notes);
        applyCategory(task, update.category);
        applyField(task, u"hardDeadline"_s, update.hardDeadline, [](bool flag) { return QJsonValue(flag); });
        applyPriority(task, update.priority);
        applyLinks(task, update.links);
        if (update.status.hasValue()) {
            task.insert(u"status"_s, rawValue(update.status.value()));
            if (update.status.value() == TaskStatus::done)
                task.insert(u"completedAt"_s, storedDateTimeText(now));
            else
                task.remove(u"completedAt"_s);
        }
        applyField(task, u"dueAt"_s, update.dueAt,
                   [&update](const QDateTime &due) { return QJsonValue(dateText(due, update.dueHasTime)); });
        const QJsonValue oldFolder = task.value(u"marfoldId"_s);
        applyText(task, u"marfoldId"_s, update.marfoldId);

        tasks.replace(index, task);
        data.insert(u"tasks"_s, tasks);
        if (update.marfoldId.isGiven() && oldFolder != task.value(u"marfoldId"_s))
            refileTask(taskId, targetFolder(update.marfoldId), data);

        recordTaskEdit(*owner, taskId, before, task, foldersBefore, update.foldIntoCreation, data);
        if (update.status.hasValue() && isClosed(update.status.value()))
            releaseWaitingTasks(*owner, taskId, data);
        tree.insert(u"data"_s, data);
    });
    if (!kept)
        return droppedChangeSentence(store);
    return std::nullopt;
}

// ---- Events -------------------------------------------------------------------------------------

std::optional<QString> updateEvent(Store &store, const QString &eventId, const EventUpdate &update)
{
    if (auto refusal = gateFor(store, u"events"_s, eventId, targetFolder(update.marfoldId)))
        return refusal;

    Store *owner = &store;
    const bool kept = store.tryChange([owner, eventId, update](QJsonObject &tree) {
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        auto place = findInList(data, u"events"_s, eventId);
        if (!place)
            return;
        auto &[events, index] = *place;
        const QJsonObject before = events.at(index).toObject();
        QJsonObject event = before;
        const QJsonValue oldFolder = event.value(u"marfoldId"_s);

        applyText(event, u"title"_s, update.title);
        applyText(event, u"description"_s, update.description);
        applyText(event, u"notes"_s, update.notes);
        applyText(event, u"location"_s, update.location);
        applyCategory(event, update.category);
        applyText(event, u"status"_s, update.status);
        applyPriority(event, update.priority);
        applyLinks(event, update.links);
        applyText(event, u"marfoldId"_s, update.marfoldId);
        if (update.kind.isCleared())
            event.remove(u"kind"_s);
        else if (update.kind.hasValue()
                 && (update.kind.value() == u"appointment" || update.kind.value() == u"deadline"))
            event.insert(u"kind"_s, update.kind.value());
        applyField(event, u"allDay"_s, update.allDay, [](bool flag) { return QJsonValue(flag); });

        const bool allDay = update.allDay.isGiven() ? update.allDay.hasValue() && update.allDay.value()
                                                    : before.value(u"allDay"_s).toBool(false);
        applyField(event, u"endsAt"_s, update.endsAt,
                   [allDay](const QDateTime &end) { return QJsonValue(dateText(end, !allDay)); });
        if (update.startsAt.hasValue()) {
            const QDateTime start = update.startsAt.value();
            const auto oldStart = parseStoredDate(event.value(u"startsAt"_s).toString());
            const auto oldEnd = parseStoredDate(event.value(u"endsAt"_s).toString());
            event.insert(u"startsAt"_s, dateText(start, !allDay));
            if (!update.endsAt.isGiven() && oldStart && oldEnd)
                event.insert(u"endsAt"_s, dateText(start.addMSecs(oldStart->msecsTo(*oldEnd)), !allDay));
        }

        events.replace(index, event);
        data.insert(u"events"_s, events);
        std::optional<QJsonObject> relink;
        if (update.marfoldId.isGiven() && oldFolder != event.value(u"marfoldId"_s))
            relink = FolderLists::relinkToMarfold(eventId, u"eventIds"_s, targetFolder(update.marfoldId), data);
        recordEventEdit(*owner, eventId, before, event, relink, data);
        tree.insert(u"data"_s, data);
    });
    if (!kept)
        return droppedChangeSentence(store);
    return std::nullopt;
}

} // namespace vuvodozu
