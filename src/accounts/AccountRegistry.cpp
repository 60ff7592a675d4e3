#include "accounts/AccountRegistry.h"

#include "platform/FileOps.h"
#include "platform/Keychain.h"
#include "platform/Sha256.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace vuvodozu {
namespace {

// Dates count seconds from 1 January 2001 00:00:00 UTC.
constexpr qint64 kReferenceEpochSeconds = 978307200;
constexpr qsizetype kFolderNameLength = 120;

const QStringList &keychainServicesToClaim()
{
    static const QStringList services{QStringLiteral("com.brasquent.vantrel.swiftui.connections"),
                                      QStringLiteral("com.brasquent.vantrel.swiftui.notion"),
                                      QStringLiteral("cz.ozrinvosgrave.vuvodozu.credentials")};
    return services;
}

// An optional text key: absent is fine, anything but a string is not.
bool readOptionalText(const QJsonObject &object, const QString &key, std::optional<QString> &out)
{
    const auto value = object.value(key);
    if (value.isUndefined())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

QJsonValue dateValue(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch() - kReferenceEpochSeconds * 1000) / 1000.0;
}

QDateTime dateFrom(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qRound64(seconds * 1000.0) + kReferenceEpochSeconds * 1000,
                                          Qt::UTC);
}

bool isKeptAscii(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
           c == u'_' || c == u'-';
}

bool ownedByOther(const W6AcctRegistry &registry, const QString &accountID, const QString &appleUser)
{
    const auto entry = registry.accounts.constFind(accountID);
    return entry != registry.accounts.cend() && entry->appleUser && *entry->appleUser != appleUser;
}

} // namespace

std::optional<W6AcctRegistry::Entry> W6AcctRegistry::Entry::fromJson(const QJsonObject &object)
{
    Entry entry;
    if (!readOptionalText(object, QStringLiteral("iCloudUser"), entry.iCloudUser) ||
        !readOptionalText(object, QStringLiteral("appleUser"), entry.appleUser))
        return std::nullopt;
    const auto created = object.value(QStringLiteral("created"));
    if (!created.isUndefined()) {
        if (!created.isDouble())
            return std::nullopt;
        entry.created = dateFrom(created.toDouble());
    }
    return entry;
}

QJsonObject W6AcctRegistry::Entry::toJson() const
{
    QJsonObject object;
    if (iCloudUser)
        object.insert(QStringLiteral("iCloudUser"), *iCloudUser);
    if (created)
        object.insert(QStringLiteral("created"), dateValue(*created));
    if (appleUser)
        object.insert(QStringLiteral("appleUser"), *appleUser);
    return object;
}

std::optional<W6AcctRegistry> W6AcctRegistry::fromJson(const QJsonObject &object)
{
    W6AcctRegistry registry;
    if (!readOptionalText(object, QStringLiteral("claim"), registry.claim) ||
        !readOptionalText(object, QStringLiteral("keychainClaimed"), registry.keychainClaimed))
        return std::nullopt;
    const auto accounts = object.value(QStringLiteral("accounts"));
    if (accounts.isUndefined())
        return registry;
    if (!accounts.isObject())
        return std::nullopt;
    const QJsonObject entries = accounts.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        auto entry = Entry::fromJson(it.value().toObject());
        if (!entry)
            return std::nullopt;
        registry.accounts.insert(it.key(), *entry);
    }
    return registry;
}

QJsonObject W6AcctRegistry::toJson() const
{
    QJsonObject entries;
    for (auto it = accounts.cbegin(); it != accounts.cend(); ++it)
        entries.insert(it.key(), it.value().toJson());
    QJsonObject object;
    object.insert(QStringLiteral("accounts"), entries);
    if (claim)
        object.insert(QStringLiteral("claim"), *claim);
    if (keychainClaimed)
        object.insert(QStringLiteral("keychainClaimed"), *keychainClaimed);
    return object;
}

QString W6AcctRegistry::filePath(const QString &root)
{
    return QDir(root).filePath(QLatin1String(kFolder) + u'/' + QLatin1String(kFileName));
}

QString W6AcctRegistry::accountFolder(const QString &root, const QString &accountID)
{
    return QDir(root).filePath(QLatin1String(kFolder) + u'/' + accountID);
}

QString unreadableRegistrySentence(const QString &path, const QString &reason)
{
    return QStringLiteral("Vuvodozu can't read its list of accounts at %1 (%2), so your data stays locked. "
                          "The file was left as it is; restore it from a backup to open your data.")
        .arg(path, reason);
}

