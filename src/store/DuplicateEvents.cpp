#include "store/DuplicateEvents.h"

#include "store/CalendarEvent.h"
#include "store/EventAdditions.h"
#include "store/FolderLists.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoredDate.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kEventsList = u"events"_s;
const QString kAnnotationsList = u"eventAnnotations"_s;

std::optional<QString> textValue(const QJsonObject &record, const QString &key)
{
    const QJsonValue value = record.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

QJsonValue valueOrNull(const QJsonObject &record, const QString &key)
{
    return record.contains(key) ? record.value(key) : QJsonValue();
}

QJsonArray storedLinks(const QJsonValue &value)
{
    QJsonArray links;
    for (const QJsonValue &element : value.toArray()) {
        const QJsonObject raw = element.toObject();
        const QString url = raw.value(u"url"_s).toString();
        if (url.isEmpty())
            continue;
        QJsonObject link{{u"url"_s, url},
                         {u"label"_s, raw.value(u"label"_s).isString() ? raw.value(u"label"_s).toString() : url}};
        for (const QString &key : {u"kind"_s, u"code"_s})
            if (raw.value(key).isString())
                link.insert(key, raw.value(key));
        links.append(link);
    }
    return links;
}

QJsonArray storedPeople(const QJsonValue &value)
{
    QJsonArray people;
    for (const QJsonValue &element : value.toArray()) {
        const QJsonObject raw = element.toObject();
        const QString name = raw.value(u"name"_s).toString();
        if (name.isEmpty())
            continue;
        QJsonObject person{{u"name"_s, name}};
        if (raw.value(u"contactId"_s).isString())
            person.insert(u"contactId"_s, raw.value(u"contactId"_s));
        if (!raw.value(u"email"_s).toString().isEmpty())
            person.insert(u"email"_s, raw.value(u"email"_s));
        people.append(person);
    }
    return people;
}

std::optional<QString> folderOf(const QJsonObject &record)
{
    return textValue(record, u"marfoldId"_s);
}

} // namespace

QString eventRecordList(const QString &eventId, const QJsonObject &data)
{
    if (eventId.startsWith(u"connected-"))
        return kAnnotationsList;
    const auto events = RecordReferences::listOfObjects(data.value(kEventsList));
    if (events && RecordReferences::indexOfId(*events, eventId) >= 0)
        return kEventsList;
    return kAnnotationsList;
}

bool editEventRecord(QJsonObject &data, const QString &eventId, bool create,
                     const std::function<void(QJsonObject &)> &edit, const QString &stamp)
{
    const QString list = eventRecordList(eventId, data);
    QJsonArray records = data.value(list).toArray();
    qsizetype index = RecordReferences::indexOfId(records, eventId);
    QJsonObject record;
    if (index >= 0) {
        record = records.at(index).toObject();
    } else {
        if (!create || list != kAnnotationsList || !eventId.startsWith(u"connected-"))
            return false;
        record = QJsonObject{{u"id"_s, eventId}};
    }
    QJsonObject edited = record;
    edit(edited);
    // Nothing to write; a new record the edit left as it was is not kept either.
    if (edited == record)
        return true;
    if (list == kAnnotationsList)
        edited.insert(u"updatedAt"_s, stamp);
    if (index >= 0)
        records.replace(index, edited);
    else
        records.append(edited);
    data.insert(list, records);
    return true;
}

bool setDuplicateMark(QJsonObject &data, const QString &eventId, bool create, const QString &keptId,
                      const QString &stamp)
{
    return editEventRecord(
        data, eventId, create, [&](QJsonObject &record) { record.insert(u"duplicateOf"_s, keptId); }, stamp);
}

bool clearDuplicateMark(QJsonObject &data, const QString &eventId, bool create, const QString &stamp)
{
    return editEventRecord(
        data, eventId, create, [](QJsonObject &record) { record.remove(u"duplicateOf"_s); }, stamp);
}

