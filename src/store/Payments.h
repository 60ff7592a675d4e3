#pragma once

// Payments (data "costs"): adding one, editing it field by field, and
// deleting it with every reference to it. Each writer is one store edit with
// one change-log entry that its undo record can take back, and each asks the
// store's edit gate for the folders it touches before writing anything.
//
// The categories a payment may take are the visible category names, which
// the caller passes in from its category catalog.

#include "store/AddRecords.h"
#include "model/Category.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

class Store;

// ---- Shared pieces -----------------------------------------------------------

// The currency code of the current locale; "EUR" when it has none we know.
QString defaultCurrencyCode();

// The "payment" member of a payment object when it is an object, else the
// state of a payment nobody has touched: unpaid, no account, no reference.
QJsonObject costPaymentRecord(const QJsonObject &cost);

// Trimmed of white space and line breaks; none when absent or blank.
std::optional<QString> trimmedOrNil(const std::optional<QString> &text);

// {"period": "monthly", "startsAt": day} plus "dueDayOfMonth", the third
// number, when the day split at "-" (blank and non-numeric pieces dropped)
// gives exactly three whole numbers.
QJsonObject recurrenceFromDay(const QString &dayKey);

// ---- New payments --------------------------------------------------------------

struct NewCost
{
    QString label;
    std::optional<double> amount; // none while the amount is still open
    QString currency;             // a code or a symbol, as typed
    QString kind;                 // "one_time", "recurring" or "conditional"
    Category category;
    std::optional<QString> day;   // the due day, "YYYY-MM-DD"
    std::optional<QString> note;
    std::optional<QString> condition;
    std::optional<QString> marfoldId;
    bool autoPay = false;
};

// Appends the payment to data "costs" and to its folder's "costIds". Gives
// the new id only when the payment was really written, none otherwise, and
// the edit gate's sentence for a folder the user may only view.
[[nodiscard]] AddOutcome addCost(Store &store, const NewCost &cost, const QStringList &visibleCategories);

// ---- Editing payments ------------------------------------------------------------

// One field of an edit: untouched fields are left alone; a touched field
// without a value clears it where the field allows that.
template<typename T>
struct FieldEdit
{
    std::optional<T> value;
    bool touched = false;

    static FieldEdit set(T v) { return {std::move(v), true}; }
    static FieldEdit cleared() { return {std::nullopt, true}; }
};

struct CostChange
{
    FieldEdit<QString> label;
    FieldEdit<double> amount;
    FieldEdit<QString> currency;
    FieldEdit<QString> category;
    FieldEdit<QString> dueDay;
    FieldEdit<QString> note;
    FieldEdit<QString> source;
    FieldEdit<QString> condition;
    FieldEdit<QString> unknownAmountReason;
    FieldEdit<QString> kind;
    FieldEdit<bool> cancelled;
    FieldEdit<bool> autoPay;
    FieldEdit<QString> marfold;
    FieldEdit<QString> firstDay;
    FieldEdit<qint64> dueDayOfMonth;
    FieldEdit<QString> endsDay;
    FieldEdit<QString> dueNote;
    FieldEdit<QString> accountId;
    FieldEdit<QString> transactionId;
    FieldEdit<QStringList> reference;
    FieldEdit<bool> mustBeSeparate;
};

// Writes the touched fields into the raw payment object; values the rules
// do not accept (a blank label, an unknown currency, a hidden category, an
// unknown kind) are ignored.
void applyCostChange(QJsonObject &cost, const QString &todayKey, const CostChange &change,
                     const QStringList &visibleCategories);

// Whether the two objects hold different values under the key; an absent
// value counts as null.
bool costFieldDiffers(const QString &key, const QJsonObject &a, const QJsonObject &b);

// Edits the payment and logs it ("Edited payment " + its label unless a
// summary is given). An unknown id or an edit that changes nothing writes
// nothing. Gives the edit gate's sentence for the payment's folder or the
// folder it moves to.
[[nodiscard]] std::optional<QString> updateCost(Store &store, const QString &id, const CostChange &change,
                                                const QStringList &visibleCategories,
                                                const std::optional<QString> &summary = std::nullopt);

// ---- Deleting payments -----------------------------------------------------------

// Inside the caller's edit: removes the payment from data "costs" and from
// the folders' "costIds" and the "costId" of tasks and conversations, and
// logs it with an undo record that puts all of it back at its old place.
// An unknown id changes nothing; a folder the user may only view refuses
// with the gate's sentence, and then nothing changes either.
[[nodiscard]] std::optional<QString> deleteCost(QJsonObject &tree, const QString &id, Store &store);
// The same as one store edit of its own.
[[nodiscard]] std::optional<QString> deleteCost(Store &store, const QString &id);

} // namespace vuvodozu
