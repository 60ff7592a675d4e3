#include "store/BoardCards.h"

#include "model/Category.h"
#include "store/FolderLists.h"
#include "store/RecordReferences.h"
#include "store/Store.h"
#include "store/StoreSteps.h"
#include "store/StoredDate.h"
#include "store/WorkTask.h"
#include "store/WorkspaceEdits.h"
#include "store/WorkspaceItem.h"

#include <QJsonArray>
#include <QUuid>

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kWorkspace = u"workspace"_s;

QString newCardID()
{
    return u"card-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
}

TaskStatus columnStatus(const QJsonObject &column)
{
    return taskStatusFromRaw(column.value(u"marks"_s).toString()).value_or(TaskStatus::todo);
}

QJsonObject cardTask(const QString &taskId, const QString &title, const QJsonObject &folder, TaskStatus status,
                     const QString &now, const QString &marfoldId)
{
    const QJsonValue category = folder.value(u"category"_s);
    QJsonObject task{{u"id"_s, taskId},
                     {u"title"_s, title},
                     {u"category"_s, categoryOrDefault(category.isString() ? std::optional(category.toString())
                                                                           : std::nullopt)},
                     {u"status"_s, rawValue(status)},
                     {u"blockedBy"_s, QJsonArray()},
                     {u"links"_s, QJsonArray()},
                     {u"origin"_s, u"manual"_s},
                     {u"priority"_s, u"normal"_s},
                     {u"hardDeadline"_s, false},
                     {u"createdAt"_s, now},
                     {u"marfoldId"_s, marfoldId}};
    if (status == TaskStatus::done)
        task.insert(u"completedAt"_s, now);
    return task;
}

} // namespace

std::expected<std::optional<NewBoardCard>, QString> addBoardCard(Store &store, const QString &marfoldId,
                                                                 const QString &itemId, const QString &columnId,
                                                                 const QString &title, bool makeTask)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (auto refusal = store.editRefusal(marfoldId))
        return std::unexpected(*refusal);
    const QString cardId = newCardID();
    const std::optional<QString> taskId = makeTask ? std::optional(store.newID(u"task")) : std::nullopt;
    const QString groupId = store.newID(u"grp");

    auto written = std::make_shared<bool>(false);
    const bool kept = store.tryChange([&store, marfoldId, itemId, columnId, trimmed, cardId, taskId, groupId,
                                       written](QJsonObject &tree) {
        *written = false;
        // Everything is looked up before the first write, so a task never
        // comes without its card.
        auto found = RawFolder::find(tree, marfoldId);
        if (!found)
            return;
        const QJsonValue workspaceValue = found->folder.value(kWorkspace);
        if (!workspaceValue.isArray())
            return;
        QJsonArray workspace = workspaceValue.toArray();
        const qsizetype itemIndex = RecordReferences::indexOfId(workspace, itemId);
        if (itemIndex < 0)
            return;
        QJsonObject item = workspace.at(itemIndex).toObject();
        const QJsonValue boardValue = item.value(u"board"_s);
        if (!boardValue.isObject())
            return;
        QJsonObject board = boardValue.toObject();
        const auto listed = RecordReferences::listOfObjects(board.value(u"columns"_s));
        if (!listed)
            return;
        QJsonArray columns = *listed;
        const qsizetype columnIndex = RecordReferences::indexOfId(columns, columnId);
        if (columnIndex < 0)
            return;
        QJsonObject column = columns.at(columnIndex).toObject();
        const QString now = storedDateTimeText(store.now());

        if (taskId) {
            const QJsonObject task = cardTask(*taskId, trimmed, found->folder, columnStatus(column), now, marfoldId);
            QJsonArray tasks = found->data.value(u"tasks"_s).toArray();
            tasks.append(task);
            found->data.insert(u"tasks"_s, tasks);
            QJsonArray taskIds = found->folder.value(u"taskIds"_s).toArray();
            if (!taskIds.contains(QJsonValue(*taskId)))
                taskIds.append(*taskId);
            found->folder.insert(u"taskIds"_s, taskIds);
            found->put();
            const QJsonObject undo{
                {u"how"_s, u"created"_s},
                {u"list"_s, u"tasks"_s},
                {u"id"_s, *taskId},
                {u"after"_s, task},
                {u"refs"_s, QJsonArray{FolderLists::referenceRecord(marfoldId, u"taskIds"_s, *taskId)}}};
            store.makeAuditEntry(u"Added task: "_s + trimmed, std::nullopt, u"task"_s, *taskId, undo,
                                 Store::kUndoSizeLimit, true, found->data);
            FolderLists::markStructureEdit(found->data, groupId);
        }

        const QJsonObject before = Store::fieldSnapshot(found->folder, {kWorkspace});
        QJsonObject card{{u"id"_s, cardId}, {u"title"_s, trimmed}};
        if (taskId)
            card.insert(u"taskId"_s, *taskId);
        QJsonArray cards = column.value(u"cards"_s).toArray();
        cards.append(card);
        column.insert(u"cards"_s, cards);
        columns.replace(columnIndex, column);
        board.insert(u"columns"_s, columns);
        item.insert(u"board"_s, board);
        item.insert(u"updatedAt"_s, now);
        workspace.replace(itemIndex, item);
        found->folder.insert(kWorkspace, workspace);
        found->put();
        const QJsonObject undo{{u"how"_s, u"field"_s}, {u"list"_s, u"vuvodozu"_s}, {u"id"_s, marfoldId},
                               {u"before"_s, before}};
        store.makeAuditEntry(u"Added card: "_s + trimmed, std::nullopt, u"marfold"_s, marfoldId, undo,
                             Store::kUndoSizeLimit, true, found->data);
        if (taskId)
            FolderLists::markStructureEdit(found->data, groupId);
        tree.insert(u"data"_s, found->data);
        *written = true;
    });
    if (!*written || !kept)
        return std::nullopt;
    return NewBoardCard{cardId, taskId};
}

