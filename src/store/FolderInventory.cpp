#include "store/FolderInventory.h"

#include "platform/DocumentStorage.h"
#include "platform/Sha256.h"
#include "store/JsonDocumentWriter.h"
#include "store/RecordReferences.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QStringList kContentKeys{u"workspace"_s, u"documents"_s, u"contacts"_s, u"accounts"_s,
                               u"apps"_s,      u"webLinks"_s,  u"links"_s,    u"practical"_s,
                               u"places"_s,    u"facts"_s,     u"dates"_s,    u"linkedConversations"_s,
                               u"notes"_s};

const QSet<QString> kStructuralKeys{
    u"id"_s,        u"name"_s,      u"subtitle"_s,    u"category"_s,        u"summary"_s,      u"status"_s,
    u"tint"_s,      u"cover"_s,     u"folderStyle"_s, u"folderIcon"_s,      u"sections"_s,     u"toolbar"_s,
    u"createdAt"_s, u"updatedAt"_s, u"createdBy"_s,   u"order"_s,           u"icon"_s,         u"color"_s,
    u"kind"_s,      u"storage"_s,   u"encryption"_s,  u"extraEncryption"_s, u"share"_s,        u"sharing"_s,
    u"shareZone"_s, u"zone"_s,      u"cloud"_s,       u"pinned"_s,          u"collapsed"_s,    u"sort"_s,
    u"view"_s,      u"views"_s,     u"layout"_s,      u"origin"_s,          u"projectSpace"_s, u"carvedFrom"_s};

struct IdList
{
    QString idsKey;
    QString listKey;
};
const IdList kIdLists[] = {{u"taskIds"_s, u"tasks"_s}, {u"eventIds"_s, u"events"_s}, {u"costIds"_s, u"costs"_s}};

using RecordReferences::textOf;

bool recordHasID(const QJsonObject &record, const QString &id)
{
    const QJsonValue value = record.value(u"id"_s);
    return value.isString() && value.toString() == id;
}

std::optional<QJsonObject> firstWithID(const QJsonArray &records, const QString &id)
{
    for (const QJsonValue &record : records)
        if (record.isObject() && recordHasID(record.toObject(), id))
            return record.toObject();
    return std::nullopt;
}

bool folderExists(const QJsonArray &folders, const QString &id)
{
    return firstWithID(folders, id).has_value();
}

// The project a project reference points at; a reference without an id
// text finds the first project without one.
std::optional<QJsonObject> projectOf(const QJsonObject &reference, const QJsonArray &projects)
{
    const auto projectId = textOf(reference, "projectId"_L1);
    for (const QJsonValue &value : projects) {
        if (!value.isObject())
            continue;
        const QJsonObject project = value.toObject();
        const QJsonValue id = project.value(u"id"_s);
        if (projectId ? (id.isString() && id.toString() == *projectId) : !id.isString())
            return project;
    }
    return std::nullopt;
}

// Regular files below the folder, not counting hidden entries and never
// following links out of it.
qint64 countFiles(const QString &path)
{
    const QDir dir(path);
    qint64 count = 0;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().startsWith(u'.'))
            continue;
        if (entry.isDir())
            count += countFiles(entry.filePath());
        else if (entry.isFile())
            ++count;
    }
    return count;
}

QString tokenOf(const FolderInventory &inventory, const QJsonObject &folder)
{
    QStringList lines;
    for (const QList<FolderInventory::Entry> *rows : {&inventory.blocking, &inventory.listedElsewhere})
        for (const FolderInventory::Entry &row : *rows)
            lines.append(row.list + u'|' + row.id + u'|' + row.via + u'|' + row.status.value_or(QString()));
    std::sort(lines.begin(), lines.end());
    QString text = lines.join(u'\n');
    text += u"\n#"_s + inventory.folder + u'|' + inventory.name + u'|' + QString::number(inventory.libraryFiles);
    if (const auto json = writeCompactJson(folder))
        text += u'\n' + QString::fromLatin1(json->toBase64());
    return QString::fromLatin1(sha256(text.toUtf8()).left(12).toHex());
}

} // namespace

std::optional<QString> recordDisplayTitle(const QJsonObject &record)
{
    for (const QString &key : {u"title"_s, u"name"_s, u"label"_s, u"subject"_s, u"summary"_s, u"text"_s}) {
        const QJsonValue value = record.value(key);
        if (value.isString() && !value.toString().isEmpty())
            return value.toString().left(160);
    }
    return std::nullopt;
}

bool isMeaningfulValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return false;
    case QJsonValue::String:
        return !value.toString().trimmed().isEmpty();
    case QJsonValue::Array:
        return !value.toArray().isEmpty();
    case QJsonValue::Object:
        return !value.toObject().isEmpty();
    case QJsonValue::Bool:
    case QJsonValue::Double:
        return true;
    }
    return true;
}

