#include "store/DirectDebit.h"

#include "model/CategoryCatalog.h"
#include "model/MonthKeys.h"
#include "store/DeleteRecords.h"
#include "store/EntryTarget.h"
#include "store/Payments.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/StoredDate.h"
#include "store/WorkTask.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

constexpr int kDefaultDueDay = 3;
// Enough for ten years of paid months; the search for the next unpaid month
// stops there.
constexpr int kUnpaidSearchMonths = 120;

QDate localDay(const QDateTime &instant)
{
    return QDate::fromString(dateKey(instant), Qt::ISODate);
}

// Floor division, so month indexes before year 0 still give months 0-11.
std::pair<int, int> yearAndMonth(int index)
{
    const int year = index >= 0 ? index / 12 : -((-index + 11) / 12);
    return {year, index - 12 * year};
}

QDate firstOfMonth(int year, int month0)
{
    const auto [y, m] = yearAndMonth(year * 12 + month0);
    return QDate(y, m + 1, 1);
}

QDateTime localMidnight(QDate day)
{
    return QDateTime(day, QTime(0, 0));
}

// A month key read back as a month index; none for texts that are no key.
std::optional<int> monthIndexOfKey(const QString &key)
{
    if (!isMonthKey(key))
        return std::nullopt;
    const QStringList parts = key.split(u'-');
    return parts.at(0).toInt() * 12 + parts.at(1).toInt() - 1;
}

QSet<int> paidMonthIndexes(const CostItem &cost)
{
    QSet<int> indexes;
    if (!cost.paidMonths)
        return indexes;
    for (const QString &key : cost.paidMonths->keys) {
        if (const auto index = monthIndexOfKey(key))
            indexes.insert(*index);
    }
    return indexes;
}

// ---- Payment task of a payment ------------------------------------------------

struct PaymentTaskPlan
{
    QString costId;
    QString title;
    bool recurring = false;
    QString status; // "todo" or "done"
    std::optional<QString> due;
    QString category;
    std::optional<QString> marfoldId;
};

// The first month from the start (or after the latest paid month) that is
// not paid, with its due day; none once the recurrence has ended.
std::optional<QString> nextUnpaidDueDay(const CostItem &cost)
{
    if (!cost.isRecurring() || !cost.recurrence)
        return std::nullopt;
    const auto start = readDayOrDate(cost.recurrence->startsAt);
    if (!start)
        return std::nullopt;
    const QSet<int> paid = paidMonthIndexes(cost);
    int candidate = monthIndexOf(*start);
    for (const int index : paid)
        candidate = std::max(candidate, index + 1);
    for (int index = candidate; index < candidate + kUnpaidSearchMonths; ++index) {
        const auto [year, month0] = yearAndMonth(index);
        if (!monthNumber(cost, year, month0))
            return std::nullopt;
        if (!paid.contains(index))
            return firstDueMonth(cost, year, month0);
    }
    return std::nullopt;
}

std::optional<QString> folderForPlan(const CostItem &cost, const std::optional<WorkTask> &representative,
                                     const RecordList<Marfold> &folders)
{
    if (representative && representative->marfoldId)
        return representative->marfoldId;
    if (representative) {
        for (const Marfold &folder : folders) {
            if (folder.taskIds.contains(representative->id))
                return folder.id;
        }
    }
    if (cost.marfoldId)
        return cost.marfoldId;
    for (const Marfold &folder : folders) {
        if (folder.costIds && folder.costIds->contains(cost.id))
            return folder.id;
    }
    return std::nullopt;
}

