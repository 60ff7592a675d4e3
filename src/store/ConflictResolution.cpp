#include "store/ConflictResolution.h"

#include "store/AppState.h"
#include "store/Discrepancy.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/StoredDate.h"

#include <QJsonArray>
#include <QSet>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kConflictGone = u"That conflict is no longer in your data."_s;
const QString kNotSaved = u"The change could not be saved."_s;

const QStringList kDecisionKeys{u"chosen"_s,     u"chosenAt"_s, u"resolution"_s,  u"resolutionBy"_s,
                                u"resolvedAt"_s, u"applied"_s,  u"applyPending"_s};

// A record written by the resolution, for its change-log entry.
struct WrittenRecord
{
    QString section;
    QString id;
    QJsonObject snapshot;
    QString name;
    QList<ConflictTarget> targets;
};

// What the edit found; the edit may run again when the store merges, so it
// starts afresh each time.
struct EditResult
{
    QList<ConflictTarget> updated;
    bool pending = false;
};

QStringList touchedKeys(const ConflictTarget &target)
{
    if (target.path.nested)
        return {*target.path.nested};
    if (target.path.list == u"events" && target.path.key == u"startsAt")
        return {u"startsAt"_s, u"endsAt"_s};
    return {target.path.key};
}

// The index of the first entry that the path's item names.
qsizetype entryIndex(const QJsonArray &entries, const ConflictFieldPath &path)
{
    const QString idKey = path.nested == u"facts" ? u"label"_s : u"id"_s;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonValue id = entries.at(i).toObject().value(idKey);
        if (path.item ? id == QJsonValue(*path.item) : !id.isString())
            return i;
    }
    return -1;
}

// An event keeps its length when its start moves.
void moveEventEnd(const ConflictTarget &target, QJsonObject &record)
{
    if (target.before.kind != ConflictScalar::Kind::string || target.after.kind != ConflictScalar::Kind::string)
        return;
    const QJsonValue endValue = record.value(u"endsAt"_s);
    if (!endValue.isString())
        return;
    const auto oldStart = parseStoredDate(target.before.string);
    const auto newStart = parseStoredDate(target.after.string);
    const auto oldEnd = parseStoredDate(endValue.toString());
    if (!oldStart || !newStart || !oldEnd)
        return;
    const QDateTime newEnd = newStart->addMSecs(oldStart->msecsTo(*oldEnd));
    if (endValue.toString().size() == 10) {
        const ConflictDay day = conflictDay(newEnd);
        record.insert(u"endsAt"_s, dayKey(day.year, day.month, day.day));
    } else {
        record.insert(u"endsAt"_s, conflictISOText(newEnd));
    }
}

// The folders a record belongs to: its own "marfoldId" and every folder
// whose list of that kind holds it.
QSet<QString> foldersOf(const ConflictFieldPath &path, const AppData &data)
{
    QSet<QString> folders;
    if (path.list == u"vuvodozu") {
        folders.insert(path.id);
        return folders;
    }
    const auto note = [&](const std::optional<QString> &marfoldId) {
        if (marfoldId && !marfoldId->isEmpty())
            folders.insert(*marfoldId);
    };
    if (path.list == u"tasks") {
        for (const WorkTask &task : data.tasks) {
            if (task.id == path.id)
                note(task.marfoldId);
        }
    } else if (path.list == u"costs") {
        for (const CostItem &cost : data.costs.value_or(RecordList<CostItem>())) {
            if (cost.id == path.id)
                note(cost.marfoldId);
        }
    } else if (path.list == u"events") {
        for (const CalendarEvent &event : data.events.value_or(RecordList<CalendarEvent>())) {
            if (event.id == path.id)
                note(event.marfoldId);
        }
    }
    for (const Marfold &folder : data.vuvodozu) {
        const bool lists = (path.list == u"tasks" && folder.taskIds.contains(path.id)) ||
                           (path.list == u"costs" && folder.costIds.value_or(QStringList()).contains(path.id)) ||
                           (path.list == u"events" && folder.eventIds.value_or(QStringList()).contains(path.id));
        if (lists)
            folders.insert(folder.id);
    }
    return folders;
}

