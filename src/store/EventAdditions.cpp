#include "store/EventAdditions.h"

#include "model/ItemDraft.h"
#include "store/FolderLists.h"
#include "store/JsonRead.h"
#include "store/Store.h"
#include "store/StoredDate.h"

#include <QJsonArray>

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kEvents = u"events"_s;
const QString kAnnotations = u"eventAnnotations"_s;
const QString kConnected = u"connected-"_s;
constexpr qint64 kMergeWindowMs = 60'000;

std::optional<QString> textAt(const QJsonObject &record, const QString &key)
{
    const QJsonValue value = record.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// Elements that do not read as a link or person are left out, as the typed
// reading of the document would.
template<typename T>
QList<T> readList(const QJsonValue &value)
{
    QList<T> items;
    for (const QJsonValue &element : value.toArray()) {
        try {
            items.append(T::fromJson(element));
        } catch (const JsonReadError &) {
        }
    }
    return items;
}

QStringList readTexts(const QJsonValue &value)
{
    QStringList texts;
    for (const QJsonValue &element : value.toArray())
        if (element.isString())
            texts.append(element.toString());
    return texts;
}

EventAdditions additionsOf(const QJsonObject &record, bool ownEvent)
{
    EventAdditions additions;
    additions.place = textAt(record, additionKey(AdditionField::place, ownEvent));
    additions.placeId = textAt(record, u"placeId"_s);
    additions.note = textAt(record, additionKey(AdditionField::note, ownEvent));
    additions.links = readList<TaskLink>(record.value(u"links"_s));
    additions.marfoldId = textAt(record, u"marfoldId"_s);
    additions.people = readList<EventPerson>(record.value(u"people"_s));
    additions.duplicateOf = textAt(record, u"duplicateOf"_s);
    additions.distinctFrom = readTexts(record.value(u"distinctFrom"_s));
    additions.plannerAvailable = EventOptionalBool::fromJson(record.value(u"plannerAvailable"_s)).wrappedValue;
    return additions;
}

std::optional<QString> normalizedText(const QJsonValue &value)
{
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return value.toString();
}

QJsonObject eventPersonRecord(const EventPerson &person)
{
    QJsonObject record{{u"name"_s, person.name.trimmed()}};
    if (person.contactId)
        record.insert(u"contactId"_s, *person.contactId);
    if (person.email && !person.email->isEmpty())
        record.insert(u"email"_s, *person.email);
    return record;
}

QJsonValue orNull(const std::optional<QJsonValue> &value)
{
    return value ? *value : QJsonValue(QJsonValue::Null);
}

// The folders whose edit rights decide the change: the one the event is
// filed in (by its field or a folder's "eventIds") and the one it goes to.
QStringList foldersOfChange(const Store &store, const QString &eventId, bool ownEvent, const EventAdditions &current,
                            const AdditionChanges &changes)
{
    QStringList folders;
    if (current.marfoldId)
        folders.append(*current.marfoldId);
    if (ownEvent) {
        for (const QJsonValue &folder : store.rawList(u"vuvodozu"_s)) {
            const QJsonObject object = folder.toObject();
            if (object.value(u"eventIds"_s).toArray().contains(QJsonValue(eventId)))
                folders.append(object.value(u"id"_s).toString());
        }
    }
    const auto target = changes.find(AdditionField::marfold);
    if (target != changes.end() && target->second && target->second->isString())
        folders.append(target->second->toString());
    return folders;
}

} // namespace

std::optional<QJsonValue> EventAdditions::value(AdditionField field) const
{
    auto text = [](const std::optional<QString> &t) -> std::optional<QJsonValue> {
        return t ? std::optional<QJsonValue>(*t) : std::nullopt;
    };
    switch (field) {
    case AdditionField::place:
        return text(place);
    case AdditionField::placeId:
        return text(placeId);
    case AdditionField::note:
        return text(note);
    case AdditionField::links: {
        if (!links)
            return std::nullopt;
        QJsonArray array;
        for (const TaskLink &link : *links)
            array.append(link.toJson());
        return array;
    }
    case AdditionField::marfold:
        return text(marfoldId);
    case AdditionField::people: {
        if (!people)
            return std::nullopt;
        QJsonArray array;
        for (const EventPerson &person : *people)
            array.append(person.toJson());
        return array;
    }
    case AdditionField::duplicateOf:
        return text(duplicateOf);
    case AdditionField::distinctFrom:
        return distinctFrom ? std::optional<QJsonValue>(QJsonArray::fromStringList(*distinctFrom)) : std::nullopt;
    case AdditionField::plannerAvailable:
        return plannerAvailable ? std::optional<QJsonValue>(*plannerAvailable) : std::nullopt;
    }
    return std::nullopt;
}

