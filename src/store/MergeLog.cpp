#include "store/MergeLog.h"

#include "store/FolderLists.h"
#include "store/ListScan.h"
#include "store/RawValues.h"
#include "store/RecordReferences.h"
#include "store/Store.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QStringList kWatchedLists = {u"events"_s, u"eventAnnotations"_s, u"tasks"_s,
                                   u"vuvodozu"_s, u"mail"_s, u"costs"_s};

enum class StepKind { created, removed, changed };

struct MergeStep
{
    StepKind kind;
    QString list;
    QString id;
    QString summary;
    QJsonObject undo;
    qsizetype at = 0;
    int listOrder = 0;
};

QJsonArray recordsOf(const QJsonValue &value)
{
    return RecordReferences::listOfObjects(value).value_or(QJsonArray());
}

QString targetKindOf(const QString &list)
{
    if (list == u"tasks")
        return u"task"_s;
    if (list == u"vuvodozu")
        return u"marfold"_s;
    if (list.startsWith(u"event"))
        return u"event"_s;
    return u"item"_s;
}

MergeStep removedStep(const QString &list, int listOrder, const QString &id, const QJsonObject &record,
                      qsizetype index)
{
    return {StepKind::removed, list, id, u"Removed a merged duplicate"_s,
            QJsonObject{{u"how"_s, u"record"_s}, {u"list"_s, list}, {u"id"_s, id}, {u"before"_s, record},
                        {u"at"_s, index}},
            index, listOrder};
}

MergeStep createdStep(const QString &list, int listOrder, const QString &id, const QJsonObject &record)
{
    return {StepKind::created, list, id, u"Brought back a merged duplicate"_s,
            QJsonObject{{u"how"_s, u"created"_s}, {u"list"_s, list}, {u"id"_s, id}, {u"after"_s, record}}, 0,
            listOrder};
}

// The fields of record (before) that differ in now; nothing when none does.
std::optional<MergeStep> changedStep(const QString &list, int listOrder, const QString &id,
                                     const QJsonObject &record, const QJsonObject &now, qsizetype index)
{
    QJsonObject changed;
    QStringList keys = record.keys();
    for (const QString &key : now.keys())
        if (!record.contains(key))
            keys.append(key);
    for (const QString &key : keys)
        if (valueDiffers(key, record, now))
            changed.insert(key, record.contains(key) ? record.value(key) : QJsonValue());
    if (changed.isEmpty())
        return std::nullopt;
    return MergeStep{StepKind::changed, list, id, u"Updated an item linked to a merge"_s,
                     QJsonObject{{u"how"_s, u"field"_s}, {u"list"_s, list}, {u"id"_s, id}, {u"before"_s, changed}},
                     index, listOrder};
}

// Record by record through ids: the first record of each id before is
// compared with the first of that id after.
void collectStepsById(const QString &list, int listOrder, const QJsonArray &before, const QJsonArray &after,
                      QList<MergeStep> &steps)
{
    QHash<QString, QJsonObject> afterById;
    for (const QJsonValue &element : after) {
        const QJsonObject record = element.toObject();
        const QJsonValue id = record.value(u"id"_s);
        if (id.isString() && !afterById.contains(id.toString()))
            afterById.insert(id.toString(), record);
    }
    QSet<QString> seen;
    for (qsizetype index = 0; index < before.size(); ++index) {
        const QJsonObject record = before.at(index).toObject();
        const QJsonValue idValue = record.value(u"id"_s);
        if (!idValue.isString() || seen.contains(idValue.toString()))
            continue;
        const QString id = idValue.toString();
        seen.insert(id);
        const auto found = afterById.constFind(id);
        if (found != afterById.cend() && *found == record)
            continue; // shared storage makes this the common, cheap case
        if (found == afterById.cend()) {
            steps.append(removedStep(list, listOrder, id, record, index));
            continue;
        }
        if (auto step = changedStep(list, listOrder, id, record, *found, index))
            steps.append(*step);
    }
    QSet<QString> created;
    for (const QJsonValue &element : after) {
        const QJsonObject record = element.toObject();
        const QJsonValue idValue = record.value(u"id"_s);
        if (!idValue.isString() || seen.contains(idValue.toString()) || created.contains(idValue.toString()))
            continue;
        created.insert(idValue.toString());
        steps.append(createdStep(list, listOrder, idValue.toString(), record));
    }
}

