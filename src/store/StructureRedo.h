#pragma once

// Redo of an undone folder-structure change, kept in memory on the window's
// redo stack only. Captured before the undo (each touched record as it was),
// completed after it (the same records as the undo left them), and redone
// only while every one of them is still as the undo left it, so a redo never
// overwrites a later change.

#include "store/EntryTarget.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace vuvodozu {

class Store;

struct StructureRedo
{
    // One change-log entry of the step.
    struct Entry
    {
        QString summary;
        std::optional<EntryTarget> target;
        QJsonObject payload; // the entry's undo record
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // A record of the document: the list it lives in and its id.
    struct Key
    {
        QString list;
        QString id;
        friend bool operator==(const Key &, const Key &) = default;
        friend bool operator<(const Key &first, const Key &second)
        {
            return first.list != second.list ? first.list < second.list : first.id < second.id;
        }
    };

    // A record as it stood, with its index; none (at 0) when it was not there.
    struct Snap
    {
        std::optional<QJsonObject> record;
        qint64 at = 0;
        friend bool operator==(const Snap &, const Snap &) = default;
    };

    QList<Entry> entries; // oldest first
    bool grouped = false;
    QMap<Key, Snap> done;   // before the undo
    QMap<Key, Snap> undone; // right after it

    // The step of the entry, taken before it is undone; none when the entry
    // is gone or undone, or a member has no undo record naming its record.
    static std::optional<StructureRedo> capture(const QString &entryId, const Store &store);
    // After the undo: remembers what it left.
    static void fillUndone(StructureRedo &redo, const Store &store);
    // Redoes the step as one store edit, renaming folders on disk again first
    // (only inside the folders root; the default one when none): nothing when
    // done, else the sentence, and then disk and document are as they were.
    [[nodiscard]] static std::optional<QString> redo(const StructureRedo &redo, Store &store,
                                                     const std::optional<QString> &foldersRoot = std::nullopt);

    friend bool operator==(const StructureRedo &, const StructureRedo &) = default;
};

} // namespace vuvodozu
