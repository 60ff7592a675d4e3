#include "store/CanvasEdits.h"

#include "model/Texts.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/WorkspaceItem.h"
#include "store/WorkspaceItemUndo.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kCardGone = u"That card is gone."_s;

QString freshId(QStringView prefix)
{
    return prefix.toString() + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
}

QString titleOr(const std::optional<WorkspaceItem> &item, const QString &fallback)
{
    return item ? item->title : fallback;
}

// The item as stored, with keys its typed reading does not name.
QJsonObject rawItem(const Store &store, const QString &marfoldId, const QString &itemId)
{
    return RecordReferences::objectWithId(store.marfoldWorkspace(marfoldId), itemId).value_or(QJsonObject());
}

// The first card with the id, in column order.
std::optional<QJsonObject> boardCard(const QJsonObject &item, const QString &cardId)
{
    for (const QJsonValue &column : item.value(u"board"_s).toObject().value(u"columns"_s).toArray()) {
        for (const QJsonValue &card : column.toObject().value(u"cards"_s).toArray()) {
            if (card.toObject().value(u"id"_s) == QJsonValue(cardId))
                return card.toObject();
        }
    }
    return std::nullopt;
}

} // namespace

QString cardLabel(const QString &text)
{
    static const QRegularExpression lineBreaks(u"[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"_s);
    const QStringList lines = text.split(lineBreaks, Qt::SkipEmptyParts);
    const QString first = lines.isEmpty() ? QString() : lines.first().trimmed();
    if (first.isEmpty())
        return u"an empty card"_s;
    const QList<uint> characters = first.toUcs4();
    if (characters.size() <= 40)
        return quoted(first);
    return quoted(QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), 40) + u"…"_s);
}

std::optional<QString> deleteCanvasCard(Store &store, const QString &marfoldId, const QString &itemId,
                                        const QString &cardId)
{
    const auto item = store.workspaceItem(marfoldId, itemId);
    QString text;
    for (const QJsonValue &card : rawItem(store, marfoldId, itemId).value(u"canvas"_s).toObject().value(u"cards"_s).toArray()) {
        if (card.toObject().value(u"id"_s) == QJsonValue(cardId)) {
            text = card.toObject().value(u"text"_s).toString();
            break;
        }
    }
    const QString summary = u"Deleted card "_s + cardLabel(text) + u" on "_s + quoted(titleOr(item, u"Canvas"_s));
    return editWorkspaceItem(store, marfoldId, itemId, summary,
                             [cardId](QJsonObject &object, const QJsonArray &) -> std::optional<QString> {
                                 QJsonObject canvas = object.value(u"canvas"_s).toObject();
                                 const QJsonArray cards = canvas.value(u"cards"_s).toArray();
                                 QJsonArray kept;
                                 for (const QJsonValue &card : cards) {
                                     if (card.toObject().value(u"id"_s) != QJsonValue(cardId))
                                         kept.append(card);
                                 }
                                 if (kept.size() == cards.size())
                                     return kCardGone;
                                 canvas.insert(u"cards"_s, kept);
                                 const QJsonValue edges = canvas.value(u"edges"_s);
                                 if (edges.isArray()) {
                                     QJsonArray keptEdges;
                                     for (const QJsonValue &edge : edges.toArray()) {
                                         const QJsonObject object = edge.toObject();
                                         if (object.value(u"from"_s) != QJsonValue(cardId)
                                             && object.value(u"to"_s) != QJsonValue(cardId))
                                             keptEdges.append(edge);
                                     }
                                     canvas.insert(u"edges"_s, keptEdges);
                                 }
                                 object.insert(u"canvas"_s, canvas);
                                 return std::nullopt;
                             })
        .refusal;
}