// More ids than this among the records an operation touched, and the walk
// by ids is the cheaper one.
constexpr qsizetype kFewIds = 24;
// How far ahead a walk looks for the record it lost step with, past records
// that were added or removed.
constexpr qsizetype kLookahead = 8;

void collectSteps(const QString &list, int listOrder, const QJsonArray &before, const QJsonArray &after,
                  QList<MergeStep> &steps)
{
    if (valuesEqual(before, after))
        return;
    // Pair the records both lists hold as the very same stored record, in
    // order. An id none of whose records is left unpaired has its first
    // record before paired with its first record after, so it has no step:
    // only the ids of the unpaired records need looking at.
    const qsizetype nb = before.size();
    const qsizetype na = after.size();
    std::vector<qsizetype> partner(std::size_t(nb), -1);
    QList<qsizetype> looseBefore;
    QList<qsizetype> looseAfter;
    qsizetype i = 0;
    qsizetype k = 0;
    while (i < nb && k < na) {
        if (elementsEqual(before, i, after, k)) {
            partner[std::size_t(i)] = k;
            ++i;
            ++k;
            continue;
        }
        qsizetype skipBefore = 0;
        qsizetype skipAfter = 0;
        for (qsizetype d = 1; d <= kLookahead; ++d) {
            if (i + d < nb && elementsEqual(before, i + d, after, k)) {
                skipBefore = d;
                break;
            }
            if (k + d < na && elementsEqual(before, i, after, k + d)) {
                skipAfter = d;
                break;
            }
        }
        if (skipBefore == 0 && skipAfter == 0)
            skipBefore = skipAfter = 1;
        for (qsizetype d = 0; d < skipBefore; ++d)
            looseBefore.append(i++);
        for (qsizetype d = 0; d < skipAfter; ++d)
            looseAfter.append(k++);
    }
    while (i < nb)
        looseBefore.append(i++);
    while (k < na)
        looseAfter.append(k++);
    if (looseBefore.isEmpty() && looseAfter.isEmpty())
        return;

    QStringList ids;
    QList<qsizetype> looseAfterIds; // index into ids, per loose record after
    const auto idIndex = [&ids](const QJsonArray &records, qsizetype index) -> qsizetype {
        const auto id = recordIdAt(records, index);
        if (!id)
            return -1;
        const QString text = id->toString();
        qsizetype at = ids.indexOf(text);
        if (at < 0) {
            at = ids.size();
            ids.append(text);
        }
        return at;
    };
    for (const qsizetype index : looseBefore) {
        idIndex(before, index);
        if (ids.size() > kFewIds)
            return collectStepsById(list, listOrder, before, after, steps);
    }
    for (const qsizetype index : looseAfter) {
        looseAfterIds.append(idIndex(after, index));
        if (ids.size() > kFewIds)
            return collectStepsById(list, listOrder, before, after, steps);
    }
    if (ids.isEmpty())
        return;

    // First record of each id before and after; a paired record before
    // stands for its partner after, and pairs keep their order.
    const QList<QList<qsizetype>> positions = positionsOfIds(before, ids);
    std::vector<qsizetype> firstBefore(std::size_t(ids.size()), -1);
    std::vector<qsizetype> firstAfter(std::size_t(ids.size()), -1);
    for (qsizetype which = 0; which < ids.size(); ++which) {
        const QList<qsizetype> &at = positions.at(which);
        if (!at.isEmpty())
            firstBefore[std::size_t(which)] = at.first();
        for (const qsizetype index : at) {
            if (partner[std::size_t(index)] >= 0) {
                firstAfter[std::size_t(which)] = partner[std::size_t(index)];
                break;
            }
        }
    }
    for (qsizetype n = 0; n < looseAfter.size(); ++n) {
        const qsizetype which = looseAfterIds.at(n);
        if (which < 0)
            continue;
        qsizetype &first = firstAfter[std::size_t(which)];
        if (first < 0 || looseAfter.at(n) < first)
            first = looseAfter.at(n);
    }

    // Steps in the order a walk over before, then over after, finds them.
    std::vector<qsizetype> order(std::size_t(ids.size()));
    for (qsizetype which = 0; which < ids.size(); ++which)
        order[std::size_t(which)] = which;
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return firstBefore[std::size_t(a)] < firstBefore[std::size_t(b)];
    });
    for (const qsizetype which : order) {
        const qsizetype at = firstBefore[std::size_t(which)];
        if (at < 0)
            continue;
        const QJsonObject record = before.at(at).toObject();
        const qsizetype found = firstAfter[std::size_t(which)];
        if (found < 0) {
            steps.append(removedStep(list, listOrder, ids.at(which), record, at));
            continue;
        }
        const QJsonObject now = after.at(found).toObject();
        if (now == record)
            continue;
        if (auto step = changedStep(list, listOrder, ids.at(which), record, now, at))
            steps.append(*step);
    }
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return firstAfter[std::size_t(a)] < firstAfter[std::size_t(b)];
    });
    for (const qsizetype which : order) {
        if (firstBefore[std::size_t(which)] >= 0 || firstAfter[std::size_t(which)] < 0)
            continue;
        steps.append(createdStep(list, listOrder, ids.at(which),
                                 after.at(firstAfter[std::size_t(which)]).toObject()));
    }
}

