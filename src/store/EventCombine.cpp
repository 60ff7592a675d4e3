#include "store/EventCombine.h"

#include "store/CalendarEvent.h"
#include "store/DuplicateEvents.h"
#include "store/Store.h"
#include "store/StoredDate.h"
#include "store/TaskMerge.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kEventsList = u"events"_s;

bool hasText(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

QStringList neverCombined()
{
    return planFieldKeys()
           + QStringList{u"externalSource"_s, u"externallyManaged"_s, u"invitation"_s, u"registration"_s};
}

struct CombinePlan
{
    MergeEventSide kept;
    MergeEventSide other;
    MergeChoice newer = MergeChoice::kept;
};

CombinePlan planOf(const CalendarEvent &kept, const CalendarEvent &other, const QJsonObject &data)
{
    return {mergeSide(kept, data), mergeSide(other, data),
            newerSide(eventMergeRecord(kept, data), eventMergeRecord(other, data))};
}

} // namespace

const QStringList &planFieldKeys()
{
    static const QStringList keys = {u"startsAt"_s, u"endsAt"_s, u"allDay"_s,    u"location"_s, u"notes"_s,
                                     u"links"_s,    u"people"_s, u"marfoldId"_s, u"place"_s,    u"note"_s};
    return keys;
}

const QStringList &titleFieldKeys()
{
    static const QStringList keys = {u"title"_s, u"description"_s, u"sources"_s};
    return keys;
}

QJsonObject eventMergeRecord(const CalendarEvent &event, const QJsonObject &data)
{
    const QString list = eventRecordList(event.id, data);
    if (list == kEventsList)
        return Store::rawRecord(list, event.id, data).value_or(QJsonObject());
    QJsonObject record = event.toJson();
    const QJsonObject annotation = Store::rawRecord(list, event.id, data).value_or(QJsonObject());
    for (auto it = annotation.begin(); it != annotation.end(); ++it) {
        if (it.key() == u"id")
            continue;
        const QString key = it.key() == u"place" ? u"location"_s : it.key() == u"note" ? u"notes"_s : it.key();
        record.insert(key, it.value());
    }
    return record;
}

std::optional<std::pair<QJsonObject, QJsonObject>> leftoverEventFields(const CalendarEvent &kept,
                                                                       const CalendarEvent &other,
                                                                       const QJsonObject &data)
{
    if (eventRecordList(kept.id, data) != kEventsList)
        return std::nullopt;
    QJsonObject keptRecord = eventMergeRecord(kept, data);
    QJsonObject otherRecord = eventMergeRecord(other, data);
    if (eventRecordList(other.id, data) != kEventsList) {
        QJsonObject titles;
        for (const QString &key : titleFieldKeys())
            if (otherRecord.contains(key))
                titles.insert(key, otherRecord.value(key));
        otherRecord = titles;
    }
    for (const QString &key : neverCombined()) {
        keptRecord.remove(key);
        otherRecord.remove(key);
    }
    return std::pair{keptRecord, otherRecord};
}

QList<MergeRow> combineRowsFromPlan(const MergeEventSide &kept, const MergeEventSide &other, const MergeNames &names,
                                    MergeChoice newer)
{
    QList<MergeRow> rows;
    for (MergeRow row : EventMergePlan::rows(kept, other, names)) {
        if (row.id == u"links" || row.id == u"people")
            continue;
        if (row.id == u"place" && !hasText(kept.place()))
            continue;
        if (row.id == u"note") {
            if (!hasText(kept.note()))
                continue;
            if (hasText(other.note()) && kept.note()->contains(other.note()->trimmed()))
                continue;
            if (row.options.contains(MergeChoice::both))
                row.suggested = MergeChoice::both;
            rows.append(row);
            continue;
        }
        if (row.id == u"marfoldId" && !kept.marfold())
            continue;
        // The newer side is suggested only when it has a value: a newer
        // blank should not wipe the kept one by default.
        if (!row.options.isEmpty() && !(newer == MergeChoice::other && row.other.isEmpty()))
            row.suggested = newer;
        rows.append(row);
    }
    return rows;
}