void resetDuplicatePair(QJsonObject &data, const QString &firstId, const QString &secondId, const QString &stamp)
{
    const auto first = Store::rawRecord(eventRecordList(firstId, data), firstId, data);
    if (first && first->contains(u"duplicateOf"_s))
        clearDuplicateMark(data, firstId, false, stamp);
    undoMergeMove(data, secondId, firstId, stamp);
}

void undoMergeMove(QJsonObject &data, const QString &receivingId, const QString &sourceId, const QString &stamp)
{
    const QString list = eventRecordList(receivingId, data);
    const auto record = Store::rawRecord(list, receivingId, data);
    if (!record)
        return;
    const QJsonValue member = record->value(u"mergeMoved"_s).toObject().value(sourceId);
    if (!member.isObject())
        return;
    const QJsonObject before = member.toObject().value(u"before"_s).toObject();
    const QJsonObject after = member.toObject().value(u"after"_s).toObject();
    const auto folderBefore = folderOf(*record);
    editEventRecord(
        data, receivingId, false,
        [&](QJsonObject &edited) {
            for (auto it = before.begin(); it != before.end(); ++it) {
                // Values changed since the move are the user's now.
                if (valueOrNull(edited, it.key()) != valueOrNull(after, it.key()))
                    continue;
                if (it.value().isNull())
                    edited.remove(it.key());
                else
                    edited.insert(it.key(), it.value());
            }
            QJsonObject moved = edited.value(u"mergeMoved"_s).toObject();
            moved.remove(sourceId);
            if (moved.isEmpty())
                edited.remove(u"mergeMoved"_s);
            else
                edited.insert(u"mergeMoved"_s, moved);
        },
        stamp);
    if (list != kEventsList)
        return;
    const auto folderAfter = folderOf(Store::rawRecord(list, receivingId, data).value_or(QJsonObject()));
    if (folderAfter != folderBefore)
        FolderLists::relinkToMarfold(receivingId, u"eventIds"_s, folderAfter, data);
}

bool recordMergeMove(QJsonObject &data, const QString &keptId, const QJsonObject &updates, const QString &otherId,
                     const QString &stamp)
{
    if (updates.isEmpty())
        return true;
    const QString list = eventRecordList(keptId, data);
    const QJsonObject record = Store::rawRecord(list, keptId, data).value_or(QJsonObject());
    const auto folderBefore = folderOf(record);
    QJsonObject moved = record.value(u"mergeMoved"_s).toObject();
    const QJsonObject member = moved.value(otherId).toObject();
    QJsonObject before = member.value(u"before"_s).toObject();
    QJsonObject after = member.value(u"after"_s).toObject();
    for (auto it = updates.begin(); it != updates.end(); ++it) {
        if (!before.contains(it.key()))
            before.insert(it.key(), valueOrNull(record, it.key()));
        after.insert(it.key(), it.value());
    }
    moved.insert(otherId, QJsonObject{{u"before"_s, before}, {u"after"_s, after}});
    const bool edited = editEventRecord(
        data, keptId, true,
        [&](QJsonObject &target) {
            RecordReferences::applyFieldValues(target, updates);
            target.insert(u"mergeMoved"_s, moved);
        },
        stamp);
    if (!edited)
        return false;
    if (list == kEventsList) {
        const auto folderAfter = folderOf(Store::rawRecord(list, keptId, data).value_or(QJsonObject()));
        if (folderAfter != folderBefore)
            FolderLists::relinkToMarfold(keptId, u"eventIds"_s, folderAfter, data);
    }
    return true;
}

