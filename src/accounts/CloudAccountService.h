#pragma once

// The one service through which the account screens change the directory of
// accounts: which slot a sign-in lands in, how a Sign in with Apple credential
// becomes an account, removing the current account and the sentence that
// reports it. The directory itself (AccountBook in the keyring, AccountState
// for the views) is read afresh for every operation; the service keeps no
// copy of it. Main thread only.
//
// This system has no Sign in with Apple: the credential is our own plain
// value, and the copy always counts as not set up for it.

#include "accounts/AccountBook.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <optional>

namespace vuvodozu {

class AccountState;

// The signed-in person as the account screens hold them.
struct CloudUser
{
    QString id; // the sign-in user identifier
    QString email; // empty when none was given
    std::optional<QString> name;
    std::optional<QString> avatar; // address of a picture
    std::optional<QString> provider; // "apple" for Sign in with Apple

    bool operator==(const CloudUser &) const = default;

    // Up to two upper-cased initials of the name (else the e-mail), its
    // pieces split at spaces, full stops and at signs; "?" when none.
    QString initials() const;
};

// What a successful Sign in with Apple hands over. Absent parts were not
// shared by the person (the provider gives name and e-mail only the first
// time).
struct AppleIDCredential
{
    QString user;
    std::optional<QString> email;
    std::optional<QString> givenName;
    std::optional<QString> familyName;
};

// Whether this copy of the program may offer Sign in with Apple.
enum class W5AcctAppleSetup { ready, needsSetup };

// `ready` exactly when the entitlement value is a list of texts holding
// "Default".
W5AcctAppleSetup appleSetupOf(const QVariant &entitlement);
// The running program's own: no code signature carries entitlements here, so
// always `needsSetup`.
W5AcctAppleSetup currentAppleSetup();

// The name and initials an identity is shown with.
struct AccountDisplayName
{
    QString name;
    QString initials;
    bool operator==(const AccountDisplayName &) const = default;
};

// Nothing without an identity; otherwise its trimmed name, else the trimmed
// full name of the person using the computer, else its label; initials of
// the chosen name.
std::optional<AccountDisplayName> accountDisplayName(const std::optional<AccountIdentity> &identity,
                                                     const QString &userFullName);

// The full name of the logged-in user (the first field of the passwd
// comment); empty when there is none.
QString loginUserFullName();

// What the service reads and writes through; every part replaceable in tests.
struct CloudAccountDependencies
{
    std::function<AccountBook()> load; // AccountBook::load when empty
    std::function<void(const std::optional<QString> &, const QList<AccountIdentity> &)> save; // AccountBook::save
    AccountState *accounts = nullptr; // the shared state when null
    std::function<W5AcctAppleSetup()> appleSetup; // currentAppleSetup when empty
    std::function<QUuid()> newUuid; // QUuid::createUuid when empty
};

class CloudAccountService final : public QObject
{
    Q_OBJECT
public:
    using Dependencies = CloudAccountDependencies;

    explicit CloudAccountService(Dependencies dependencies = {}, QObject *parent = nullptr);

    // The process's one service, made on first use.
    static CloudAccountService &shared();

    // The slot the next registration is written to, while another account
    // is being added.
    const std::optional<QString> &writingTo() const { return m_writingTo; }
    // Cleared by the account screen when adding is cancelled or it closes.
    void setWritingTo(std::optional<QString> slot);
    std::optional<QString> cloudProblem;

    // `writingTo` when set, else the stored book's current slot.
    std::optional<QString> currentSlot() const;

    // Starts adding another account under a new "acct-" slot; nothing is
    // stored until a registration.
    void beginAddingAccount();

    // The user of a Sign in with Apple credential, registered.
    CloudUser signIn(const AppleIDCredential &credential);

    // Creates or updates the identity of the slot (`writingTo`, else the
    // user's "apple-" slot) and makes it current. An empty e-mail or absent
    // name leaves the stored one in place.
    void registerUser(const CloudUser &user);

    // Makes an existing identity current; an unknown slot changes nothing.
    void select(const QString &slot);

    // Removes the current identity and answers its slot; nothing (and no
    // change) without a current slot. Where Sign in with Apple is not set
    // up, the first remaining identity becomes current.
    std::optional<QString> removeCurrent();

    // Removes the current identity and answers the sentence reporting it.
    QString forgetCurrent();

    // The user of the directory's current identity.
    std::optional<CloudUser> currentUser() const;

    // "Using Sign in with Apple" for the provider "apple", or for an absent
    // provider with an "apple-" slot; nothing otherwise.
    static std::optional<QString> providerLabel(const std::optional<QString> &provider,
                                                const std::optional<QString> &slot);

Q_SIGNALS:
    void writingToChanged();

private:
    AccountBook load() const;
    void save(const std::optional<QString> &current, const QList<AccountIdentity> &accounts);
    AccountState &accounts() const;

    Dependencies m_dependencies;
    std::optional<QString> m_writingTo;
};

} // namespace vuvodozu
