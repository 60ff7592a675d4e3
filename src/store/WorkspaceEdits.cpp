#include "store/WorkspaceEdits.h"

#include "store/FolderLists.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/StoredDate.h"
#include "store/WorkspaceItem.h"

#include <QHash>
#include <QSet>

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kFolders = u"vuvodozu"_s;
const QString kWorkspace = u"workspace"_s;
const QString kFolderGone = u"That folder is gone."_s;

QString prefixForKind(const QString &kind)
{
    if (kind == u"canvas")
        return u"canvas"_s;
    if (kind == u"folder")
        return u"wsfolder"_s;
    return u"page"_s;
}

QJsonArray defaultBoardColumns(const QString &itemId)
{
    const QString stem = u"col-"_s + itemId + u'-';
    return QJsonArray{
        QJsonObject{{u"id"_s, stem + u'1'}, {u"title"_s, u"To Do"_s}, {u"tone"_s, u"grey"_s}, {u"marks"_s, u"todo"_s},
                    {u"cards"_s, QJsonArray()}},
        QJsonObject{{u"id"_s, stem + u'2'}, {u"title"_s, u"In Progress"_s}, {u"tone"_s, u"blue"_s},
                    {u"cards"_s, QJsonArray()}},
        QJsonObject{{u"id"_s, stem + u'3'}, {u"title"_s, u"Done"_s}, {u"tone"_s, u"green"_s}, {u"marks"_s, u"done"_s},
                    {u"cards"_s, QJsonArray()}},
    };
}

void setOrRemove(QJsonObject &object, const QString &key, const std::optional<QJsonValue> &value)
{
    if (value)
        object.insert(key, *value);
    else
        object.remove(key);
}

std::optional<QJsonValue> textValue(const std::optional<QString> &text)
{
    return text ? std::optional<QJsonValue>(*text) : std::nullopt;
}

// The objects of a list by their text "id", the first of each id winning.
QHash<QString, QJsonObject> objectsById(const QJsonValue &list)
{
    QHash<QString, QJsonObject> byId;
    for (const QJsonValue &value : list.toArray()) {
        const QJsonValue id = value.toObject().value(u"id"_s);
        if (value.isObject() && id.isString() && !byId.contains(id.toString()))
            byId.insert(id.toString(), value.toObject());
    }
    return byId;
}

QJsonObject storedBlock(const PageBlock &block, QJsonObject object)
{
    object.insert(u"id"_s, block.id);
    object.insert(u"kind"_s, block.kind);
    setOrRemove(object, u"text"_s, textValue(block.text));
    setOrRemove(object, u"done"_s, block.done ? std::optional<QJsonValue>(*block.done) : std::nullopt);
    setOrRemove(object, u"tone"_s, textValue(block.tone));
    setOrRemove(object, u"align"_s, textValue(block.align));
    setOrRemove(object, u"indent"_s, block.indent ? std::optional<QJsonValue>(*block.indent) : std::nullopt);
    setOrRemove(object, u"taskId"_s, textValue(block.taskId));
    setOrRemove(object, u"chart"_s, textValue(block.chart));
    setOrRemove(object, u"icon"_s, textValue(block.icon));
    if (block.table) {
        QJsonArray rows;
        for (const QStringList &row : block.table->rows)
            rows.append(QJsonArray::fromStringList(row));
        object.insert(u"table"_s,
                      QJsonObject{{u"columns"_s, QJsonArray::fromStringList(block.table->columns)}, {u"rows"_s, rows}});
    } else {
        object.remove(u"table"_s);
    }
    // A block saved without its picture (not loaded yet, say) must not lose it.
    if (block.image) {
        QJsonObject image{{u"name"_s, block.image->name}};
        if (block.image->caption)
            image.insert(u"caption"_s, *block.image->caption);
        if (block.image->width)
            image.insert(u"width"_s, *block.image->width);
        object.insert(u"image"_s, image);
    }
    return object;
}

void writePageBlocks(QJsonObject &item, const QList<PageBlock> &blocks)
{
    const QHash<QString, QJsonObject> stored = objectsById(item.value(u"page"_s));
    QJsonArray page;
    for (const PageBlock &block : blocks)
        page.append(storedBlock(block, stored.value(block.id)));
    item.insert(u"page"_s, page);
}