bool cardTaskIsMissing(const Store &store, const BoardCard &card)
{
    return card.taskId && !store.task(*card.taskId);
}

std::optional<QString> unlinkMissingTask(Store &store, const QString &marfoldId, const QString &itemId,
                                         const QString &cardId)
{
    if (auto refusal = store.editRefusal(marfoldId))
        return refusal;
    std::optional<QString> refusal;
    StoreSteps::record(store, {u"Unlink Missing Task"_s, std::nullopt, EntryTarget{u"workspace"_s, itemId}, std::nullopt},
                       [&] {
                           const auto item = store.workspaceItem(marfoldId, itemId);
                           if (!item || !item->board)
                               return;
                           const BoardCard *card = nullptr;
                           for (const BoardColumn &column : item->board->columns) {
                               for (const BoardCard &candidate : column.cards) {
                                   if (!card && candidate.id == cardId)
                                       card = &candidate;
                               }
                           }
                           if (!card || !cardTaskIsMissing(store, *card))
                               return;
                           refusal = editWorkspaceItem(store, marfoldId, itemId, [cardId](QJsonObject &raw) {
                               QJsonObject board = raw.value(u"board"_s).toObject();
                               QJsonArray columns = board.value(u"columns"_s).toArray();
                               for (qsizetype c = 0; c < columns.size(); ++c) {
                                   QJsonObject column = columns.at(c).toObject();
                                   QJsonArray cards = column.value(u"cards"_s).toArray();
                                   for (qsizetype n = 0; n < cards.size(); ++n) {
                                       QJsonObject each = cards.at(n).toObject();
                                       if (each.value(u"id"_s) != QJsonValue(cardId))
                                           continue;
                                       each.remove(u"taskId"_s);
                                       cards.replace(n, each);
                                   }
                                   column.insert(u"cards"_s, cards);
                                   columns.replace(c, column);
                               }
                               board.insert(u"columns"_s, columns);
                               raw.insert(u"board"_s, board);
                           });
                       });
    return refusal;
}

} // namespace vuvodozu
