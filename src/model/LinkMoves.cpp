#include "model/LinkMoves.h"

#include "store/ListScan.h"

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

// Called for every record that can hold links to a task; answers whether
// it changed the record.
using HolderVisit = std::function<bool(const QString &where, const QString &id, const QString &owner,
                                       QJsonObject &holder)>;

// Visits the objects of data[key] (or of a nested array), writing back the
// array only when a visit changed something. With `positions`, only the
// objects there are visited: the others cannot change.
bool visitArray(QJsonObject &parent, const QString &key, const std::function<bool(QJsonObject &)> &visit,
                const std::optional<QList<qsizetype>> &positions = std::nullopt)
{
    if (!parent.value(key).isArray())
        return false;
    QJsonArray array = parent.value(key).toArray();
    bool changed = false;
    const qsizetype count = positions ? positions->size() : array.size();
    for (qsizetype n = 0; n < count; ++n) {
        const qsizetype index = positions ? positions->at(n) : n;
        if (index < 0 || index >= array.size() || !array.at(index).isObject())
            continue;
        QJsonObject element = array.at(index).toObject();
        if (visit(element)) {
            array.replace(index, element);
            changed = true;
        }
    }
    if (changed)
        parent.insert(key, array);
    return changed;
}

// Where the visits read, per list: "references" of every holder, "taskId"
// of steps, and the nested lists of holders.
const QStringList &holderKeys(const QString &list)
{
    static const QStringList tasks{u"references"_s, u"steps"_s};
    static const QStringList events{u"references"_s};
    static const QStringList folders{u"references"_s, u"workspace"_s, u"documents"_s};
    return list == u"tasks" ? tasks : list == u"events" ? events : folders;
}

QString idOf(const QJsonObject &record)
{
    return record.value(u"id"_s).toString();
}

// `mention`, when given, is a text every holder the visit changes contains
// where it reads; `naming` the records found holding it, per list.
void visitHolders(QJsonObject &data, const HolderVisit &visit, QStringView mention = {},
                  const TaskNaming *naming = nullptr)
{
    const auto positionsIn = [&](const QString &list) -> std::optional<QList<qsizetype>> {
        if (mention.isNull())
            return std::nullopt;
        if (naming && naming->contains(list))
            return naming->value(list);
        return positionsHoldingText(data.value(list).toArray(), holderKeys(list), mention);
    };
    visitArray(data, u"tasks"_s, [&](QJsonObject &task) {
        const QString taskId = idOf(task);
        bool changed = visit(u"task"_s, taskId, {}, task);
        changed |= visitArray(task, u"steps"_s, [&](QJsonObject &step) {
            const bool links = visit(u"step"_s, idOf(step), taskId, step);
            return visit(u"subtask"_s, idOf(step), taskId, step) || links;
        });
        return changed;
    }, positionsIn(u"tasks"_s));
    visitArray(
        data, u"events"_s, [&](QJsonObject &event) { return visit(u"event"_s, idOf(event), {}, event); },
        positionsIn(u"events"_s));
    visitArray(data, u"vuvodozu"_s, [&](QJsonObject &folder) {
        const QString folderId = idOf(folder);
        bool changed = visit(u"marfold"_s, folderId, {}, folder);
        changed |= visitArray(folder, u"workspace"_s,
                              [&](QJsonObject &item) { return visit(u"page"_s, idOf(item), folderId, item); });
        changed |= visitArray(folder, u"documents"_s,
                              [&](QJsonObject &item) { return visit(u"document"_s, idOf(item), folderId, item); });
        return changed;
    }, positionsIn(u"vuvodozu"_s));
}

bool namesTask(const QJsonObject &entry, const QString &taskId)
{
    return entry.value(u"kind"_s) == u"task"_s && entry.value(u"itemId"_s) == QJsonValue(taskId);
}

} // namespace

