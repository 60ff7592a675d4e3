#include "accounts/FolderLogins.h"

#include "accounts/AccountSession.h"
#include "accounts/KeychainStore.h"
#include "platform/Keychain.h"

#include <QDebug>
#include <QJsonDocument>
#include <QPointer>
#include <QThreadPool>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vuvodozu {

namespace {

constexpr qint64 kReferenceEpochSeconds = 978307200; // 2001-01-01T00:00:00Z

const QString kCredentialService = QString::fromLatin1(W9SrcCredential::kService);

struct EnvironmentHolder
{
    std::mutex lock;
    FolderLoginEnvironment environment;
};

EnvironmentHolder &holder()
{
    static EnvironmentHolder instance;
    return instance;
}

FolderLoginEnvironment withDefaults(FolderLoginEnvironment environment)
{
    if (!environment.currentScope)
        environment.currentScope = [] { return W6AcctSession::currentScope(); };
    if (!environment.cloudSharingAvailable)
        environment.cloudSharingAvailable = [] { return false; };
    if (!environment.allowsEditing)
        environment.allowsEditing = [](const QString &) { return true; };
    if (!environment.now)
        environment.now = [] { return QDateTime::currentDateTimeUtc(); };
    return environment;
}

// The keyring calls, through the given store or the facade.
QStringList accountsOf(const FolderLoginEnvironment &environment)
{
    return environment.keychain ? environment.keychain->accounts(kCredentialService)
                                : keychainAccounts(kCredentialService);
}

std::optional<QByteArray> readItem(const FolderLoginEnvironment &environment, const QString &name)
{
    return environment.keychain ? environment.keychain->read(kCredentialService, name)
                                : keychainRead(kCredentialService, name);
}

int writeItem(const FolderLoginEnvironment &environment, const QByteArray &bytes, const QString &name)
{
    return environment.keychain ? environment.keychain->write(bytes, kCredentialService, name)
                                : keychainWrite(bytes, kCredentialService, name);
}

int removeItem(const FolderLoginEnvironment &environment, const QString &name)
{
    return environment.keychain ? environment.keychain->removeEverywhere(kCredentialService, name)
                                : keychainRemove(kCredentialService, name);
}

QString scopedName(const std::optional<QString> &scope, const QString &key)
{
    return scope ? *scope + QLatin1Char('/') + key : key;
}

QString scopedName(const FolderLoginEnvironment &environment, const W9SrcCredential &login)
{
    return scopedName(withDefaults(environment).currentScope(),
                      W9SrcCredential::keychainAccount(login.marfold, login.app, login.id));
}

// Logins whose key begins with `prefix`, in listing order.
QList<W9SrcCredential> listed(const QString &prefix, const FolderLoginEnvironment &given)
{
    const auto environment = withDefaults(given);
    const auto scope = environment.currentScope();
    const QString scopePrefix = scope ? *scope + QLatin1Char('/') : QString();
    QList<W9SrcCredential> logins;
    for (const auto &name : accountsOf(environment)) {
        QString key = name;
        if (scope) {
            if (!name.startsWith(scopePrefix))
                continue;
            key = name.mid(scopePrefix.size());
        } else if (name.contains(QLatin1Char('/'))) {
            continue;
        }
        if (!key.startsWith(prefix))
            continue;
        const auto bytes = readItem(environment, name);
        if (!bytes)
            continue;
        if (auto login = W9SrcCredential::decode(*bytes))
            logins.append(std::move(*login));
    }
    return logins;
}

bool requireText(const QJsonObject &object, const char *key, QString &out)
{
    const auto value = object.value(QLatin1String(key));
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// The edit gate: a viewer of a shared folder touches no shared login.
bool gateAllows(const W9SrcCredential &login, const std::optional<W9SrcCredential> &storedCopy,
                const FolderLoginEnvironment &environment)
{
    const bool shared = login.shareWithMembers || (storedCopy && storedCopy->shareWithMembers);
    return !shared || environment.allowsEditing(login.marfold);
}

bool write(const W9SrcCredential &login, const FolderLoginEnvironment &environment)
{
    return writeItem(environment, login.encoded(), scopedName(environment, login)) == KeychainStatus::success;
}

} // namespace

FolderLoginEnvironment FolderLoginEnvironment::current()
{
    auto &instance = holder();
    std::lock_guard guard(instance.lock);
    return withDefaults(instance.environment);
}

void FolderLoginEnvironment::setCurrent(FolderLoginEnvironment environment)
{
    auto &instance = holder();
    std::lock_guard guard(instance.lock);
    instance.environment = std::move(environment);
}

double W9SrcCredential::timeToJson(const QDateTime &time)
{
    return double(time.toMSecsSinceEpoch()) / 1000.0 - double(kReferenceEpochSeconds);
}

QDateTime W9SrcCredential::timeFromJson(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + double(kReferenceEpochSeconds)) * 1000.0)),
                                          Qt::UTC);
}

std::optional<W9SrcCredential> W9SrcCredential::fromJson(const QJsonObject &object)
{
    W9SrcCredential login;
    if (!requireText(object, "id", login.id) || !requireText(object, "marfold", login.marfold)
        || !requireText(object, "app", login.app) || !requireText(object, "label", login.label)
        || !requireText(object, "username", login.username) || !requireText(object, "password", login.password)
        || !requireText(object, "note", login.note) || !requireText(object, "url", login.url))
        return std::nullopt;
    const auto shared = object.value(QStringLiteral("shareWithMembers"));
    const auto updated = object.value(QStringLiteral("updatedAt"));
    if (!shared.isBool() || !updated.isDouble() || !std::isfinite(updated.toDouble()))
        return std::nullopt;
    login.shareWithMembers = shared.toBool();
    login.updatedAt = W9SrcCredential::timeFromJson(updated.toDouble());
    const auto fromFolder = object.value(QStringLiteral("fromFolder"));
    if (fromFolder.isBool())
        login.fromFolder = fromFolder.toBool();
    else if (!fromFolder.isUndefined() && !fromFolder.isNull())
        return std::nullopt;
    return login;
}

