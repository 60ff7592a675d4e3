#include "accounts/SharedFolderLogins.h"

#include "platform/Crypto.h"
#include "platform/SecureRandom.h"
#include "platform/Sha256.h"

#include <QSet>

#include <algorithm>

namespace vuvodozu {

namespace {

const QString kCredentialId = QStringLiteral("credentialId");
const QString kMarfoldId = QStringLiteral("marfoldId");
const QString kApp = QStringLiteral("app");
const QString kUpdatedAt = QStringLiteral("updatedAt");
const QString kUpdatedBy = QStringLiteral("updatedBy");
const QString kDeleted = QStringLiteral("deleted");
const QString kLabel = QStringLiteral("label");
const QString kUsername = QStringLiteral("username");
const QString kPassword = QStringLiteral("password");
const QString kNote = QStringLiteral("note");
const QString kUrl = QStringLiteral("url");

// The earliest time the platform can name; an absent date reads as it.
QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

} // namespace

QString W9VaultSecrets::description() const
{
    return QStringLiteral("W9VaultSecrets(\u2039redacted\u203A)");
}

W9VaultFields::~W9VaultFields() = default;
W9VaultKeychain::~W9VaultKeychain() = default;
W9VaultCloudZone::~W9VaultCloudZone() = default;

QString W9VaultRecord::recordNameFor(const QString &credentialId)
{
    QByteArray input = QByteArrayLiteral("credential");
    input.append('\0');
    input.append(credentialId.toUtf8());
    return QStringLiteral("v-") + QString::fromLatin1(sha256(input).left(16).toHex());
}

W9VaultRecord W9VaultRecord::make(const W9SrcCredential &login, const std::optional<QString> &updatedBy)
{
    return {recordNameFor(login.id),
            login.id,
            login.marfold,
            login.app,
            login.updatedAt,
            updatedBy,
            false,
            W9VaultSecrets{login.label, login.username, login.password, login.note, login.url}};
}

std::optional<W9VaultRecord> W9VaultRecord::read(const W9VaultFields &fields)
{
    if (fields.recordType() != QLatin1String(kRecordType))
        return std::nullopt;
    const auto credentialId = fields.text(kCredentialId);
    const auto marfoldId = fields.text(kMarfoldId);
    if (!credentialId || credentialId->isEmpty() || !marfoldId)
        return std::nullopt;
    W9VaultRecord record;
    record.recordName = fields.recordName();
    record.credentialId = *credentialId;
    record.marfoldId = *marfoldId;
    record.deleted = fields.flag(kDeleted);
    record.app = fields.text(kApp).value_or(QString());
    record.updatedAt = fields.date(kUpdatedAt).value_or(distantPast());
    record.updatedBy = fields.text(kUpdatedBy);
    if (!record.deleted) {
        const auto value = [&fields](const QString &field) { return fields.encryptedText(field).value_or(QString()); };
        record.secrets = W9VaultSecrets{value(kLabel), value(kUsername), value(kPassword), value(kNote), value(kUrl)};
    }
    return record;
}

void W9VaultRecord::writeTo(W9VaultFields &fields) const
{
    fields.setText(kCredentialId, credentialId);
    fields.setText(kMarfoldId, marfoldId);
    fields.setText(kApp, app);
    fields.setDate(kUpdatedAt, updatedAt);
    fields.setText(kUpdatedBy, updatedBy);
    fields.setFlag(kDeleted, deleted);
    const bool live = !deleted && secrets;
    fields.setEncryptedText(kLabel, live ? std::optional(secrets->label) : std::nullopt);
    fields.setEncryptedText(kUsername, live ? std::optional(secrets->username) : std::nullopt);
    fields.setEncryptedText(kPassword, live ? std::optional(secrets->password) : std::nullopt);
    fields.setEncryptedText(kNote, live ? std::optional(secrets->note) : std::nullopt);
    fields.setEncryptedText(kUrl, live ? std::optional(secrets->url) : std::nullopt);
}

// A viewer pushes nothing. Otherwise every shared, non-blank login of the
// folder (while sharing is on) goes out unless its shadow shows the cloud
// already has that very version; every shadow no live login claims any more
// becomes a deletion marker, once.
QList<W9VaultRecord> W9VaultRecord::plan(const QList<W9SrcCredential> &logins, const QMap<QString, W9VaultShadow> &shadows,
                                         const QString &folderId, bool sharingOn, bool mayPush,
                                         const std::optional<QString> &updatedBy, const QDateTime &now)
{
    QList<W9VaultRecord> records;
    if (!mayPush)
        return records;
    QList<W9SrcCredential> live;
    if (sharingOn) {
        for (const auto &login : logins) {
            if (login.marfold == folderId && login.shareWithMembers && !W9SrcCredential::isBlank(login))
                live.append(login);
        }
    }
    std::stable_sort(live.begin(), live.end(),
                     [](const W9SrcCredential &a, const W9SrcCredential &b) { return a.id < b.id; });
    QSet<QString> claimed;
    for (const auto &login : live) {
        const QString name = recordNameFor(login.id);
        claimed.insert(name);
        const auto shadow = shadows.constFind(name);
        if (shadow != shadows.cend() && !shadow->deleted && shadow->updatedAt == login.updatedAt)
            continue;
        records.append(make(login, updatedBy));
    }
    for (auto it = shadows.cbegin(); it != shadows.cend(); ++it) {
        if (claimed.contains(it.key()) || it->deleted)
            continue;
        records.append({recordNameFor(it->credentialId), it->credentialId, folderId, it->app, now, updatedBy, true,
                        std::nullopt});
    }
    return records;
}

std::optional<W9VaultShadow> W9VaultShadow::fromJson(const QJsonObject &object)
{
    const auto credentialId = object.value(QStringLiteral("credentialId"));
    const auto app = object.value(QStringLiteral("app"));
    const auto updatedAt = object.value(QStringLiteral("updatedAt"));
    const auto deleted = object.value(QStringLiteral("deleted"));
    if (!credentialId.isString() || !app.isString() || !updatedAt.isDouble() || !std::isfinite(updatedAt.toDouble())
        || !deleted.isBool())
        return std::nullopt;
    W9VaultShadow shadow{credentialId.toString(), app.toString(), W9SrcCredential::timeFromJson(updatedAt.toDouble()),
                         deleted.toBool(), std::nullopt};
    const auto systemFields = object.value(QStringLiteral("systemFields"));
    if (systemFields.isString()) {
        const auto decoded = QByteArray::fromBase64Encoding(systemFields.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        shadow.systemFields = *decoded;
    } else if (!systemFields.isUndefined() && !systemFields.isNull()) {
        return std::nullopt;
    }
    return shadow;
}

QJsonObject W9VaultShadow::toJson() const
{
    QJsonObject object{{QStringLiteral("credentialId"), credentialId},
                       {QStringLiteral("app"), app},
                       {QStringLiteral("updatedAt"), W9SrcCredential::timeToJson(updatedAt)},
                       {QStringLiteral("deleted"), deleted}};
    if (systemFields)
        object.insert(QStringLiteral("systemFields"), QString::fromLatin1(systemFields->toBase64()));
    return object;
}

QList<W9SrcCredential> W9VaultLiveKeychain::folderLogins(const QString &marfold)
{
    return W9SrcCredential::folderLogins(marfold);
}

bool W9VaultLiveKeychain::put(const W9SrcCredential &login)
{
    return W9SrcCredential::put(login);
}

bool W9VaultLiveKeychain::remove(const W9SrcCredential &login)
{
    return W9SrcCredential::removeStored(login);
}

class MemoryVaultCloudZone::Record final : public W9VaultFields
{
public:
    Record(QString name, QByteArray key)
        : m_name(std::move(name))
        , m_key(std::move(key))
    {
    }

    QString recordType() const override { return QString::fromLatin1(W9VaultRecord::kRecordType); }
    QString recordName() const override { return m_name; }
    void setText(const QString &field, const std::optional<QString> &value) override
    {
        if (value)
            m_fields.insert(field, *value);
        else
            m_fields.remove(field);
    }
    void setFlag(const QString &field, bool value) override { m_fields.insert(field, value ? 1 : 0); }
    void setDate(const QString &field, const QDateTime &value) override { m_fields.insert(field, value); }
    std::optional<QString> text(const QString &field) const override
    {
        const auto value = m_fields.value(field);
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        return value.toString();
    }
    std::optional<QDateTime> date(const QString &field) const override
    {
        const auto value = m_fields.value(field);
        if (value.typeId() != QMetaType::QDateTime)
            return std::nullopt;
        return value.toDateTime();
    }
    bool flag(const QString &field) const override
    {
        const auto value = m_fields.value(field);
        return value.typeId() == QMetaType::Int && value.toInt() != 0;
    }
    void setEncryptedText(const QString &field, const std::optional<QString> &value) override
    {
        if (!value) {
            m_sealed.remove(field);
            return;
        }
        // The field's name and record are bound in, so a value cannot be
        // moved to another field or record unnoticed.
        const auto sealed = AesGcm::seal(m_key, value->toUtf8(), associated(field));
        if (sealed)
            m_sealed.insert(field, *sealed);
        else
            m_sealed.remove(field);
    }
    std::optional<QString> encryptedText(const QString &field) const override
    {
        const auto found = m_sealed.constFind(field);
        if (found == m_sealed.cend())
            return std::nullopt;
        const auto plain = AesGcm::open(m_key, *found, associated(field));
        if (!plain)
            return std::nullopt;
        return QString::fromUtf8(*plain);
    }

    std::optional<QByteArray> sealedValue(const QString &field) const
    {
        const auto found = m_sealed.constFind(field);
        if (found == m_sealed.cend())
            return std::nullopt;
        return *found;
    }

private:
    QByteArray associated(const QString &field) const { return (m_name + QChar(0) + field).toUtf8(); }

    QString m_name;
    QByteArray m_key;
    QVariantMap m_fields;
    QMap<QString, QByteArray> m_sealed;
};

MemoryVaultCloudZone::MemoryVaultCloudZone()
    : m_key(secureRandomBytes(AesGcm::kKeySize))
{
}

MemoryVaultCloudZone::~MemoryVaultCloudZone()
{
    wipe(m_key);
}

std::unique_ptr<W9VaultFields> MemoryVaultCloudZone::record(const QString &recordName)
{
    if (const auto found = m_records.constFind(recordName); found != m_records.cend())
        return std::make_unique<Record>(**found);
    return std::make_unique<Record>(recordName, m_key);
}

bool MemoryVaultCloudZone::save(const W9VaultFields &record)
{
    const auto *ours = dynamic_cast<const Record *>(&record);
    if (!ours || m_key.isEmpty())
        return false;
    m_records.insert(ours->recordName(), std::make_shared<Record>(*ours));
    return true;
}

QList<std::shared_ptr<const W9VaultFields>> MemoryVaultCloudZone::fetchAll() const
{
    QList<std::shared_ptr<const W9VaultFields>> records;
    for (const auto &record : m_records)
        records.append(record);
    return records;
}

std::optional<QByteArray> MemoryVaultCloudZone::sealedValue(const QString &recordName, const QString &field) const
{
    const auto found = m_records.constFind(recordName);
    if (found == m_records.cend())
        return std::nullopt;
    return (*found)->sealedValue(field);
}

} // namespace vuvodozu
