#pragma once

// Copies of tasks, events and payments: a new manual record right after
// its source, in the same folder, without ties to outside sources, mirrors,
// payment state or duplicate bookkeeping. One undo takes the copy away.

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace vuvodozu {

class Store;
struct CostItem;
struct WorkTask;

// The trimmed title with " copy" after it; "Copy" when nothing is left.
QString copyTitle(const std::optional<QString> &title);

// The record's own "marfoldId" when it is text, else the first folder whose
// list under listKey holds the record id; nothing when neither.
std::optional<QString> owningMarfoldId(const QString &recordId, const QJsonObject &record, const QString &listKey,
                                       const QJsonObject &data);

// A step of a copied task: the prepared id at this index (or newTaskId +
// "-step-" + index when there are too few), not done, no linked task.
QJsonObject stepCopy(qsizetype index, const QJsonObject &step, const QStringList &preparedIds,
                     const QString &newTaskId);

// A task copied as a new open manual task made at `time`: no outside
// sources, mirror, event, payment or bundle; a paying task also loses its
// repetition. A done or cancelled task is open again.
QJsonObject taskCopy(const QJsonObject &source, const QString &newId, const QStringList &preparedStepIds,
                     const QString &time);

// Each answers the copy's id, or the sentence why nothing was written:
// "That task is gone.", "That event is gone.", "That payment is gone.", the
// store's edit gate, or the store's problem when it dropped the edit.
[[nodiscard]] std::expected<QString, QString> duplicateTask(Store &store, const QString &taskId);
[[nodiscard]] std::expected<QString, QString> duplicateEvent(Store &store, const QString &eventId);
// The task that pays the payment is copied with it and pays the copy; the
// two entries are undone together. `day` is the moment of the copy.
[[nodiscard]] std::expected<QString, QString> duplicatePayment(Store &store, const QString &paymentId,
                                                               const QDateTime &day);

// The first task that pays this payment ("pays" true, "costId" the id).
std::optional<WorkTask> payingTask(const Store &store, const QString &paymentId);
// The task named by the payment's "taskId" when it exists, else its paying task.
std::optional<WorkTask> paymentTask(const Store &store, const CostItem &payment);

// For a recurring payment: the day ("yyyy-MM-dd") it falls due in the
// first month from day's month on that it has not paid, at most 120 months
// ahead. The day of the month is the repetition's "dueDayOfMonth", else the
// day of "dueAt", kept inside short months. Nothing for other payments.
std::optional<QString> nextUnpaidDueDate(const QJsonObject &payment, const QDate &day);

} // namespace vuvodozu
