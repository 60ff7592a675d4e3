#include "store/StoreAreas.h"

#include "store/RawValues.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// Calls f with each key of the union of both objects' keys whose values are
// not deep-equal. f returns false to stop early.
template<typename F>
void forEachChangedKey(const QJsonObject &oldObject, const QJsonObject &newObject, F &&f)
{
    if (valuesEqual(oldObject, newObject))
        return;
    for (auto it = oldObject.constBegin(); it != oldObject.constEnd(); ++it) {
        const auto other = newObject.constFind(it.key());
        if (other != newObject.constEnd() && valuesDeepEqual(it.value(), other.value()))
            continue;
        if (!f(it.key()))
            return;
    }
    for (auto it = newObject.constBegin(); it != newObject.constEnd(); ++it) {
        if (oldObject.contains(it.key()))
            continue;
        if (!f(it.key()))
            return;
    }
}

int dataKeyAreas(const QString &key)
{
    if (key == "tasks"_L1)
        return StoreAreas::tasks;
    if (key == "mail"_L1)
        return StoreAreas::mail;
    if (key == "events"_L1 || key == "eventAnnotations"_L1)
        return StoreAreas::events;
    if (key == "costs"_L1 || key == "accounts"_L1)
        return StoreAreas::payments;
    if (key == "audit"_L1)
        return StoreAreas::history;
    return StoreAreas::other;
}

int folderKeyAreas(const QString &key)
{
    if (key == "workspace"_L1)
        return StoreAreas::workspace;
    if (key == "contacts"_L1)
        return StoreAreas::people;
    return StoreAreas::folders;
}

bool sameFolder(const QJsonValue &oldFolder, const QJsonValue &newFolder)
{
    if (!oldFolder.isObject() || !newFolder.isObject())
        return false;
    const QJsonValue oldId = oldFolder.toObject().value("id"_L1);
    const QJsonValue newId = newFolder.toObject().value("id"_L1);
    return oldId.isString() && newId.isString() && oldId.toString() == newId.toString();
}

} // namespace

int areasTouched(const QJsonObject &oldTree, const QJsonObject &newTree)
{
    int mask = 0;
    forEachChangedKey(oldTree, newTree, [&](const QString &key) {
        if (key == "settings"_L1)
            mask |= settingsAreas(oldTree.value(key), newTree.value(key));
        else if (key == "schemaVersion"_L1)
            mask |= StoreAreas::data;
        else if (key == "data"_L1)
            mask |= dataAreas(oldTree.value(key), newTree.value(key));
        else
            mask |= StoreAreas::other;
        return true;
    });
    return mask;
}

int settingsAreas(const QJsonValue &oldSettings, const QJsonValue &newSettings)
{
    if (!oldSettings.isObject() || !newSettings.isObject())
        return StoreAreas::settingsAndWindowState;
    int mask = 0;
    forEachChangedKey(oldSettings.toObject(), newSettings.toObject(), [&](const QString &key) {
        mask |= key == "shell"_L1 ? StoreAreas::windowState : StoreAreas::settings;
        // The links between tasks and their Reminders copies live in the settings.
        if (key == "reminderRefs"_L1)
            mask |= StoreAreas::tasks;
        return true;
    });
    return mask;
}

int dataAreas(const QJsonValue &oldData, const QJsonValue &newData)
{
    if (!oldData.isObject() || !newData.isObject())
        return StoreAreas::data;
    const QJsonObject oldObject = oldData.toObject();
    const QJsonObject newObject = newData.toObject();
    int mask = 0;
    forEachChangedKey(oldObject, newObject, [&](const QString &key) {
        if (key == "vuvodozu"_L1)
            mask |= marfoldAreas(oldObject.value(key), newObject.value(key));
        else
            mask |= dataKeyAreas(key);
        return true;
    });
    return mask;
}

int marfoldAreas(const QJsonValue &oldFolders, const QJsonValue &newFolders)
{
    if (!oldFolders.isArray() || !newFolders.isArray())
        return StoreAreas::wholeFolder;
    const QJsonArray oldList = oldFolders.toArray();
    const QJsonArray newList = newFolders.toArray();
    if (oldList.size() != newList.size())
        return StoreAreas::wholeFolder;
    int mask = 0;
    for (qsizetype i = 0; i < oldList.size(); ++i) {
        if (elementsEqual(oldList, i, newList, i))
            continue;
        const QJsonValue oldFolder = oldList.at(i);
        const QJsonValue newFolder = newList.at(i);
        // Only the very same stored record is skipped without a look inside.
        if (valuesEqual(oldFolder, newFolder))
            continue;
        if (!sameFolder(oldFolder, newFolder))
            return StoreAreas::wholeFolder;
        forEachChangedKey(oldFolder.toObject(), newFolder.toObject(), [&](const QString &key) {
            mask |= folderKeyAreas(key);
            return mask != StoreAreas::wholeFolder;
        });
        if (mask == StoreAreas::wholeFolder)
            return mask;
    }
    return mask;
}

std::optional<QSet<QString>> changedTopLevelKeys(const QJsonValue &oldValue, const QJsonValue &newValue)
{
    if (!oldValue.isObject() || !newValue.isObject())
        return std::nullopt;
    QSet<QString> keys;
    forEachChangedKey(oldValue.toObject(), newValue.toObject(), [&](const QString &key) {
        keys.insert(key);
        return true;
    });
    return keys;
}

} // namespace vuvodozu
