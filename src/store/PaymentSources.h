#pragma once

// Payment sources of a folder: the user's bank accounts and the outside
// accounts of a folder whose fields hold an IBAN, each summed up from the
// payments that are paid from it (how often, how much, what is due, overdue
// or paid, the next payments and those already sent). Pure readers of the
// store's records; nothing here writes.

#include "store/CostItem.h"
#include "store/DirectDebit.h"
#include "store/FolderContent.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vuvodozu {

// Which source an item shows: a bank account, or an account kept in a folder.
struct W9SrcPaymentSource
{
    enum class Kind { bank, account };

    Kind kind = Kind::bank;
    QString bankAccountId;     // bank
    QString marfoldId;         // account
    QString accountId;         // account

    static W9SrcPaymentSource bank(const QString &bankAccountId) { return {Kind::bank, bankAccountId, {}, {}}; }
    static W9SrcPaymentSource account(const QString &marfoldId, const QString &accountId)
    {
        return {Kind::account, {}, marfoldId, accountId};
    }
    // The id of the item it resolves to: "bank:…" or "account:…:…".
    QString id() const;

    friend bool operator==(const W9SrcPaymentSource &, const W9SrcPaymentSource &) = default;
};

// One dated payment of a linked payment record.
struct W9SrcPaymentLine
{
    QString costId;
    QString label;
    std::optional<double> amount;
    QString currency;            // "EUR" when the payment has none
    std::optional<QString> date; // a day key or a stored date
    FinanceStatus status = FinanceStatus::planned;

    // costId, "|" and the date, "-" without one.
    QString id() const;

    friend bool operator==(const W9SrcPaymentLine &, const W9SrcPaymentLine &) = default;
};

namespace PaymentLines {
// Soonest first; lines without a readable date last; ties keep their order.
QList<W9SrcPaymentLine> sortUpcoming(QList<W9SrcPaymentLine> lines);
// Latest first; lines without a readable date first; ties keep their order.
QList<W9SrcPaymentLine> sortSent(QList<W9SrcPaymentLine> lines);
} // namespace PaymentLines

// The stored day or date-time in the row date style, with the time when the
// text has one; none when it does not read.
std::optional<QString> paymentDateText(const QString &stored, const QDateTime &now);

struct W9SrcPaymentItem
{
    QString id;
    QString title;
    std::optional<QString> subtitle;
    std::optional<BankAccount> account;
    QString accountLine;
    QList<CostItem> costs;
    std::optional<double> amount;
    QString currency = QStringLiteral("EUR");
    QString cadence;
    std::optional<FinanceStatus> status;
    QString statusText;
    QList<W9SrcPaymentLine> upcoming;
    QList<W9SrcPaymentLine> sent;

    // The bank account's item: the payments paid from it that are not cancelled.
    static W9SrcPaymentItem forBank(const BankAccount &account, const QList<CostItem> &costs, const QDateTime &now);
    // An outside account's item: the payments paid from the bank account
    // whose IBAN one of its fields holds; nothing linked without such a field.
    static W9SrcPaymentItem forAccount(const AccountInfo &info, const QString &marfoldId,
                                       const QList<BankAccount> &bankAccounts, const QList<CostItem> &costs,
                                       const QDateTime &now);

    // (upcoming, sent) of the linked payments: recurring ones month by month
    // from at most 60 months back to 11 months ahead (unpaid past months are
    // left out), one-time ones once.
    static std::pair<QList<W9SrcPaymentLine>, QList<W9SrcPaymentLine>> lines(const QList<CostItem> &linked,
                                                                              const QDateTime &now);
    // "Monthly" for none and "monthly", "Weekly", "Quarterly", "Yearly" for
    // "yearly", "annual" and "annually"; any other text with its first
    // character upper-cased.
    static QString cadenceWord(const std::optional<QString> &period);
    // The account line (a member of the same name holds the result): the
    // trimmed name and the IBAN (normalised; past 8 characters only its
    // first and last 4 around " … "), joined by " · ", each only when not empty.
    static QString makeAccountLine(const std::optional<QString> &name, const std::optional<QString> &iban);
    // The text reads as a bank detail: an account number in IBAN form or a
    // SEPA creditor identifier.
    static bool isBankText(const QString &text);

    friend bool operator==(const W9SrcPaymentItem &, const W9SrcPaymentItem &) = default;
};

} // namespace vuvodozu
