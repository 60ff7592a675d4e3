#pragma once

// The cards of a workspace task board: adding a card (with a new task for it
// when asked), telling whether a card's task is gone, and dropping such a
// dangling link.

#include "store/CanvasContent.h"

#include <QString>

#include <expected>
#include <optional>

namespace vuvodozu {

class Store;

struct NewBoardCard
{
    QString cardId;
    std::optional<QString> taskId; // only when a task was asked for

    friend bool operator==(const NewBoardCard &, const NewBoardCard &) = default;
};

// Adds a card titled with the trimmed title to the column; with `makeTask`
// also a task in the folder whose status is the one the column marks (to do
// when it marks none). The task's entry and the card's form one group.
// Nothing (and no change) for a blank title or a folder, board item, board
// or column that is gone; the edit gate's sentence when the folder refuses.
[[nodiscard]] std::expected<std::optional<NewBoardCard>, QString>
addBoardCard(Store &store, const QString &marfoldId, const QString &itemId, const QString &columnId,
             const QString &title, bool makeTask);

// True when the card links a task the store no longer has; a card without
// a task link is never missing one.
bool cardTaskIsMissing(const Store &store, const BoardCard &card);

// Drops the link of a card whose task is gone, as one undo step; a card
// whose task is there, or that is gone, is left alone. Nothing when done or
// nothing to do; else the edit gate's refusal.
[[nodiscard]] std::optional<QString> unlinkMissingTask(Store &store, const QString &marfoldId, const QString &itemId,
                                                       const QString &cardId);

} // namespace vuvodozu