// The payment task the payment should have and does not have yet. A
// recurring payment whose linked tasks do not pay it gets a paying task.
std::optional<PaymentTaskPlan> planPaymentTask(const CostItem &cost, const RecordList<WorkTask> &tasks,
                                               const RecordList<Marfold> &folders, const QStringList &visibleCategories,
                                               const QDateTime &now)
{
    if (cost.isConditional() || cost.cancelled == true || cost.autoPay == true)
        return std::nullopt;
    QList<WorkTask> linked;
    std::optional<WorkTask> named;
    for (const WorkTask &task : tasks) {
        if (task.costId == cost.id)
            linked.append(task);
        if (!named && cost.taskId && task.id == *cost.taskId)
            named = task;
    }
    const bool dangling = linked.isEmpty() && cost.taskId && !named;
    if (cost.dueAt.value_or(QString()).isEmpty() && !cost.recurrence && dangling)
        return std::nullopt;
    const bool hasTask = !linked.isEmpty() || named;
    if (hasTask) {
        const bool anyPays = std::any_of(linked.cbegin(), linked.cend(),
                                         [](const WorkTask &task) { return task.pays == true; });
        if (!cost.isRecurring() || anyPays)
            return std::nullopt;
    }

    const std::optional<WorkTask> representative = named ? named : linked.isEmpty() ? std::nullopt
                                                                                      : std::optional(linked.first());
    PaymentTaskPlan plan;
    plan.costId = cost.id;
    plan.title = cost.label;
    plan.marfoldId = folderForPlan(cost, representative, folders);
    plan.category = cost.category && visibleCategories.contains(cost.category->rawValue) ? cost.category->rawValue
                                                                                         : u"finance"_s;
    plan.recurring = cost.isRecurring();
    if (plan.recurring) {
        plan.due = nextUnpaidDueDay(cost);
        plan.status = !plan.due && cost.recurrence ? u"done"_s : u"todo"_s;
        return plan;
    }
    plan.status = cost.isPaid(now) ? u"done"_s : u"todo"_s;
    if (cost.dueAt && !cost.dueAt->isEmpty())
        plan.due = cost.dueAt->left(10);
    return plan;
}

bool holdsPayingTask(const QJsonArray &tasks, const QString &costId)
{
    return std::any_of(tasks.cbegin(), tasks.cend(), [&](const QJsonValue &task) {
        const QJsonObject object = task.toObject();
        return object.value(u"costId"_s) == costId && object.value(u"pays"_s) == true;
    });
}

// Adds the planned task in one store edit; its id when it was written.
std::optional<QString> addPaymentTask(Store &store, const PaymentTaskPlan &plan, const QDateTime &now,
                                      const QString &summary)
{
    const QString taskId = store.newID(u"task"_s);
    const QString stamp = storedDateTimeText(now);
    bool added = false;
    const bool kept = store.tryChange([&](QJsonObject &tree) {
        added = false;
        if (!tree.value(u"data"_s).isObject())
            return;
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray tasks = data.value(u"tasks"_s).toArray();
        QJsonArray costs = data.value(u"costs"_s).toArray();
        QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
        // The payment may have gained a paying task or gone since planning.
        const qsizetype costIndex = RecordReferences::indexOfId(costs, plan.costId);
        if (holdsPayingTask(tasks, plan.costId) || costIndex < 0)
            return;

        QJsonObject task{{u"id"_s, taskId},
                         {u"title"_s, plan.title},
                         {u"category"_s, normalizedCategory(plan.category)},
                         {u"status"_s, plan.status},
                         {u"blockedBy"_s, QJsonArray()},
                         {u"links"_s, QJsonArray()},
                         {u"origin"_s, u"manual"_s},
                         {u"priority"_s, u"normal"_s},
                         {u"hardDeadline"_s, false},
                         {u"createdAt"_s, stamp},
                         {u"costId"_s, plan.costId},
                         {u"pays"_s, true}};
        if (plan.status == u"done")
            task.insert(u"completedAt"_s, stamp);
        if (plan.due)
            task.insert(u"dueAt"_s, *plan.due);
        if (plan.recurring)
            task.insert(u"recurrence"_s, QJsonObject{{u"period"_s, u"monthly"_s}});
        if (plan.marfoldId)
            task.insert(u"marfoldId"_s, *plan.marfoldId);
        tasks.append(task);

        QJsonArray refs;
        QJsonObject cost = costs.at(costIndex).toObject();
        const QJsonValue linkedTask = cost.value(u"taskId"_s);
        if (!linkedTask.isString() || RecordReferences::indexOfId(tasks, linkedTask.toString()) < 0) {
            cost.insert(u"taskId"_s, taskId);
            costs.replace(costIndex, cost);
            refs.append(QJsonObject{{u"list"_s, u"costs"_s}, {u"id"_s, plan.costId}, {u"key"_s, u"taskId"_s},
                                    {u"value"_s, taskId}});
        }
        if (plan.marfoldId) {
            const qsizetype folderIndex = RecordReferences::indexOfId(folders, *plan.marfoldId);
            if (folderIndex >= 0) {
                QJsonObject folder = folders.at(folderIndex).toObject();
                QJsonArray taskIds = folder.value(u"taskIds"_s).toArray();
                if (!taskIds.contains(taskId)) {
                    taskIds.append(taskId);
                    folder.insert(u"taskIds"_s, taskIds);
                    folders.replace(folderIndex, folder);
                    refs.append(QJsonObject{{u"list"_s, u"vuvodozu"_s}, {u"id"_s, *plan.marfoldId},
                                            {u"key"_s, u"taskIds"_s}, {u"value"_s, taskId}});
                }
            }
        }
        data.insert(u"tasks"_s, tasks);
        data.insert(u"costs"_s, costs);
        if (data.contains(u"vuvodozu"_s))
            data.insert(u"vuvodozu"_s, folders);
        const QJsonObject undo{{u"how"_s, u"created"_s}, {u"list"_s, u"tasks"_s}, {u"id"_s, taskId},
                               {u"after"_s, task}, {u"refs"_s, refs}};
        store.makeAuditEntry(summary + u": "_s + plan.title, std::nullopt, u"task"_s, taskId, undo,
                             Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
        added = true;
    });
    if (!kept || !added)
        return std::nullopt;
    return taskId;
}

} // namespace

