#include "store/PaymentStates.h"

#include "model/Currencies.h"
#include "store/Payments.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/StoredDate.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kCosts = u"costs"_s;

// The gate of the folder the payment belongs to, by its own "marfoldId" or
// a folder's "costIds".
std::optional<QString> costRefusal(const Store &store, const QString &id)
{
    if (const auto cost = store.currentRecord(kCosts, id)) {
        const QJsonValue folder = cost->value(u"marfoldId"_s);
        if (folder.isString()) {
            if (const auto refusal = store.editRefusal(folder.toString()))
                return refusal;
        }
    }
    for (const QJsonValue &value : store.rawList(u"vuvodozu"_s)) {
        const QJsonObject folder = value.toObject();
        if (folder.value(u"costIds"_s).toArray().contains(QJsonValue(id)) && folder.value(u"id"_s).isString()) {
            if (const auto refusal = store.editRefusal(folder.value(u"id"_s).toString()))
                return refusal;
        }
    }
    return std::nullopt;
}

QString labelOf(const QJsonObject &cost)
{
    const QJsonValue label = cost.value(u"label"_s);
    return label.isString() ? label.toString() : u"Payment"_s;
}

// Replaces the payment's "payment" state through `edit`, and logs it with an
// undo record of the old state. `edit` answers false to write nothing.
void editPaymentState(Store &store, const QString &id, bool skipUnchanged,
                      const std::function<QString(QJsonObject &state, const QJsonObject &cost)> &edit)
{
    store.change([&store, id, skipUnchanged, edit](QJsonObject &tree) {
        QJsonObject data = tree.value(u"data"_s).toObject();
        QJsonArray costs = data.value(kCosts).toArray();
        const qsizetype index = RecordReferences::indexOfId(costs, id);
        if (index < 0)
            return;
        const QJsonObject old = costs.at(index).toObject();
        QJsonObject state = costPaymentRecord(old);
        const QString summary = edit(state, old);
        QJsonObject cost = old;
        cost.insert(u"payment"_s, state);
        if (skipUnchanged && cost == old)
            return;
        costs.replace(index, cost);
        data.insert(kCosts, costs);
        const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, kCosts}, {u"id"_s, id},
                               {u"before"_s, Store::fieldSnapshot(old, {u"payment"_s})}};
        store.makeAuditEntry(summary, std::nullopt, u"cost"_s, id, undo, Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
    });
}

// Noon of the due day when that day is after the day of marking, else the
// moment itself: a payment sent ahead for a later due date counts from then.
QDateTime sentStamp(const QDateTime &moment, const std::optional<QString> &dueDay)
{
    const QString day = dueDay.value_or(QString()).left(10);
    QList<int> numbers;
    for (const QString &piece : day.split(u'-')) {
        bool ok = false;
        const int number = piece.toInt(&ok);
        if (ok && !piece.isEmpty() && std::all_of(piece.begin(), piece.end(), [](QChar c) { return c.isDigit(); }))
            numbers.append(number);
    }
    if (numbers.size() != 3 || day <= dateKey(moment))
        return moment;
    // Out-of-range months and days carry over, as calendar arithmetic does.
    const QDate date = QDate(numbers.at(0), 1, 1).addMonths(numbers.at(1) - 1).addDays(numbers.at(2) - 1);
    if (!date.isValid())
        return moment;
    return date.startOfDay().addSecs(43200);
}

} // namespace

