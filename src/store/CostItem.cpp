#include "store/CostItem.h"

#include "store/JsonRead.h"
#include "store/StoredDate.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

std::optional<PaymentStatus> paymentStatusFromRaw(QStringView raw)
{
    if (raw == u"unpaid")
        return PaymentStatus::planned;
    if (raw == u"sent")
        return PaymentStatus::sent;
    if (raw == u"confirmed")
        return PaymentStatus::confirmed;
    if (raw == u"failed")
        return PaymentStatus::failed;
    return std::nullopt;
}

QString rawValue(PaymentStatus status)
{
    switch (status) {
    case PaymentStatus::planned:
        return u"unpaid"_s;
    case PaymentStatus::sent:
        return u"sent"_s;
    case PaymentStatus::confirmed:
        return u"confirmed"_s;
    case PaymentStatus::failed:
        return u"failed"_s;
    }
    return {};
}

Payment Payment::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    Payment payment;
    payment.status = r.strict<QString>("status"_L1).transform([](const QString &raw) {
        return paymentStatusFromRaw(raw).value_or(PaymentStatus::planned);
    });
    payment.sentAt = r.strict<QString>("sentAt"_L1);
    payment.accountId = r.strict<QString>("accountId"_L1);
    payment.transactionId = r.strict<QString>("transactionId"_L1);
    payment.proof = r.strict<QList<ItemSource>>("proof"_L1);
    payment.reference = r.strict<QStringList>("reference"_L1);
    payment.mustBeSeparate = r.strict<bool>("mustBeSeparate"_L1);
    payment.exchangeRate = r.strict<double>("exchangeRate"_L1);
    payment.amountPaidInSourceCurrency = r.strict<double>("amountPaidInSourceCurrency"_L1);
    payment.sourceCurrency = r.strict<QString>("sourceCurrency"_L1);
    return payment;
}

QJsonObject Payment::toJson() const
{
    json::ObjectWriter w;
    w.put("status"_L1, status.transform([](PaymentStatus s) { return rawValue(s); }));
    w.put("sentAt"_L1, sentAt);
    w.put("accountId"_L1, accountId);
    w.put("transactionId"_L1, transactionId);
    w.put("proof"_L1, proof);
    w.put("reference"_L1, reference);
    w.put("mustBeSeparate"_L1, mustBeSeparate);
    w.put("exchangeRate"_L1, exchangeRate);
    w.put("amountPaidInSourceCurrency"_L1, amountPaidInSourceCurrency);
    w.put("sourceCurrency"_L1, sourceCurrency);
    return w.take();
}

RecurrenceChange RecurrenceChange::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    RecurrenceChange change;
    change.amount = r.required<double>("amount"_L1);
    change.fromMonth = r.required<qint64>("fromMonth"_L1);
    change.source = r.strict<QString>("source"_L1);
    return change;
}

QJsonObject RecurrenceChange::toJson() const
{
    json::ObjectWriter w;
    w.put("amount"_L1, amount);
    w.put("fromMonth"_L1, fromMonth);
    w.put("source"_L1, source);
    return w.take();
}

Recurrence Recurrence::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    Recurrence recurrence;
    recurrence.period = r.required<QString>("period"_L1);
    recurrence.dueDayOfMonth = r.strict<qint64>("dueDayOfMonth"_L1);
    recurrence.dueNote = r.strict<QString>("dueNote"_L1);
    recurrence.startsAt = r.required<QString>("startsAt"_L1);
    recurrence.endsAt = r.strict<QString>("endsAt"_L1);
    recurrence.changesTo = r.strict<RecurrenceChange>("changesTo"_L1);
    return recurrence;
}

QJsonObject Recurrence::toJson() const
{
    json::ObjectWriter w;
    w.put("period"_L1, period);
    w.put("dueDayOfMonth"_L1, dueDayOfMonth);
    w.put("dueNote"_L1, dueNote);
    w.put("startsAt"_L1, startsAt);
    w.put("endsAt"_L1, endsAt);
    w.put("changesTo"_L1, changesTo);
    return w.take();
}

