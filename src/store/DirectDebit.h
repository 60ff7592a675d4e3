#pragma once

// Direct debit of payments ("autoPay"): the bank collects the money, so a
// payment that falls due counts as collected and needs no payment task.
//
// Also the small calendar rules of payments that direct debit builds on: the
// state of a payment on a given day, the due day of a recurring payment in a
// month and its instalment number. Months are a year and a zero-based month
// (0 is January); month keys are "yyyy-MM" with the month 1-12, day keys
// "yyyy-MM-dd", both in the user's calendar, and keys compare as texts.

#include "store/CostItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <expected>
#include <optional>

namespace vuvodozu {

class Store;

// ---- Payment calendar ---------------------------------------------------------

// The state of a payment on a given day.
enum class FinanceStatus { planned, due, paid, overdue, cancelled };

// Exact match of the raw texts ("planned", "due", ...); anything else is none.
std::optional<FinanceStatus> financeStatusFromRaw(QStringView raw);
QString rawValue(FinanceStatus status);

// A stored day ("yyyy-MM-dd", local midnight) or date-time; none for an
// absent text or one that does not read.
std::optional<QDateTime> readDayOrDate(const std::optional<QString> &text);

// Year × 12 + zero-based month of the instant in the user's calendar.
int monthIndexOf(const QDateTime &instant);
// "yyyy-MM" of a year and zero-based month.
QString monthKeyText(int year, int month0);

// The day key of the payment's due day in the month: its "dueDayOfMonth"
// (3 when absent) counted from the 1st without clamping (the 31st of April is
// 1 May), except that in the month it starts a payment never falls due
// before its start day.
QString firstDueMonth(const CostItem &cost, int year, int month0);

// 1 in the month the recurrence starts, 2 in the next, and so on; none
// without a recurrence or a readable start, before the start month, and
// once the recurrence ended before the month began.
std::optional<int> monthNumber(const CostItem &cost, int year, int month0);

// The state of the payment on the due day given, seen from now: cancelled;
// paid when its payment was sent or confirmed (unless told to ignore the
// record); planned without a readable due day; paid for an active direct
// debit due today or earlier; overdue before the due day, due up to 7 days
// ahead, planned after that.
FinanceStatus statusNow(const CostItem &cost, const std::optional<QString> &dueText, const QDateTime &now,
                        bool ignorePayment = false);

// ---- Direct debit -------------------------------------------------------------

// "autoPay" is true and the payment is not cancelled.
bool isActiveDirectDebit(const CostItem &cost);

// The user's calendar day of a is not later than that of b.
bool sameDayOrEarlier(const QDateTime &a, const QDateTime &b);

// A one-time active direct debit whose due day is on or before the date's
// day; never a recurring payment or one without a readable due day.
bool directDebitCollected(const CostItem &cost, const QDateTime &date);

// The month keys, oldest first, in which a recurring active direct debit
// has been collected by the date: every month of the recurrence whose due
// day is on or before the date's day. Empty for anything else.
QStringList directDebitMonths(const CostItem &cost, const QDateTime &date);

// Turns direct debit of the payment on or off as one undoable step. On
// deletes the payment's payment tasks (those marked "pays"), since the bank
// pays; off gives the payment its payment task again. Gives the id of a task
// made again, or none; an unknown payment or an unchanged value writes
// nothing. A folder the user may only view refuses with the gate's sentence.
[[nodiscard]] std::expected<std::optional<QString>, QString> setDirectDebit(Store &store, const QString &costId,
                                                                            bool on, const QDateTime &now);

} // namespace vuvodozu
