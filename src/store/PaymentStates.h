#pragma once

// How far a payment got: marked unpaid, sent or paid, and the details of a
// transfer made for it. Each writer is one store edit with one change-log
// entry whose undo record restores the payment's earlier "payment" state.
//
// Also the user's own exchange rates (settings "eurCzkRate" and
// "exchangeRates") and the months the money forecast looks ahead.

#include "store/CostItem.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

class Store;

// Marks the payment. `failed` is never written. A payment marked sent (or
// paid before it was sent) gets "sentAt": noon of `dueDay` when that day is
// after the day of `moment`, else `moment`. An unknown id or a mark that
// changes nothing writes nothing; a folder the user may only view refuses.
[[nodiscard]] std::optional<QString> setPaymentStatus(Store &store, const QString &id, PaymentStatus status,
                                                      const QDateTime &moment,
                                                      const std::optional<QString> &dueDay = std::nullopt);

// Records a transfer: an unpaid payment becomes sent, and the send time, the
// rate, the amount paid and the currency paid in are stored. An absent rate
// or amount removes the stored one; an unknown currency stores the locale's.
[[nodiscard]] std::optional<QString> recordTransfer(Store &store, const QString &id, const QDateTime &sentAt,
                                                    std::optional<double> exchangeRate,
                                                    std::optional<double> amountPaidInSourceCurrency,
                                                    const QString &sourceCurrency);

// ---- Exchange rates and the forecast -------------------------------------------

// Where the rate from one currency into another is kept: "eurCzkRate" for
// EUR into CZK, else "exchangeRates" and "FROM>TO".
QStringList exchangeRateKeyPath(const QString &fromCode, const QString &toCode);

// Sets the rate of one pair (or clears it for no rate, zero, a negative or an
// infinite one) and clears the opposite direction. Unreadable currencies
// count as EUR; the same currency twice changes nothing.
void exchangeRateSetting(Store &store, const QString &from, const QString &to, std::optional<double> rate);
// The same as one undoable step, or as part of the step or group already open.
void setExchangeRate(Store &store, const QString &from, const QString &to, std::optional<double> rate);

// Months the forecast looks ahead: settings "projectionMonths", 12 when
// absent or not a number.
int projectionMonths(const Store &store);

} // namespace vuvodozu