std::optional<W9SrcCredential> W9SrcCredential::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

QJsonObject W9SrcCredential::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("marfold"), marfold},
                       {QStringLiteral("app"), app},
                       {QStringLiteral("label"), label},
                       {QStringLiteral("username"), username},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("note"), note},
                       {QStringLiteral("url"), url},
                       {QStringLiteral("shareWithMembers"), shareWithMembers},
                       {QStringLiteral("updatedAt"), W9SrcCredential::timeToJson(updatedAt)}};
    if (fromFolder)
        object.insert(QStringLiteral("fromFolder"), *fromFolder);
    return object;
}

QByteArray W9SrcCredential::encoded() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

QString W9SrcCredential::description() const
{
    return QStringLiteral("W9SrcCredential(") + id + QStringLiteral(", app: ") + app
        + QStringLiteral(", \u2039redacted\u203A)");
}

QDebug operator<<(QDebug debug, const W9SrcCredential &login)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << login.description();
    return debug;
}

QString W9SrcCredential::makeId()
{
    return QStringLiteral("cred-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
}

bool W9SrcCredential::isBlank(const W9SrcCredential &login)
{
    return login.username.trimmed().isEmpty() && login.password.isEmpty();
}

QString W9SrcCredential::keychainAccount(const QString &marfold, const QString &app, const QString &id)
{
    return QStringLiteral("cred|") + marfold + QLatin1Char('|') + app + QLatin1Char('|') + id;
}

QList<W9SrcCredential> W9SrcCredential::appLogins(const QString &marfold, const QString &app,
                                                  const FolderLoginEnvironment &environment)
{
    auto logins = listed(QStringLiteral("cred|") + marfold + QLatin1Char('|') + app + QLatin1Char('|'), environment);
    std::stable_sort(logins.begin(), logins.end(),
                     [](const W9SrcCredential &a, const W9SrcCredential &b) { return a.updatedAt > b.updatedAt; });
    return logins;
}

void W9SrcCredential::loadAppLogins(const QString &marfold, const QString &app, QObject *context,
                                    std::function<void(QList<W9SrcCredential>)> done,
                                    const FolderLoginEnvironment &environment)
{
    QPointer<QObject> guarded(context);
    QThreadPool::globalInstance()->start([marfold, app, guarded, done = std::move(done), environment] {
        auto logins = appLogins(marfold, app, environment);
        if (!guarded)
            return;
        QMetaObject::invokeMethod(guarded.data(), [guarded, done, logins = std::move(logins)] {
            if (guarded)
                done(logins);
        }, Qt::QueuedConnection);
    });
}

QList<W9SrcCredential> W9SrcCredential::folderLogins(const QString &marfold,
                                                     const FolderLoginEnvironment &environment)
{
    return listed(QStringLiteral("cred|") + marfold + QLatin1Char('|'), environment);
}

std::optional<W9SrcCredential> W9SrcCredential::stored(const W9SrcCredential &login,
                                                       const FolderLoginEnvironment &environment)
{
    const auto bytes = readItem(environment, scopedName(environment, login));
    if (!bytes)
        return std::nullopt;
    return decode(*bytes);
}

bool W9SrcCredential::save(const W9SrcCredential &login, const FolderLoginEnvironment &given)
{
    const auto environment = withDefaults(given);
    W9SrcCredential copy = login;
    if (!environment.cloudSharingAvailable())
        copy.shareWithMembers = false;
    const auto storedCopy = stored(copy, environment);
    if (!gateAllows(copy, storedCopy, environment))
        return false;
    copy.updatedAt = environment.now();
    copy.fromFolder = storedCopy ? storedCopy->fromFolder : std::nullopt;
    return write(copy, environment);
}

bool W9SrcCredential::remove(const W9SrcCredential &login, const FolderLoginEnvironment &given)
{
    const auto environment = withDefaults(given);
    if (!gateAllows(login, stored(login, environment), environment))
        return false;
    return removeStored(login, environment);
}

bool W9SrcCredential::put(const W9SrcCredential &login, const FolderLoginEnvironment &environment)
{
    return write(login, environment);
}

bool W9SrcCredential::removeStored(const W9SrcCredential &login, const FolderLoginEnvironment &environment)
{
    // A removal the keyring could not carry out is a failure: the login is
    // still there, and saying otherwise would hide it from the user.
    const int status = removeItem(environment, scopedName(environment, login));
    return status == KeychainStatus::success || status == KeychainStatus::itemNotFound;
}

QString W9SrcCredential::sharingLine(bool shared, int memberCount, bool folderShared, bool cloudReady)
{
    if (!shared || !folderShared || !cloudReady || memberCount < 1)
        return QStringLiteral("Only you on this Mac");
    const QString who = memberCount == 1 ? QStringLiteral("You and 1 folder member")
                                         : QStringLiteral("You and %1 folder members").arg(memberCount);
    return who + QStringLiteral(" (") + QStringLiteral("end-to-end encrypted in iCloud") + QLatin1Char(')');
}

} // namespace vuvodozu