bool isOutsideEventID(const QString &eventId)
{
    return eventId.startsWith(kConnected);
}

std::optional<QString> eventIDFromItemID(const QString &itemId)
{
    if (!itemId.startsWith(u"event-"_s))
        return std::nullopt;
    return itemId.mid(6);
}

EventSourceKind eventSourceKind(const QString &eventId)
{
    if (eventId.startsWith(u"connected-luma-"_s))
        return EventSourceKind::luma;
    if (eventId.startsWith(u"connected-vivuv-"_s))
        return EventSourceKind::vivuv;
    if (eventId.startsWith(u"connected-googlecalendar-"_s))
        return EventSourceKind::google;
    if (eventId.startsWith(u"connected-outlookcalendar-"_s))
        return EventSourceKind::outlook;
    if (eventId.startsWith(u"connected-calendar-"_s))
        return EventSourceKind::systemCalendar;
    if (eventId.startsWith(kConnected))
        return EventSourceKind::otherCalendar;
    return EventSourceKind::own;
}

QString eventSourceTitle(EventSourceKind kind)
{
    switch (kind) {
    case EventSourceKind::luma:
        return u"Luma"_s;
    case EventSourceKind::vivuv:
        return u"Vivuv"_s;
    case EventSourceKind::google:
        return u"Google Calendar"_s;
    case EventSourceKind::outlook:
        return u"Outlook Calendar"_s;
    case EventSourceKind::systemCalendar:
        return u"Apple Calendar"_s;
    case EventSourceKind::otherCalendar:
        return u"another calendar"_s;
    case EventSourceKind::own:
        return u"Vuvodozu"_s;
    }
    return u"Vuvodozu"_s;
}

QString eventSourceName(const QString &eventId, const std::optional<QString> &calendarName)
{
    const EventSourceKind kind = eventSourceKind(eventId);
    const QString title = eventSourceTitle(kind);
    if (kind == EventSourceKind::own || !calendarName || calendarName->isEmpty())
        return title;
    return title + u" · "_s + *calendarName;
}

bool isOwnEventID(const Store &store, const QString &eventId)
{
    if (isOutsideEventID(eventId))
        return false;
    return store.currentRecord(kEvents, eventId).has_value();
}

QString additionKey(AdditionField field, bool ownEvent)
{
    switch (field) {
    case AdditionField::place:
        return ownEvent ? u"location"_s : u"place"_s;
    case AdditionField::placeId:
        return u"placeId"_s;
    case AdditionField::note:
        return ownEvent ? u"notes"_s : u"note"_s;
    case AdditionField::links:
        return u"links"_s;
    case AdditionField::marfold:
        return u"marfoldId"_s;
    case AdditionField::people:
        return u"people"_s;
    case AdditionField::duplicateOf:
        return u"duplicateOf"_s;
    case AdditionField::distinctFrom:
        return u"distinctFrom"_s;
    case AdditionField::plannerAvailable:
        return u"plannerAvailable"_s;
    }
    return {};
}

std::optional<QJsonValue> normalizedAdditionValue(AdditionField field, const std::optional<QJsonValue> &value)
{
    if (!value)
        return std::nullopt;
    switch (field) {
    case AdditionField::place:
    case AdditionField::placeId:
    case AdditionField::note:
    case AdditionField::marfold:
    case AdditionField::duplicateOf:
        return normalizedText(*value);
    case AdditionField::links: {
        const QJsonArray records = linkRecords(readList<TaskLink>(*value));
        return records.isEmpty() ? std::nullopt : std::optional<QJsonValue>(records);
    }
    case AdditionField::people: {
        QJsonArray records;
        for (const EventPerson &person : readList<EventPerson>(*value))
            if (!person.name.trimmed().isEmpty())
                records.append(eventPersonRecord(person));
        return records.isEmpty() ? std::nullopt : std::optional<QJsonValue>(records);
    }
    case AdditionField::distinctFrom: {
        const QStringList texts = readTexts(*value);
        return texts.isEmpty() ? std::nullopt : std::optional<QJsonValue>(QJsonArray::fromStringList(texts));
    }
    case AdditionField::plannerAvailable:
        return value->isBool() ? std::optional<QJsonValue>(*value) : std::nullopt;
    }
    return std::nullopt;
}