CostItem CostItem::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    CostItem cost;
    cost.id = r.required<QString>("id"_L1);
    cost.label = r.required<QString>("label"_L1);
    cost.amount = r.strict<double>("amount"_L1);
    cost.currency = r.strict<QString>("currency"_L1);
    cost.category = r.strict<Category>("category"_L1);
    cost.dueAt = r.strict<QString>("dueAt"_L1);
    cost.marfoldId = r.strict<QString>("marfoldId"_L1);
    cost.taskId = r.strict<QString>("taskId"_L1);
    cost.kind = r.strict<QString>("kind"_L1);
    cost.payment = r.strict<Payment>("payment"_L1);
    cost.recurrence = r.strict<Recurrence>("recurrence"_L1);
    cost.cancelled = r.strict<bool>("cancelled"_L1);
    cost.note = r.strict<QString>("note"_L1);
    cost.condition = r.strict<QString>("condition"_L1);
    cost.unknownAmountReason = r.strict<QString>("unknownAmountReason"_L1);
    cost.source = r.strict<QString>("source"_L1);
    cost.sources = r.strict<QList<ItemSource>>("sources"_L1);
    cost.origin = r.strict<QString>("origin"_L1);
    cost.paidMonths = r.strict<MonthKeys>("paidMonths"_L1);
    cost.autoPay = r.strict<bool>("autoPay"_L1);
    return cost;
}

QJsonObject CostItem::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("label"_L1, label);
    w.put("amount"_L1, amount);
    w.put("currency"_L1, currency);
    w.put("category"_L1, category);
    w.put("dueAt"_L1, dueAt);
    w.put("marfoldId"_L1, marfoldId);
    w.put("taskId"_L1, taskId);
    w.put("kind"_L1, kind);
    w.put("payment"_L1, payment);
    w.put("recurrence"_L1, recurrence);
    w.put("cancelled"_L1, cancelled);
    w.put("note"_L1, note);
    w.put("condition"_L1, condition);
    w.put("unknownAmountReason"_L1, unknownAmountReason);
    w.put("source"_L1, source);
    w.put("sources"_L1, sources);
    w.put("origin"_L1, origin);
    w.put("paidMonths"_L1, paidMonths);
    w.put("autoPay"_L1, autoPay);
    return w.take();
}

BankAccount BankAccount::fromJson(const QJsonValue &value)
{
    const json::ObjectReader r(value);
    BankAccount account;
    account.id = r.required<QString>("id"_L1);
    account.bank = r.strict<QString>("bank"_L1);
    account.holder = r.strict<QString>("holder"_L1);
    account.iban = r.strict<QString>("iban"_L1);
    account.bic = r.strict<QString>("bic"_L1);
    account.purpose = r.strict<QString>("purpose"_L1);
    account.note = r.strict<QString>("note"_L1);
    return account;
}

QJsonObject BankAccount::toJson() const
{
    json::ObjectWriter w;
    w.put("id"_L1, id);
    w.put("bank"_L1, bank);
    w.put("holder"_L1, holder);
    w.put("iban"_L1, iban);
    w.put("bic"_L1, bic);
    w.put("purpose"_L1, purpose);
    w.put("note"_L1, note);
    return w.take();
}

bool CostItem::isRecurring() const
{
    return kind == u"recurring"_s;
}

bool CostItem::isConditional() const
{
    return kind == u"conditional"_s;
}

bool CostItem::isPaid(const std::optional<QDateTime> &at) const
{
    const std::optional<PaymentStatus> status = payment ? payment->status : std::nullopt;
    if (status == PaymentStatus::sent || status == PaymentStatus::confirmed)
        return true;
    return autoPaid(at.value_or(QDateTime::currentDateTimeUtc()));
}

bool CostItem::autoPaid(const QDateTime &at) const
{
    if (autoPay != true || cancelled == true || isRecurring())
        return false;
    const std::optional<QDateTime> due = parseStoredDate(dueAt);
    if (!due)
        return false;
    // Day keys sort as texts, so the later day compares greater.
    return dateKey(at) >= dateKey(*due);
}

} // namespace vuvodozu
