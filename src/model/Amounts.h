#pragma once

// Small pieces of payments: how an amount is written in a sentence, the
// recurrence a new payment starts from, and the currencies the user can pick.

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace vuvodozu {

// A whole number below 1e15 in magnitude without a fraction ("12"); any other
// number in its shortest decimal form ("12.5", "1e+15", "inf").
QString amountText(double amount);

// {"period": "monthly", "startsAt": day} and "dueDayOfMonth", the third
// number, when the day text is exactly three whole numbers joined by "-".
QJsonObject recurrenceStart(const QString &dayText);

} // namespace vuvodozu
