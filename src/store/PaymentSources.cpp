#include "store/PaymentSources.h"

#include "model/DateStyle.h"
#include "model/Iban.h"
#include "store/StoredDate.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

// Recurring payments are listed from five years back to a year ahead, so
// the work per source stays bounded however old a payment is.
constexpr int kMonthsBack = 60;
constexpr int kMonthsAhead = 12;

const QString kEuro = u"EUR"_s;

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

std::pair<int, int> yearAndMonth(int index)
{
    const int year = index >= 0 ? index / 12 : -((-index + 11) / 12);
    return {year, index - 12 * year};
}

bool paymentWasSent(const CostItem &cost)
{
    const auto status = cost.payment ? cost.payment->status : std::nullopt;
    return status == PaymentStatus::sent || status == PaymentStatus::confirmed;
}

// The month (as an index) a recorded payment pays for: the month it was
// sent in, or the month before when it was sent before that month's due day.
std::optional<int> coveredMonth(const CostItem &cost, const QDateTime &now)
{
    if (!cost.payment || cost.payment->status == PaymentStatus::planned)
        return std::nullopt;
    std::optional<QDateTime> reference = now;
    if (cost.payment->sentAt)
        reference = readDayOrDate(cost.payment->sentAt);
    if (!reference)
        return std::nullopt;
    const int index = monthIndexOf(*reference);
    const auto [year, month0] = yearAndMonth(index);
    if (!monthNumber(cost, year, month0))
        return std::nullopt;
    if (dateKey(*reference) < firstDueMonth(cost, year, month0)) {
        const auto [earlierYear, earlierMonth] = yearAndMonth(index - 1);
        if (!monthNumber(cost, earlierYear, earlierMonth))
            return std::nullopt;
        return index - 1;
    }
    return index;
}

std::optional<double> amountInMonth(const CostItem &cost, std::optional<int> number)
{
    if (cost.recurrence && cost.recurrence->changesTo && number && *number >= cost.recurrence->changesTo->fromMonth)
        return cost.recurrence->changesTo->amount;
    return cost.amount;
}

// The instalment of a recurring payment in one month, or none.
std::optional<W9SrcPaymentLine> recurringLine(const CostItem &cost, int index, std::optional<int> covered,
                                              const QDateTime &now)
{
    const auto [year, month0] = yearAndMonth(index);
    const auto number = monthNumber(cost, year, month0);
    if (!number)
        return std::nullopt;
    const QString dueKey = firstDueMonth(cost, year, month0);
    const bool isCovered = covered == index;
    const bool markedPaid = cost.paidMonths && cost.paidMonths->keys.contains(monthKeyText(year, month0));
    // A recorded payment counts only for the month it pays.
    const FinanceStatus status = markedPaid && !isCovered ? FinanceStatus::paid
                                                          : statusNow(cost, dueKey, now, !isCovered);
    return W9SrcPaymentLine{cost.id, cost.label, amountInMonth(cost, number), cost.currency.value_or(kEuro), dueKey,
                            status};
}

std::optional<QDateTime> lineDate(const W9SrcPaymentLine &line)
{
    return readDayOrDate(line.date);
}

bool looksLikeIBAN(const QString &value)
{
    const QString text = IBAN::normalised(value);
    if (text.size() < 15 || text.contains(u"ZZZ"_s))
        return false;
    const auto isAsciiLetter = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    const auto isAsciiDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    return isAsciiLetter(text.at(0)) && isAsciiLetter(text.at(1)) && isAsciiDigit(text.at(2))
           && isAsciiDigit(text.at(3));
}

std::optional<QString> accountIBAN(const AccountInfo &info)
{
    for (const AccountField &field : info.fields) {
        if (looksLikeIBAN(field.value))
            return field.value;
    }
    return std::nullopt;
}

QList<CostItem> costsPaidFrom(const QString &bankAccountId, const QList<CostItem> &costs)
{
    QList<CostItem> linked;
    for (const CostItem &cost : costs) {
        if (cost.cancelled != true && cost.payment && cost.payment->accountId == bankAccountId)
            linked.append(cost);
    }
    return linked;
}

