#include "model/StatBoard.h"

#include <QUuid>

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace vuvodozu {

using namespace Qt::StringLiterals;

namespace {

constexpr std::array<std::pair<StatStyle, const char16_t *>, 11> kStyles{{
    {StatStyle::number, u"number"},
    {StatStyle::ring, u"ring"},
    {StatStyle::trend, u"trend"},
    {StatStyle::columns, u"columns"},
    {StatStyle::bars, u"bars"},
    {StatStyle::movers, u"movers"},
    {StatStyle::donut, u"donut"},
    {StatStyle::stack, u"stack"},
    {StatStyle::heatmap, u"heatmap"},
    {StatStyle::list, u"list"},
    {StatStyle::breakdown, u"breakdown"},
}};

// The records a card can show besides figures, read and written in their
// own stored form.
constexpr std::array<std::pair<const char16_t *, std::optional<QJsonObject> StatCard::*>, 6> kShownObjects{{
    {u"source", &StatCard::source},
    {u"query", &StatCard::query},
    {u"integration", &StatCard::integration},
    {u"combo", &StatCard::combo},
    {u"content", &StatCard::content},
    {u"stock", &StatCard::stock},
}};

std::optional<QString> textAt(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QJsonObject> objectAt(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

// Positions and frame sizes are whole numbers; 2.5 or "3" is no position.
std::optional<int> wholeNumberAt(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number
        || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

std::vector<StatCard> cardsOf(const QJsonArray &stored)
{
    std::vector<StatCard> cards;
    for (const QJsonValue &value : stored) {
        if (std::optional<StatCard> card = StatCard::fromStored(value))
            cards.push_back(std::move(*card));
    }
    return cards;
}

// Cards or groups in their stored form, in order.
template<typename Item>
QJsonArray storedList(const std::vector<Item> &items)
{
    QJsonArray stored;
    for (const Item &item : items)
        stored.append(item.stored());
    return stored;
}

void insertText(QJsonObject &object, QStringView key, const std::optional<QString> &text)
{
    if (text && !text->isEmpty())
        object.insert(key, *text);
}

bool showsSomething(const StatCard &card)
{
    if (card.figure || card.sheet)
        return true;
    for (const auto &[key, member] : kShownObjects) {
        if (card.*member)
            return true;
    }
    return false;
}

// The tints of the built-in statistics the money group uses.
std::optional<QString> builtinTint(QStringView figure)
{
    if (figure == u"fin-upcoming" || figure == u"fin-year-spend" || figure == u"pay-monthly")
        return u"mint"_s;
    if (figure == u"fin-overdue-total")
        return u"orange"_s;
    if (figure == u"fin-subs-cost")
        return u"indigo"_s;
    return std::nullopt;
}

StatCard figureCard(QString id, const QString &figure, StatStyle style, StatSize size)
{
    StatCard card;
    card.id = std::move(id);
    card.figure = figure;
    card.style = style;
    card.size = size;
    return card;
}

} // namespace

std::optional<StatStyle> statStyleFromRaw(QStringView raw)
{
    for (const auto &[style, text] : kStyles) {
        if (raw == QStringView(text))
            return style;
    }
    return std::nullopt;
}

QString rawValue(StatStyle style)
{
    for (const auto &[candidate, text] : kStyles) {
        if (candidate == style)
            return QString::fromUtf16(text);
    }
    return {};
}

QJsonObject StatCard::stored() const
{
    QJsonObject object{
        {u"id"_s, id},
        {u"style"_s, rawValue(style)},
        {u"size"_s, rawValue(size)},
    };
    if (figure)
        object.insert(u"figure"_s, *figure);
    if (sheet)
        object.insert(u"sheet"_s, *sheet);
    for (const auto &[key, member] : kShownObjects) {
        if (const std::optional<QJsonObject> &shown = this->*member)
            object.insert(QStringView(key), *shown);
    }
    insertText(object, u"symbol", symbol);
    insertText(object, u"tint", tint);
    insertText(object, u"title", title);
    if (isFrame()) {
        object.insert(u"frame"_s, true);
        object.insert(u"width"_s, width.value_or(3));
        object.insert(u"height"_s, height.value_or(2));
        object.insert(u"cards"_s, storedList(cards.value_or(std::vector<StatCard>())));
    }
    if (column)
        object.insert(u"column"_s, *column);
    if (row) {
        object.insert(u"row"_s, *row);
        if (halfRow.value_or(false))
            object.insert(u"rowHalf"_s, true);
    }
    return object;
}

std::optional<StatCard> StatCard::fromStored(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QString> id = textAt(object, u"id");
    if (!id)
        return std::nullopt;

    StatCard card;
    card.id = *id;
    card.figure = textAt(object, u"figure");
    card.sheet = textAt(object, u"sheet");
    card.symbol = textAt(object, u"symbol");
    card.tint = textAt(object, u"tint");
    card.title = textAt(object, u"title");
    if (const QJsonValue frame = object.value(u"frame"); frame.isBool())
        card.frame = frame.toBool();
    for (const auto &[key, member] : kShownObjects)
        card.*member = objectAt(object, key);
    if (!showsSomething(card) && !card.isFrame())
        return std::nullopt;

    card.width = wholeNumberAt(object, u"width");
    card.height = wholeNumberAt(object, u"height");
    card.column = wholeNumberAt(object, u"column");
    card.row = wholeNumberAt(object, u"row");
    if (object.value(u"rowHalf").toBool(false))
        card.halfRow = true;
    if (const QJsonValue inner = object.value(u"cards"); inner.isArray())
        card.cards = cardsOf(inner.toArray());
    card.style = statStyleFromRaw(object.value(u"style").toString()).value_or(StatStyle::number);
    card.size = statSizeFromRaw(object.value(u"size").toString()).value_or(StatSize::small);
    return card;
}

QString StatCard::newID()
{
    return StatBoard::makeID(u"card-");
}

QJsonObject StatGroup::stored() const
{
    return QJsonObject{{u"id"_s, id}, {u"title"_s, title}, {u"cards"_s, storedList(cards)}};
}

std::optional<StatGroup> StatGroup::fromStored(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QString> id = textAt(object, u"id");
    if (!id)
        return std::nullopt;
    StatGroup group;
    group.id = *id;
    group.title = textAt(object, u"title").value_or(QString());
    if (const QJsonValue cards = object.value(u"cards"); cards.isArray())
        group.cards = cardsOf(cards.toArray());
    return group;
}

QString StatGroup::newID()
{
    return StatBoard::makeID(u"group-");
}

QJsonArray StatBoard::storedGroups() const
{
    return storedList(groups);
}

std::optional<StatBoard> StatBoard::decodeGroups(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonValue stored = value.toObject().value(u"groups");
    if (!stored.isArray())
        return std::nullopt;
    StatBoard board;
    for (const QJsonValue &entry : stored.toArray()) {
        if (std::optional<StatGroup> group = StatGroup::fromStored(entry))
            board.groups.push_back(std::move(*group));
    }
    return board;
}

StatBoard StatBoard::fromFigures(const QStringList &figureIds, const QStringList &sheetIds)
{
    StatBoard board;
    if (!figureIds.isEmpty()) {
        StatGroup group{StatGroup::newID(), u"Your statistics"_s, {}};
        for (const QString &figure : figureIds) {
            const StatSize size = group.cards.empty() ? StatSize::large : StatSize::small;
            group.cards.push_back(figureCard(StatCard::newID(), figure, StatStyle::number, size));
        }
        board.groups.push_back(group);
    }
    if (!sheetIds.isEmpty()) {
        StatGroup group{StatGroup::newID(), u"From your spreadsheets"_s, {}};
        for (const QString &sheet : sheetIds) {
            StatCard card;
            card.id = StatCard::newID();
            card.sheet = sheet;
            group.cards.push_back(card);
        }
        board.groups.push_back(group);
    }
    return board;
}

StatBoard StatBoard::standard(bool hasCosts)
{
    StatGroup now{StatGroup::newID(), u"Now"_s, {}};
    if (!hasCosts) {
        now.cards = {
            figureCard(u"card-std-open"_s, u"tasks-open"_s, StatStyle::number, StatSize::short_),
            figureCard(u"card-std-overdue"_s, u"tasks-overdue"_s, StatStyle::number, StatSize::short_),
            figureCard(u"card-std-events"_s, u"events-week"_s, StatStyle::number, StatSize::short_),
        };
        return StatBoard{{now}};
    }
    now.cards.push_back(figureCard(StatCard::newID(), u"left-month"_s, StatStyle::number, StatSize::large));
    for (const QString &figure : {u"tasks-open"_s, u"events-week"_s, u"mail-waiting"_s})
        now.cards.push_back(figureCard(StatCard::newID(), figure, StatStyle::number, StatSize::short_));
    return StatBoard{{now, moneyGroup()}};
}

StatGroup StatBoard::moneyGroup()
{
    struct Row
    {
        QString figure;
        StatStyle style;
        StatSize size;
    };
    const std::array<Row, 5> rows{{
        {u"fin-upcoming"_s, StatStyle::number, StatSize::short_},
        {u"fin-year-spend"_s, StatStyle::number, StatSize::short_},
        {u"fin-overdue-total"_s, StatStyle::number, StatSize::short_},
        {u"fin-subs-cost"_s, StatStyle::number, StatSize::short_},
        {u"pay-monthly"_s, StatStyle::trend, StatSize::wide},
    }};
    StatGroup group{u"group-payments"_s, u"Money"_s, {}};
    for (const Row &row : rows) {
        StatCard card = figureCard(u"card-"_s + row.figure, row.figure, row.style, row.size);
        card.tint = builtinTint(row.figure);
        group.cards.push_back(card);
    }
    return group;
}

QString StatBoard::makeID(QStringView prefix)
{
    return prefix.toString() + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
}

} // namespace vuvodozu
