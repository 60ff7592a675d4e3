#pragma once

// The statistics board: titled groups of statistic cards, and the stored
// form they keep in the settings tree. Reading never fails: a card or group
// that does not read is dropped on its own, so a damaged entry costs only
// itself.

#include "model/StatSize.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace vuvodozu {

// How a card is drawn.
enum class StatStyle { number, ring, trend, columns, bars, movers, donut, stack, heatmap, list, breakdown };

// Unknown texts are absent; a card then falls back to `number`.
std::optional<StatStyle> statStyleFromRaw(QStringView raw);
QString rawValue(StatStyle style);

struct StatCard
{
    QString id;
    std::optional<QString> figure; // a built-in statistic
    std::optional<QString> sheet;  // a spreadsheet figure
    StatStyle style = StatStyle::number;
    StatSize size = StatSize::small;
    std::optional<QString> symbol;
    std::optional<QString> tint;
    std::optional<QString> title;
    std::optional<bool> frame;
    // A frame's size in columns and whole rows; 3 by 2 when absent.
    std::optional<int> width;
    std::optional<int> height;
    // Pinned to the grid only when both are present.
    std::optional<int> column;
    std::optional<int> row;
    std::optional<bool> halfRow;
    std::optional<std::vector<StatCard>> cards; // a frame's inner cards
    // The other things a card can show, kept in their own stored form; only
    // JSON objects read, anything else is absent.
    std::optional<QJsonObject> source;
    std::optional<QJsonObject> query;
    std::optional<QJsonObject> integration;
    std::optional<QJsonObject> combo;
    std::optional<QJsonObject> content;
    std::optional<QJsonObject> stock;

    bool isFrame() const { return frame.value_or(false); }

    // "id", "style" and "size" always; empty symbol, tint and title are left
    // out. Only a frame writes "frame", "width" (3 when absent), "height" (2)
    // and "cards"; "rowHalf" only beside a "row" and only when true.
    QJsonObject stored() const;
    // None unless the value is an object with a text "id" that shows
    // something or is a frame. Values of the wrong type read as absent;
    // unknown style and size texts give `number` and `small`.
    static std::optional<StatCard> fromStored(const QJsonValue &value);
    // "card-" and 8 characters.
    static QString newID();

    friend bool operator==(const StatCard &, const StatCard &) = default;
};

struct StatGroup
{
    QString id;
    QString title;
    std::vector<StatCard> cards;

    QJsonObject stored() const;
    // None unless the value is an object with a text "id"; a missing title
    // is empty, cards that do not read are dropped.
    static std::optional<StatGroup> fromStored(const QJsonValue &value);
    // "group-" and 8 characters.
    static QString newID();

    friend bool operator==(const StatGroup &, const StatGroup &) = default;
};

struct StatBoard
{
    std::vector<StatGroup> groups;

    // The groups in their stored form, for the "groups" of the board object.
    QJsonArray storedGroups() const;

    // The board of a stored board object; groups that do not read are
    // dropped. None unless the value is an object whose "groups" is a list;
    // an empty list is an empty board, not a missing one.
    static std::optional<StatBoard> decodeGroups(const QJsonValue &value);
    // The board made from the older list of figures and the spreadsheet
    // figures' ids: a group for each list that is not empty, so both empty
    // give an empty board.
    static StatBoard fromFigures(const QStringList &figureIds, const QStringList &sheetIds);
    // The board a store starts with; the money group only when there are costs.
    static StatBoard standard(bool hasCosts);
    // The "Money" group of fixed cards, tinted as their statistics are.
    static StatGroup moneyGroup();
    // The prefix and the first 8 characters of a new random UUID, lower-cased.
    static QString makeID(QStringView prefix);

    friend bool operator==(const StatBoard &, const StatBoard &) = default;
};

} // namespace vuvodozu