std::optional<QString> setPaymentStatus(Store &store, const QString &id, PaymentStatus status,
                                        const QDateTime &moment, const std::optional<QString> &dueDay)
{
    if (status == PaymentStatus::failed)
        return std::nullopt;
    if (const auto refusal = costRefusal(store, id))
        return refusal;
    const QString word = status == PaymentStatus::sent ? u"sent"_s
        : status == PaymentStatus::confirmed           ? u"paid"_s
                                                       : u"unpaid"_s;
    const QString stamp = storedDateTimeText(sentStamp(moment, dueDay));
    editPaymentState(store, id, true, [status, word, stamp](QJsonObject &state, const QJsonObject &cost) {
        const QJsonValue oldValue = state.value(u"status"_s);
        const QString old = oldValue.isString() ? oldValue.toString() : u"unpaid"_s;
        state.insert(u"status"_s, rawValue(status));
        const bool stampIt = status == PaymentStatus::sent
            || (status == PaymentStatus::confirmed && old != u"sent" && old != u"confirmed");
        if (stampIt)
            state.insert(u"sentAt"_s, stamp);
        return labelOf(cost) + u": marked as "_s + word;
    });
    return std::nullopt;
}

std::optional<QString> recordTransfer(Store &store, const QString &id, const QDateTime &sentAt,
                                      std::optional<double> exchangeRate,
                                      std::optional<double> amountPaidInSourceCurrency, const QString &sourceCurrency)
{
    if (const auto refusal = costRefusal(store, id))
        return refusal;
    const QString stamp = storedDateTimeText(sentAt);
    const QString currency = Currencies::normalizeCode(sourceCurrency).value_or(defaultCurrencyCode());
    editPaymentState(store, id, false,
                     [stamp, currency, exchangeRate, amountPaidInSourceCurrency](QJsonObject &state,
                                                                                 const QJsonObject &cost) {
                         const QJsonValue status = state.value(u"status"_s);
                         if (!status.isString() || status.toString() == u"unpaid")
                             state.insert(u"status"_s, u"sent"_s);
                         state.insert(u"sentAt"_s, stamp);
                         if (exchangeRate)
                             state.insert(u"exchangeRate"_s, *exchangeRate);
                         else
                             state.remove(u"exchangeRate"_s);
                         if (amountPaidInSourceCurrency)
                             state.insert(u"amountPaidInSourceCurrency"_s, *amountPaidInSourceCurrency);
                         else
                             state.remove(u"amountPaidInSourceCurrency"_s);
                         state.insert(u"sourceCurrency"_s, currency);
                         return labelOf(cost) + u": recorded the transfer"_s;
                     });
    return std::nullopt;
}

// ---- Exchange rates and the forecast -------------------------------------------

QStringList exchangeRateKeyPath(const QString &fromCode, const QString &toCode)
{
    if (fromCode == u"EUR" && toCode == u"CZK")
        return {u"eurCzkRate"_s};
    return {u"exchangeRates"_s, fromCode + u'>' + toCode};
}

void exchangeRateSetting(Store &store, const QString &from, const QString &to, std::optional<double> rate)
{
    const QString fromCode = Currencies::normalizeCode(from).value_or(u"EUR"_s);
    const QString toCode = Currencies::normalizeCode(to).value_or(u"EUR"_s);
    if (fromCode == toCode)
        return;
    const bool counts = rate && std::isfinite(*rate) && *rate > 0;
    const QStringList opposite = exchangeRateKeyPath(toCode, fromCode);
    if (store.setting(opposite))
        store.setSetting(opposite, std::nullopt);
    const QStringList path = exchangeRateKeyPath(fromCode, toCode);
    if (counts)
        store.setSetting(path, QJsonValue(*rate));
    else if (store.setting(path))
        store.setSetting(path, std::nullopt);
}

void setExchangeRate(Store &store, const QString &from, const QString &to, std::optional<double> rate)
{
    // Inside an open step or group the change joins it; otherwise it is a
    // step of its own.
    StoreSteps::record(store, {u"Change Exchange Rate"_s, u"Change Exchange Rate"_s, std::nullopt, std::nullopt},
                       [&] { exchangeRateSetting(store, from, to, rate); });
}

int projectionMonths(const Store &store)
{
    const auto value = store.setting({u"projectionMonths"_s});
    if (!value || !value->isDouble())
        return 12;
    return static_cast<int>(value->toDouble());
}

} // namespace vuvodozu
