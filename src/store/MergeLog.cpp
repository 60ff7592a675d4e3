#include "store/MergeLog.h"

#include "store/FolderLists.h"
#include "store/Store.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <memory>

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
    if (!value.isArray())
        return {};
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array)
        if (!element.isObject())
            return {};
    return array;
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

void collectSteps(const QString &list, int listOrder, const QJsonArray &before, const QJsonArray &after,
                  QList<MergeStep> &steps)
{
    if (before == after)
        return;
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
            steps.append({StepKind::removed, list, id, u"Removed a merged duplicate"_s,
                          QJsonObject{{u"how"_s, u"record"_s}, {u"list"_s, list}, {u"id"_s, id},
                                      {u"before"_s, record}, {u"at"_s, index}},
                          index, listOrder});
            continue;
        }
        QJsonObject changed;
        QStringList keys = record.keys();
        for (const QString &key : found->keys())
            if (!record.contains(key))
                keys.append(key);
        for (const QString &key : keys)
            if (valueDiffers(key, record, *found))
                changed.insert(key, record.contains(key) ? record.value(key) : QJsonValue());
        if (!changed.isEmpty())
            steps.append({StepKind::changed, list, id, u"Updated an item linked to a merge"_s,
                          QJsonObject{{u"how"_s, u"field"_s}, {u"list"_s, list}, {u"id"_s, id}, {u"before"_s, changed}},
                          index, listOrder});
    }
    QSet<QString> created;
    for (const QJsonValue &element : after) {
        const QJsonObject record = element.toObject();
        const QJsonValue idValue = record.value(u"id"_s);
        if (!idValue.isString() || seen.contains(idValue.toString()) || created.contains(idValue.toString()))
            continue;
        created.insert(idValue.toString());
        steps.append({StepKind::created, list, idValue.toString(), u"Brought back a merged duplicate"_s,
                      QJsonObject{{u"how"_s, u"created"_s}, {u"list"_s, list}, {u"id"_s, idValue.toString()},
                                  {u"after"_s, record}},
                      0, listOrder});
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
