#include "model/Amounts.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace vuvodozu {

using namespace Qt::StringLiterals;

namespace {

// Digits with an optional sign, nothing else (no blanks, no fraction).
std::optional<qint64> wholeNumber(const QString &text)
{
    static const QRegularExpression pattern(u"^[+-]?[0-9]+$"_s);
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

QString amountText(double amount)
{
    if (std::isfinite(amount) && std::abs(amount) < 1e15 && amount == std::trunc(amount))
        return QString::number(static_cast<qint64>(amount));
    return QString::number(amount, 'g', QLocale::FloatingPointShortest);
}

QJsonObject recurrenceStart(const QString &dayText)
{
    QJsonObject recurrence{{u"period"_s, u"monthly"_s}, {u"startsAt"_s, dayText}};
    const QStringList parts = dayText.split(u'-');
    if (parts.size() != 3)
        return recurrence;
    const auto year = wholeNumber(parts.at(0));
    const auto month = wholeNumber(parts.at(1));
    const auto day = wholeNumber(parts.at(2));
    if (year && month && day)
        recurrence.insert(u"dueDayOfMonth"_s, *day);
    return recurrence;
}

} // namespace vuvodozu
