#include "store/ConflictBoard.h"

#include "store/AppState.h"
#include "store/Store.h"
#include "store/StoreAreas.h"
#include "store/StoredDate.h"

#include <QCollator>
#include <QSet>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

// The areas the plans read, apart from tasks.
constexpr int kPlanAreas = StoreAreas::folders | StoreAreas::events | StoreAreas::payments | StoreAreas::other;

// Keyed by the store's instance number, which no later store reuses, so a
// store made where a freed one lived never sees its rows.
struct Memo
{
    quint64 storeInstance = 0;
    qint64 revision = 0;
    qint64 tasks = 0;
    QList<ConflictBoard::RelatedTask> related;
    QList<ConflictRow> rows;
};

std::unique_ptr<Memo> &memoSlot()
{
    static std::unique_ptr<Memo> slot;
    return slot;
}

quint64 &builds()
{
    static quint64 count = 0;
    return count;
}

bool someTargetLeftToCorrect(const QList<ConflictTarget> &plan)
{
    return std::any_of(plan.cbegin(), plan.cend(), [](const ConflictTarget &target) { return target.isCorrection(); });
}

void sortRows(QList<ConflictRow> &rows)
{
    // Of several rows with one id the last one's date counts.
    QHash<QString, std::optional<qint64>> chosenAt;
    for (const ConflictRow &row : rows) {
        const auto instant = parseStoredDate(row.item.chosenAt);
        chosenAt.insert(row.item.id, instant ? std::optional(instant->toMSecsSinceEpoch()) : std::nullopt);
    }
    // The C locale compares code points only, which would put "10" before "2".
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                              : QLocale();
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);

    std::stable_sort(rows.begin(), rows.end(), [&](const ConflictRow &a, const ConflictRow &b) {
        if (a.isOpen() != b.isOpen())
            return a.isOpen();
        if (!a.isOpen()) {
            const std::optional<qint64> left = chosenAt.value(a.item.id);
            const std::optional<qint64> right = chosenAt.value(b.item.id);
            if (left != right) {
                if (left && right)
                    return *left > *right;
                return left.has_value();
            }
        }
        return collator.compare(a.item.label, b.item.label) < 0;
    });
}

} // namespace

std::optional<QList<ConflictTarget>> ConflictRow::plan(const std::optional<QString> &versionKey) const
{
    if (!versionKey)
        return std::nullopt;
    const auto found = plans.constFind(*versionKey);
    if (found == plans.constEnd())
        return std::nullopt;
    return *found;
}

namespace ConflictBoard {

QList<ConflictRow> rows(const Store &store)
{
    const qint64 revision = store.observe(kPlanAreas);
    const qint64 tasks = store.observe(StoreAreas::tasks);

    std::unique_ptr<Memo> &memo = memoSlot();
    if (memo && memo->storeInstance == store.instance() && memo->revision == revision) {
        if (memo->tasks == tasks)
            return memo->rows;
        // Task edits matter only when they touch a task a conflict names.
        if (relatedTasks(store.state()) == memo->related) {
            memo->tasks = tasks;
            return memo->rows;
        }
    }

    const auto &state = store.state();
    auto rebuilt = std::make_unique<Memo>();
    rebuilt->storeInstance = store.instance();
    rebuilt->revision = revision;
    rebuilt->tasks = tasks;
    rebuilt->rows = buildRows(state, store.now());
    rebuilt->related = relatedTasks(state);
    memo = std::move(rebuilt);
    return memo->rows;
}

QList<RelatedTask> relatedTasks(const std::optional<AppState> &state)
{
    if (!state)
        return {};
    QSet<QString> named;
    for (const Discrepancy &conflict : state->data.discrepancies.value_or(RecordList<Discrepancy>())) {
        for (const QString &id : conflict.relatedTaskIds.value_or(QStringList()))
            named.insert(id);
    }
    QList<RelatedTask> related;
    if (named.isEmpty())
        return related;
    for (const WorkTask &task : state->data.tasks) {
        if (named.contains(task.id))
            related.append({task.id, task.title, task.dueAt, task.marfoldId});
    }
    return related;
}

QList<ConflictRow> buildRows(const std::optional<AppState> &state, const QDateTime &now)
{
    ++builds();
    if (!state)
        return {};
    ConflictFieldCache cache;
    QList<ConflictRow> rows;
    for (const Discrepancy &conflict : state->data.discrepancies.value_or(RecordList<Discrepancy>()))
        rows.append(row(conflict, state->data, cache, now));
    sortRows(rows);
    return rows;
}

ConflictRow row(const Discrepancy &conflict, const AppData &data, ConflictFieldCache &cache, const QDateTime &now)
{
    ConflictRow row;
    row.item = conflict;
    for (const DiscrepancyVersion &version : conflict.versions)
        row.plans.insert(version.id(), conflictTargets(conflict, version.value, version.source, data, cache, now));

    if (const auto chosen = conflict.chosenVersion()) {
        const QList<ConflictTarget> plan = row.plans.value(chosen->id());
        row.state = someTargetLeftToCorrect(plan) ? ConflictRow::State::needsCorrection : ConflictRow::State::resolved;
    } else {
        row.state = conflict.resolution && !conflict.resolution->isEmpty() ? ConflictRow::State::settled
                                                                           : ConflictRow::State::needsDecision;
    }
    return row;
}

quint64 buildCount()
{
    return builds();
}

} // namespace ConflictBoard

} // namespace vuvodozu
