#pragma once

// What the user has to pay or has paid (one-time, recurring and conditional
// costs), how they repeat and were paid, and the user's bank accounts.
// Dates stay texts as stored; readers that need an instant use parseStoredDate.

#include "model/Category.h"
#include "model/MonthKeys.h"
#include "store/TaskParts.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace vuvodozu {

// `planned` is stored as "unpaid".
enum class PaymentStatus { planned, sent, confirmed, failed };

// Exact match of the four stored texts; anything else (even "planned") gives none.
std::optional<PaymentStatus> paymentStatusFromRaw(QStringView raw);
QString rawValue(PaymentStatus status);

// How a cost was paid. Every key is strict optional.
struct Payment
{
    // A text that is no stored value reads as planned; a value that is not a
    // text fails the payment, and with it the cost.
    std::optional<PaymentStatus> status;
    std::optional<QString> sentAt;
    std::optional<QString> accountId; // a BankAccount's id
    std::optional<QString> transactionId;
    std::optional<QList<ItemSource>> proof;
    std::optional<QStringList> reference;
    std::optional<bool> mustBeSeparate;
    std::optional<double> exchangeRate;
    std::optional<double> amountPaidInSourceCurrency;
    std::optional<QString> sourceCurrency;

    static Payment fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const Payment &, const Payment &) = default;
};

// A change of a recurring amount from a month on.
struct RecurrenceChange
{
    double amount = 0;
    qint64 fromMonth = 0; // a number with a fraction fails the change
    std::optional<QString> source;

    static RecurrenceChange fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const RecurrenceChange &, const RecurrenceChange &) = default;
};

struct Recurrence
{
    QString period; // any text is kept; see recurrenceLabel
    std::optional<qint64> dueDayOfMonth;
    std::optional<QString> dueNote;
    QString startsAt;
    std::optional<QString> endsAt;
    std::optional<RecurrenceChange> changesTo;

    static Recurrence fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const Recurrence &, const Recurrence &) = default;
};

struct CostItem
{
    QString id;
    QString label;
    std::optional<double> amount; // absent when not known yet
    std::optional<QString> currency;
    // Missing or null is absent; a blank text or a value that is not a text
    // reads as "other".
    std::optional<Category> category;
    std::optional<QString> dueAt;
    std::optional<QString> marfoldId;
    std::optional<QString> taskId;
    std::optional<QString> kind; // "one_time", "recurring", "conditional" or any text
    std::optional<Payment> payment;
    std::optional<Recurrence> recurrence;
    std::optional<bool> cancelled;
    std::optional<QString> note;
    std::optional<QString> condition;
    std::optional<QString> unknownAmountReason;
    std::optional<QString> source;
    std::optional<QList<ItemSource>> sources;
    std::optional<QString> origin;
    // Missing or null is absent; any other value reads and never fails.
    std::optional<MonthKeys> paidMonths;
    std::optional<bool> autoPay;

    // "id" and "label" are required; a failure inside "payment",
    // "recurrence" or "sources" fails the cost.
    static CostItem fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    bool isRecurring() const;   // "kind" is exactly "recurring"
    bool isConditional() const; // "kind" is exactly "conditional"
    // Paid as of an instant (now when none is given): a sent or confirmed
    // payment, else the automatic-payment rule.
    bool isPaid(const std::optional<QDateTime> &at = std::nullopt) const;
    // Marked for automatic payment, not cancelled, not recurring, with a
    // readable "dueAt" whose calendar day is the day of `at` or earlier.
    bool autoPaid(const QDateTime &at) const;

    friend bool operator==(const CostItem &, const CostItem &) = default;
};

// One of the user's bank accounts, referred to by a payment's "accountId".
struct BankAccount
{
    QString id;
    std::optional<QString> bank;
    std::optional<QString> holder;
    std::optional<QString> iban;
    std::optional<QString> bic;
    std::optional<QString> purpose;
    std::optional<QString> note;

    static BankAccount fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const BankAccount &, const BankAccount &) = default;
};

} // namespace vuvodozu
