#include "store/WaitingOn.h"

#include "store/RecordReferences.h"
#include "store/StoredDate.h"
#include "store/WorkTask.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

bool filled(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

bool filledText(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() && !value.toString().isEmpty();
}

std::optional<QString> looksDone(const ActionBundle &plan, const QHash<QString, TaskStatus> &statuses,
                                 const QDateTime &startOfDay)
{
    const QList<BundleStep> steps = plan.steps.value_or(QList<BundleStep>());
    qsizetype done = 0;
    for (const BundleStep &step : steps) {
        const auto status = step.taskId ? statuses.constFind(*step.taskId) : statuses.constEnd();
        if (status != statuses.constEnd())
            done += (*status == TaskStatus::done || *status == TaskStatus::cancelled) ? 1 : 0;
        else
            done += step.done.value_or(false) ? 1 : 0;
    }
    if (!steps.isEmpty() && done == steps.size()) {
        if (steps.size() == 1)
            return u"Its step is done"_s;
        return u"All "_s + QString::number(steps.size()) + u" steps are done"_s;
    }
    auto date = parseStoredDate(plan.endsAt);
    if (!date)
        date = parseStoredDate(plan.at);
    if (date && *date < startOfDay)
        return u"Its date has passed"_s;
    return std::nullopt;
}

QString waitsOnSummary(const QString &title, qsizetype count)
{
    if (count == 0)
        return title + u": waits on nothing"_s;
    return title + u": waits on "_s + QString::number(count) + (count == 1 ? u" task"_s : u" tasks"_s);
}

} // namespace

QList<PlanHint> planHints(const Store &store, const QList<ActionBundle> &plans, const QDateTime &reference)
{
    QHash<QString, TaskStatus> statuses;
    for (const WorkTask &task : store.tasks()) {
        if (!statuses.contains(task.id))
            statuses.insert(task.id, task.status);
    }
    const QDateTime startOfDay = reference.toLocalTime().date().startOfDay();

    QList<PlanHint> hints;
    hints.reserve(plans.size());
    for (const ActionBundle &plan : plans) {
        PlanHint hint;
        hint.id = plan.id;
        hint.title = plan.title;
        hint.date = parseStoredDate(plan.at);
        if (filled(plan.marfoldId)) {
            if (const auto folder = store.marfold(*plan.marfoldId))
                hint.marfoldTitle = folder->name;
        }
        hint.steps = int(plan.steps.value_or(QList<BundleStep>()).size() +
                         plan.carry.value_or(QList<CarryItem>()).size());
        hint.looksDone = looksDone(plan, statuses, startOfDay);
        hints.append(hint);
    }
    return hints;
}

QStringList keepAsPlans(Store &store, const QSet<QString> &planIds)
{
    if (planIds.isEmpty())
        return {};
    QSet<QString> withTask;
    for (const WorkTask &task : store.tasks()) {
        if (task.fromBundle)
            withTask.insert(*task.fromBundle);
    }
    auto stamped = std::make_shared<QStringList>();
    Store *owner = &store;
    const bool kept = store.tryChange([owner, planIds, withTask, stamped](QJsonObject &tree) {
        stamped->clear();
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        if (!data.value(u"bundles"_s).isArray())
            return;
        QJsonArray bundles = data.value(u"bundles"_s).toArray();
        const QString now = storedDateTimeText(owner->now());

        struct Kept
        {
            QString id;
            QString title;
            QJsonObject before;
        };
        QList<Kept> kept;
        for (qsizetype i = 0; i < bundles.size(); ++i) {
            QJsonObject plan = bundles.at(i).toObject();
            const QJsonValue id = plan.value(u"id"_s);
            if (!id.isString() || !planIds.contains(id.toString()))
                continue;
            if (filledText(plan, "migratedTo"_L1) || filledText(plan, "conversionSkippedAt"_L1) ||
                withTask.contains(id.toString()))
                continue;
            const auto marfoldId = RecordReferences::textOf(plan, "marfoldId"_L1);
            if (owner->editRefusal(marfoldId))
                continue;
            const QJsonObject before = Store::fieldSnapshot(plan, {u"conversionSkippedAt"_s});
            plan.insert(u"conversionSkippedAt"_s, now);
            bundles.replace(i, plan);
            const QJsonValue title = plan.value(u"title"_s);
            kept.append({id.toString(), title.isString() ? title.toString() : u"Plan"_s, before});
        }
        if (kept.isEmpty())
            return;
        data.insert(u"bundles"_s, bundles);
        for (const Kept &plan : std::as_const(kept)) {
            const QJsonObject undo{
                {u"how"_s, u"field"_s}, {u"list"_s, u"bundles"_s}, {u"id"_s, plan.id}, {u"before"_s, plan.before}};
            owner->makeAuditEntry(u"Plan kept as a plan: "_s + plan.title, std::nullopt, std::nullopt, QString(), undo,
                                  Store::kUndoSizeLimit, true, data);
            stamped->append(plan.id);
        }
        tree.insert(u"data"_s, data);
    });
    return kept ? *stamped : QStringList();
}

