#pragma once

// The account screen: who the current account is, the plan, iCloud progress,
// the stored accounts to switch between, adding another account, signing out
// and starting to delete the account. Every decision (which section, which
// texts, what is enabled, busy and message) lives in AccountViewModel, which
// tests drive without a display; AccountView only binds widgets to it.
//
// This system has no Sign in with Apple: the copy counts as not set up for
// it, so the screen shows the not-available box and the note that the data
// opens without an account, and the platform button never appears. The
// sign-in steps still take a result (AppleAuthorization) so that a provider
// added later plugs in unchanged.

#include "accounts/CloudAccountService.h"
#include "app/CloudAccountProgress.h"
#include "app/ShellSyncSummary.h"
#include "sync/CloudShareAvailability.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QTimer;
class QVBoxLayout;

namespace vuvodozu {

class AccountState;
class W6AcctSession;

struct AccountViewTexts
{
    static inline const QString done = QStringLiteral("Done");
    static inline const QString localNote = QStringLiteral(
        "Vuvodozu opens without an account here, so the data on this Mac isn't tied to an Apple Account. "
        "Everyone who uses this Mac account sees it.");
    static inline const QString signedIn = QStringLiteral("Signed in");
    static inline const QString plan = QStringLiteral("Plan");
    static inline const QString free = QStringLiteral("Free");
    static inline const QString pro = QStringLiteral("Pro");
    static inline const QString yourAccounts = QStringLiteral("Your accounts");
    static inline const QString addAccount = QStringLiteral("Add Account");
    static inline const QString signOut = QStringLiteral("Sign Out");
    static inline const QString deleteAccount = QStringLiteral("Delete Account…");
    static inline const QString signInTitle = QStringLiteral("Sign in to Vuvodozu");
    static inline const QString addAnotherTitle = QStringLiteral("Add another account");
    static inline const QString ownership =
        QStringLiteral("Your local files stay on this Mac. The account adds ownership and sharing.");
    static inline const QString appleUnavailable = QStringLiteral(
        "Sign in with Apple isn't available in this copy of Vuvodozu. Your data stays on this Mac without an "
        "account.");
    static inline const QString cancel = QStringLiteral("Cancel");
    static inline const QString notAnAccount = QStringLiteral("Apple returned something else than an account.");
};

// The state of the avatar that shows the picture of the person using the
// computer.
struct W5AcctRowState
{
    bool signedIn = false;
    QString name; // signed in only
    QString initials; // signed in only

    static W5AcctRowState signedOut() { return {}; }
    static W5AcctRowState signedInAs(QString name, QString initials)
    {
        return {true, std::move(name), std::move(initials)};
    }
    bool operator==(const W5AcctRowState &) const = default;
};

// Which avatar the identity row draws.
struct AccountAvatarChoice
{
    enum class Kind { account, userPicture };

    Kind kind = Kind::account;
    QString initials; // account
    std::optional<QString> url; // account
    W5AcctRowState pictureState; // userPicture

    bool operator==(const AccountAvatarChoice &) const = default;
};

struct AccountIdentityLine
{
    AccountAvatarChoice avatar;
    QString name;
    std::optional<QString> email; // none when empty
    std::optional<QString> provider;
    QString providerSymbol; // "apple.logo" or "person.badge.key"

    bool operator==(const AccountIdentityLine &) const = default;
};

// One stored identity in the list to switch between.
struct AccountListRow
{
    QString slot;
    QString label;
    QString initials;
    std::optional<QString> avatar;
    bool isCurrent = false; // shows the checkmark, and the row is disabled

    bool operator==(const AccountListRow &) const = default;
};

// What the open account's sync engine tells the screen.
struct AccountCloudFacts
{
    bool syncsEverything = false;
    CloudShareAvailability availability = CloudShareAvailability::needsSetup;
    CloudAccountProgress progress;
};

struct AccountCloudLine
{
    ShellSyncSummary::Tone tone = ShellSyncSummary::Tone::local;
    QString colour; // "gray", "green", "blue" or "orange"
    QString sentence;

    bool operator==(const AccountCloudLine &) const = default;
};

QString accountCloudToneColour(ShellSyncSummary::Tone tone);

// What the platform's Sign in with Apple answered.
struct AppleAuthorization
{
    enum class Kind { appleID, otherCredential, failure };

    Kind kind = Kind::failure;
    AppleIDCredential credential; // appleID
    long errorCode = 0; // failure
    QString errorDescription; // failure: the localised description

    static AppleAuthorization appleID(AppleIDCredential credential)
    {
        return {Kind::appleID, std::move(credential), 0, {}};
    }
    static AppleAuthorization otherCredential() { return {Kind::otherCredential, {}, 0, {}}; }
    static AppleAuthorization failure(long code, QString description)
    {
        return {Kind::failure, {}, code, std::move(description)};
    }
};

// Everything the screen shows, in its order.
struct AccountScreen
{
    bool signedIn = false;