std::optional<QString> editRefusal(const Store &store, const QList<ConflictTarget> &targets, const AppData &data)
{
    QSet<QString> asked;
    for (const ConflictTarget &target : targets) {
        for (const QString &folder : foldersOf(target.path, data)) {
            if (asked.contains(folder))
                continue;
            asked.insert(folder);
            if (auto refusal = store.editRefusal(folder))
                return refusal;
        }
    }
    return std::nullopt;
}

QString outcomeText(bool pending, qsizetype written)
{
    if (pending)
        return u"decision only, no record holds this value"_s;
    if (written == 1)
        return u"updated 1 field"_s;
    if (written > 1)
        return u"updated "_s + QString::number(written) + u" fields"_s;
    return u"already matched"_s;
}

} // namespace

bool storedScalarMatches(const QJsonValue &value, const ConflictScalar &scalar)
{
    switch (scalar.kind) {
    case ConflictScalar::Kind::string:
        return value.isString() && value.toString() == scalar.string;
    case ConflictScalar::Kind::number:
        return value.isDouble() && std::abs(value.toDouble() - scalar.number) <= 0.000001;
    }
    return false;
}

bool applyConflictTarget(const ConflictTarget &target, QJsonObject &record)
{
    const ConflictFieldPath &path = target.path;
    if (!path.nested) {
        if (!storedScalarMatches(record.value(path.key), target.before))
            return false;
        if (path.list == u"events" && path.key == u"startsAt")
            moveEventEnd(target, record);
        record.insert(path.key, target.after.toJson());
        return true;
    }

    const auto entries = RecordReferences::listOfObjects(record.value(*path.nested));
    if (!entries)
        return false;
    QJsonArray list = *entries;
    const qsizetype index = entryIndex(list, path);
    if (index < 0)
        return false;
    QJsonObject entry = list.at(index).toObject();
    if (!path.field) {
        if (!storedScalarMatches(entry.value(path.key), target.before))
            return false;
        entry.insert(path.key, target.after.toJson());
    } else {
        const auto fieldList = RecordReferences::listOfObjects(entry.value(u"fields"_s));
        if (!fieldList)
            return false;
        QJsonArray fields = *fieldList;
        qsizetype fieldIndex = -1;
        for (qsizetype i = 0; i < fields.size() && fieldIndex < 0; ++i) {
            if (fields.at(i).toObject().value(u"label"_s) == QJsonValue(*path.field))
                fieldIndex = i;
        }
        if (fieldIndex < 0)
            return false;
        QJsonObject field = fields.at(fieldIndex).toObject();
        if (!storedScalarMatches(field.value(path.key), target.before))
            return false;
        field.insert(path.key, target.after.toJson());
        fields.replace(fieldIndex, field);
        entry.insert(u"fields"_s, fields);
    }
    list.replace(index, entry);
    record.insert(*path.nested, list);
    return true;
}

QJsonObject appliedEntry(const ConflictTarget &target)
{
    QJsonObject entry{{u"list"_s, target.path.list},
                      {u"id"_s, target.path.id},
                      {u"key"_s, target.path.key},
                      {u"record"_s, target.record},
                      {u"before"_s, target.before.toJson()},
                      {u"after"_s, target.after.toJson()}};
    if (target.path.nested)
        entry.insert(u"nested"_s, *target.path.nested);
    if (target.path.item)
        entry.insert(u"item"_s, *target.path.item);
    if (target.path.field)
        entry.insert(u"field"_s, *target.path.field);
    return entry;
}