std::optional<QString> removeBoardCard(Store &store, const QString &marfoldId, const QString &itemId,
                                       const QString &cardId)
{
    const auto item = store.workspaceItem(marfoldId, itemId);
    const auto card = boardCard(rawItem(store, marfoldId, itemId), cardId);
    const bool standsForTask = card && card->contains(u"taskId"_s);
    const QString summary = (standsForTask ? u"Removed card "_s : u"Deleted note "_s)
                            + cardLabel(card ? card->value(u"title"_s).toString() : QString()) + u" from "_s
                            + quoted(titleOr(item, u"Board"_s));
    return editWorkspaceItem(store, marfoldId, itemId, summary,
                             [cardId](QJsonObject &object, const QJsonArray &) -> std::optional<QString> {
                                 QJsonObject board = object.value(u"board"_s).toObject();
                                 const QJsonValue columnsValue = board.value(u"columns"_s);
                                 if (!columnsValue.isArray())
                                     return kCardGone;
                                 QJsonArray columns = columnsValue.toArray();
                                 bool removed = false;
                                 for (qsizetype i = 0; i < columns.size(); ++i) {
                                     QJsonObject column = columns.at(i).toObject();
                                     const QJsonArray cards = column.value(u"cards"_s).toArray();
                                     QJsonArray kept;
                                     for (const QJsonValue &card : cards) {
                                         if (card.toObject().value(u"id"_s) != QJsonValue(cardId))
                                             kept.append(card);
                                     }
                                     if (kept.size() == cards.size())
                                         continue;
                                     removed = true;
                                     column.insert(u"cards"_s, kept);
                                     columns.replace(i, column);
                                 }
                                 if (!removed)
                                     return kCardGone;
                                 board.insert(u"columns"_s, columns);
                                 object.insert(u"board"_s, board);
                                 return std::nullopt;
                             })
        .refusal;
}

std::optional<QString> deleteBoardColumn(Store &store, const QString &marfoldId, const QString &itemId,
                                         const QString &columnId)
{
    const auto item = store.workspaceItem(marfoldId, itemId);
    QString columnTitle = u"column"_s;
    for (const QJsonValue &column : rawItem(store, marfoldId, itemId).value(u"board"_s).toObject().value(u"columns"_s).toArray()) {
        if (column.toObject().value(u"id"_s) == QJsonValue(columnId)) {
            columnTitle = column.toObject().value(u"title"_s).toString();
            break;
        }
    }
    const QString summary = u"Deleted column "_s + quoted(columnTitle) + u" on "_s + quoted(titleOr(item, u"Board"_s));
    // Made before the edit, so the edit writes the same id when it runs again.
    const QString defaultColumnId = freshId(u"col");
    return editWorkspaceItem(store, marfoldId, itemId, summary,
                             [columnId, defaultColumnId](QJsonObject &object, const QJsonArray &) -> std::optional<QString> {
                                 QJsonObject board = object.value(u"board"_s).toObject();
                                 QJsonArray columns = board.value(u"columns"_s).toArray();
                                 qsizetype index = -1;
                                 for (qsizetype i = 0; i < columns.size() && index < 0; ++i) {
                                     if (columns.at(i).toObject().value(u"id"_s) == QJsonValue(columnId))
                                         index = i;
                                 }
                                 if (index < 0)
                                     return u"That column is gone."_s;
                                 const QJsonArray cards = columns.at(index).toObject().value(u"cards"_s).toArray();
                                 columns.removeAt(index);
                                 // Cards are never lost with their column.
                                 if (!cards.isEmpty() && !columns.isEmpty()) {
                                     QJsonObject first = columns.first().toObject();
                                     QJsonArray firstCards = first.value(u"cards"_s).toArray();
                                     for (const QJsonValue &card : cards)
                                         firstCards.append(card);
                                     first.insert(u"cards"_s, firstCards);
                                     columns.replace(0, first);
                                 } else if (!cards.isEmpty()) {
                                     columns.append(QJsonObject{{u"id"_s, defaultColumnId},
                                                                {u"title"_s, u"To Do"_s},
                                                                {u"tone"_s, u"grey"_s},
                                                                {u"marks"_s, u"todo"_s},
                                                                {u"cards"_s, cards}});
                                 }
                                 board.insert(u"columns"_s, columns);
                                 object.insert(u"board"_s, board);
                                 return std::nullopt;
                             })
        .refusal;
}

