#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>
#include <QStringView>

namespace vuvodozu {

// The paid months of a recurring cost, as "yyyy-MM" keys.
//
// Reading never fails: a value that is not an array of strings (including an
// array with a single non-string element) gives no keys, and texts that are
// not month keys are dropped; the rest keep their order.
struct MonthKeys
{
    QStringList keys;

    static MonthKeys fromJson(const QJsonValue &value);
    QJsonArray toJson() const;

    friend bool operator==(const MonthKeys &, const MonthKeys &) = default;
};

// A four-character year, "-", and a month 1 to 12, each reading as a whole
// number ("2024-03", "2024-3"); anything else is no month key.
bool isMonthKey(QStringView text);

// "Every day", "Every week", "Every month", "Every year" for the periods the
// program knows; "Repeats" for any other period text.
QString recurrenceLabel(QStringView period);

} // namespace vuvodozu