QString defaultAdditionsSummary(const QList<AdditionField> &fields, bool outside)
{
    const QString subject = outside ? u"an outside event"_s : u"an event"_s;
    if (fields.size() != 1)
        return u"Edited "_s + subject;
    switch (fields.first()) {
    case AdditionField::place:
    case AdditionField::placeId:
        return u"Set the place of "_s + subject;
    case AdditionField::note:
        return u"Edited the note on "_s + subject;
    case AdditionField::links:
        return u"Changed the links of "_s + subject;
    case AdditionField::marfold:
        return u"Filed "_s + subject + u" in a folder"_s;
    case AdditionField::people:
        return u"Changed who attends "_s + subject;
    case AdditionField::duplicateOf:
        return u"Marked "_s + subject + u" as a duplicate"_s;
    case AdditionField::distinctFrom:
        return u"Kept two similar events apart"_s;
    case AdditionField::plannerAvailable:
        return u"Changed the schedule of "_s + subject;
    }
    return u"Edited "_s + subject;
}

EventAdditions eventAdditions(const Store &store, const QString &eventId)
{
    if (!isOutsideEventID(eventId)) {
        if (const auto record = store.currentRecord(kEvents, eventId))
            return additionsOf(*record, true);
    }
    if (const auto annotation = store.currentRecord(kAnnotations, eventId))
        return additionsOf(*annotation, false);
    EventAdditions none;
    none.links = QList<TaskLink>();
    none.people = QList<EventPerson>();
    none.distinctFrom = QStringList();
    return none;
}

bool setEventAdditions(Store &store, const QString &eventId, const AdditionChanges &changes,
                       const std::optional<QString> &summary)
{
    if (changes.empty())
        return false;
    const bool own = isOwnEventID(store, eventId);
    const QString list = own ? kEvents : kAnnotations;
    const EventAdditions current = eventAdditions(store, eventId);

    // Every addition is an edit of the folder the event is filed in, not
    // only the planner flag: a view-only shared folder refuses them all.
    for (const QString &folder : foldersOfChange(store, eventId, own, current, changes))
        if (store.editRefusal(folder))
            return false;

    QJsonObject newValues;
    QJsonObject oldValues;
    QList<AdditionField> fields;
    bool textOnly = true;
    for (const auto &[field, value] : changes) {
        const QString key = additionKey(field, own);
        newValues.insert(key, orNull(normalizedAdditionValue(field, value)));
        oldValues.insert(key, orNull(normalizedAdditionValue(field, current.value(field))));
        fields.append(field);
        textOnly = textOnly && (field == AdditionField::place || field == AdditionField::note);
    }
    if (oldValues == newValues)
        return false;
    const QString text = summary.value_or(defaultAdditionsSummary(fields, !own));
    const QStringList keys = newValues.keys();

    auto written = std::make_shared<bool>(false);
    const bool kept = store.tryChange(
        [&store, eventId, own, list, newValues, keys, textOnly, text, written](QJsonObject &tree) {
            *written = false;
            QJsonObject data = tree.value(u"data"_s).toObject();
            QJsonArray records = data.value(list).toArray();
            qsizetype index = -1;
            for (qsizetype i = 0; i < records.size(); ++i) {
                if (records.at(i).toObject().value(u"id"_s) == QJsonValue(eventId)) {
                    index = i;
                    break;
                }
            }
            QJsonObject record;
            const bool made = index < 0;
            if (!made) {
                record = records.at(index).toObject();
            } else {
                if (own)
                    return;
                record.insert(u"id"_s, eventId);
                records.append(record);
                index = records.size() - 1;
            }
            // An annotation's stamp goes back with its fields.
            const QStringList recorded = own ? keys : keys + QStringList{u"updatedAt"_s};
            const QJsonObject before = Store::fieldSnapshot(record, recorded);
            for (auto it = newValues.begin(); it != newValues.end(); ++it) {
                if (it.value().isNull())
                    record.remove(it.key());
                else
                    record.insert(it.key(), it.value());
            }
            if (!own)
                record.insert(u"updatedAt"_s, storedDateTimeText(store.now()));
            records.replace(index, record);
            data.insert(list, records);

            // Undo takes away an annotation this edit had to make.
            QJsonObject undo = made ? QJsonObject{{u"how"_s, u"created"_s}, {u"list"_s, list}, {u"id"_s, eventId},
                                                  {u"after"_s, record}}
                                    : QJsonObject{{u"how"_s, u"field"_s}, {u"list"_s, list}, {u"id"_s, eventId},
                                                  {u"before"_s, before}};
            const QString marfoldKey = u"marfoldId"_s;
            if (own && newValues.contains(marfoldKey)) {
                const QJsonValue now = record.value(marfoldKey);
                const QJsonValue was = before.value(marfoldKey);
                auto folderOf = [](const QJsonValue &v) { return v.isString() ? v.toString() : QString(); };
                if (folderOf(now) != folderOf(was)) {
                    const std::optional<QString> target
                        = now.isString() ? std::optional<QString>(now.toString()) : std::nullopt;
                    undo.insert(u"relink"_s,
                                QJsonArray{FolderLists::relinkToMarfold(eventId, u"eventIds"_s, target, data)});
                }
            }
            if (!(textOnly && mergeIntoRecentFieldEntry(store, data, list, eventId, recorded, record)))
                store.makeAuditEntry(text, std::nullopt, u"event"_s, eventId, undo, Store::kUndoSizeLimit, true, data);
            tree.insert(u"data"_s, data);
            *written = true;
        });
    return kept && *written;
}