TaskNaming recordsNamingTask(const QJsonObject &data, const QString &taskId)
{
    // Relinking reads "blockedBy" of tasks, "taskId" of events, mail and
    // costs and "taskIds" of folders; moving links reads the holder keys.
    const auto with = [](const QStringList &keys, const QString &key) { return QStringList(keys) << key; };
    TaskNaming naming;
    const auto find = [&](const QString &list, const QStringList &keys) {
        naming.insert(list, positionsHoldingText(data.value(list).toArray(), keys, taskId));
    };
    find(u"tasks"_s, with(holderKeys(u"tasks"_s), u"blockedBy"_s));
    find(u"events"_s, with(holderKeys(u"events"_s), u"taskId"_s));
    find(u"vuvodozu"_s, with(holderKeys(u"vuvodozu"_s), u"taskIds"_s));
    find(u"mail"_s, {u"taskId"_s});
    find(u"costs"_s, {u"taskId"_s});
    return naming;
}

QJsonArray moveIncomingLinks(QJsonObject &data, const QString &dropId, const QString &keptId,
                             const TaskNaming *naming)
{
    QJsonArray moved;
    visitHolders(data, [&](const QString &where, const QString &id, const QString &owner, QJsonObject &holder) {
        const auto note = [&](const QJsonValue &ref, qsizetype at) {
            QJsonObject link{{u"where"_s, where}, {u"id"_s, id}};
            if (!owner.isEmpty())
                link.insert(u"owner"_s, owner);
            if (ref.isString())
                link.insert(u"ref"_s, ref);
            else
                link.insert(u"at"_s, at);
            moved.append(link);
        };
        if (where == u"subtask") {
            if (holder.value(u"taskId"_s) != QJsonValue(dropId))
                return false;
            holder.insert(u"taskId"_s, keptId);
            note(QJsonValue(), 0);
            return true;
        }
        if (!holder.value(u"references"_s).isArray())
            return false;
        QJsonArray references = holder.value(u"references"_s).toArray();
        bool changed = false;
        for (qsizetype index = 0; index < references.size(); ++index) {
            QJsonObject entry = references.at(index).toObject();
            if (!namesTask(entry, dropId))
                continue;
            entry.insert(u"itemId"_s, keptId);
            references.replace(index, entry);
            note(entry.value(u"id"_s), index);
            changed = true;
        }
        if (changed)
            holder.insert(u"references"_s, references);
        return changed;
    }, dropId, naming);
    return moved;
}

void restoreIncomingLinks(QJsonObject &data, const QJsonArray &moved, const QString &dropId, const QString &keptId)
{
    for (const QJsonValue &value : moved) {
        const QJsonObject link = value.toObject();
        const QString linkWhere = link.value(u"where"_s).toString();
        const QString linkId = link.value(u"id"_s).toString();
        const QString linkOwner = link.value(u"owner"_s).toString();
        if (linkWhere.isEmpty() || linkId.isEmpty())
            continue;
        visitHolders(data, [&](const QString &where, const QString &id, const QString &owner, QJsonObject &holder) {
            if (where != linkWhere || id != linkId || owner != linkOwner)
                return false;
            if (where == u"subtask") {
                if (holder.value(u"taskId"_s) != QJsonValue(keptId))
                    return false;
                holder.insert(u"taskId"_s, dropId);
                return true;
            }
            QJsonArray references = holder.value(u"references"_s).toArray();
            for (qsizetype index = 0; index < references.size(); ++index) {
                QJsonObject entry = references.at(index).toObject();
                const bool same = link.contains(u"ref"_s) ? entry.value(u"id"_s) == link.value(u"ref"_s)
                                                         : index == link.value(u"at"_s).toInteger(-1);
                if (!same || !namesTask(entry, keptId))
                    continue;
                entry.insert(u"itemId"_s, dropId);
                references.replace(index, entry);
                holder.insert(u"references"_s, references);
                return true;
            }
            return false;
        });
    }
}

} // namespace vuvodozu
