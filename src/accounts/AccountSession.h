#pragma once

// The one account session of the process: which account's data is open, and
// every change of it (the launch check, opening a signed-in account with the
// move of earlier data and the iCloud ownership check, the local account,
// signing out, a revoked credential, a foreign iCloud user). It sees the
// outside world only through its Hooks, and opens and closes an account's
// live services only through the runtime its makeRuntime hook answers.
//
// Main thread only. Asynchronous hooks answer through a completion that
// must be called on the main thread, exactly once. Every operation that
// starts, supersedes or abandons an opening raises the ticket; an opening
// that finds the ticket changed after a wait ends without touching state.

#include "accounts/AccountMove.h"
#include "accounts/AccountRegistry.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace vuvodozu {

enum class W6AcctCredential { authorized, revoked, notFound, unknown };

// The iCloud user signed in on this computer, or none (`unavailable`).
struct W6AcctICloud
{
    std::optional<QString> user;

    static W6AcctICloud unavailable() { return {}; }
    static W6AcctICloud of(QString recordName) { return {std::move(recordName)}; }
    bool operator==(const W6AcctICloud &) const = default;
};

// The sentence the sign-in gate shows.
struct W6AcctGateNote
{
    enum class Kind { foreignICloud, failed, info, revoked };

    Kind kind = Kind::info;
    QString text; // the owner for foreignICloud, the report for failed and info

    static W6AcctGateNote foreignICloud(QString owner) { return {Kind::foreignICloud, std::move(owner)}; }
    static W6AcctGateNote failed(QString text) { return {Kind::failed, std::move(text)}; }
    static W6AcctGateNote info(QString text) { return {Kind::info, std::move(text)}; }
    static W6AcctGateNote revoked() { return {Kind::revoked, {}}; }

    QString message() const;
    bool operator==(const W6AcctGateNote &) const = default;
};

// What the live services of an account are opened with.
struct W6AcctOpening
{
    std::optional<QString> accountID;  // unset for the local and the default opening
    std::optional<QString> root;       // unset for the default opening
    std::optional<QString> iCloudUser; // the iCloud user the data belongs to
    bool syncsEverything = false;

    bool operator==(const W6AcctOpening &) const = default;
};

// The live services of an open account. The session makes one per opening
// and closes it before letting go.
class W6AcctRuntime
{
public:
    virtual ~W6AcctRuntime();
    // Stops the live services in their order; called once.
    virtual void close() = 0;
};

class W6AcctSession final : public QObject
{
    Q_OBJECT
public:
    enum class Phase { locked, checking, open };

    struct Account
    {
        QString appleUser; // the sign-in user identifier
        QString label;     // how the account is named to the user
        bool operator==(const Account &) const = default;
    };

    template<typename T>
    using Completion = std::function<void(T)>;

    struct Hooks
    {
        std::function<QString()> base;                    // the data folder root
        std::function<std::optional<Account>()> current;  // the remembered sign-in, if any
        std::function<void(std::function<void()>)> forget;
        std::function<void(const QString &appleUser, Completion<W6AcctCredential>)> credentialState;
        std::function<void(Completion<W6AcctICloud>)> iCloud;
        bool cloudEntitled = false;
        // Runs the move away from the main thread; the session never runs
        // two at once.
        std::function<void(const QString &accountID, const QString &base, Completion<W6AcctMigration::Outcome>)>
            migrate;
        std::function<int(const QString &accountID, const QString &base)> claimKeychain;
        std::function<std::unique_ptr<W6AcctRuntime>(const W6AcctOpening &)> makeRuntime;
        std::function<bool()> remembersLocal;
        std::function<void(bool)> rememberLocal;
        // Where no other account can ever exist, the local account takes over
        // the data kept before accounts (and the keyring items without one),
        // instead of leaving it unseen beside an empty folder.
        bool localTakesEarlierData = false;
        std::function<QDateTime()> now; // the current time when empty
    };