void writeBoard(QJsonObject &item, const BoardContent &board)
{
    const QJsonObject storedBoard = item.value(u"board"_s).toObject();
    const QHash<QString, QJsonObject> storedColumns = objectsById(storedBoard.value(u"columns"_s));
    // Cards are found wherever they stood, so a moved card keeps its keys.
    QHash<QString, QJsonObject> storedCards;
    for (const QJsonValue &column : storedBoard.value(u"columns"_s).toArray()) {
        const QHash<QString, QJsonObject> cards = objectsById(column.toObject().value(u"cards"_s));
        for (auto it = cards.begin(); it != cards.end(); ++it) {
            if (!storedCards.contains(it.key()))
                storedCards.insert(it.key(), it.value());
        }
    }
    QJsonArray columns;
    for (const BoardColumn &column : board.columns) {
        QJsonObject object = storedColumns.value(column.id);
        object.insert(u"id"_s, column.id);
        object.insert(u"title"_s, column.title);
        setOrRemove(object, u"tone"_s, textValue(column.tone));
        setOrRemove(object, u"marks"_s, textValue(column.marks));
        QJsonArray cards;
        for (const BoardCard &card : column.cards) {
            QJsonObject cardObject = storedCards.value(card.id);
            cardObject.insert(u"id"_s, card.id);
            cardObject.insert(u"title"_s, card.title);
            setOrRemove(cardObject, u"note"_s, textValue(card.note));
            setOrRemove(cardObject, u"taskId"_s, textValue(card.taskId));
            cards.append(cardObject);
        }
        object.insert(u"cards"_s, cards);
        columns.append(object);
    }
    item.insert(u"board"_s, QJsonObject{{u"columns"_s, columns}});
}

// Runs the write as one undo step of the content edits, after the gate.
std::optional<QString> stepWrite(Store &store, const QString &marfoldId, const QString &action, const QString &area,
                                 const QString &itemId, const QString &key, const std::function<void()> &write)
{
    if (auto refusal = store.editRefusal(marfoldId))
        return refusal;
    StoreSteps::record(store, {action, std::nullopt, EntryTarget{area, itemId}, key}, write);
    return std::nullopt;
}

} // namespace

std::optional<RawFolder> RawFolder::find(const QJsonObject &tree, QStringView marfoldId)
{
    const QJsonValue data = tree.value(u"data"_s);
    const QJsonValue folders = data.toObject().value(kFolders);
    if (!data.isObject() || !folders.isArray())
        return std::nullopt;
    const qsizetype index = RecordReferences::indexOfId(folders.toArray(), marfoldId);
    if (index < 0)
        return std::nullopt;
    return RawFolder{data.toObject(), folders.toArray(), index, folders.toArray().at(index).toObject()};
}

void RawFolder::put()
{
    folders.replace(index, folder);
    data.insert(kFolders, folders);
}

std::expected<QString, QString> newWorkspaceItemID(Store &store, const QString &marfoldId, const QString &kind,
                                                   const QString &title, const std::optional<QString> &parentId)
{
    const QString id = store.newID(prefixForKind(kind));
    const auto entry = FolderLists::editMarfoldRecords(
        store, {marfoldId, {kWorkspace}, u"Added to workspace: "_s + title, std::nullopt,
                EntryTarget{u"marfold"_s, marfoldId},
                [&store, id, kind, title, parentId](QJsonObject &folder) -> std::optional<QString> {
                    const QString now = storedDateTimeText(store.now());
                    QJsonObject item{{u"id"_s, id}, {u"kind"_s, kind}, {u"title"_s, title}, {u"createdAt"_s, now},
                                     {u"updatedAt"_s, now}};
                    if (parentId)
                        item.insert(u"parentId"_s, *parentId);
                    if (kind == u"page")
                        item.insert(u"page"_s, QJsonArray{QJsonObject{
                                                   {u"id"_s, u"blk-"_s + id}, {u"kind"_s, u"text"_s}, {u"text"_s, QString()}}});
                    else if (kind == u"canvas")
                        item.insert(u"canvas"_s, QJsonObject{{u"cards"_s, QJsonArray()}, {u"edges"_s, QJsonArray()}});
                    else if (kind == u"board")
                        item.insert(u"board"_s, QJsonObject{{u"columns"_s, defaultBoardColumns(id)}});
                    QJsonArray workspace = folder.value(kWorkspace).toArray();
                    workspace.append(item);
                    folder.insert(kWorkspace, workspace);
                    return std::nullopt;
                },
                false});
    if (!entry)
        return std::unexpected(entry.error());
    return id;
}

