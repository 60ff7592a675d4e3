#pragma once

// Logins of a folder that are shared with its members travel through the
// folder's shared cloud zone, one record of type "MarfoldCredential" each,
// with the secrets in the record's encrypted values. This file holds the
// record forms, their stable names, the reading of a record, the plan of what
// to push for one folder and the per-record shadow the merge uses. The sync
// engine decides when to push and pull.

#include "accounts/FolderLogins.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace vuvodozu {

struct W9VaultSecrets
{
    QString label;
    QString username;
    QString password;
    QString note;
    QString url;

    bool operator==(const W9VaultSecrets &) const = default;
    // Always "W9VaultSecrets(‹redacted›)".
    QString description() const;
};

// The fields of one cloud record, as the cloud's record class offers them.
class W9VaultFields
{
public:
    virtual ~W9VaultFields();
    virtual QString recordType() const = 0;
    virtual QString recordName() const = 0;
    // No value removes the field.
    virtual void setText(const QString &field, const std::optional<QString> &value) = 0;
    virtual void setFlag(const QString &field, bool value) = 0; // stored as 1 or 0
    virtual void setDate(const QString &field, const QDateTime &value) = 0;
    virtual std::optional<QString> text(const QString &field) const = 0;
    virtual std::optional<QDateTime> date(const QString &field) const = 0;
    // An integer other than 0 is true; absent is false.
    virtual bool flag(const QString &field) const = 0;
    virtual void setEncryptedText(const QString &field, const std::optional<QString> &value) = 0;
    virtual std::optional<QString> encryptedText(const QString &field) const = 0;
};

struct W9VaultShadow
{
    QString credentialId;
    QString app;
    QDateTime updatedAt;
    bool deleted = false;
    std::optional<QByteArray> systemFields; // the record's archived system fields

    bool operator==(const W9VaultShadow &) const = default;

    static std::optional<W9VaultShadow> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

struct W9VaultRecord
{
    QString recordName;
    QString credentialId;
    QString marfoldId;
    QString app;
    QDateTime updatedAt;            // for a deletion marker, when it was deleted
    std::optional<QString> updatedBy; // the pushing participant
    bool deleted = false;
    std::optional<W9VaultSecrets> secrets; // none on deletion markers

    bool operator==(const W9VaultRecord &) const = default;

    static constexpr const char *kRecordType = "MarfoldCredential";

    // "v-" and 32 lowercase hex digits; depends on the login id alone.
    static QString recordNameFor(const QString &credentialId);
    static W9VaultRecord make(const W9SrcCredential &login, const std::optional<QString> &updatedBy);
    // None for another record type, or without a credential or folder id.
    static std::optional<W9VaultRecord> read(const W9VaultFields &fields);
    // Puts this record's fields onto a cloud record; a deletion marker
    // carries no encrypted values.
    void writeTo(W9VaultFields &fields) const;

    // The records to save for one folder; see the .cpp for the rules.
    static QList<W9VaultRecord> plan(const QList<W9SrcCredential> &logins,
                                     const QMap<QString, W9VaultShadow> &shadows, const QString &folderId,
                                     bool sharingOn, bool mayPush, const std::optional<QString> &updatedBy,
                                     const QDateTime &now);
};

// The keyring side of sync: list a folder's logins, write one unchanged,
// remove one.
class W9VaultKeychain
{
public:
    virtual ~W9VaultKeychain();
    virtual QList<W9SrcCredential> folderLogins(const QString &marfold) = 0;
    virtual bool put(const W9SrcCredential &login) = 0;
    virtual bool remove(const W9SrcCredential &login) = 0;
};

class W9VaultLiveKeychain final : public W9VaultKeychain
{
public:
    QList<W9SrcCredential> folderLogins(const QString &marfold) override;
    bool put(const W9SrcCredential &login) override;
    bool remove(const W9SrcCredential &login) override;
};

// One folder's shared cloud zone as the sync engine sees it. The cloud
// service has no counterpart here yet; the memory zone stands in for it.
class W9VaultCloudZone
{
public:
    virtual ~W9VaultCloudZone();
    // A record to fill: the stored one under that name, or a new one.
    virtual std::unique_ptr<W9VaultFields> record(const QString &recordName) = 0;
    // False when the zone refused the record.
    virtual bool save(const W9VaultFields &record) = 0;
    virtual QList<std::shared_ptr<const W9VaultFields>> fetchAll() const = 0;
};

// A zone in memory. Encrypted values are sealed with a key of the zone, so
// what it stores never holds a secret in the clear.
class MemoryVaultCloudZone final : public W9VaultCloudZone
{
public:
    MemoryVaultCloudZone();
    ~MemoryVaultCloudZone() override;

    std::unique_ptr<W9VaultFields> record(const QString &recordName) override;
    bool save(const W9VaultFields &record) override;
    QList<std::shared_ptr<const W9VaultFields>> fetchAll() const override;

    // The stored bytes of an encrypted value, for checks that it is sealed.
    std::optional<QByteArray> sealedValue(const QString &recordName, const QString &field) const;

    class Record;

private:
    QByteArray m_key;
    QMap<QString, std::shared_ptr<Record>> m_records;
};

} // namespace vuvodozu
