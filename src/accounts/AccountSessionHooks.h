#pragma once

// The account session as the running program builds it: the hooks that tie
// the session to the keyring's account book, the sign-in provider, iCloud,
// the account registry, the move of earlier data, the live services and the
// user defaults; and whether accounts are in force at all (gated).
//
// This system has no Sign in with Apple and no iCloud: the provider and
// iCloud sit behind W6AcctAppleServices, whose stand-in here answers
// `unknown` and `unavailable`, and the program always opens the local
// account, which takes over the data kept before accounts.

#include "accounts/AccountSession.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vuvodozu {

struct AccountIdentity;
struct PrivateTempPlace;
class UserDefaults;

// Hands one value to a waiting caller, once: whichever side of a race calls
// resume first wins, later calls do nothing. The caller's completion runs on
// the thread of `context` (directly when resume is called there).
template<typename T>
class W6AcctOnce
{
public:
    W6AcctOnce(QObject *context, std::function<void(T)> completion)
        : m_context(context)
        , m_completion(std::move(completion))
    {
    }

    void resume(T value)
    {
        std::function<void(T)> completion;
        {
            std::lock_guard lock(m_lock);
            completion = std::exchange(m_completion, nullptr);
        }
        if (!completion || !m_context)
            return;
        QMetaObject::invokeMethod(
            m_context.data(), [completion = std::move(completion), value = std::move(value)] { completion(value); },
            Qt::AutoConnection);
    }

private:
    std::mutex m_lock;
    QPointer<QObject> m_context;
    std::function<void(T)> m_completion;
};

// Runs `operation` against a timer and answers whichever finishes first;
// `otherwise` when the timer does. The operation is not cancelled, and its
// late answer is dropped. `context` (the application object when null) is
// where the timer and the completion run.
template<typename T>
void firstWithin(std::chrono::milliseconds within, T otherwise,
                 const std::function<void(std::function<void(T)>)> &operation, std::function<void(T)> completion,
                 QObject *context = nullptr)
{
    if (!context)
        context = QCoreApplication::instance();
    auto once = std::make_shared<W6AcctOnce<T>>(context, std::move(completion));
    QTimer::singleShot(within, context, [once, otherwise] { once->resume(otherwise); });
    operation([once](T value) { once->resume(std::move(value)); });
}

// The sign-in provider and iCloud, as the session asks them.
class W6AcctAppleServices
{
public:
    virtual ~W6AcctAppleServices();
    virtual void credentialState(const QString &appleUser, std::function<void(W6AcctCredential)> completion) = 0;
    // The iCloud user signed in on this computer.
    virtual void iCloud(std::function<void(W6AcctICloud)> completion) = 0;
    // Calls `revoked` whenever the provider withdraws a credential.
    virtual void watchRevocations(std::function<void()> revoked) = 0;
};

// Where neither exists: every credential is `unknown`, iCloud `unavailable`,
// nothing is ever revoked.
class W6AcctNoAppleServices final : public W6AcctAppleServices
{
public:
    void credentialState(const QString &appleUser, std::function<void(W6AcctCredential)> completion) override;
    void iCloud(std::function<void(W6AcctICloud)> completion) override;
    void watchRevocations(std::function<void()> revoked) override;
};

// Live services that do nothing: what an opening gets until real ones are
// attached through makeRuntime.
class W6AcctNoServices final : public W6AcctRuntime
{
public:
    void close() override {}
};

struct W6AcctSystem
{
    static constexpr const char *kContinueWithoutAccountKey = "gate.continueWithoutAccount";
    static constexpr const char *kSignedOutLedgerName = "vuvodozu-signed-out-cloud.json";

    // What the system offers the session; every part replaceable in tests.
    struct Environment
    {
        // The Sign in with Apple entitlement value; absent on this system.
        QVariant appleSignInEntitlement;
        bool cloudEntitled = false;
        // No sign-in exists: always open the local account, which takes over
        // the earlier data.
        bool localAccountOnly = true;
        std::function<QString()> base;
        std::function<std::optional<AccountIdentity>()> identity;
        std::function<void(std::function<void()>)> forgetIdentity;
        std::shared_ptr<W6AcctAppleServices> apple;
        UserDefaults *defaults = nullptr; // the standard suite when null
        std::function<std::unique_ptr<W6AcctRuntime>(const W6AcctOpening &, W6AcctSession *)> makeRuntime;
        // Moves run one at a time away from the main thread; tests may run them in place.
        std::function<W6AcctMigration::Outcome(const QString &accountID, const QString &base)> move;
        std::function<void(std::function<void()>)> runAway; // a worker queue when empty
        std::function<int(const QString &accountID, const QString &base)> claimKeychain;
        std::function<void(const QString &)> log; // plain log lines
        // Done once when the session is gated (signed-out engine, locking the toolbar data).
        std::function<void()> whenGated;
        std::chrono::milliseconds credentialTimeout{4000};
        std::chrono::milliseconds iCloudTimeout{8000};
        bool runsAsOwnBundle = false;
    };

    // The environment of this program on this system.
    static Environment forThisSystem();

    // Whether the entitlement value puts accounts in force: a list of texts
    // holding "Default".
    static bool isGated(const QVariant &entitlement);
    // True when the process is the program itself.
    static bool runsAsOwnBundle();

    // The session's view of a signed-in identity: only a slot beginning with
    // "apple-" and a user identifier that is not empty; labelled by the
    // trimmed name, else the e-mail, else "another Apple Account".
    static std::optional<W6AcctSession::Account> accountOf(const std::optional<AccountIdentity> &identity);

    static W6AcctSession::Hooks makeHooks(const Environment &environment, std::shared_ptr<QPointer<W6AcctSession>> ref);
    // Builds the session and makes it the process-wide one. Not started.
    static W6AcctSession *makeSession(Environment environment, QObject *parent = nullptr);

    // The signed-out sync engine's ledger, in the private temporary folder
    // (never a shared one); the sentence of why that folder cannot be used.
    static std::expected<QString, QString> signedOutLedgerPath(const PrivateTempPlace &place);

    // The data folder root, created with mode 0700 when missing.
    static QString preparedDataFolderRoot();
};

} // namespace vuvodozu