    // Signed-in section.
    std::optional<AccountIdentityLine> identity;
    QString planTier;
    bool showsCloudBox = false;
    QList<AccountListRow> accountRows; // empty when the list is hidden
    bool showsAddAccount = false;
    bool signOutEnabled = false;
    bool deleteEnabled = false;

    // Signed-out section.
    QString title;
    bool showsAppleUnavailable = false;
    bool showsAppleButton = false;
    bool appleButtonEnabled = false;
    bool showsGoogleConnect = false;
    bool showsCancel = false;

    std::optional<QString> message;
    bool showsLocalNote = false;

    bool operator==(const AccountScreen &) const = default;
};

// Where the screen takes its services from; every part replaceable in tests.
struct AccountViewDependencies
{
    CloudAccountService *service = nullptr; // the shared service when null
    AccountState *accounts = nullptr; // the shared directory when null
    std::function<W6AcctSession *()> session; // W6AcctSession::current when empty
    std::optional<W5AcctAppleSetup> appleSetup; // currentAppleSetup() when unset; read once
    std::function<QString()> userFullName; // loginUserFullName when empty
    std::function<QImage()> userPicture; // ~/.face when empty; read once
    // The open account's engine, hub and store, as its window root hands them.
    std::function<std::optional<AccountCloudFacts>()> cloud;
    bool hasHub = false;
    bool hasStore = false;
    // Shows the delete sheet and calls `closed` when it goes; without one
    // nothing is shown.
    std::function<void(std::function<void()> closed)> presentDeleteSheet;
    // Runs the platform's Sign in with Apple and hands back its answer;
    // none exists on this system.
    std::function<void(std::function<void(AppleAuthorization)> finished)> authorizeWithApple;
    std::function<void()> dismiss;
    // Loads account pictures; the network loader when empty.
    std::function<void(const QUrl &, std::function<void(std::optional<QImage>)>)> avatarLoader;
};

class AccountViewModel : public QObject
{
    Q_OBJECT
public:
    explicit AccountViewModel(AccountViewDependencies dependencies = {}, QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    const std::optional<QString> &message() const { return m_message; }
    const std::optional<CloudUser> &user() const { return m_user; }
    bool showingPlans() const { return m_showingPlans; }
    bool confirmingDelete() const { return m_confirmingDelete; }
    W5AcctAppleSetup appleSetup() const { return m_appleSetup; }
    const QImage &userPicture() const { return m_userPicture; }
    const AccountViewDependencies &dependencies() const { return m_dependencies; }

    // A user or a current identity, and no account being added.
    bool signedIn() const;
    // Accounts are in force: the session locks behind the sign-in gate and
    // Sign in with Apple is set up. A session that only opens the local
    // account does not count.
    bool gated() const;

    AccountScreen screen() const;
    // The iCloud line at `now`; none while the box is hidden.
    std::optional<AccountCloudLine> cloudLine(const QDateTime &now) const;

    // Events of the screen. Those that refresh the user or run the sign-in
    // and sign-out steps finish on the main queue.
    void shown();
    void closed();
    void done();
    void openPlans();
    void plansClosed();
    void selectAccount(const QString &slot);
    void addAccount();
    void cancelAdding();
    void requestDelete();
    void signOut();
    // Starts the platform's sign-in; nothing while busy or where there is none.
    void signInWithApple();
    void signInFinished(const AppleAuthorization &result);

Q_SIGNALS:
    void changed();

private:
    CloudAccountService &service() const;
    AccountState &accounts() const;
    W6AcctSession *session() const;
    void refreshUserLater();
    void setBusy(bool busy);
    void setMessage(std::optional<QString> message);
    void setUser(std::optional<CloudUser> user);
    void finishSignIn(const AppleAuthorization &result);
    AccountIdentityLine identityLine() const;

    AccountViewDependencies m_dependencies;
    W5AcctAppleSetup m_appleSetup;
    QImage m_userPicture;
    bool m_busy = false;
    std::optional<QString> m_message;
    std::optional<CloudUser> m_user;
    bool m_showingPlans = false;
    bool m_confirmingDelete = false;
};

class AccountView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 430;
    static constexpr int kMargin = 26;
    static constexpr int kSpacing = 16;

    // The shared service and directory; dismissing closes the window.
    explicit AccountView(QWidget *parent = nullptr);
    AccountView(AccountViewDependencies dependencies, QWidget *parent = nullptr);

    AccountViewModel &model() { return *m_model; }

    // The Google connect button, placed while the root gives a hub and a
    // store; nothing is placed without it.
    std::function<QWidget *()> makeGoogleConnect;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void refreshCloudLine();
    void showPlans();

    AccountViewModel *m_model;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_content;
    QTimer *m_cloudTimer = nullptr;
    QPointer<QLabel> m_cloudGlyph;
    QPointer<QLabel> m_cloudSentence;
};

} // namespace vuvodozu
