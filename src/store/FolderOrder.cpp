#include "store/FolderOrder.h"

#include "store/RecordReferences.h"
#include "store/UndoSentences.h"

#include <QHash>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kFolders = u"vuvodozu"_s;
const QString kFolderGone = u"That folder is gone."_s;
const QString kRearranged = u"The folders were rearranged again since."_s;
const QString kStatisticsUndo = u"The statistics were changed again since. Undoing would overwrite that."_s;
const QString kStatisticsRedo = u"The statistics were changed again since. Redoing would overwrite that."_s;
constexpr qsizetype kBoardUndoLimit = 262144;
constexpr qsizetype kRedoUndoLimit = 512000;

std::optional<QString> kindOf(const QJsonObject &record)
{
    const QJsonValue how = record.value(u"how"_s);
    if (how == QJsonValue(u"marfold-order"_s) || how == QJsonValue(u"stat-board"_s))
        return how.toString();
    return std::nullopt;
}

QJsonArray idList(const QJsonArray &vuvodozu)
{
    QJsonArray ids;
    for (const QJsonValue &marfold : vuvodozu) {
        const QJsonValue id = marfold.toObject().value(u"id"_s);
        if (id.isString())
            ids.append(id);
    }
    return ids;
}

QStringList texts(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &element : value.toArray())
        list.append(element.toString());
    return list;
}

// A missing list counts as empty.
QJsonArray recordedIds(const QJsonObject &record, QLatin1StringView key)
{
    return record.value(key).toArray();
}

bool isProjectSpace(const QJsonObject &marfold)
{
    const QJsonValue space = marfold.value(u"projectSpace"_s);
    return space.isString() && !space.toString().isEmpty();
}

// Figure names of all cards, in order, each once.
QJsonArray figuresOf(const QJsonArray &groups)
{
    QJsonArray figures;
    for (const QJsonValue &group : groups) {
        for (const QJsonValue &card : group.toObject().value(u"cards"_s).toArray()) {
            const QJsonValue figure = card.toObject().value(u"figure"_s);
            if (figure.isString() && !figures.contains(figure))
                figures.append(figure);
        }
    }
    return figures;
}

std::optional<QJsonObject> objectAt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isObject() ? std::optional(value.toObject()) : std::nullopt;
}

} // namespace

