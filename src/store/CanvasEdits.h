#pragma once

// Card-by-card edits of canvas and board items, each one undoable change-log
// entry of the item, and the copy of an item's content with fresh ids.
//
// Refusals: "That card is gone.", "That column is gone.", "A note needs
// some text.", and those of a workspace item edit ("That folder is gone.",
// "That item is gone.", the edit gate's).

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vuvodozu {

class Store;

// The first line of the text, trimmed, cut to 40 characters (with "…") and
// in typographic quotes; "an empty card" when that line is blank.
QString cardLabel(const QString &text);

// Deletes the card and every connection from or to it.
[[nodiscard]] std::optional<QString> deleteCanvasCard(Store &store, const QString &marfoldId, const QString &itemId,
                                                      const QString &cardId);
// Removes the card from every column; a task the card stands for stays.
[[nodiscard]] std::optional<QString> removeBoardCard(Store &store, const QString &marfoldId, const QString &itemId,
                                                     const QString &cardId);
// Deletes the column; its cards go to the end of the first remaining column,
// or into a new "To Do" column when it was the last one.
[[nodiscard]] std::optional<QString> deleteBoardColumn(Store &store, const QString &marfoldId, const QString &itemId,
                                                       const QString &columnId);
// Sets the note's title to the trimmed text; the same text writes nothing.
[[nodiscard]] std::optional<QString> editBoardNote(Store &store, const QString &marfoldId, const QString &itemId,
                                                   const QString &cardId, const QString &text);

// The item with a new id, title and stamp, its page blocks, canvas cards and
// connections, and board columns and cards given new ids. Ties to tasks are
// dropped, and connections whose ends are not copied cards go.
QJsonObject freshCopy(const QJsonObject &item, const QString &newId, const QString &newTitle, const QString &stamp);

} // namespace vuvodozu
