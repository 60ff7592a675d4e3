#include "store/TaskAvailability.h"

#include "store/RecordReferences.h"
#include "store/Store.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kTaskOrder = u"taskOrder"_s;
const QString kPlacement = u"placement"_s;
const QString kParked = u"parked"_s;

QJsonArray taskOrderOf(const QJsonObject &data)
{
    const QJsonValue list = data.value(kTaskOrder);
    return list.isArray() ? list.toArray() : QJsonArray();
}

} // namespace

QHash<QString, bool> parkedTaskFlags(const Store &store)
{
    QHash<QString, bool> flags;
    const QJsonArray order = taskOrderOf(store.data());
    const qsizetype index = RecordReferences::indexOfId(order, kPlacement);
    if (index < 0)
        return flags;
    const QJsonObject parked = order.at(index).toObject().value(kParked).toObject();
    for (auto it = parked.begin(); it != parked.end(); ++it) {
        if (it.value().isBool())
            flags.insert(it.key(), it.value().toBool());
    }
    return flags;
}

bool setTaskAvailable(Store &store, const QString &taskId, bool available)
{
    const QHash<QString, bool> flags = parkedTaskFlags(store);
    if (const auto found = flags.constFind(taskId); found != flags.cend() && *found == available)
        return false;
    Store *owner = &store;
    return store.tryChange([owner, taskId, available](QJsonObject &tree) {
        const QJsonValue dataValue = tree.value(u"data"_s);
        if (!dataValue.isObject())
            return;
        QJsonObject data = dataValue.toObject();
        QJsonArray order = taskOrderOf(data);
        qsizetype index = RecordReferences::indexOfId(order, kPlacement);
        const bool created = index < 0;
        if (created) {
            order.append(QJsonObject{{u"id"_s, kPlacement}});
            index = order.size() - 1;
        }
        QJsonObject entry = order.at(index).toObject();
        const QJsonObject before = Store::fieldSnapshot(entry, {kParked});
        const QJsonValue parkedValue = entry.value(kParked);
        QJsonObject parked = parkedValue.isObject() ? parkedValue.toObject() : QJsonObject();
        parked.insert(taskId, available);
        entry.insert(kParked, parked);
        order.replace(index, entry);
        data.insert(kTaskOrder, order);

        QJsonObject undo{{u"how"_s, created ? u"created"_s : u"field"_s}, {u"list"_s, kTaskOrder}, {u"id"_s, kPlacement}};
        if (created)
            undo.insert(u"after"_s, entry);
        else
            undo.insert(u"before"_s, before);
        owner->makeAuditEntry(available ? u"Moved task to Available"_s : u"Removed task from Available"_s,
                              std::nullopt, u"task"_s, taskId, undo, Store::kUndoSizeLimit, true, data);
        tree.insert(u"data"_s, data);
    });
}

} // namespace vuvodozu
