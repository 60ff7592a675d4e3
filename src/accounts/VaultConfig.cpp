#include "accounts/VaultConfig.h"

#include "accounts/DataVault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vuvodozu {

std::optional<QUuid> parseVaultKeyID(const QString &text)
{
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    if (id.isNull())
        return std::nullopt;
    return id;
}

namespace {

const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

std::optional<QByteArray> base64(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

bool isWholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    return std::isfinite(number) && number == std::floor(number) && std::abs(number) < 9.0e15;
}

} // namespace

double referenceSeconds(const QDateTime &time)
{
    return double(referenceDate().msecsTo(time)) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds)
{
    return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

std::optional<VaultConfig> VaultConfig::fromJson(const QJsonObject &object)
{
    VaultConfig config;
    const QJsonValue version = object.value(u"version"_s);
    const QJsonValue keyID = object.value(u"keyID"_s);
    const QJsonValue createdAt = object.value(u"createdAt"_s);
    if (!isWholeNumber(version) || !keyID.isString() || !createdAt.isDouble()
        || !std::isfinite(createdAt.toDouble()))
        return std::nullopt;
    config.version = qint64(version.toDouble());
    config.keyID = keyID.toString();
    config.createdAt = fromReferenceSeconds(createdAt.toDouble());
    const auto check = base64(object.value(u"check"_s));
    if (!check)
        return std::nullopt;
    config.check = *check;

    // Optional fields: absent or null means none; any other type fails.
    const QJsonValue automatic = object.value(u"automatic"_s);
    if (!automatic.isUndefined() && !automatic.isNull()) {
        if (!automatic.isBool())
            return std::nullopt;
        config.automatic = automatic.toBool();
    }
    const QJsonValue wrapped = object.value(u"wrapped"_s);
    if (!wrapped.isUndefined() && !wrapped.isNull()) {
        const auto bytes = base64(wrapped);
        if (!bytes)
            return std::nullopt;
        config.wrapped = *bytes;
    }
    return config;
}

QJsonObject VaultConfig::toJson() const
{
    QJsonObject object{
        {u"version"_s, version},
        {u"keyID"_s, keyID},
        {u"createdAt"_s, referenceSeconds(createdAt)},
        {u"check"_s, QString::fromLatin1(check.toBase64())},
    };
    if (automatic)
        object.insert(u"automatic"_s, *automatic);
    if (wrapped)
        object.insert(u"wrapped"_s, QString::fromLatin1(wrapped->toBase64()));
    return object;
}

std::optional<VaultConfig> VaultConfig::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

QByteArray VaultConfig::encode() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

VaultConfigFile VaultConfigFile::read(const QString &folder)
{
    const QFileInfo info(QDir(folder).filePath(QString::fromLatin1(DataVault::kConfigName)));
    // A dangling link counts as there: it is not a folder without encryption.
    if (!info.exists() && !info.isSymLink())
        return {};
    QFile file(info.filePath());
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return {State::unreadable, std::nullopt};
    auto config = VaultConfig::decode(file.readAll());
    if (!config || file.error() != QFileDevice::NoError)
        return {State::unreadable, std::nullopt};
    return {State::present, std::move(config)};
}

QByteArray vaultOffMarker()
{
    return QByteArrayLiteral("{\"off\":true}");
}

} // namespace vuvodozu
