#include "accounts/AccountSessionHooks.h"

#include "accounts/AccountBook.h"
#include "accounts/AccountRegistry.h"
#include "accounts/AccountState.h"
#include "platform/BundleInfo.h"
#include "platform/FileOps.h"
#include "platform/PrivateTemp.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"

#include <QLoggingCategory>

namespace vuvodozu {
namespace {

Q_LOGGING_CATEGORY(lcAccountHooks, "cz.ozrinvosgrave.vuvodozu.account")

SerialQueue &moveQueue()
{
    static SerialQueue queue(QStringLiteral("cz.ozrinvosgrave.vuvodozu.account-move"));
    return queue;
}

UserDefaults &defaultsOf(UserDefaults *defaults)
{
    return defaults ? *defaults : UserDefaults::standard();
}

} // namespace

W6AcctAppleServices::~W6AcctAppleServices() = default;

void W6AcctNoAppleServices::credentialState(const QString &, std::function<void(W6AcctCredential)> completion)
{
    completion(W6AcctCredential::unknown);
}

void W6AcctNoAppleServices::iCloud(std::function<void(W6AcctICloud)> completion)
{
    completion(W6AcctICloud::unavailable());
}

void W6AcctNoAppleServices::watchRevocations(std::function<void()>) {}

bool W6AcctSystem::isGated(const QVariant &entitlement)
{
    if (entitlement.metaType().id() == QMetaType::QStringList)
        return entitlement.toStringList().contains(QStringLiteral("Default"));
    if (entitlement.metaType().id() != QMetaType::QVariantList)
        return false;
    bool holdsDefault = false;
    for (const QVariant &value : entitlement.toList()) {
        if (value.metaType().id() != QMetaType::QString)
            return false; // not a list of texts
        holdsDefault = holdsDefault || value.toString() == QLatin1String("Default");
    }
    return holdsDefault;
}

bool W6AcctSystem::runsAsOwnBundle()
{
    return BundleInfo::main().runsAsProgram();
}

std::optional<W6AcctSession::Account> W6AcctSystem::accountOf(const std::optional<AccountIdentity> &identity)
{
    if (!identity || !identity->slot.startsWith(QLatin1String("apple-")) || identity->userId.isEmpty())
        return std::nullopt;
    const QString name = identity->name.value_or(QString()).trimmed();
    QString label = name;
    if (label.isEmpty())
        label = identity->email;
    if (label.isEmpty())
        label = QStringLiteral("another Apple Account");
    return W6AcctSession::Account{identity->userId, label};
}

QString W6AcctSystem::preparedDataFolderRoot()
{
    const QString root = W6AcctMigration::dataFolderRoot();
    if (auto made = posixFileOps().makeFolder(root); !made)
        qCWarning(lcAccountHooks).noquote() << made.error().message;
    return root;
}

std::expected<QString, QString> W6AcctSystem::signedOutLedgerPath(const PrivateTempPlace &place)
{
    const auto folder = privateTemporaryFolder(place);
    if (!folder)
        return std::unexpected(folder.error());
    return *folder + u'/' + QLatin1String(kSignedOutLedgerName);
}

W6AcctSystem::Environment W6AcctSystem::forThisSystem()
{
    Environment environment;
    environment.localAccountOnly = true;
    environment.base = [] { return preparedDataFolderRoot(); };
    environment.identity = [] { return AccountState::shared().current(); };
    environment.forgetIdentity = [](std::function<void()> done) {
        const AccountBook book = AccountBook::load();
        if (book.current)
            AccountBook::save(std::nullopt, book.accounts);
        AccountState::shared().reload();
        done();
    };
    environment.apple = std::make_shared<W6AcctNoAppleServices>();
    environment.runsAsOwnBundle = runsAsOwnBundle();
    return environment;
}

W6AcctSession::Hooks W6AcctSystem::makeHooks(const Environment &environment,
                                             std::shared_ptr<QPointer<W6AcctSession>> ref)
{
    W6AcctSession::Hooks hooks;
    hooks.base = environment.base;
    hooks.cloudEntitled = environment.cloudEntitled;
    hooks.localTakesEarlierData = environment.localAccountOnly;

    if (environment.localAccountOnly) {
        hooks.current = [] { return std::optional<W6AcctSession::Account>(); };
    } else {
        hooks.current = [identity = environment.identity] {
            return accountOf(identity ? identity() : std::nullopt);
        };
    }

    hooks.forget = [forget = environment.forgetIdentity](std::function<void()> done) {
        if (forget)
            forget(std::move(done));
        else
            done();
    };

    const auto apple = environment.apple ? environment.apple : std::make_shared<W6AcctNoAppleServices>();
    hooks.credentialState = [apple, within = environment.credentialTimeout](
                                const QString &appleUser, std::function<void(W6AcctCredential)> completion) {
        firstWithin<W6AcctCredential>(
            within, W6AcctCredential::unknown,
            [apple, appleUser](std::function<void(W6AcctCredential)> answer) {
                apple->credentialState(appleUser, std::move(answer));
            },
            std::move(completion));
    };
    if (environment.cloudEntitled) {
        hooks.iCloud = [apple, within = environment.iCloudTimeout](std::function<void(W6AcctICloud)> completion) {
            firstWithin<W6AcctICloud>(
                within, W6AcctICloud::unavailable(),
                [apple](std::function<void(W6AcctICloud)> answer) { apple->iCloud(std::move(answer)); },
                std::move(completion));
        };
    } else {
        hooks.iCloud = [](std::function<void(W6AcctICloud)> completion) {
            completion(W6AcctICloud::unavailable());
        };
    }

    auto move = environment.move;
    if (!move) {
        // Another program linking this code never touches the data folder.
        const bool own = environment.runsAsOwnBundle;
        move = [own](const QString &accountID, const QString &base) {
            if (!own)
                return W6AcctMigration::Outcome::nothingToDo();
            return W6AcctMigration::moveIntoAccount(accountID, base, QDateTime::currentDateTimeUtc());
        };
    }
    auto runAway = environment.runAway;
    if (!runAway)
        runAway = [](std::function<void()> work) { moveQueue().async(std::move(work)); };
    hooks.migrate = [move, runAway](const QString &accountID, const QString &base,
                                    std::function<void(W6AcctMigration::Outcome)> completion) {
        QPointer<QObject> context(QCoreApplication::instance());
        runAway([move, accountID, base, completion = std::move(completion), context] {
            const auto outcome = move(accountID, base);
            if (context)
                QMetaObject::invokeMethod(
                    context.data(), [completion, outcome] { completion(outcome); }, Qt::QueuedConnection);
        });
    };

    hooks.claimKeychain = [own = environment.runsAsOwnBundle, claim = environment.claimKeychain,
                           log = environment.log](const QString &accountID, const QString &base) {
        if (!own)
            return 0;
        const int moved = claim ? claim(accountID, base) : W6AcctRegistry::claimKeychain(accountID, base);
        if (moved > 0) {
            const QString line = QStringLiteral("Vuvodozu: %1 položek Klíčenky převedeno na účet").arg(moved);
            if (log)
                log(line);
            else
                qCInfo(lcAccountHooks).noquote() << line;
        }
        return moved;
    };

    hooks.makeRuntime = [ref, make = environment.makeRuntime](const W6AcctOpening &opening)
        -> std::unique_ptr<W6AcctRuntime> {
        if (make)
            return make(opening, ref ? ref->data() : nullptr);
        return std::make_unique<W6AcctNoServices>();
    };

    UserDefaults *defaults = environment.defaults;
    if (environment.localAccountOnly)
        hooks.remembersLocal = [] { return true; };
    else
        hooks.remembersLocal = [defaults] {
            return defaultsOf(defaults).boolValue(QLatin1String(kContinueWithoutAccountKey)).value_or(false);
        };
    hooks.rememberLocal = [defaults](bool value) {
        defaultsOf(defaults).setValue(QLatin1String(kContinueWithoutAccountKey), value);
    };
    return hooks;
}

W6AcctSession *W6AcctSystem::makeSession(Environment environment, QObject *parent)
{
    const bool gated = isGated(environment.appleSignInEntitlement) || environment.localAccountOnly;
    auto ref = std::make_shared<QPointer<W6AcctSession>>();
    auto *session = new W6AcctSession(gated, makeHooks(environment, ref), parent);
    *ref = session;
    W6AcctSession::setCurrent(session);
    if (!gated)
        return session;
    if (environment.apple) {
        environment.apple->watchRevocations([] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [] {
                    if (auto *current = W6AcctSession::current())
                        current->credentialRevoked();
                },
                Qt::AutoConnection);
        });
    }
    if (environment.whenGated)
        environment.whenGated();
    return session;
}

} // namespace vuvodozu