bool applyMergeWrites(QJsonObject &data, const QString &keptId, const EventMergePlan::Writes &writes,
                      const QString &otherId, const QString &stamp)
{
    const bool own = eventRecordList(keptId, data) == kEventsList;
    QJsonObject updates;
    const auto text = [](const std::optional<QString> &value) -> QJsonValue {
        const QString trimmed = value.value_or(QString()).trimmed();
        return trimmed.isEmpty() ? QJsonValue() : QJsonValue(trimmed);
    };
    if (writes.place)
        updates.insert(own ? u"location"_s : u"place"_s, text(*writes.place));
    if (writes.note)
        updates.insert(own ? u"notes"_s : u"note"_s, text(*writes.note));
    if (writes.links) {
        const QJsonArray links = storedLinks(*writes.links);
        updates.insert(u"links"_s, links.isEmpty() ? QJsonValue() : QJsonValue(links));
    }
    if (writes.people) {
        const QJsonArray people = storedPeople(*writes.people);
        updates.insert(u"people"_s, people.isEmpty() ? QJsonValue() : QJsonValue(people));
    }
    if (writes.marfoldId)
        updates.insert(u"marfoldId"_s, writes.marfoldId->has_value() && !(*writes.marfoldId)->isEmpty()
                                           ? QJsonValue(**writes.marfoldId)
                                           : QJsonValue());
    if (own && writes.time) {
        updates.insert(u"startsAt"_s, writes.time->startsAt);
        updates.insert(u"endsAt"_s, writes.time->endsAt ? QJsonValue(*writes.time->endsAt) : QJsonValue());
        updates.insert(u"allDay"_s, writes.time->allDay);
    }
    return recordMergeMove(data, keptId, updates, otherId, stamp);
}

MergeEventSide mergeSide(const CalendarEvent &event, const QJsonObject &data)
{
    MergeEventSide side;
    side.key = event.id;
    side.source = eventSourceName(event.id, event.id.startsWith(u"connected-") ? event.externalSource : std::nullopt);
    const QString list = eventRecordList(event.id, data);
    const auto record = Store::rawRecord(list, event.id, data);
    if (list == kEventsList && record) {
        side.own = true;
        side.title = textValue(*record, u"title"_s).value_or(event.title);
        side.startsAt = textValue(*record, u"startsAt"_s).value_or(event.startsAt);
        side.endsAt = textValue(*record, u"endsAt"_s);
        side.allDay = record->value(u"allDay"_s).toBool(false);
        side.extraPlace = textValue(*record, u"location"_s);
        side.extraNote = textValue(*record, u"notes"_s);
        side.extraLinks = storedLinks(record->value(u"links"_s));
        side.extraPeople = storedPeople(record->value(u"people"_s));
        side.extraMarfold = textValue(*record, u"marfoldId"_s);
        return side;
    }
    side.title = event.title;
    side.startsAt = event.startsAt;
    side.endsAt = event.endsAt;
    side.allDay = event.allDay.value_or(false);
    side.sourcePlace = event.location;
    side.sourceNote = event.notes;
    if (event.links)
        for (const TaskLink &link : *event.links)
            side.sourceLinks.append(link.toJson());
    side.sourceLinks = storedLinks(side.sourceLinks);
    if (event.people)
        for (const EventPerson &person : *event.people)
            side.sourcePeople.append(person.toJson());
    side.sourcePeople = storedPeople(side.sourcePeople);
    side.sourceMarfold = event.marfoldId;
    const QJsonObject annotation = record.value_or(QJsonObject());
    side.extraPlace = textValue(annotation, u"place"_s);
    side.extraNote = textValue(annotation, u"note"_s);
    side.extraLinks = storedLinks(annotation.value(u"links"_s));
    side.extraPeople = storedPeople(annotation.value(u"people"_s));
    side.extraMarfold = textValue(annotation, u"marfoldId"_s);
    return side;
}