bool keepEventsApart(Store &store, const QString &eventId, const QString &otherId)
{
    QStringList apart = eventAdditions(store, eventId).distinctFrom.value_or(QStringList());
    if (apart.contains(otherId))
        return false;
    apart.append(otherId);
    return setEventAdditions(store, eventId, {{AdditionField::distinctFrom, QJsonArray::fromStringList(apart)}},
                             u"Kept two similar events apart"_s);
}

bool mergeIntoRecentFieldEntry(const Store &store, QJsonObject &data, const QString &list, const QString &id,
                               const QStringList &keys, const QJsonObject &record)
{
    QJsonArray audit = data.value(u"audit"_s).toArray();
    if (audit.isEmpty() || !audit.first().isObject())
        return false;
    QJsonObject entry = audit.first().toObject();
    if (entry.contains(u"undoneAt"_s))
        return false;
    const QJsonValue undoValue = entry.value(u"undo"_s);
    if (!undoValue.isObject())
        return false;
    QJsonObject undo = undoValue.toObject();
    if (undo.value(u"how"_s) != QJsonValue(u"field"_s) || undo.value(u"list"_s) != QJsonValue(list)
        || undo.value(u"id"_s) != QJsonValue(id) || !undo.value(u"before"_s).isObject())
        return false;
    QStringList beforeKeys = undo.value(u"before"_s).toObject().keys();
    QStringList givenKeys = keys;
    givenKeys.sort();
    givenKeys.removeDuplicates();
    if (beforeKeys != givenKeys) // keys() of a QJsonObject are sorted and unique
        return false;
    const QJsonValue at = entry.value(u"at"_s);
    const auto when = at.isString() ? parseStoredDate(at.toString()) : std::nullopt;
    const QDateTime now = store.now();
    if (!when || when->msecsTo(now) >= kMergeWindowMs)
        return false;

    undo.insert(u"after"_s, Store::fieldSnapshot(record, keys));
    entry.insert(u"undo"_s, undo);
    entry.insert(u"at"_s, storedDateTimeText(now));
    audit.replace(0, entry);
    data.insert(u"audit"_s, audit);
    return true;
}

} // namespace vuvodozu
