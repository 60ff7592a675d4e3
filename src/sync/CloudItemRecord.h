#pragma once

// The cloud's copy of one synced thing and the ledger's view of one zone:
// the plain values the home-zone functions read and write. The sync engine
// saves and fetches them; nothing here talks to a server.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace vuvodozu {

enum class CloudRecordKind { item, marfold, member };

struct CloudItemRecord
{
    CloudRecordKind kind = CloudRecordKind::item;
    QString recordName;
    QString list;   // the section, "settings", or "marfold." + a folder's own list
    QString itemId;
    QByteArray json; // the item's object, compact with sorted keys
    std::optional<QByteArray> orders;
    QDateTime updatedAt;
    QString updatedBy;
    bool deleted = false;
    // A deletion that only means the item went to another zone.
    bool moved = false;

    friend bool operator==(const CloudItemRecord &, const CloudItemRecord &) = default;
};

// The ledger's state of one zone, as far as the home-zone functions read it.
struct CloudShareZoneState
{
    enum class Scope { owned, joined };

    QString marfoldId; // "~home" for the home zone
    QString zoneName;
    QString ownerName;
    Scope scope = Scope::owned;
    std::optional<bool> shared; // unknown until the share has been looked at

    friend bool operator==(const CloudShareZoneState &, const CloudShareZoneState &) = default;
};

// "i-" and 32 lowercase hex digits: the first 16 bytes of the SHA-256 of the
// label's UTF-8, a NUL and the id's UTF-8. Stable across devices, so the
// same item always lands on the same record; never fails.
QString recordNameDigest(const QString &label, const QString &id);

// The record name of an item of a list: the digest of the list and the id.
QString itemRecordName(const QString &list, const QString &itemId);

} // namespace vuvodozu
