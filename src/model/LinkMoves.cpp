#include "model/LinkMoves.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

// Called for every record that can hold links to a task; answers whether
// it changed the record.
using HolderVisit = std::function<bool(const QString &where, const QString &id, const QString &owner,
                                       QJsonObject &holder)>;

// Visits the objects of data[key] (or of a nested array), writing back the
// array only when a visit changed something.
bool visitArray(QJsonObject &parent, const QString &key, const std::function<bool(QJsonObject &)> &visit)
{
    if (!parent.value(key).isArray())
        return false;
    QJsonArray array = parent.value(key).toArray();
    bool changed = false;
    for (qsizetype index = 0; index < array.size(); ++index) {
        if (!array.at(index).isObject())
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

QString idOf(const QJsonObject &record)
{
    return record.value(u"id"_s).toString();
}

void visitHolders(QJsonObject &data, const HolderVisit &visit)
{
    visitArray(data, u"tasks"_s, [&](QJsonObject &task) {
        const QString taskId = idOf(task);
        bool changed = visit(u"task"_s, taskId, {}, task);
        changed |= visitArray(task, u"steps"_s, [&](QJsonObject &step) {
            const bool links = visit(u"step"_s, idOf(step), taskId, step);
            return visit(u"subtask"_s, idOf(step), taskId, step) || links;
        });
        return changed;
    });
    visitArray(data, u"events"_s, [&](QJsonObject &event) { return visit(u"event"_s, idOf(event), {}, event); });
    visitArray(data, u"vuvodozu"_s, [&](QJsonObject &folder) {
        const QString folderId = idOf(folder);
        bool changed = visit(u"marfold"_s, folderId, {}, folder);
        changed |= visitArray(folder, u"workspace"_s,
                              [&](QJsonObject &item) { return visit(u"page"_s, idOf(item), folderId, item); });
        changed |= visitArray(folder, u"documents"_s,
                              [&](QJsonObject &item) { return visit(u"document"_s, idOf(item), folderId, item); });
        return changed;
    });
}

bool namesTask(const QJsonObject &entry, const QString &taskId)
{
    return entry.value(u"kind"_s) == u"task"_s && entry.value(u"itemId"_s) == QJsonValue(taskId);
}

} // namespace

QJsonArray moveIncomingLinks(QJsonObject &data, const QString &dropId, const QString &keptId)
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
    });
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
