#pragma once

// Redo of a grouped folder-structure change (several folders or records moved
// as one). No change groups are written yet, so nothing is ever captured and
// a redo has nothing to apply.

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
    // One change-log entry of the group.
    struct Entry
    {
        QString summary;
        std::optional<EntryTarget> target;
        QJsonObject payload;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // A record as it stood, with its place in its list.
    struct Snapshot
    {
        std::optional<QJsonObject> record;
        std::optional<qint64> position;
        friend bool operator==(const Snapshot &, const Snapshot &) = default;
    };

    // Snapshots by list name, then record id.
    using Snapshots = QMap<QString, QMap<QString, Snapshot>>;

    QList<Entry> entries;
    bool grouped = false;
    Snapshots done;
    Snapshots undone;

    // The group the entry belongs to, taken before it is undone; nothing
    // when the entry belongs to no group.
    static std::optional<StructureRedo> capture(const QString &entryId, const Store &store);
    // After the group was undone: remembers what the undo left.
    static void noteUndone(StructureRedo &group, const Store &store);
    // Redoes the group as one store edit: nothing when done, else the sentence.
    [[nodiscard]] static std::optional<QString> redo(const StructureRedo &group, Store &store);

    friend bool operator==(const StructureRedo &, const StructureRedo &) = default;
};

} // namespace vuvodozu
