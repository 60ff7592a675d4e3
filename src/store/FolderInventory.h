#pragma once

// What a folder still holds, read before it is deleted or emptied: the rows
// that block deleting it, the rows it only lists while they live in other
// folders, the number of files in its file library, and a short token that
// changes whenever any of that changes (a later delete is refused when the
// token handed out no longer matches). Reads only.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace vuvodozu {

struct FolderInventory
{
    struct Entry
    {
        QString list; // data list, folder content key, or "folder"
        QString id;
        std::optional<QString> title;
        std::optional<QString> status;
        QString via; // "marfoldId", "taskIds", "folder", "link", "field:notes", ...

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    QString folder;
    QString name;
    QList<Entry> blocking;
    QList<Entry> listedElsewhere;
    qint64 libraryFiles = 0;
    QString token; // 24 lower-case hex characters

    // None when data "vuvodozu" holds no folder with this id. The library is
    // filesRoot joined with the folder's name made safe; no root counts 0.
    static std::optional<FolderInventory> make(const QString &marfoldId, const QJsonObject &data,
                                               const std::optional<QString> &filesRoot = std::nullopt);
};

// The first non-empty text of "title", "name", "label", "subject",
// "summary", "text", cut to 160 characters.
std::optional<QString> recordDisplayTitle(const QJsonObject &record);
// False for absent, null, blank texts and empty arrays or objects.
bool isMeaningfulValue(const QJsonValue &value);

} // namespace vuvodozu