std::expected<W6AcctRegistry, QString> W6AcctRegistry::read(const QString &root)
{
    const QString path = filePath(root);
    const auto bytes = posixFileOps().readFile(path);
    if (!bytes) {
        if (bytes.error().isMissing())
            return W6AcctRegistry();
        return std::unexpected(unreadableRegistrySentence(path, bytes.error().message));
    }
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(unreadableRegistrySentence(path, QStringLiteral("it isn't a valid list")));
    auto registry = fromJson(document.object());
    if (!registry)
        return std::unexpected(unreadableRegistrySentence(path, QStringLiteral("it isn't a valid list")));
    return *registry;
}

W6AcctRegistry W6AcctRegistry::load(const QString &root)
{
    return read(root).value_or(W6AcctRegistry());
}

std::optional<QString> W6AcctRegistry::save(const QString &root) const
{
    FileOps &ops = posixFileOps();
    if (auto made = ops.makeFolder(QDir(root).filePath(QLatin1String(kFolder))); !made)
        return made.error().message;
    const QByteArray bytes = QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
    if (auto written = writeFileAtomically(ops, filePath(root), bytes); !written)
        return written.error().message;
    return std::nullopt;
}

QString W6AcctRegistry::folderName(const QString &appleUser)
{
    QString name;
    qsizetype scalars = 0;
    for (auto it = appleUser.cbegin(); it != appleUser.cend() && scalars < kFolderNameLength; ++it, ++scalars) {
        // A surrogate pair is one character above 128: one "_".
        if (it->isHighSurrogate() && it + 1 != appleUser.cend() && (it + 1)->isLowSurrogate())
            ++it;
        const char16_t c = it->unicode();
        name.append(c < 128 && isKeptAscii(c) ? QChar(c) : QChar(u'_'));
    }
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("unknown");
    return QStringLiteral("apple-") + name;
}

QString W6AcctRegistry::accountID(const QString &appleUser) const
{
    const QString plain = folderName(appleUser);
    if (!ownedByOther(*this, plain, appleUser))
        return plain;
    const QString distinct = plain + u'-' + QString::fromLatin1(sha256(appleUser.toUtf8()).toHex().left(8));
    if (!ownedByOther(*this, distinct, appleUser))
        return distinct;
    for (int n = 2;; ++n) {
        const QString numbered = distinct + u'-' + QString::number(n);
        if (!ownedByOther(*this, numbered, appleUser))
            return numbered;
    }
}

QString W6AcctRegistry::accountRoot(const QString &accountID, const QString &root)
{
    const QString own = accountFolder(root, accountID);
    if (QFileInfo::exists(own + QStringLiteral("/state.json")))
        return own;
    const auto registry = read(root);
    if (!registry)
        return own;
    if (registry->claim == accountID && QFileInfo::exists(QDir(root).filePath(QStringLiteral("state.json"))))
        return QDir::cleanPath(root);
    return own;
}

int W6AcctRegistry::claimKeychain(const QString &accountID, const QString &root)
{
    if (!QFileInfo::exists(filePath(root)))
        return 0;
    auto registry = read(root);
    if (!registry || registry->claim != accountID || registry->keychainClaimed)
        return 0;
    const int moved = moveKeychainItems(accountID);
    registry->keychainClaimed = accountID;
    (void)registry->save(root); // the items are already in place; a later claim finds none to move
    return moved;
}

int W6AcctRegistry::moveKeychainItems(const QString &accountID)
{
    int moved = 0;
    for (const QString &service : keychainServicesToClaim()) {
        for (const QString &name : keychainAccounts(service)) {
            if (name.contains(u'/'))
                continue;
            const auto data = keychainLookup(service, name);
            if (!data.found())
                continue;
            const QString target = accountID + u'/' + name;
            const auto existing = keychainLookup(service, target);
            if (existing.found()) {
                // The account already has its own: keep it, drop the old one.
                keychainDelete(service, name);
                ++moved;
                continue;
            }
            if (!existing.absent())
                continue; // the keyring could not say; never write over what we cannot see
            if (keychainWrite(data.bytes, service, target) != KeychainStatus::success)
                continue;
            const auto check = keychainLookup(service, target);
            if (!check.found() || check.bytes != data.bytes)
                continue;
            keychainDelete(service, name);
            ++moved;
        }
    }
    return moved;
}

} // namespace vuvodozu
