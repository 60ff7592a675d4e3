#include "connections/LocalReminderRefs.h"

using namespace Qt::StringLiterals;

namespace vuvodozu::LocalReminderRefs {

QJsonObject refs(const QJsonObject &tree)
{
    return tree.value(u"settings"_s).toObject().value(u"reminderRefs"_s).toObject();
}

bool isUnlinked(const QJsonValue &entry)
{
    return entry.isObject() && entry.toObject().value(u"unlinked"_s) == QJsonValue(true);
}

std::optional<AppleRef> decodeRef(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const auto ref = readRecord<AppleRef>(value);
    if (!ref)
        return std::nullopt;
    const QString id = ref->localId.value_or(ref->externalId.value_or(QString()));
    if (id.isEmpty())
        return std::nullopt;
    return *ref;
}

AppState apply(AppState state, const QJsonObject &tree, const QJsonObject &previousTree)
{
    const QJsonObject current = refs(tree);
    QSet<QString> ids;
    for (const QString &key : current.keys())
        ids.insert(key);
    for (const QString &key : refs(previousTree).keys())
        ids.insert(key);
    if (ids.isEmpty())
        return state;

    QHash<QString, QJsonObject> rawTasks;
    for (const QJsonValue &value : tree.value(u"data"_s).toObject().value(u"tasks"_s).toArray()) {
        const QJsonObject task = value.toObject();
        const QJsonValue id = task.value(u"id"_s);
        if (id.isString() && ids.contains(id.toString()) && !rawTasks.contains(id.toString()))
            rawTasks.insert(id.toString(), task);
    }

    for (qsizetype i = 0; i < state.data.tasks.size(); ++i) {
        const WorkTask &task = state.data.tasks.at(i);
        if (!ids.contains(task.id))
            continue;
        const QJsonValue entry = current.value(task.id);
        std::optional<AppleRef> link;
        if (isUnlinked(entry)) {
            link = AppleRef{};
            link->unlinked = true;
        } else {
            link = decodeRef(entry);
            if (!link)
                link = decodeRef(rawTasks.value(task.id).value(u"appleRef"_s));
        }
        if (link != task.appleRef) {
            WorkTask changed = task;
            changed.appleRef = link;
            state.data.tasks.replace(i, std::move(changed));
        }
    }
    return state;
}

} // namespace vuvodozu::LocalReminderRefs