void summarise(W9SrcPaymentItem &item, const QDateTime &now)
{
    std::tie(item.upcoming, item.sent) = W9SrcPaymentItem::lines(item.costs, now);
    const QList<CostItem> &costs = item.costs;

    const auto recurring = std::find_if(costs.cbegin(), costs.cend(), [](const CostItem &c) { return c.isRecurring(); });
    QList<CostItem> oneTime;
    std::copy_if(costs.cbegin(), costs.cend(), std::back_inserter(oneTime),
                 [](const CostItem &c) { return c.kind == u"one_time"; });
    if (recurring != costs.cend()) {
        item.cadence = W9SrcPaymentItem::cadenceWord(recurring->recurrence ? std::optional(recurring->recurrence->period)
                                                                           : std::nullopt);
        if (costs.size() > 1)
            item.cadence += u" · +%1 more"_s.arg(costs.size() - 1);
        const auto [year, month0] = yearAndMonth(monthIndexOf(now));
        item.amount = amountInMonth(*recurring, monthNumber(*recurring, year, month0));
    } else if (oneTime.size() == 1) {
        item.cadence = u"One-time"_s;
        item.amount = oneTime.first().amount;
    } else if (oneTime.size() > 1) {
        item.cadence = u"%1 one-time payments"_s.arg(oneTime.size());
        for (const CostItem &cost : oneTime) {
            if (cost.amount)
                item.amount = item.amount.value_or(0) + *cost.amount;
        }
    } else {
        item.amount.reset();
        item.cadence = costs.isEmpty()      ? u"No payments linked"_s
                       : costs.size() == 1 ? u"If it happens"_s
                                           : u"%1 possible payments"_s.arg(costs.size());
    }
    if (std::any_of(costs.cbegin(), costs.cend(), [](const CostItem &c) { return isActiveDirectDebit(c); }))
        item.cadence += u" · Direct debit"_s;

    if (!item.upcoming.isEmpty()) {
        const W9SrcPaymentLine &next = item.upcoming.first();
        const std::optional<QString> day = next.date ? paymentDateText(*next.date, now) : std::nullopt;
        item.status = next.status;
        switch (next.status) {
        case FinanceStatus::due:
            item.statusText = day ? u"Due "_s + *day : u"Due"_s;
            break;
        case FinanceStatus::overdue:
            item.statusText = day ? u"Overdue since "_s + *day : u"Overdue"_s;
            break;
        case FinanceStatus::planned:
        case FinanceStatus::paid:
        case FinanceStatus::cancelled:
            item.statusText = day ? u"Next "_s + *day : u"Not scheduled"_s;
            break;
        }
    } else if (!item.sent.isEmpty()) {
        item.status = FinanceStatus::paid;
        item.statusText = u"Paid"_s;
    } else {
        item.status.reset();
        item.statusText = costs.isEmpty() ? u"Nothing linked"_s : u"Nothing scheduled"_s;
    }
    item.currency = costs.isEmpty() ? kEuro : costs.first().currency.value_or(kEuro);
}

} // namespace

QString W9SrcPaymentSource::id() const
{
    switch (kind) {
    case Kind::bank:
        return u"bank:"_s + bankAccountId;
    case Kind::account:
        return u"account:"_s + marfoldId + u':' + accountId;
    }
    return {};
}

QString W9SrcPaymentLine::id() const
{
    return costId + u'|' + date.value_or(u"-"_s);
}

namespace PaymentLines {

QList<W9SrcPaymentLine> sortUpcoming(QList<W9SrcPaymentLine> lines)
{
    std::stable_sort(lines.begin(), lines.end(), [](const W9SrcPaymentLine &a, const W9SrcPaymentLine &b) {
        const auto first = lineDate(a);
        const auto second = lineDate(b);
        if (!first || !second)
            return first.has_value() && !second.has_value();
        return *first < *second;
    });
    return lines;
}

QList<W9SrcPaymentLine> sortSent(QList<W9SrcPaymentLine> lines)
{
    std::stable_sort(lines.begin(), lines.end(), [](const W9SrcPaymentLine &a, const W9SrcPaymentLine &b) {
        const auto first = lineDate(a);
        const auto second = lineDate(b);
        if (!first || !second)
            return !first.has_value() && second.has_value();
        return *first > *second;
    });
    return lines;
}

} // namespace PaymentLines

std::optional<QString> paymentDateText(const QString &stored, const QDateTime &now)
{
    const auto date = readDayOrDate(stored);
    if (!date)
        return std::nullopt;
    const bool withTime = stored.size() > 10;
    return DateStyle::text(withTime ? DateStyle::Shape::rowTime : DateStyle::Shape::row, *date, false, false, now);
}

W9SrcPaymentItem W9SrcPaymentItem::forBank(const BankAccount &account, const QList<CostItem> &costs,
                                           const QDateTime &now)
{
    W9SrcPaymentItem item;
    item.id = u"bank:"_s + account.id;
    item.title = !isBlank(account.purpose) ? *account.purpose : !isBlank(account.bank) ? *account.bank : account.id;
    item.subtitle = account.holder;
    item.account = account;
    item.accountLine = makeAccountLine(account.bank, account.iban);
    item.costs = costsPaidFrom(account.id, costs);
    summarise(item, now);
    return item;
}

