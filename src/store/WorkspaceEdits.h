#pragma once

// Adding, editing and moving the items of a folder's workspace (pages,
// canvases, boards, folders, links). Adding and moving write their own
// change-log entry; the content edits (title, page, canvas, board) are
// recorded as undo steps, so typing into one field is one step.
//
// Every write asks the store's edit gate for the folder first; a refusal
// comes back as the sentence and writes nothing. A folder, workspace or item
// that is gone makes a content edit change nothing.

#include "store/CanvasContent.h"
#include "store/PageBlock.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace vuvodozu {

class Store;

// Adds an item of the kind with its starting content ("page": one empty
// text block, "canvas": no cards, "board": To Do, In Progress and Done).
// Gives the new id only when the item was written; otherwise the sentence
// ("That folder is gone.", or the edit gate's).
[[nodiscard]] std::expected<QString, QString> newWorkspaceItemID(Store &store, const QString &marfoldId,
                                                                 const QString &kind, const QString &title,
                                                                 const std::optional<QString> &parentId);

// Changes the item's raw object in place and stamps its "updatedAt". No
// change-log entry. Nothing when done or nothing to change; else the gate's refusal.
using WorkspaceItemChange = std::function<void(QJsonObject &item)>;
[[nodiscard]] std::optional<QString> editWorkspaceItem(Store &store, const QString &marfoldId,
                                                       const QString &itemId, const WorkspaceItemChange &change);

// The title trimmed; a blank title writes nothing.
[[nodiscard]] std::optional<QString> setWorkspaceItemTitle(Store &store, const QString &marfoldId,
                                                           const QString &itemId, const QString &title);
// Keys of a stored block that the page does not name (such as "event") stay;
// a block without a picture keeps its stored "image".
[[nodiscard]] std::optional<QString> setPageBlocks(Store &store, const QString &marfoldId, const QString &itemId,
                                                   const QList<PageBlock> &blocks);
// A canvas whose cards and connections are unchanged (only its viewport
// moved, say) is still written, but forms no undo step.
[[nodiscard]] std::optional<QString> setCanvas(Store &store, const QString &marfoldId, const QString &itemId,
                                               const CanvasBoard &canvas);
// The plain write of a canvas, replacing the stored one whole.
[[nodiscard]] std::optional<QString> writeCanvas(Store &store, const QString &marfoldId, const QString &itemId,
                                                 const CanvasBoard &canvas);
// Columns and cards keep the keys of their stored objects this write does
// not name, also when a card moved to another column.
[[nodiscard]] std::optional<QString> setBoard(Store &store, const QString &marfoldId, const QString &itemId,
                                              const BoardContent &board);


// A folder record found in the raw tree, taken apart for an edit: change
// `folder`, then put() it back and insert `data` into the tree.
struct RawFolder
{
    QJsonObject data;
    QJsonArray folders;
    qsizetype index = -1;
    QJsonObject folder;

    // None when "data", its "vuvodozu" or the folder with this id is missing.
    static std::optional<RawFolder> find(const QJsonObject &tree, QStringView marfoldId);
    // Writes the folder into "vuvodozu" and that into `data`.
    void put();
};

} // namespace vuvodozu