std::optional<FolderInventory> FolderInventory::make(const QString &marfoldId, const QJsonObject &data,
                                                     const std::optional<QString> &filesRoot)
{
    const QJsonArray folders = data.value(u"vuvodozu"_s).toArray();
    const auto found = firstWithID(folders, marfoldId);
    if (!found)
        return std::nullopt;
    const QJsonObject &folder = *found;

    FolderInventory inventory;
    inventory.folder = marfoldId;
    inventory.name = textOf(folder, "name"_L1).value_or(u"Folder"_s);

    // Records filed in the folder, over every list in key order.
    QHash<QString, QSet<QString>> seen;
    const QJsonArray projects = data.value(u"projects"_s).toArray();
    for (auto it = data.begin(); it != data.end(); ++it) {
        const QString &list = it.key();
        if (list == u"vuvodozu"_s || list == u"audit"_s || list == u"trash"_s || !it.value().isArray())
            continue;
        for (const QJsonValue &value : it.value().toArray()) {
            if (!value.isObject())
                continue;
            const QJsonObject record = value.toObject();
            const auto id = textOf(record, "id"_L1);
            if (!id)
                continue;
            QString via;
            if (textOf(record, "marfoldId"_L1) == marfoldId)
                via = u"marfoldId"_s;
            else if (record.value(u"marfoldIds"_s).toArray().contains(QJsonValue(marfoldId)))
                via = u"marfoldIds"_s;
            else
                continue;
            seen[list].insert(*id);
            if (list == u"projectRefs"_s) {
                const auto project = projectOf(record, projects);
                if (!project) {
                    inventory.listedElsewhere.append(
                        {list, *id, std::nullopt, std::nullopt, u"link to a deleted project"_s});
                    continue;
                }
                if (textOf(*project, "marfoldId"_L1) != marfoldId) {
                    inventory.listedElsewhere.append(
                        {list, *id, recordDisplayTitle(*project), std::nullopt, u"link"_s});
                    continue;
                }
            }
            inventory.blocking.append({list, *id, recordDisplayTitle(record), textOf(record, "status"_L1), via});
        }
    }

    // Records the folder lists by id.
    for (const IdList &pair : kIdLists) {
        const QJsonArray records = data.value(pair.listKey).toArray();
        for (const QJsonValue &value : folder.value(pair.idsKey).toArray()) {
            if (!value.isString() || seen.value(pair.listKey).contains(value.toString()))
                continue;
            const auto record = firstWithID(records, value.toString());
            if (!record)
                continue;
            const auto home = textOf(*record, "marfoldId"_L1);
            Entry entry{pair.listKey, value.toString(), recordDisplayTitle(*record), textOf(*record, "status"_L1),
                        pair.idsKey};
            if (home && *home != marfoldId && folderExists(folders, *home))
                inventory.listedElsewhere.append(entry);
            else
                inventory.blocking.append(entry);
        }
    }

    // Content kept inside the folder record.
    for (const QString &key : kContentKeys) {
        const QJsonValue value = folder.value(key);
        if (!isMeaningfulValue(value))
            continue;
        if (value.isArray()) {
            // Elements that are not objects are not content rows.
            const QJsonArray elements = value.toArray();
            for (qsizetype i = 0; i < elements.size(); ++i) {
                if (!elements.at(i).isObject())
                    continue;
                const QJsonObject element = elements.at(i).toObject();
                const QString id = textOf(element, "id"_L1).value_or(key + u'-' + QString::number(i));
                const auto title = key == u"accounts"_s ? std::nullopt : recordDisplayTitle(element);
                inventory.blocking.append({key, id, title, textOf(element, "status"_L1), u"folder"_s});
            }
            continue;
        }
        inventory.blocking.append({key, key, std::nullopt, std::nullopt, u"field:"_s + key});
    }

    // Anything else the folder carries that is not about the folder itself.
    for (auto it = folder.begin(); it != folder.end(); ++it) {
        const QString &key = it.key();
        if (kStructuralKeys.contains(key) || kContentKeys.contains(key) || key == u"taskIds"_s || key == u"eventIds"_s
            || key == u"costIds"_s || !isMeaningfulValue(it.value()))
            continue;
        inventory.blocking.append({u"folder"_s, key, std::nullopt, std::nullopt, u"field:"_s + key});
    }

    if (filesRoot) {
        // A name with nothing usable left would be the root itself, which
        // holds every folder's library: such a folder has no library.
        const QString safe = safeFolderName(inventory.name);
        if (!safe.isEmpty())
            inventory.libraryFiles = countFiles(QDir(*filesRoot).filePath(safe));
    }
    inventory.token = tokenOf(inventory, folder);
    return inventory;
}

} // namespace vuvodozu
