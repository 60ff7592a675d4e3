#pragma once

// The Trash: kept copies of deleted tasks, Spaces, workspace items and
// contacts in data "trash", newest first, so they can be put back. Every
// change happens inside a store edit, so it is saved and undone with the
// deletion it belongs to.
//
// A missing "trash" or one of another form counts as empty. Removing the last
// entry removes the key; adding always writes the array. Elements without a
// string "id", "kind" or "itemId" are never listed and are left in place by
// everything but emptying the Trash.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <utility>

namespace vuvodozu {

class Store;

// The read-only view of one kept item.
struct TrashEntry
{
    QString id;
    QString kind;
    QString title;                   // "Untitled" when absent or not a text
    QString itemID;
    QDateTime deletedAt;             // the distant past when absent or unreadable
    std::optional<QString> folder;
    std::optional<QString> itemKind;
    std::optional<qint64> keepCap;   // "keepDays", when a whole number

    // None when "id", "kind" or "itemId" is not a text.
    static std::optional<TrashEntry> fromRaw(const QJsonValue &value);

    friend bool operator==(const TrashEntry &, const TrashEntry &) = default;
};

// The list a kind of kept record comes from and back: "task" / "tasks",
// "marfold" / "vuvodozu", "workspace" / "workspace". None for anything else.
std::optional<QString> trashListOfKind(QStringView kind);
std::optional<QString> trashKindOfList(QStringView list);

// ---- From inside an edit, on the edit's copy of "data" ---------------------

// Keeps the workspace item `itemId` and everything removed with it, each with
// the index it had in the Space's "workspace" before the removal. Replaces an
// older entry of the same item. Nothing when no removed node is the item.
void trashWorkspaceItem(Store &store, QJsonObject &data, const QString &marfoldId,
                        const std::optional<QString> &marfoldName, const QString &itemId,
                        const QList<std::pair<qint64, QJsonObject>> &removed, const QDateTime &deletedAt);

// Keeps a deleted task or Space with the back-references its deletion
// removed. Nothing for an empty record, one without a text "id", or a kind
// that is not kept.
void trashRecord(Store &store, QJsonObject &data, const QString &kind, const QString &title,
                 const QJsonObject &record, const QJsonArray &refs, std::optional<qint64> position,
                 const std::optional<QString> &folder, const QDateTime &deletedAt);

// Redoing a deletion: puts back the very entry its undo took out when it
// matches the record, else keeps the record afresh as deleted `now`.
void retrashRecord(Store &store, QJsonObject &data, const QString &list, const QJsonObject &record,
                   const QJsonArray &refs, std::optional<qint64> position,
                   const std::optional<QJsonObject> &kept, const QDateTime &now);

// Forgets the kept copies of the item `id` of `list`, once that item is back
// in its list. Nothing to forget changes nothing.
void dropTrashEntries(QJsonObject &data, QStringView list, QStringView id);

// ---- Listing ---------------------------------------------------------------

// Newest first; equal times keep their stored order.
QList<TrashEntry> trashEntries(const QJsonObject &data);
QList<TrashEntry> trashEntries(const Store &store);

// The symbol name and the label the Trash pane shows for an entry.
QString trashSymbol(const TrashEntry &entry);
QString trashLabel(const TrashEntry &entry);

// ---- Putting back ----------------------------------------------------------

// The people service puts back contact entries; the answer is its refusal.
using ContactPutBack = std::function<std::optional<QString>(Store &store, const QString &entryId)>;

// Puts the entry's item back where it was, with its references, and logs it.
// Absent means done; otherwise the sentence to show, and nothing changed.
[[nodiscard]] std::optional<QString> restoreFromTrash(const QString &entryId, Store &store,
                                                      const ContactPutBack &putBackContact);
// The Trash pane's "Put Back": the same as one undoable step.
[[nodiscard]] std::optional<QString> putBack(const QString &entryId, Store &store,
                                             const ContactPutBack &putBackContact);

// ---- Retention ---------------------------------------------------------------

// Days an item stays: the stored whole number when 0 or more, else 90.
// 0: the setting alone removes nothing.
qint64 trashKeepDays(const Store &store);
// Negative days are stored as 0.
void setTrashKeepDays(qint64 days, Store &store);

// The days one entry stays under the setting and its own cap; below 1 it
// stays until removed by hand.
qint64 effectiveTrashDays(std::optional<qint64> cap, qint64 setting);
// deletedAt plus the effective days in the user's calendar; none when the
// entry stays until removed by hand.
std::optional<QDateTime> trashRemovalDate(const TrashEntry &entry, qint64 setting);
// Whether a kept item is due at `now`; an unreadable "deletedAt" never is.
bool isTrashItemExpired(const QJsonObject &item, qint64 setting, const QDateTime &now);

// Removes the kept items that pass the test, for good: the change-log entries
// that could bring one back lose their undo record. The removed items go to
// `purgeFiles` afterwards (when given). Gives how many were removed.
qsizetype deleteFromTrash(const std::function<bool(const QJsonObject &item)> &test, Store &store,
                          const std::function<void(const QJsonArray &removed)> &purgeFiles = {});

// Removes every expired item; none when the Trash is empty (nothing written).
std::optional<qsizetype> purgeExpiredTrash(const QDateTime &now, Store &store,
                                           const std::function<void(const QJsonArray &removed)> &purgeFiles = {});

} // namespace vuvodozu