std::optional<QString> moveMarfold(Store &store, const QString &marfoldId, int offset)
{
    if (!store.currentRecord(kFolders, marfoldId))
        return kFolderGone;
    if (auto refusal = store.editRefusal(marfoldId))
        return refusal;

    auto result = std::make_shared<std::optional<QString>>(kFolderGone);
    const bool kept = store.tryChange([&store, marfoldId, offset, result](QJsonObject &tree) {
        *result = kFolderGone;
        const QJsonValue dataValue = tree.value(u"data"_s);
        const auto found = dataValue.isObject() ? RecordReferences::listOfObjects(dataValue.toObject().value(kFolders))
                                                : std::nullopt;
        if (!found)
            return;
        QJsonArray vuvodozu = *found;
        const qsizetype index = RecordReferences::indexOfId(vuvodozu, marfoldId);
        if (index < 0)
            return;
        QList<qsizetype> ordering;
        for (qsizetype i = 0; i < vuvodozu.size(); ++i) {
            if (!isProjectSpace(vuvodozu.at(i).toObject()))
                ordering.append(i);
        }
        const qsizetype position = ordering.indexOf(index);
        const qsizetype wanted = position + offset;
        if (position < 0 || offset == 0 || wanted < 0 || wanted >= ordering.size()) {
            *result = offset < 0 ? u"It is already first."_s : u"It is already last."_s;
            return;
        }
        const qsizetype target = ordering.at(wanted);
        const QJsonArray before = idList(vuvodozu);
        const QJsonObject moved = vuvodozu.takeAt(index).toObject();
        vuvodozu.insert(target, moved);
        QJsonObject data = dataValue.toObject();
        data.insert(kFolders, vuvodozu);
        const QJsonValue name = moved.value(u"name"_s);
        const QJsonObject undo{{u"how"_s, u"marfold-order"_s}, {u"before"_s, before}, {u"after"_s, idList(vuvodozu)}};
        store.makeAuditEntry(u"Moved folder: "_s + (name.isString() ? name.toString() : u"Folder"_s), std::nullopt,
                             u"marfold"_s, marfoldId, undo, Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
        result->reset();
    });
    if (*result)
        return *result;
    if (!kept)
        return store.problem().value_or(kFolderGone);
    return std::nullopt;
}

QJsonArray reorderVuvodozu(const QJsonArray &vuvodozu, const QStringList &ids)
{
    QHash<QString, qsizetype> places;
    for (qsizetype i = 0; i < ids.size(); ++i)
        places.insert(ids.at(i), std::min(places.value(ids.at(i), i), i));
    const qsizetype unlisted = ids.size();
    QList<std::pair<qsizetype, QJsonValue>> keyed;
    for (const QJsonValue &marfold : vuvodozu) {
        const QJsonValue id = marfold.toObject().value(u"id"_s);
        keyed.append({id.isString() ? places.value(id.toString(), unlisted) : unlisted, marfold});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QJsonArray sorted;
    for (const auto &[place, marfold] : keyed)
        sorted.append(marfold);
    return sorted;
}

QJsonObject encodeStatBoard(const std::optional<QJsonObject> &earlier, const QJsonArray &groups)
{
    QJsonObject board = earlier.value_or(QJsonObject());
    QHash<QString, QJsonObject> stored;
    for (const QJsonValue &group : board.value(u"groups"_s).toArray()) {
        const QJsonValue id = group.toObject().value(u"id"_s);
        if (id.isString() && !stored.contains(id.toString()))
            stored.insert(id.toString(), group.toObject());
    }
    QJsonArray merged;
    for (const QJsonValue &value : groups) {
        const QJsonObject group = value.toObject();
        QJsonObject out = stored.value(group.value(u"id"_s).toString());
        for (auto it = group.begin(); it != group.end(); ++it)
            out.insert(it.key(), it.value());
        merged.append(out);
    }
    board.insert(u"groups"_s, merged);
    return board;
}

std::optional<QString> saveStatisticsBoard(Store &store, const QString &summary, const QJsonArray &groups,
                                           const std::optional<QJsonArray> &sheets,
                                           const std::optional<QString> &marfoldId)
{
    if (auto refusal = store.editRefusal(marfoldId))
        return refusal;
    store.change([&store, summary, groups, sheets, marfoldId](QJsonObject &tree) {
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject settings = tree.value(u"settings"_s).toObject();
        const QJsonValue previous = settings.value(u"statistics"_s);
        const QJsonValue before = previous.isUndefined() ? QJsonValue(QJsonValue::Null) : previous;
        QJsonObject statistics = previous.toObject();
        if (marfoldId) {
            QJsonObject boards = statistics.value(u"marfoldBoards"_s).toObject();
            boards.insert(*marfoldId, encodeStatBoard(objectAt(boards, *marfoldId), groups));
            statistics.insert(u"marfoldBoards"_s, boards);
        } else {
            statistics.insert(u"board"_s, encodeStatBoard(objectAt(statistics, u"board"_s), groups));
            statistics.insert(u"figures"_s, figuresOf(groups));
        }
        if (sheets)
            statistics.insert(u"sheets"_s, *sheets);
        settings.insert(u"statistics"_s, statistics);
        tree.insert(u"settings"_s, settings);
        QJsonObject data = dataValue.toObject();
        const QJsonObject undo{{u"how"_s, u"stat-board"_s}, {u"before"_s, before}, {u"after"_s, statistics}};
        store.makeAuditEntry(summary, std::nullopt, std::nullopt, QString(), undo, kBoardUndoLimit, true, data);
        tree.insert(u"data"_s, data);
    });
    return std::nullopt;
}

bool statisticsUnchangedSince(const QJsonObject &record, const QJsonObject &settings)
{
    const QJsonValue after = record.value(u"after"_s);
    const QJsonValue now = settings.value(u"statistics"_s);
    return after.isObject() && now.isObject() && after.toObject() == now.toObject();
}

std::optional<EntryTarget> auditTarget(const QJsonObject &target)
{
    return EntryTarget::of(QJsonObject{{u"target"_s, target}});
}

std::optional<Store::UndoDecision> orderUndoRefusal(const Store &store, const QJsonObject &entry)
{
    const QJsonObject record = entry.value(u"undo"_s).toObject();
    const auto kind = kindOf(record);
    if (!kind)
        return std::nullopt;
    if (entry.contains(u"undoneAt"_s))
        return Store::UndoDecision::refused(UndoSentences::alreadyUndone);
    if (*kind == u"marfold-order") {
        if (idList(store.data().value(kFolders).toArray()) == recordedIds(record, "after"_L1))
            return Store::UndoDecision::canUndo();
        return Store::UndoDecision::refused(kRearranged);
    }
    if (statisticsUnchangedSince(record, store.settings()))
        return Store::UndoDecision::canUndo();
    return Store::UndoDecision::refused(kStatisticsUndo);
}

std::optional<Store::UndoPutBack> undoOrderChange(Store &store, const QString &entryId)
{
    const auto entry = RecordReferences::objectWithId(store.auditEntries(), entryId);
    if (!entry || !kindOf(entry->value(u"undo"_s).toObject()))
        return std::nullopt;

    auto result = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, entryId, result](QJsonObject &tree) {
        *result = UndoSentences::entryGone;
        QJsonObject data = tree.value(u"data"_s).toObject();
        const auto found = RecordReferences::objectWithId(data.value(u"audit"_s).toArray(), entryId);
        if (!found)
            return;
        const QJsonObject record = found->value(u"undo"_s).toObject();
        const auto kind = kindOf(record);
        if (!kind) {
            *result = UndoSentences::nothingRecorded;
            return;
        }
        if (*kind == u"stat-board") {
            QJsonObject settings = tree.value(u"settings"_s).toObject();
            if (!statisticsUnchangedSince(record, settings)) {
                *result = kStatisticsUndo;
                return;
            }
            const QJsonValue before = record.value(u"before"_s);
            if (before.isObject())
                settings.insert(u"statistics"_s, before);
            else
                settings.remove(u"statistics"_s);
            tree.insert(u"settings"_s, settings);
        } else {
            const QJsonArray vuvodozu = data.value(kFolders).toArray();
            if (idList(vuvodozu) != recordedIds(record, "after"_L1)) {
                *result = kRearranged;
                return;
            }
            data.insert(kFolders, reorderVuvodozu(vuvodozu, texts(record.value(u"before"_s))));
        }
        store.recordPutBack(entryId, *found, data);
        tree.insert(u"data"_s, data);
        result->reset();
    });
    if (*result)
        return Store::UndoPutBack{*result};
    if (!kept)
        return Store::UndoPutBack{store.problem().value_or(UndoSentences::nothingRecorded)};
    return Store::UndoPutBack{};
}