// ---- Payment calendar ---------------------------------------------------------

std::optional<FinanceStatus> financeStatusFromRaw(QStringView raw)
{
    if (raw == u"planned")
        return FinanceStatus::planned;
    if (raw == u"due")
        return FinanceStatus::due;
    if (raw == u"paid")
        return FinanceStatus::paid;
    if (raw == u"overdue")
        return FinanceStatus::overdue;
    if (raw == u"cancelled")
        return FinanceStatus::cancelled;
    return std::nullopt;
}

QString rawValue(FinanceStatus status)
{
    switch (status) {
    case FinanceStatus::planned:
        return u"planned"_s;
    case FinanceStatus::due:
        return u"due"_s;
    case FinanceStatus::paid:
        return u"paid"_s;
    case FinanceStatus::overdue:
        return u"overdue"_s;
    case FinanceStatus::cancelled:
        return u"cancelled"_s;
    }
    return u"planned"_s;
}

std::optional<QDateTime> readDayOrDate(const std::optional<QString> &text)
{
    return parseStoredDate(text);
}

int monthIndexOf(const QDateTime &instant)
{
    const QDate day = localDay(instant);
    return day.year() * 12 + day.month() - 1;
}

QString monthKeyText(int year, int month0)
{
    const auto [y, m] = yearAndMonth(year * 12 + month0);
    return u"%1-%2"_s.arg(y, 4, 10, QChar(u'0')).arg(m + 1, 2, 10, QChar(u'0'));
}

QString firstDueMonth(const CostItem &cost, int year, int month0)
{
    const qint64 dueDay = cost.recurrence ? cost.recurrence->dueDayOfMonth.value_or(kDefaultDueDay) : kDefaultDueDay;
    const QDate candidate = firstOfMonth(year, month0).addDays(dueDay - 1);
    if (cost.recurrence) {
        if (const auto start = readDayOrDate(cost.recurrence->startsAt)) {
            // The first instalment never falls due before the payment starts.
            if (localMidnight(candidate) < *start && monthIndexOf(*start) == year * 12 + month0)
                return dateKey(*start);
        }
    }
    return storedDayText(candidate);
}

std::optional<int> monthNumber(const CostItem &cost, int year, int month0)
{
    if (!cost.recurrence)
        return std::nullopt;
    const auto start = readDayOrDate(cost.recurrence->startsAt);
    if (!start)
        return std::nullopt;
    if (const auto end = readDayOrDate(cost.recurrence->endsAt)) {
        if (*end < localMidnight(firstOfMonth(year, month0)))
            return std::nullopt;
    }
    const int number = year * 12 + month0 - monthIndexOf(*start) + 1;
    if (number < 1)
        return std::nullopt;
    return number;
}

