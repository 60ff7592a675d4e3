#pragma once

// Statistic cards that break tasks, events or payments down by the user's
// categories: one slice per category with its value and share of the total,
// ordered the same way everywhere. Also the one line the statistics board
// shows about statistics still being read or that failed.
//
// Every function reads the categories from the catalogue it is given; the
// default is the live catalogue of the user's categories.

#include "model/CategoryCatalog.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

// One slice of a statistic that is split into parts.
struct StatSlice
{
    QString id;
    QString label;
    double value = 0;
    QString text;     // the value as shown
    double share = 0; // of the whole, 0 to 1
    std::optional<QString> symbol;
    std::optional<QString> category;
    std::optional<QString> tone;
    std::optional<QString> hex;

    friend bool operator==(const StatSlice &, const StatSlice &) = default;
};

namespace StatMoney {
// The amount in whole units of the currency, in the user's number style, and
// the currency's code ("EUR" for a code that is no currency): "1,235 EUR".
QString text(const QString &currency, double amount);
} // namespace StatMoney

namespace CategoryBreakdown {

// Category ids in display order: larger numbers first, then the catalogue's
// order, categories it lacks after all it has, and those by id.
QStringList order(const QHash<QString, double> &numbers,
                  const CategoryCatalog &catalog = CategoryLive::shared().snapshot());
// The given ids in display order, each with its number from the map (0 when
// the map lacks it).
QStringList orderBy(const QStringList &ids, const QHash<QString, double> &amounts,
                    const CategoryCatalog &catalog = CategoryLive::shared().snapshot());
QStringList orderBy(const QStringList &ids, const QHash<QString, qint64> &counts,
                    const CategoryCatalog &catalog = CategoryLive::shared().snapshot());

// Slices of counted items: one category id per item.
QList<StatSlice> counts(const QStringList &itemCategories,
                        const CategoryCatalog &catalog = CategoryLive::shared().snapshot());
// One slice per category in display order, its text the whole-number count;
// every share is 0 when the total is not above 0.
QList<StatSlice> slices(const QHash<QString, double> &numbers,
                        const CategoryCatalog &catalog = CategoryLive::shared().snapshot());
// The same with the amount written as money in the currency.
QList<StatSlice> moneySlices(const QHash<QString, double> &amounts, const QString &currency,
                             const CategoryCatalog &catalog = CategoryLive::shared().snapshot());

// The category's colour name; that of "other" for a missing or blank id.
QString colourName(const std::optional<QString> &categoryId,
                   const CategoryCatalog &catalog = CategoryLive::shared().snapshot());

} // namespace CategoryBreakdown

namespace StatReadingLine {

struct Line
{
    QString text;
    bool problem = false;

    friend bool operator==(const Line &, const Line &) = default;
};

// "2 statistics couldn't be read" (a problem) when any failed, else
// "Reading 1 statistic from connected services…" while any is loading;
// none when neither.
std::optional<Line> text(int loading, int failed);

} // namespace StatReadingLine

} // namespace vuvodozu