std::optional<QString> editBoardNote(Store &store, const QString &marfoldId, const QString &itemId,
                                     const QString &cardId, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return u"A note needs some text."_s;
    const auto card = boardCard(rawItem(store, marfoldId, itemId), cardId);
    if (!card)
        return kCardGone;
    if (card->value(u"title"_s) == QJsonValue(trimmed))
        return std::nullopt;
    const QString summary = u"Edited note "_s + cardLabel(card->value(u"title"_s).toString());
    return editWorkspaceItem(store, marfoldId, itemId, summary,
                             [cardId, trimmed](QJsonObject &object, const QJsonArray &) -> std::optional<QString> {
                                 QJsonObject board = object.value(u"board"_s).toObject();
                                 QJsonArray columns = board.value(u"columns"_s).toArray();
                                 bool found = false;
                                 for (qsizetype i = 0; i < columns.size(); ++i) {
                                     QJsonObject column = columns.at(i).toObject();
                                     QJsonArray cards = column.value(u"cards"_s).toArray();
                                     for (qsizetype c = 0; c < cards.size(); ++c) {
                                         QJsonObject card = cards.at(c).toObject();
                                         if (card.value(u"id"_s) != QJsonValue(cardId))
                                             continue;
                                         card.insert(u"title"_s, trimmed);
                                         cards.replace(c, card);
                                         found = true;
                                         break;
                                     }
                                     column.insert(u"cards"_s, cards);
                                     columns.replace(i, column);
                                 }
                                 if (!found)
                                     return kCardGone;
                                 board.insert(u"columns"_s, columns);
                                 object.insert(u"board"_s, board);
                                 return std::nullopt;
                             })
        .refusal;
}

QJsonObject freshCopy(const QJsonObject &item, const QString &newId, const QString &newTitle, const QString &stamp)
{
    QJsonObject copy = item;
    copy.insert(u"id"_s, newId);
    copy.insert(u"title"_s, newTitle);
    copy.insert(u"createdAt"_s, stamp);
    copy.insert(u"updatedAt"_s, stamp);

    const QJsonValue page = copy.value(u"page"_s);
    if (page.isArray()) {
        QJsonArray blocks;
        for (const QJsonValue &value : page.toArray()) {
            if (!value.isObject()) {
                blocks.append(value);
                continue;
            }
            QJsonObject block = value.toObject();
            block.insert(u"id"_s, freshId(u"blk"));
            block.remove(u"taskId"_s);
            blocks.append(block);
        }
        copy.insert(u"page"_s, blocks);
    }

    const QJsonValue canvasValue = copy.value(u"canvas"_s);
    if (canvasValue.isObject()) {
        QJsonObject canvas = canvasValue.toObject();
        QHash<QString, QString> newIds;
        QJsonArray cards;
        for (const QJsonValue &value : canvas.value(u"cards"_s).toArray()) {
            QJsonObject card = value.toObject();
            const QString id = freshId(u"card");
            if (card.value(u"id"_s).isString())
                newIds.insert(card.value(u"id"_s).toString(), id);
            card.insert(u"id"_s, id);
            cards.append(card);
        }
        canvas.insert(u"cards"_s, cards);
        const QJsonValue edges = canvas.value(u"edges"_s);
        if (edges.isArray()) {
            QJsonArray copied;
            for (const QJsonValue &value : edges.toArray()) {
                QJsonObject edge = value.toObject();
                const QJsonValue from = edge.value(u"from"_s);
                const QJsonValue to = edge.value(u"to"_s);
                // A connection to a card that was not copied would point into the original.
                if (!from.isString() || !to.isString() || !newIds.contains(from.toString())
                    || !newIds.contains(to.toString()))
                    continue;
                edge.insert(u"id"_s, freshId(u"edge"));
                edge.insert(u"from"_s, newIds.value(from.toString()));
                edge.insert(u"to"_s, newIds.value(to.toString()));
                copied.append(edge);
            }
            canvas.insert(u"edges"_s, copied);
        }
        copy.insert(u"canvas"_s, canvas);
    }

    const QJsonValue boardValue = copy.value(u"board"_s);
    if (boardValue.isObject()) {
        QJsonObject board = boardValue.toObject();
        QJsonArray columns;
        for (const QJsonValue &value : board.value(u"columns"_s).toArray()) {
            QJsonObject column = value.toObject();
            column.insert(u"id"_s, freshId(u"col"));
            QJsonArray cards;
            for (const QJsonValue &cardValue : column.value(u"cards"_s).toArray()) {
                QJsonObject card = cardValue.toObject();
                card.insert(u"id"_s, freshId(u"card"));
                card.remove(u"taskId"_s);
                cards.append(card);
            }
            column.insert(u"cards"_s, cards);
            columns.append(column);
        }
        board.insert(u"columns"_s, columns);
        copy.insert(u"board"_s, board);
    }
    return copy;
}

} // namespace vuvodozu
