#include "store/StructureUndo.h"

#include "store/StoredDate.h"
#include "store/WorkspaceItemUndo.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kNothingRecorded = u"Nothing was recorded to put back."_s;

QJsonObject dataOf(const QJsonObject &tree)
{
    return tree.value(u"data"_s).toObject();
}

} // namespace

QList<QJsonObject> structureGroup(const QJsonArray &audit, const QJsonObject &entry)
{
    const QJsonValue group = entry.value(u"group"_s);
    if (!group.isString())
        return {entry};
    QList<QJsonObject> members;
    for (const QJsonValue &value : audit) {
        const QJsonObject other = value.toObject();
        if (other.value(u"group"_s) == group && !other.contains(u"undoneAt"_s) && other.contains(u"undo"_s))
            members.append(other);
    }
    if (members.isEmpty())
        members.append(entry);
    return members;
}

std::optional<QString> applyStructureUndo(const QList<QJsonObject> &group, QJsonObject &data)
{
    for (const QJsonObject &member : group) {
        const QJsonValue undo = member.value(u"undo"_s);
        if (!undo.isObject())
            return kNothingRecorded;
        // Workspace records put back a whole list, and only when nothing refuses.
        if (isWorkspaceUndoRecord(undo.toObject())) {
            if (auto refusal = putBackWorkspaceRecord(undo.toObject(), data))
                return refusal;
            continue;
        }
        if (auto refusal = Store::putBackRecord(data, undo.toObject()))
            return refusal;
    }
    return std::nullopt;
}

Store::UndoDecision checkStructureUndo(const Store &store, const QJsonObject &entry)
{
    QJsonObject data = dataOf(store.raw());
    const auto group = structureGroup(data.value(u"audit"_s).toArray(), entry);
    if (auto refusal = applyStructureUndo(group, data))
        return Store::UndoDecision::refused(*refusal);
    return Store::UndoDecision::canUndo();
}

Store::UndoPutBack undoStructureChange(Store &store, const QJsonObject &entry)
{
    const QString entryId = entry.value(u"id"_s).toString();
    auto refusal = std::make_shared<std::optional<QString>>();
    const bool kept = store.tryChange([&store, entry, entryId, refusal](QJsonObject &tree) {
        QJsonObject data = dataOf(tree);
        const auto group = structureGroup(data.value(u"audit"_s).toArray(), entry);
        if ((*refusal = applyStructureUndo(group, data)))
            return;
        // The other entries of the group are marked here; the chosen one is
        // marked with the "Undid: " entry that names it.
        QJsonArray audit = data.take(u"audit"_s).toArray();
        const QString undoneAt = storedDateTimeText(store.now());
        for (const QJsonObject &member : group) {
            const QJsonValue memberId = member.value(u"id"_s);
            if (memberId == QJsonValue(entryId))
                continue;
            for (qsizetype i = 0; i < audit.size(); ++i) {
                QJsonObject old = audit.at(i).toObject();
                if (old.value(u"id"_s) != memberId)
                    continue;
                old.insert(u"undoneAt"_s, undoneAt);
                old.remove(u"undo"_s);
                audit.replace(i, old);
                break;
            }
        }
        data.insert(u"audit"_s, audit);
        store.recordPutBack(entryId, entry, data);
        tree.insert(u"data"_s, data);
    });
    if (*refusal)
        return {*refusal};
    if (!kept)
        return {store.problem().value_or(kNothingRecorded)};
    return {};
}

} // namespace vuvodozu