std::optional<QString> editWorkspaceItem(Store &store, const QString &marfoldId, const QString &itemId,
                                         const WorkspaceItemChange &change)
{
    if (auto refusal = store.editRefusal(marfoldId))
        return refusal;
    store.change([&store, marfoldId, itemId, change](QJsonObject &tree) {
        auto found = RawFolder::find(tree, marfoldId);
        if (!found)
            return;
        const QJsonValue list = found->folder.value(kWorkspace);
        if (!list.isArray())
            return;
        QJsonArray workspace = list.toArray();
        const qsizetype index = RecordReferences::indexOfId(workspace, itemId);
        if (index < 0)
            return;
        QJsonObject item = workspace.at(index).toObject();
        change(item);
        item.insert(u"updatedAt"_s, storedDateTimeText(store.now()));
        workspace.replace(index, item);
        found->folder.insert(kWorkspace, workspace);
        found->put();
        tree.insert(u"data"_s, found->data);
    });
    return std::nullopt;
}

std::optional<QString> setWorkspaceItemTitle(Store &store, const QString &marfoldId, const QString &itemId,
                                             const QString &title)
{
    const QString action = u"Rename "_s + StoreSteps::workspaceItemNoun(store, marfoldId, itemId);
    const QString trimmed = title.trimmed();
    std::optional<QString> refusal;
    const auto gate = stepWrite(store, marfoldId, action, u"workspace"_s, itemId, u"rename:"_s + itemId, [&] {
        if (trimmed.isEmpty())
            return;
        refusal = editWorkspaceItem(store, marfoldId, itemId,
                                    [trimmed](QJsonObject &item) { item.insert(u"title"_s, trimmed); });
    });
    return gate ? gate : refusal;
}

std::optional<QString> setPageBlocks(Store &store, const QString &marfoldId, const QString &itemId,
                                     const QList<PageBlock> &blocks)
{
    std::optional<QString> refusal;
    const auto gate = stepWrite(store, marfoldId, u"Edit Page"_s, u"page"_s, itemId, u"page:"_s + itemId, [&] {
        refusal = editWorkspaceItem(store, marfoldId, itemId,
                                    [blocks](QJsonObject &item) { writePageBlocks(item, blocks); });
    });
    return gate ? gate : refusal;
}

std::optional<QString> writeCanvas(Store &store, const QString &marfoldId, const QString &itemId,
                                   const CanvasBoard &canvas)
{
    return editWorkspaceItem(store, marfoldId, itemId,
                             [stored = canvas.toJson()](QJsonObject &item) { item.insert(u"canvas"_s, stored); });
}

std::optional<QString> setCanvas(Store &store, const QString &marfoldId, const QString &itemId,
                                 const CanvasBoard &canvas)
{
    // Panning and zooming move only the viewport: saved, but nothing to undo.
    const auto item = store.workspaceItem(marfoldId, itemId);
    if (item && item->canvas && item->canvas->cards == canvas.cards
        && item->canvas->edges.value_or(QList<CanvasEdge>()) == canvas.edges.value_or(QList<CanvasEdge>())) {
        std::optional<QString> refusal;
        StoreSteps::runUnrecorded(store, [&] { refusal = writeCanvas(store, marfoldId, itemId, canvas); });
        return refusal;
    }
    std::optional<QString> refusal;
    const auto gate = stepWrite(store, marfoldId, u"Edit Canvas"_s, u"workspace"_s, itemId, u"canvas:"_s + itemId,
                                [&] { refusal = writeCanvas(store, marfoldId, itemId, canvas); });
    return gate ? gate : refusal;
}

std::optional<QString> setBoard(Store &store, const QString &marfoldId, const QString &itemId,
                                const BoardContent &board)
{
    std::optional<QString> refusal;
    const auto gate = stepWrite(store, marfoldId, u"Edit Board"_s, u"workspace"_s, itemId, u"board:"_s + itemId, [&] {
        refusal = editWorkspaceItem(store, marfoldId, itemId, [board](QJsonObject &item) { writeBoard(item, board); });
    });
    return gate ? gate : refusal;
}

} // namespace vuvodozu