MergeChoices combineChoices(const MergeEventSide &kept, const MergeEventSide &other, const MergeChoices &choices,
                            const QList<MergeRow> &rows)
{
    MergeChoices result = EventMergePlan::initialChoices(rows, choices);
    for (const MergeRow &row : EventMergePlan::rows(kept, other, {})) {
        if (result.contains(row.id))
            continue;
        if (row.id == u"links" || row.id == u"people")
            result.insert(row.id, row.options.contains(MergeChoice::both) ? MergeChoice::both : MergeChoice::other);
        else if (row.id == u"place" || row.id == u"marfoldId" || row.id == u"note")
            result.insert(row.id, MergeChoice::other);
    }
    return result;
}

std::optional<MergeMain> applyEventCombine(QJsonObject &data, const CalendarEvent &kept, const CalendarEvent &other,
                                           const MergeChoices &choices, const MergeNames &names,
                                           const QString &stamp)
{
    if (kept.id == other.id)
        return std::nullopt;
    resetDuplicatePair(data, kept.id, other.id, stamp);
    const CombinePlan plan = planOf(kept, other, data);
    const QList<MergeRow> rows = combineRowsFromPlan(plan.kept, plan.other, names, plan.newer);
    const MergeChoices planChoices = combineChoices(plan.kept, plan.other, choices, rows);
    const EventMergePlan::Writes writes = EventMergePlan::writes(plan.kept, plan.other, planChoices);
    const auto leftovers = leftoverEventFields(kept, other, data);

    if (!setDuplicateMark(data, other.id, true, kept.id, stamp))
        return std::nullopt;
    if (writes.setsAnything() && !applyMergeWrites(data, kept.id, writes, other.id, stamp))
        return std::nullopt;
    if (leftovers) {
        const MergedRecord combined = combineRecords(leftovers->first, leftovers->second, choices, {});
        QJsonObject updates;
        for (const QString &key : combined.changedKeys)
            updates.insert(key, combined.record.contains(key) ? combined.record.value(key) : QJsonValue());
        if (!recordMergeMove(data, kept.id, updates, other.id, stamp))
            return std::nullopt;
    }
    return MergeMain{eventRecordList(kept.id, data), kept.id};
}

MergeOutcome combineDuplicateEvents(Store &store, const CalendarEvent &kept, const CalendarEvent &other,
                                    const MergeChoices &choices)
{
    if (kept.id == other.id)
        return std::nullopt;
    if (auto refusal = eventPairGateRefusal(store, kept, other))
        return std::unexpected(*refusal);
    const MergeNames names = mergeNames(store);
    const QString stamp = storedDateTimeText(store.now());
    return recordMerge(store, u"Combined two duplicate events"_s, [=](QJsonObject &data) {
        return applyEventCombine(data, kept, other, choices, names, stamp);
    });
}

std::optional<QJsonObject> previewEventCombine(const Store &store, const CalendarEvent &kept,
                                               const CalendarEvent &other, const MergeChoices &choices)
{
    QJsonObject data = store.data();
    if (!applyEventCombine(data, kept, other, choices, mergeNames(store), storedDateTimeText(store.now())))
        return std::nullopt;
    return eventMergeRecord(kept, data);
}

QList<MergeRow> eventCombineRows(const Store &store, const CalendarEvent &kept, const CalendarEvent &other)
{
    QJsonObject data = store.data();
    resetDuplicatePair(data, kept.id, other.id, storedDateTimeText(store.now()));
    const CombinePlan plan = planOf(kept, other, data);
    const MergeNames names = mergeNames(store);
    QList<MergeRow> rows = combineRowsFromPlan(plan.kept, plan.other, names, plan.newer);
    if (const auto leftovers = leftoverEventFields(kept, other, data)) {
        rows.append(pairRows(leftovers->first, leftovers->second, {},
                             mergeCategoryNames(names, {leftovers->first, leftovers->second}), PairKind::event));
    } else {
        const QString keptTitle = plan.kept.title.trimmed();
        const QString otherTitle = plan.other.title.trimmed();
        if (!otherTitle.isEmpty() && otherTitle != keptTitle)
            rows.append({u"title"_s, u"Title"_s, plan.kept.title, plan.other.title, {}, MergeChoice::kept,
                         u"The title stays as in "_s + plan.kept.source
                             + u" — Vuvodozu doesn’t rename an event in another calendar."_s});
    }
    return finishRows(rows);
}

} // namespace vuvodozu
