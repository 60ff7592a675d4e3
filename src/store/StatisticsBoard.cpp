#include "store/StatisticsBoard.h"

#include "model/StatBoard.h"
#include "store/Store.h"
#include "store/StoreSteps.h"

#include <QJsonObject>
#include <QSet>

namespace vuvodozu {

using namespace Qt::StringLiterals;

namespace {

QJsonObject objectAt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isObject() ? value.toObject() : QJsonObject();
}

// A group written over the stored group of the same id, so keys only the
// screen's older versions knew survive a save.
QJsonObject storedGroup(const QJsonObject &group, const QJsonArray &storedGroups)
{
    const QJsonValue id = group.value(u"id"_s);
    if (!id.isString())
        return group;
    for (const QJsonValue &stored : storedGroups) {
        if (!stored.isObject() || stored.toObject().value(u"id"_s) != id)
            continue;
        QJsonObject merged = stored.toObject();
        for (auto it = group.begin(); it != group.end(); ++it)
            merged.insert(it.key(), it.value());
        return merged;
    }
    return group;
}

QJsonArray figureNames(const QJsonArray &groups)
{
    QJsonArray names;
    QSet<QString> seen;
    for (const QJsonValue &group : groups) {
        for (const QJsonValue &card : group.toObject().value(u"cards"_s).toArray()) {
            const QJsonValue figure = card.toObject().value(u"figure"_s);
            if (!figure.isString() || seen.contains(figure.toString()))
                continue;
            seen.insert(figure.toString());
            names.append(figure);
        }
    }
    return names;
}

// The older list of figure ids counts only when it is a list of texts.
QStringList legacyFigures(const std::optional<QJsonValue> &stored)
{
    if (!stored || !stored->isArray())
        return {};
    QStringList figures;
    for (const QJsonValue &figure : stored->toArray()) {
        if (!figure.isString())
            return {};
        figures.append(figure.toString());
    }
    return figures;
}

void record(Store &store, const QString &action, const std::function<void()> &write)
{
    StoreSteps::record(store, {action, std::nullopt, std::nullopt, std::nullopt}, write);
}

} // namespace

void setStatisticsBoard(Store &store, const QJsonArray &groups)
{
    QJsonArray given;
    for (const QJsonValue &group : groups) {
        if (group.isObject())
            given.append(group);
    }
    record(store, u"Edit Statistics"_s, [&] {
        store.changeSettings([given](QJsonObject &tree) {
            QJsonObject settings = objectAt(tree, u"settings"_s);
            QJsonObject statistics = objectAt(settings, u"statistics"_s);
            QJsonObject board = objectAt(statistics, u"board"_s);
            const QJsonArray storedGroups = board.value(u"groups"_s).toArray();
            QJsonArray written;
            for (const QJsonValue &group : given)
                written.append(storedGroup(group.toObject(), storedGroups));
            board.insert(u"groups"_s, written);
            statistics.insert(u"board"_s, board);
            statistics.insert(u"figures"_s, figureNames(written));
            settings.insert(u"statistics"_s, statistics);
            tree.insert(u"settings"_s, settings);
        });
    });
}

void setSheetFigures(Store &store, const QJsonArray &figures)
{
    QJsonArray stored;
    for (const QJsonValue &figure : figures) {
        if (figure.isObject())
            stored.append(figure);
    }
    record(store, u"Edit Figures"_s,
           [&] { store.setSetting({u"statistics"_s, u"sheets"_s}, QJsonValue(stored)); });
}

StatBoard statisticsBoard(const Store &store)
{
    if (const std::optional<QJsonValue> stored = store.setting({u"statistics"_s, u"board"_s})) {
        if (std::optional<StatBoard> board = StatBoard::decodeGroups(*stored))
            return *board;
    }
    const QStringList figures = legacyFigures(store.setting({u"statistics"_s, u"figures"_s}));
    QStringList sheets;
    for (const QJsonValue &sheet : statisticSheets(store)) {
        const QJsonValue id = sheet.toObject().value(u"id"_s);
        if (id.isString())
            sheets.append(id.toString());
    }
    if (!figures.isEmpty() || !sheets.isEmpty())
        return StatBoard::fromFigures(figures, sheets);
    return StatBoard::standard(!store.costs().isEmpty());
}

QJsonArray statisticSheets(const Store &store)
{
    QJsonArray figures;
    const std::optional<QJsonValue> sheets = store.setting({u"statistics"_s, u"sheets"_s});
    if (!sheets || !sheets->isArray())
        return figures;
    for (const QJsonValue &figure : sheets->toArray()) {
        if (figure.isObject())
            figures.append(figure);
    }
    return figures;
}

} // namespace vuvodozu