W9SrcPaymentItem W9SrcPaymentItem::forAccount(const AccountInfo &info, const QString &marfoldId,
                                              const QList<BankAccount> &bankAccounts, const QList<CostItem> &costs,
                                              const QDateTime &now)
{
    W9SrcPaymentItem item;
    item.id = u"account:"_s + marfoldId + u':' + info.id;
    item.title = info.service;
    item.subtitle = info.description;
    const std::optional<QString> iban = accountIBAN(info);
    if (iban) {
        const QString wanted = IBAN::normalised(*iban);
        const auto match = std::find_if(bankAccounts.cbegin(), bankAccounts.cend(), [&](const BankAccount &account) {
            return account.iban && IBAN::normalised(*account.iban) == wanted;
        });
        if (match != bankAccounts.cend())
            item.account = *match;
    }
    if (item.account) {
        item.accountLine = makeAccountLine(item.account->bank, item.account->iban);
        item.costs = costsPaidFrom(item.account->id, costs);
    } else {
        item.accountLine = makeAccountLine(std::nullopt, iban);
    }
    summarise(item, now);
    return item;
}

std::pair<QList<W9SrcPaymentLine>, QList<W9SrcPaymentLine>> W9SrcPaymentItem::lines(const QList<CostItem> &linked,
                                                                                     const QDateTime &now)
{
    QList<W9SrcPaymentLine> upcoming;
    QList<W9SrcPaymentLine> sent;
    const int current = monthIndexOf(now);
    const QString today = dateKey(now);
    for (const CostItem &cost : linked) {
        if (cost.cancelled == true || !cost.kind)
            continue;
        if (cost.isRecurring()) {
            const auto start = cost.recurrence ? readDayOrDate(cost.recurrence->startsAt) : std::nullopt;
            if (!start)
                continue;
            const std::optional<int> covered = coveredMonth(cost, now);
            for (int index = std::max(monthIndexOf(*start), current - kMonthsBack); index < current + kMonthsAhead;
                 ++index) {
                auto line = recurringLine(cost, index, covered, now);
                if (!line)
                    continue;
                if (line->status == FinanceStatus::paid)
                    sent.append(*line);
                else if (index >= current)
                    upcoming.append(*line);
            }
            continue;
        }
        if (*cost.kind != u"one_time")
            continue;
        const FinanceStatus status = statusNow(cost, cost.dueAt, now);
        const auto due = readDayOrDate(cost.dueAt);
        const bool debited = cost.autoPay == true && due && dateKey(*due) <= today;
        const QString currency = cost.currency.value_or(kEuro);
        if (status == FinanceStatus::paid || paymentWasSent(cost) || debited) {
            const auto sentAt = cost.payment ? cost.payment->sentAt : std::nullopt;
            sent.append({cost.id, cost.label, cost.amount, currency, sentAt ? std::optional(sentAt->left(10)) : cost.dueAt,
                         FinanceStatus::paid});
            continue;
        }
        upcoming.append({cost.id, cost.label, cost.amount, currency, cost.dueAt, status});
    }
    return {PaymentLines::sortUpcoming(upcoming), PaymentLines::sortSent(sent)};
}

QString W9SrcPaymentItem::cadenceWord(const std::optional<QString> &period)
{
    if (!period || *period == u"monthly")
        return u"Monthly"_s;
    if (*period == u"weekly")
        return u"Weekly"_s;
    if (*period == u"quarterly")
        return u"Quarterly"_s;
    if (*period == u"yearly" || *period == u"annual" || *period == u"annually")
        return u"Yearly"_s;
    if (period->isEmpty())
        return *period;
    return period->left(1).toUpper() + period->mid(1);
}

QString W9SrcPaymentItem::makeAccountLine(const std::optional<QString> &name, const std::optional<QString> &iban)
{
    QStringList parts;
    if (name && !name->trimmed().isEmpty())
        parts.append(name->trimmed());
    if (iban && !iban->isEmpty()) {
        const QString number = IBAN::normalised(*iban);
        if (number.size() > 8)
            parts.append(number.left(4) + u" … "_s + number.right(4));
        else if (!number.isEmpty())
            parts.append(number);
    }
    return parts.join(u" · "_s);
}

bool W9SrcPaymentItem::isBankText(const QString &text)
{
    // The two bank kinds of the sources classifier: a SEPA creditor
    // identifier (which also marks a mandate) and an account number in IBAN form.
    static const QRegularExpression creditor(u"^[A-Z]{2}[0-9]{2}ZZZ[A-Z0-9]{5,}$"_s);
    static const QRegularExpression iban(u"^[A-Z]{2}[0-9]{2}[A-Z0-9]{10,30}$"_s);
    QString compact = text.trimmed().toUpper();
    compact.remove(QRegularExpression(u"\\s"_s));
    return creditor.match(compact).hasMatch() || iban.match(compact).hasMatch();
}

} // namespace vuvodozu