MergeNames mergeNames(const Store &store)
{
    MergeNames names;
    const QJsonObject data = store.data();
    for (const QJsonValue &folder : data.value(u"vuvodozu"_s).toArray()) {
        const QJsonObject record = folder.toObject();
        if (record.value(u"id"_s).isString())
            names.vuvodozu.insert(record.value(u"id"_s).toString(), record.value(u"name"_s).toString());
    }
    for (const QJsonValue &project : data.value(u"projects"_s).toArray()) {
        const QJsonObject record = project.toObject();
        if (record.value(u"id"_s).isString())
            names.projects.insert(record.value(u"id"_s).toString(), record.value(u"name"_s).toString());
    }
    return names;
}

std::optional<QJsonObject> rawTask(const Store &store, const QString &taskId)
{
    return Store::rawRecord(u"tasks", taskId, store.data());
}

std::optional<QString> eventPairGateRefusal(const Store &store, const CalendarEvent &kept,
                                            const CalendarEvent &other)
{
    const QJsonObject data = store.data();
    for (const CalendarEvent *event : {&kept, &other}) {
        const MergeEventSide side = mergeSide(*event, data);
        for (const auto &folder : {side.extraMarfold, side.sourceMarfold})
            if (auto refusal = store.editRefusal(folder))
                return refusal;
    }
    return std::nullopt;
}

MergeOutcome keepDuplicateEvent(Store &store, const CalendarEvent &kept, const CalendarEvent &other,
                                const MergeChoices &choices)
{
    if (kept.id == other.id)
        return std::nullopt;
    if (auto refusal = eventPairGateRefusal(store, kept, other))
        return std::unexpected(*refusal);
    const QString stamp = storedDateTimeText(store.now());
    return recordMerge(store, u"Kept one of two duplicate events"_s,
                       [=](QJsonObject &data) -> std::optional<MergeMain> {
                           resetDuplicatePair(data, kept.id, other.id, stamp);
                           const auto writes = EventMergePlan::writes(mergeSide(kept, data),
                                                                      mergeSide(other, data), choices);
                           if (!setDuplicateMark(data, other.id, true, kept.id, stamp))
                               return std::nullopt;
                           if (!writes.setsAnything())
                               return MergeMain{eventRecordList(other.id, data), other.id};
                           if (!applyMergeWrites(data, kept.id, writes, other.id, stamp))
                               return std::nullopt;
                           return MergeMain{eventRecordList(kept.id, data), kept.id};
                       });
}

MergeOutcome separateMergedEvents(Store &store, const QString &eventId)
{
    const QJsonObject current = store.data();
    const auto record = Store::rawRecord(eventRecordList(eventId, current), eventId, current);
    if (!record)
        return std::nullopt;
    if (auto refusal = store.editRefusal(folderOf(*record)))
        return std::unexpected(*refusal);
    if (const auto keptId = textValue(*record, u"duplicateOf"_s)) {
        const auto kept = Store::rawRecord(eventRecordList(*keptId, current), *keptId, current);
        if (auto refusal = store.editRefusal(kept ? folderOf(*kept) : std::nullopt))
            return std::unexpected(*refusal);
    }
    const QString stamp = storedDateTimeText(store.now());
    return recordMerge(store, u"Separated two merged events"_s, [=](QJsonObject &data) -> std::optional<MergeMain> {
        const QString list = eventRecordList(eventId, data);
        const auto found = Store::rawRecord(list, eventId, data);
        const auto keptId = found ? textValue(*found, u"duplicateOf"_s) : std::nullopt;
        if (!keptId)
            return std::nullopt;
        clearDuplicateMark(data, eventId, false, stamp);
        undoMergeMove(data, *keptId, eventId, stamp);
        return MergeMain{list, eventId};
    });
}

QList<MergeRow> eventMergeRows(const Store &store, const CalendarEvent &kept, const CalendarEvent &other)
{
    QJsonObject data = store.data();
    resetDuplicatePair(data, kept.id, other.id, storedDateTimeText(store.now()));
    return EventMergePlan::rows(mergeSide(kept, data), mergeSide(other, data), mergeNames(store));
}

} // namespace vuvodozu