std::optional<Store::UndoPutBack> redoOrderChange(Store &store, const QString &summary,
                                                  const std::optional<EntryTarget> &target, const QJsonObject &record)
{
    const auto kind = kindOf(record);
    if (!kind)
        return std::nullopt;

    auto result = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, kind = *kind, summary, target, record, result](QJsonObject &tree) {
        *result = UndoSentences::nothingToRedo;
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        if (kind == u"stat-board") {
            QJsonObject settings = tree.value(u"settings"_s).toObject();
            const auto now = objectAt(settings, u"statistics"_s);
            const auto before = objectAt(record, u"before"_s);
            const QJsonValue after = record.value(u"after"_s);
            if (now != before || !after.isObject()) {
                *result = kStatisticsRedo;
                return;
            }
            settings.insert(u"statistics"_s, after);
            tree.insert(u"settings"_s, settings);
        } else {
            const QJsonArray vuvodozu = data.value(kFolders).toArray();
            if (idList(vuvodozu) != recordedIds(record, "before"_L1)) {
                *result = kRearranged;
                return;
            }
            data.insert(kFolders, reorderVuvodozu(vuvodozu, texts(record.value(u"after"_s))));
        }
        store.makeAuditEntry(u"Redid: "_s + summary, std::nullopt,
                             target ? std::optional(target->kind) : std::nullopt, target ? target->id : QString(),
                             record, kRedoUndoLimit, true, data);
        tree.insert(u"data"_s, data);
        result->reset();
    });
    if (*result)
        return Store::UndoPutBack{*result};
    if (!kept)
        return Store::UndoPutBack{store.problem().value_or(UndoSentences::nothingToRedo)};
    return Store::UndoPutBack{};
}

void installFolderOrderUndo(Store &store)
{
    auto &handlers = store.undoHandlers();
    for (const QString &how : {u"marfold-order"_s, u"stat-board"_s}) {
        handlers.checkByHow.insert(how, [](const Store &owner, const QJsonObject &entry) {
            return orderUndoRefusal(owner, entry);
        });
        handlers.undoByHow.insert(how, [](Store &owner, const QJsonObject &entry) {
            return undoOrderChange(owner, entry.value(u"id"_s).toString());
        });
    }
    // Other kinds keep going where they went before.
    auto earlier = handlers.redoOrderChange;
    handlers.redoOrderChange = [earlier](Store &owner, const QString &summary, const std::optional<EntryTarget> &target,
                                         const QJsonObject &record) -> std::optional<Store::UndoPutBack> {
        if (auto answer = redoOrderChange(owner, summary, target, record))
            return answer;
        return earlier ? earlier(owner, summary, target, record) : std::nullopt;
    };
}

} // namespace vuvodozu