    // Starts `checking` when gated, else `locked`.
    W6AcctSession(bool gated, Hooks hooks, QObject *parent = nullptr);
    // Closes an open runtime.
    ~W6AcctSession() override;

    Phase phase() const { return m_phase; }
    const std::optional<W6AcctGateNote> &note() const { return m_note; }
    const std::optional<QString> &accountID() const { return m_accountID; }
    bool isLocal() const { return m_isLocal; }
    std::uint64_t generation() const { return m_generation; }
    const std::optional<W6AcctMigration::Outcome> &lastMigration() const { return m_lastMigration; }
    bool gated() const { return m_gated; }
    bool hasRuntime() const { return m_runtime != nullptr; }
    W6AcctRuntime *runtime() const { return m_runtime.get(); }
    std::uint64_t ticket() const { return m_ticket; }
    const std::optional<QString> &pendingID() const { return m_pendingID; }

    // The launch check.
    void start();
    // Opens the data folder without any account (only when not gated).
    void openDefault();
    void openLocal();
    // The gate's "Continue Without an Account".
    void continueWithoutAccount();
    // Makes the open account follow the remembered sign-in.
    void followCurrentAccount();
    // Closes the account; `done` runs once the sign-out has finished.
    void signOut(std::optional<W6AcctGateNote> note, bool forget, std::function<void()> done = {});
    void credentialRevoked();
    // The open account's sync engine found a different iCloud user.
    void foreignICloudDetected();

    // Process-wide, each behind its own lock, readable from any thread: the
    // account ID that prefixes keyring account names, and the open account's
    // data folder. Unset while no account (or the default opening) is open.
    static std::optional<QString> currentScope();
    static std::optional<QString> currentRoot();
    // The keyring account name of `name` under the current scope.
    static QString scopedKeychainName(const QString &name);

    // The process-wide session, set by its factory.
    static W6AcctSession *current();
    static void setCurrent(W6AcctSession *session);

Q_SIGNALS:
    void phaseChanged();
    void noteChanged();
    void accountIDChanged();
    void isLocalChanged();
    void generationChanged();
    void lastMigrationChanged();

private:
    struct PendingMove
    {
        QString accountID;
        QString base;
        Completion<W6AcctMigration::Outcome> done;
    };

    void open(const Account &account, std::uint64_t ticket);
    void afterMove(const Account &account, const QString &id, const QString &base, std::uint64_t ticket,
                   const W6AcctMigration::Outcome &outcome);
    void finishOpening(const Account &account, const QString &id, const QString &base, std::uint64_t ticket,
                       W6AcctRegistry registry, std::optional<QString> iCloudUser);
    void openLocalWithEarlierData();
    void activate(const W6AcctOpening &opening);
    void close();
    void endOpening(std::uint64_t ticket);
    void recordMove(const W6AcctMigration::Outcome &outcome);
    void lockUnreadable(const QString &sentence, std::uint64_t ticket);
    void queueMove(const QString &accountID, const QString &base, Completion<W6AcctMigration::Outcome> done);
    void startNextMove();
    QDateTime now() const;

    void setPhase(Phase phase);
    void setNote(std::optional<W6AcctGateNote> note);
    void setAccountID(std::optional<QString> id);
    void setIsLocal(bool local);
    void bumpGeneration();

    static void publish(std::optional<QString> scope, std::optional<QString> root);

    Phase m_phase;
    std::optional<W6AcctGateNote> m_note;
    std::optional<QString> m_accountID;
    std::optional<QString> m_openUser; // the sign-in user of the open account
    bool m_isLocal = false;
    std::uint64_t m_generation = 0;
    std::optional<W6AcctMigration::Outcome> m_lastMigration;
    std::unique_ptr<W6AcctRuntime> m_runtime;
    const bool m_gated;
    const Hooks m_hooks;
    std::uint64_t m_ticket = 0;
    std::optional<QString> m_pendingID;
    std::optional<QString> m_pendingUser;
    std::deque<PendingMove> m_moves;
    bool m_moveRunning = false;
};

} // namespace vuvodozu
