#include "store/FolderDuplicate.h"

#include "platform/DocumentStorage.h"
#include "store/RecordReferences.h"
#include "store/Store.h"

#include <QJsonArray>

#include <memory>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kFolders = u"vuvodozu"_s;
const QString kFolderGone = u"That folder is gone."_s;
constexpr qsizetype kCopyUndoLimit = 262144;

bool hasObjectWithId(const QJsonArray &array)
{
    for (const QJsonValue &element : array) {
        if (element.isObject() && element.toObject().contains(u"id"_s))
            return true;
    }
    return false;
}

QString prefixOf(const QString &id, const QString &key)
{
    for (const QString &segment : id.split(u'-')) {
        if (!segment.isEmpty())
            return segment;
    }
    return key;
}

QJsonArray renewed(const QJsonArray &array, const QString &key, const std::function<QString(QStringView)> &newID)
{
    static const QStringList kTies{u"taskId"_s,  u"eventId"_s,     u"costId"_s,
                                   u"paperId"_s, u"attachments"_s, u"threadId"_s};
    QJsonArray out;
    for (const QJsonValue &element : array) {
        if (!element.isObject()) {
            out.append(element);
            continue;
        }
        QJsonObject object = element.toObject();
        const QJsonValue id = object.value(u"id"_s);
        if (id.isString())
            object.insert(u"id"_s, newID(prefixOf(id.toString(), key)));
        for (const QString &tie : kTies)
            object.remove(tie);
        out.append(object);
    }
    return out;
}

} // namespace

QJsonObject marfoldCopyRecord(const QJsonObject &marfold, const QString &newId, const QString &copyName,
                              const std::function<QString(QStringView prefix)> &newID)
{
    // A copy is never a second space of the same project, nor carved from
    // what the source was carved from.
    static const QStringList kDropped{u"workspace"_s, u"linkedConversations"_s, u"sync"_s,        u"paperId"_s,
                                      u"trash"_s,     u"shared"_s,              u"projectSpace"_s, u"carvedFrom"_s};
    static const QStringList kEmptied{u"taskIds"_s, u"costIds"_s, u"eventIds"_s};
    QJsonObject copy;
    for (auto it = marfold.begin(); it != marfold.end(); ++it) {
        const QString key = it.key();
        if (kDropped.contains(key))
            continue;
        if (kEmptied.contains(key)) {
            copy.insert(key, QJsonArray());
            continue;
        }
        const QJsonValue value = it.value();
        if (value.isArray() && hasObjectWithId(value.toArray()))
            copy.insert(key, renewed(value.toArray(), key, newID));
        else
            copy.insert(key, value);
    }
    copy.insert(u"id"_s, newId);
    copy.insert(u"name"_s, copyName);
    copy.insert(u"origin"_s, u"manual"_s);
    return copy;
}

QString marfoldCopyName(const Store &store, const QString &name)
{
    const auto taken = [&store](const QString &candidate) {
        const QString key = folderNameKey(safeFolderName(candidate));
        for (const Marfold &marfold : store.vuvodozu()) {
            if (folderNameKey(safeFolderName(marfold.name)) == key)
                return true;
        }
        return false;
    };
    QString candidate = name + u" Copy"_s;
    for (int counter = 2; taken(candidate); ++counter)
        candidate = name + u" Copy "_s + QString::number(counter);
    return candidate;
}

DuplicateOutcome duplicateMarfold(Store &store, const QString &marfoldId)
{
    const auto raw = store.currentRecord(kFolders, marfoldId);
    const auto typed = store.marfold(marfoldId);
    if (!raw || !typed)
        return {std::nullopt, kFolderGone};

    const QString newId = store.newID(u"marfold");
    // The copy is a new folder of its own; the gate decides about it, not
    // about the source, which is only read.
    if (auto refusal = store.editRefusal(newId))
        return {std::nullopt, refusal};
    const QString copyName = marfoldCopyName(store, typed->name);
    const QJsonObject copy =
        marfoldCopyRecord(*raw, newId, copyName, [&store](QStringView prefix) { return store.newID(prefix); });

    auto inserted = std::make_shared<bool>(false);
    const QString summary = u"Duplicated folder: "_s + typed->name + u" → "_s + copyName;
    const bool kept = store.tryChange([&store, marfoldId, newId, copy, summary, inserted](QJsonObject &tree) {
        *inserted = false;
        const QJsonValue dataValue = tree.value(u"data"_s);
        const QJsonValue foldersValue = dataValue.toObject().value(kFolders);
        if (!dataValue.isObject() || !foldersValue.isArray())
            return;
        QJsonArray folders = foldersValue.toArray();
        const qsizetype index = RecordReferences::indexOfId(folders, marfoldId);
        if (index < 0)
            return;
        folders.insert(index + 1, copy);
        QJsonObject data = dataValue.toObject();
        data.insert(kFolders, folders);
        const QJsonObject undo{{u"how"_s, u"created"_s}, {u"list"_s, kFolders}, {u"id"_s, newId}, {u"after"_s, copy}};
        store.makeAuditEntry(summary, std::nullopt, u"marfold"_s, newId, undo, kCopyUndoLimit, true, data);
        tree.insert(u"data"_s, data);
        *inserted = true;
    });
    if (!kept || !*inserted)
        return {std::nullopt, u"The copy couldn’t be written."_s};
    return {newId, std::nullopt};
}

} // namespace vuvodozu
