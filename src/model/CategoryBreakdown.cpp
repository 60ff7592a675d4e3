#include "model/CategoryBreakdown.h"

#include "model/Currencies.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

template<typename Number>
QStringList displayOrder(QStringList ids, const QHash<QString, Number> &numbers, const CategoryCatalog &catalog)
{
    const auto position = [&](const QString &id) {
        return catalog.index.value(id, std::numeric_limits<qsizetype>::max());
    };
    std::sort(ids.begin(), ids.end(), [&](const QString &a, const QString &b) {
        const Number first = numbers.value(a, Number(0));
        const Number second = numbers.value(b, Number(0));
        if (first != second)
            return first > second;
        const qsizetype firstPosition = position(a);
        const qsizetype secondPosition = position(b);
        if (firstPosition != secondPosition)
            return firstPosition < secondPosition;
        return a < b;
    });
    return ids;
}

template<typename TextOf>
QList<StatSlice> buildSlices(const QHash<QString, double> &numbers, const CategoryCatalog &catalog,
                             const TextOf &textOf)
{
    double total = 0;
    for (const double value : numbers)
        total += value;
    QList<StatSlice> result;
    for (const QString &id : displayOrder(numbers.keys(), numbers, catalog)) {
        const double value = numbers.value(id);
        StatSlice slice;
        slice.id = id;
        slice.label = catalog.name(id);
        slice.value = value;
        slice.text = textOf(value);
        slice.share = total > 0 ? value / total : 0;
        slice.symbol = catalog.symbol(id);
        slice.category = id;
        result.append(slice);
    }
    return result;
}

QString countedStatistics(int count)
{
    return QString::number(count) + (count == 1 ? u" statistic"_s : u" statistics"_s);
}

} // namespace

QString StatMoney::text(const QString &currency, double amount)
{
    const QString code = Currencies::normalizeCode(currency).value_or(u"EUR"_s);
    return QLocale().toString(amount, 'f', 0) + u' ' + code;
}

namespace CategoryBreakdown {

QStringList order(const QHash<QString, double> &numbers, const CategoryCatalog &catalog)
{
    return displayOrder(numbers.keys(), numbers, catalog);
}

QStringList orderBy(const QStringList &ids, const QHash<QString, double> &amounts, const CategoryCatalog &catalog)
{
    return displayOrder(ids, amounts, catalog);
}

QStringList orderBy(const QStringList &ids, const QHash<QString, qint64> &counts, const CategoryCatalog &catalog)
{
    return displayOrder(ids, counts, catalog);
}

QList<StatSlice> counts(const QStringList &itemCategories, const CategoryCatalog &catalog)
{
    QHash<QString, double> numbers;
    for (const QString &id : itemCategories)
        numbers[id] += 1;
    return slices(numbers, catalog);
}

QList<StatSlice> slices(const QHash<QString, double> &numbers, const CategoryCatalog &catalog)
{
    return buildSlices(numbers, catalog, [](double value) { return QString::number(std::llround(value)); });
}

QList<StatSlice> moneySlices(const QHash<QString, double> &amounts, const QString &currency,
                             const CategoryCatalog &catalog)
{
    return buildSlices(amounts, catalog, [&](double value) { return StatMoney::text(currency, value); });
}

QString colourName(const std::optional<QString> &categoryId, const CategoryCatalog &catalog)
{
    const bool blank = !categoryId || categoryId->trimmed().isEmpty();
    return catalog.color(blank ? u"other"_s : *categoryId);
}

} // namespace CategoryBreakdown

std::optional<StatReadingLine::Line> StatReadingLine::text(int loading, int failed)
{
    if (failed > 0)
        return Line{countedStatistics(failed) + u" couldn't be read"_s, true};
    if (loading > 0)
        return Line{u"Reading "_s + countedStatistics(loading) + u" from connected services…"_s, false};
    return std::nullopt;
}

} // namespace vuvodozu