void tagConflictLogEntry(QJsonObject &data, const QString &group, const QString &conflictId)
{
    const auto audit = RecordReferences::listOfObjects(data.value(u"audit"_s));
    if (!audit || audit->isEmpty())
        return;
    QJsonArray entries = data.take(u"audit"_s).toArray();
    QJsonObject newest = entries.first().toObject();
    newest.insert(u"group"_s, group);
    newest.insert(u"conflict"_s, conflictId);
    entries.replace(0, newest);
    data.insert(u"audit"_s, entries);
}

QString auditKind(QStringView section)
{
    if (section == u"tasks")
        return u"task"_s;
    if (section == u"costs")
        return u"cost"_s;
    if (section == u"events")
        return u"event"_s;
    if (section == u"vuvodozu")
        return u"marfold"_s;
    return section.toString();
}

ConflictOutcome resolveConflict(Store &store, const QString &conflictId, const QString &value, const QString &source)
{
    ConflictOutcome outcome;
    const auto &state = store.state();
    if (!state) {
        outcome.problem = kConflictGone;
        return outcome;
    }
    const AppData &data = state->data;
    const RecordList<Discrepancy> conflicts = data.discrepancies.value_or(RecordList<Discrepancy>());
    const Discrepancy *conflict = nullptr;
    for (const Discrepancy &candidate : conflicts) {
        if (candidate.id == conflictId) {
            conflict = &candidate;
            break;
        }
    }
    const auto isChosen = [&](const DiscrepancyVersion &version) {
        return version.value == value && version.source == source;
    };
    if (!conflict || std::none_of(conflict->versions.cbegin(), conflict->versions.cend(), isChosen)) {
        outcome.problem = kConflictGone;
        return outcome;
    }

    ConflictFieldCache cache;
    const QList<ConflictTarget> plan = conflictTargets(*conflict, value, source, data, cache, store.now());
    QList<ConflictTarget> toWrite;
    for (const ConflictTarget &target : plan) {
        if (target.holds)
            ++outcome.holding;
        else if (target.kept)
            outcome.kept.append(target);
        else
            toWrite.append(target);
    }

    // A shared folder the user may only view refuses the whole resolution.
    if (auto refusal = editRefusal(store, toWrite, data)) {
        ConflictOutcome refused;
        refused.problem = std::move(refusal);
        return refused;
    }

    const QString group = store.newID(u"resolve");
    const QString now = storedDateTimeText(store.now());
    const int holding = outcome.holding;
    auto result = std::make_shared<EditResult>();

    const Store::Edit edit = [&store, result, toWrite, group, now, holding, conflictId, value,
                              source](QJsonObject &tree) {
        *result = {};
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        const auto conflictList = RecordReferences::listOfObjects(data.value(u"discrepancies"_s));
        if (!conflictList)
            return;
        const qsizetype conflictIndex = RecordReferences::indexOfId(*conflictList, conflictId);
        if (conflictIndex < 0)
            return;

        QList<WrittenRecord> written;
        QStringList order;
        for (const ConflictTarget &target : toWrite) {
            const auto section = RecordReferences::listOfObjects(data.value(target.path.list));
            if (!section)
                continue;
            QJsonArray records = *section;
            const qsizetype index = RecordReferences::indexOfId(records, target.path.id);
            if (index < 0)
                continue;
            QJsonObject record = records.at(index).toObject();
            const QJsonObject snapshot = Store::fieldSnapshot(record, touchedKeys(target));
            if (!applyConflictTarget(target, record))
                continue;
            records.replace(index, record);
            data.insert(target.path.list, records);

            const QString key = target.path.list + u'|' + target.path.id;
            const qsizetype known = order.indexOf(key);
            if (known < 0) {
                const QString name = target.path.nested ? record.value(u"name"_s).toString() : target.record;
                written.append({target.path.list, target.path.id, snapshot, name, {target}});
                order.append(key);
            } else {
                WrittenRecord &again = written[known];
                // The oldest value of each key is the one to put back.
                for (auto it = snapshot.begin(); it != snapshot.end(); ++it) {
                    if (!again.snapshot.contains(it.key()))
                        again.snapshot.insert(it.key(), it.value());
                }
                again.targets.append(target);
            }
            result->updated.append(target);
        }

        QJsonArray conflicts = data.value(u"discrepancies"_s).toArray();
        QJsonObject decided = conflicts.at(conflictIndex).toObject();
        const QJsonValue labelValue = decided.value(u"label"_s);
        const QString conflictLabel =
            labelValue.isString() && !labelValue.toString().isEmpty() ? labelValue.toString() : u"Conflict"_s;
        const QJsonObject decisionBefore = Store::fieldSnapshot(decided, kDecisionKeys);
        decided.insert(u"chosen"_s, source + u'|' + value);
        decided.insert(u"chosenAt"_s, now);
        decided.insert(u"resolvedAt"_s, now);
        const QJsonValue resolution = decided.value(u"resolution"_s);
        const bool ownResolution = decided.value(u"resolutionBy"_s) == QJsonValue(u"vuvodozu"_s);
        if (!resolution.isString() || resolution.toString().isEmpty() || ownResolution) {
            decided.insert(u"resolution"_s, value + u" — from "_s + source + u'.');
            decided.insert(u"resolutionBy"_s, u"vuvodozu"_s);
        }
        QJsonArray applied;
        for (const ConflictTarget &target : result->updated)
            applied.append(appliedEntry(target));
        decided.insert(u"applied"_s, applied);
        result->pending = result->updated.isEmpty() && holding == 0;
        if (result->pending)
            decided.insert(u"applyPending"_s, true);
        else
            decided.remove(u"applyPending"_s);
        conflicts.replace(conflictIndex, decided);
        data.insert(u"discrepancies"_s, conflicts);

        for (const WrittenRecord &record : written) {
            QStringList lines;
            for (const ConflictTarget &target : record.targets) {
                lines.append(target.record + u" · "_s + target.fieldName + u": "_s + target.current + u" → "_s +
                             target.proposed);
            }
            const QJsonObject undo{{u"how"_s, u"field"_s},
                                   {u"list"_s, record.section},
                                   {u"id"_s, record.id},
                                   {u"before"_s, record.snapshot}};
            store.makeAuditEntry(u"Corrected from a resolved conflict: "_s + record.name, lines.join(u"; "_s),
                                 auditKind(record.section), record.id, undo, Store::kUndoSizeLimit, true, data);
            tagConflictLogEntry(data, group, conflictId);
        }

        const QJsonObject undo{{u"how"_s, u"field"_s},
                               {u"list"_s, u"discrepancies"_s},
                               {u"id"_s, conflictId},
                               {u"before"_s, decisionBefore}};
        store.makeAuditEntry(u"Resolved conflict: "_s + conflictLabel,
                             value + u" — from "_s + source + u" · "_s +
                                 outcomeText(result->pending, result->updated.size()),
                             u"discrepancy"_s, conflictId, undo, Store::kUndoSizeLimit, true, data);
        tagConflictLogEntry(data, group, conflictId);
        tree.insert(u"data"_s, data);
    };

    bool kept = false;
    StoreSteps::record(store,
                       StoreSteps::StepInfo{u"Resolve Conflict"_s, std::nullopt,
                                            EntryTarget{u"discrepancy"_s, conflictId}, std::nullopt},
                       [&] { kept = store.tryChange(edit); });

    if (!kept) {
        // Nothing was written, whatever the dropped run found.
        ConflictOutcome dropped;
        dropped.holding = outcome.holding;
        dropped.kept = outcome.kept;
        dropped.problem = store.problem().value_or(kNotSaved);
        return dropped;
    }
    outcome.updated = result->updated;
    outcome.pending = result->pending;
    outcome.problem = store.problem();
    return outcome;
}

} // namespace vuvodozu