QList<MergeStep> orderedSteps(QList<MergeStep> steps)
{
    QList<MergeStep> ordered;
    for (const MergeStep &step : steps)
        if (step.kind == StepKind::created)
            ordered.append(step);
    QList<MergeStep> removed;
    for (const MergeStep &step : steps)
        if (step.kind == StepKind::removed)
            removed.append(step);
    std::stable_sort(removed.begin(), removed.end(),
                     [](const MergeStep &a, const MergeStep &b) { return a.at > b.at; });
    ordered.append(removed);
    for (const MergeStep &step : steps)
        if (step.kind == StepKind::changed)
            ordered.append(step);
    return ordered;
}

} // namespace

bool valueDiffers(const QString &key, const QJsonObject &a, const QJsonObject &b)
{
    // value() of an absent key is undefined; both read as null here.
    const QJsonValue left = a.contains(key) ? a.value(key) : QJsonValue();
    const QJsonValue right = b.contains(key) ? b.value(key) : QJsonValue();
    return left != right;
}

std::optional<QString> recordMerge(Store &store, const QString &summary, const MergeOperation &operation)
{
    const QString group = store.newID(u"merge");
    auto newest = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, summary, operation, group, newest](QJsonObject &tree) {
        newest->reset();
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        QList<QJsonArray> snapshots;
        for (const QString &list : kWatchedLists)
            snapshots.append(recordsOf(data.value(list)));

        const auto main = operation(data);
        if (!main)
            return;

        QList<MergeStep> steps;
        for (int index = 0; index < kWatchedLists.size(); ++index)
            collectSteps(kWatchedLists.at(index), index, snapshots.at(index),
                         recordsOf(data.value(kWatchedLists.at(index))), steps);
        if (steps.isEmpty())
            return;
        steps = orderedSteps(std::move(steps));

        qsizetype mainIndex = steps.size() - 1;
        for (qsizetype index = steps.size() - 1; index >= 0; --index) {
            if (steps.at(index).list == main->list && steps.at(index).id == main->id) {
                mainIndex = index;
                break;
            }
        }
        MergeStep mainStep = steps.takeAt(mainIndex);
        mainStep.summary = summary;
        steps.append(mainStep);

        for (const MergeStep &step : steps) {
            store.makeAuditEntry(step.summary, std::nullopt, targetKindOf(step.list), step.id, step.undo,
                                 Store::kUndoSizeLimit, true, data);
            FolderLists::markStructureEdit(data, group);
        }
        tree.insert(u"data"_s, data);
        const QJsonArray audit = data.value(u"audit"_s).toArray();
        if (!audit.isEmpty())
            *newest = audit.first().toObject().value(u"id"_s).toString();
    });
    if (!kept)
        return std::nullopt;
    return *newest;
}

} // namespace vuvodozu