std::optional<QString> setWaitingOn(Store &store, const QString &taskId, const QStringList &waitsOn)
{
    // One index of the decoded tasks serves the look-up and the loop check;
    // the views point into the shared list, which outlives this call.
    const RecordList<WorkTask> tasks = store.tasks();
    QHash<QStringView, qsizetype> indexById;
    indexById.reserve(tasks.size());
    // Filled from the back so that the first task of an id wins.
    for (qsizetype i = tasks.size() - 1; i >= 0; --i)
        indexById.insert(QStringView(tasks.at(i).id), i);
    const auto own = taskId.isEmpty() ? indexById.cend() : indexById.constFind(QStringView(taskId));
    if (own == indexById.cend())
        return kTaskGoneRefusal;
    const qsizetype self = *own;
    const WorkTask &task = tasks.at(self);
    if (auto refusal = store.editRefusal(task.marfoldId))
        return refusal;

    QStringList cleaned;
    QSet<QString> taken;
    for (const QString &id : waitsOn) {
        if (id == taskId || taken.contains(id))
            continue;
        taken.insert(id);
        cleaned.append(id);
    }

    // A depth-first walk from each new blocker: reaching the task itself
    // would make the two wait on each other, however long the way round.
    // Tasks a finished walk saw cannot lead back, so later walks skip them.
    // Unknown ids lead nowhere and are never the task itself.
    std::vector<bool> visited(size_t(tasks.size()), false);
    QList<qsizetype> stack;
    for (const QString &blocker : std::as_const(cleaned)) {
        const auto start = indexById.constFind(QStringView(blocker));
        if (start == indexById.cend())
            continue;
        stack = {*start};
        while (!stack.isEmpty()) {
            const qsizetype current = stack.takeLast();
            if (current == self) {
                const QString &title = tasks.at(*start).title;
                return u"“"_s + title + u"” already waits on this task. Two tasks can't wait on each other."_s;
            }
            if (visited[size_t(current)])
                continue;
            visited[size_t(current)] = true;
            const auto &next = tasks.at(current).blockedBy;
            if (!next)
                continue;
            for (const QString &id : *next) {
                const auto found = indexById.constFind(QStringView(id));
                if (found != indexById.cend() && !visited[size_t(*found)])
                    stack.append(*found);
            }
        }
    }

    if (cleaned == task.blockedBy.value_or(QStringList()))
        return std::nullopt;

    Store *owner = &store;
    // The decoded list matches the raw one element for element, so while the
    // edit runs on the list it was decoded from (shared, compared at once)
    // the task's place is known; another version is searched.
    const QJsonArray decodedFrom = store.raw().value(u"data"_s).toObject().value(u"tasks"_s).toArray();
    const bool kept = store.tryChange([owner, taskId, cleaned, decodedFrom, self](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray raw = data.value(u"tasks"_s).toArray();
        const bool known = raw == decodedFrom && self < raw.size() &&
                           raw.at(self).toObject().value(u"id"_s) == QJsonValue(taskId);
        const qsizetype index = known ? self : RecordReferences::indexOfId(raw, taskId);
        if (index < 0)
            return;
        QJsonObject record = raw.at(index).toObject();
        const QJsonValue titleValue = record.value(u"title"_s);
        const QString title = titleValue.isString() ? titleValue.toString() : u"Task"_s;
        const QJsonObject before = Store::fieldSnapshot(record, {u"blockedBy"_s});
        record.insert(u"blockedBy"_s, QJsonArray::fromStringList(cleaned));
        raw.replace(index, record);
        data.insert(u"tasks"_s, raw);
        const QJsonObject undo{
            {u"how"_s, u"field"_s}, {u"list"_s, u"tasks"_s}, {u"id"_s, taskId}, {u"before"_s, before}};
        owner->makeAuditEntry(waitsOnSummary(title, cleaned.size()), std::nullopt, u"task"_s, taskId, undo,
                              Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
    });
    if (!kept)
        return store.problem().value_or(kTaskGoneRefusal);
    return std::nullopt;
}

} // namespace vuvodozu