FinanceStatus statusNow(const CostItem &cost, const std::optional<QString> &dueText, const QDateTime &now,
                        bool ignorePayment)
{
    if (cost.cancelled == true)
        return FinanceStatus::cancelled;
    const auto paymentStatus = cost.payment ? cost.payment->status : std::nullopt;
    if (!ignorePayment && (paymentStatus == PaymentStatus::sent || paymentStatus == PaymentStatus::confirmed))
        return FinanceStatus::paid;
    const auto due = readDayOrDate(dueText);
    if (!due)
        return FinanceStatus::planned;
    const bool autoPay = isActiveDirectDebit(cost);
    if (autoPay && sameDayOrEarlier(*due, now))
        return FinanceStatus::paid;
    const double days = std::floor(double(now.secsTo(*due)) / 86400.0 + 0.5);
    if (!autoPay && days < 0)
        return FinanceStatus::overdue;
    return days < 8 ? FinanceStatus::due : FinanceStatus::planned;
}

// ---- Direct debit -------------------------------------------------------------

bool isActiveDirectDebit(const CostItem &cost)
{
    return cost.autoPay == true && cost.cancelled != true;
}

bool sameDayOrEarlier(const QDateTime &a, const QDateTime &b)
{
    return dateKey(a) <= dateKey(b);
}

bool directDebitCollected(const CostItem &cost, const QDateTime &date)
{
    if (!isActiveDirectDebit(cost) || cost.isRecurring())
        return false;
    const auto due = readDayOrDate(cost.dueAt);
    return due && sameDayOrEarlier(*due, date);
}

QStringList directDebitMonths(const CostItem &cost, const QDateTime &date)
{
    if (!isActiveDirectDebit(cost) || !cost.isRecurring() || !cost.recurrence)
        return {};
    const auto start = readDayOrDate(cost.recurrence->startsAt);
    if (!start)
        return {};
    const QString today = dateKey(date);
    QStringList months;
    for (int index = monthIndexOf(*start), end = monthIndexOf(date); index <= end; ++index) {
        const auto [year, month0] = yearAndMonth(index);
        if (!monthNumber(cost, year, month0))
            continue;
        if (firstDueMonth(cost, year, month0) <= today)
            months.append(monthKeyText(year, month0));
    }
    return months;
}

std::expected<std::optional<QString>, QString> setDirectDebit(Store &store, const QString &costId, bool on,
                                                              const QDateTime &now)
{
    std::optional<CostItem> cost;
    for (const CostItem &item : store.costs()) {
        if (item.id == costId) {
            cost = item;
            break;
        }
    }
    if (!cost || cost->autoPay.value_or(false) == on)
        return std::optional<QString>();

    const QString summary = cost->label + (on ? u": direct debit on"_s : u": direct debit off"_s);
    const StoreSteps::StepInfo info{on ? u"Turn On Direct Debit"_s : u"Turn Off Direct Debit"_s, summary,
                                    EntryTarget{u"cost"_s, costId}, std::nullopt};
    // The paying tasks go when the bank takes over; their folders are asked
    // first so that a refusal leaves the payment as it was.
    QStringList paying;
    if (on) {
        for (const WorkTask &task : store.tasks()) {
            if (task.costId != costId || task.pays != true)
                continue;
            if (const auto gate = store.editRefusal(task.marfoldId))
                return std::unexpected(*gate);
            paying.append(task.id);
        }
    }

    // Switching off plans the payment task up front, on the payment as it
    // will be, so the task's folder can refuse before anything is written.
    std::optional<PaymentTaskPlan> plan;
    if (!on) {
        CostItem switchedOff = *cost;
        switchedOff.autoPay = false;
        const QStringList visible = CategoryCatalog::current(store).visibleNames();
        plan = planPaymentTask(switchedOff, store.tasks(), store.vuvodozu(), visible, now);
        if (plan) {
            if (const auto gate = store.editRefusal(plan->marfoldId))
                return std::unexpected(*gate);
        }
    }

    std::optional<QString> refusal;
    std::optional<QString> created;
    StoreSteps::record(store, info, [&] {
        CostChange change;
        change.autoPay = FieldEdit<bool>::set(on);
        if ((refusal = updateCost(store, costId, change, {}, summary)))
            return;
        for (const QString &taskId : paying) {
            if ((refusal = deleteTask(store, taskId, false)))
                return;
        }
        if (plan)
            created = addPaymentTask(store, *plan, now, u"Payment has a task again"_s);
    });
    if (refusal)
        return std::unexpected(*refusal);
    return created;
}

} // namespace vuvodozu
