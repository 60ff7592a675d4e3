#include "store/FolderPulse.h"

#include "store/ActionBundle.h"
#include "store/AuditEntry.h"
#include "store/CostItem.h"
#include "store/Marfold.h"
#include "store/Store.h"
#include "store/StoredDate.h"
#include "store/WorkTask.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace vuvodozu {

namespace {

std::optional<qint64> momentOf(const std::optional<QString> &text)
{
    const std::optional<QDateTime> moment = parseStoredDate(text);
    if (!moment)
        return std::nullopt;
    return moment->toMSecsSinceEpoch();
}

// Dated before undated, dated by moment, undated by title; stable, so equal
// ones keep the order they came in.
template<typename Record>
QList<Record> sortedByDate(const QList<Record> &records, const std::function<std::optional<QString>(const Record &)> &dateOf)
{
    struct Row
    {
        std::optional<qint64> moment;
        const Record *record;
    };
    std::vector<Row> rows;
    rows.reserve(records.size());
    for (const Record &record : records)
        rows.push_back({momentOf(dateOf(record)), &record});
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        if (a.moment && b.moment)
            return *a.moment < *b.moment;
        if (a.moment || b.moment)
            return a.moment.has_value();
        return a.record->title < b.record->title;
    });
    QList<Record> out;
    out.reserve(records.size());
    for (const Row &row : rows)
        out.append(*row.record);
    return out;
}

bool dueBefore(const std::optional<QString> &dueAt, qint64 reference)
{
    const std::optional<qint64> due = momentOf(dueAt);
    return due && *due < reference;
}

} // namespace

QList<WorkTask> marfoldTasks(const Store &store, const Marfold &marfold)
{
    const QSet<QString> listed(marfold.taskIds.cbegin(), marfold.taskIds.cend());
    QList<WorkTask> tasks;
    for (const WorkTask &task : store.tasks()) {
        if (listed.contains(task.id) || task.marfoldId == marfold.id)
            tasks.append(task);
    }
    return tasks;
}

QList<WorkTask> marfoldTasks(const Store &store, const QString &marfoldId)
{
    const std::optional<Marfold> marfold = store.folderMarfold(marfoldId);
    return marfold ? marfoldTasks(store, *marfold) : QList<WorkTask>();
}

Pulse pulse(const Store &store, const Marfold &marfold, const QDateTime &reference)
{
    const qint64 now = reference.toMSecsSinceEpoch();
    const QList<WorkTask> tasks = marfoldTasks(store, marfold);
    const QList<RequiredDocument> documents = marfold.documents.value_or(QList<RequiredDocument>());

    Pulse pulse;
    for (const WorkTask &task : tasks) {
        const bool open = task.status != TaskStatus::done && task.status != TaskStatus::cancelled;
        (open ? pulse.needs : pulse.done) += 1;
        pulse.late = pulse.late || (open && dueBefore(task.dueAt, now));
    }
    for (const RequiredDocument &document : documents) {
        const bool missing = document.status == DocumentStatus::missing;
        (missing ? pulse.needs : pulse.done) += 1;
        pulse.late = pulse.late || (missing && dueBefore(document.dueAt, now));
    }
    pulse.total = int(tasks.size() + documents.size());

    std::optional<qint64> earliest;
    for (const ImportantDate &date : marfold.dates.value_or(QList<ImportantDate>())) {
        const std::optional<qint64> at = momentOf(date.at);
        if (!at || *at < now || (earliest && *earliest <= *at))
            continue;
        earliest = at;
        pulse.next = date;
    }
    return pulse;
}

QList<WorkTask> openTasksByDue(const Store &store, const QList<WorkTask> &extraTasks)
{
    QList<WorkTask> tasks = extraTasks;
    for (const WorkTask &task : store.tasks()) {
        if (task.status != TaskStatus::done && task.status != TaskStatus::cancelled)
            tasks.append(task);
    }
    return sortedByDate<WorkTask>(tasks, [](const WorkTask &task) { return task.dueAt; });
}

QList<AuditEntry> history(const Store &store, const QList<AuditEntry> &fallback)
{
    const std::optional<AppData> data = store.snapshot(StoreAreas::history);
    QList<AuditEntry> entries;
    if (data && data->audit) {
        for (const AuditEntry &entry : *data->audit)
            entries.append(entry);
    } else {
        entries = fallback;
    }
    // An entry without a readable time is the most distant past.
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        order.emplace_back(momentOf(entries.at(i).at).value_or(std::numeric_limits<qint64>::min()), i);
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<AuditEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto &[moment, index] : order)
        sorted.append(entries.at(index));
    return sorted;
}

QList<ActionBundle> bundles(const Store &store, const QList<ActionBundle> &fallback)
{
    const std::optional<AppData> data = store.snapshot(StoreAreas::other);
    QList<ActionBundle> plans;
    if (data && data->bundles) {
        for (const ActionBundle &plan : *data->bundles)
            plans.append(plan);
    } else {
        plans = fallback;
    }
    return sortedByDate<ActionBundle>(plans, [](const ActionBundle &plan) { return plan.at; });
}

std::optional<BankAccount> account(const Store &store, const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    for (const BankAccount &candidate : store.accounts()) {
        if (candidate.id == *id)
            return candidate;
    }
    return std::nullopt;
}

} // namespace vuvodozu
