#include "model/MonthKeys.h"

#include <optional>

namespace vuvodozu {
namespace {

// A whole number as the text "[+-]digits", nothing around it. Values past
// a billion are of no use to a year or a month and read as none.
std::optional<qint64> wholeNumber(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > 1'000'000'000)
            return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace

bool isMonthKey(QStringView text)
{
    const qsizetype dash = text.indexOf(u'-');
    if (dash < 0)
        return false;
    const QStringView year = text.first(dash);
    const QStringView month = text.sliced(dash + 1);
    if (month.contains(u'-'))
        return false;
    if (year.size() != 4 || !wholeNumber(year))
        return false;
    const auto monthNumber = wholeNumber(month);
    return monthNumber && *monthNumber >= 1 && *monthNumber <= 12;
}

MonthKeys MonthKeys::fromJson(const QJsonValue &value)
{
    MonthKeys out;
    if (!value.isArray())
        return out;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        if (!element.isString())
            return {};
    }
    for (const QJsonValue &element : array) {
        QString text = element.toString();
        if (isMonthKey(text))
            out.keys.append(std::move(text));
    }
    return out;
}

QJsonArray MonthKeys::toJson() const
{
    return QJsonArray::fromStringList(keys);
}

QString recurrenceLabel(QStringView period)
{
    if (period == u"daily")
        return QStringLiteral("Every day");
    if (period == u"weekly")
        return QStringLiteral("Every week");
    if (period == u"monthly")
        return QStringLiteral("Every month");
    if (period == u"yearly")
        return QStringLiteral("Every year");
    return QStringLiteral("Repeats");
}

} // namespace vuvodozu
