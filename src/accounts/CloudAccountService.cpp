#include "accounts/CloudAccountService.h"

#include "accounts/AccountSessionHooks.h"
#include "accounts/AccountState.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace vuvodozu {

namespace {

const QString kAppleProvider = QStringLiteral("apple");
const QString kApplePrefix = QStringLiteral("apple-");

// Identifiers are only ever cut by code point, so a picked initial is never
// half of a surrogate pair.
QString firstCharacter(const QString &text)
{
    const auto points = text.toUcs4();
    if (points.isEmpty())
        return {};
    const char32_t first = points.front();
    return QString::fromUcs4(&first, 1);
}

const AccountIdentity *identityWithSlot(const QList<AccountIdentity> &accounts, const QString &slot)
{
    for (const auto &identity : accounts) {
        if (identity.slot == slot)
            return &identity;
    }
    return nullptr;
}

bool isSuffixedSlot(const QString &slot, const QString &base)
{
    if (!slot.startsWith(base + u'-'))
        return false;
    bool number = false;
    slot.mid(base.size() + 1).toInt(&number);
    return number;
}

// The short slot keeps only eight characters of the identifier, so two people
// whose identifiers begin alike would share it. A slot held by another
// person is never taken over: the newcomer gets "-2", "-3", ... after it, and
// finds that slot again on the next sign-in.
QString appleSlotFor(const QList<AccountIdentity> &accounts, const QString &userId)
{
    const QString base = kApplePrefix + userId.left(8).toLower();
    for (const auto &identity : accounts) {
        if (identity.userId == userId && !userId.isEmpty()
            && (identity.slot == base || isSuffixedSlot(identity.slot, base)))
            return identity.slot;
    }
    const auto *holder = identityWithSlot(accounts, base);
    if (!holder || holder->userId.isEmpty() || holder->userId == userId)
        return base;
    for (int n = 2;; ++n) {
        const QString slot = base + u'-' + QString::number(n);
        if (!identityWithSlot(accounts, slot))
            return slot;
    }
}

} // namespace

QString CloudUser::initials() const
{
    const QString source = name && !name->isEmpty() ? *name : email;
    QString initials;
    int taken = 0;
    QString piece;
    const auto takePiece = [&] {
        if (!piece.isEmpty() && taken < 2) {
            initials += firstCharacter(piece);
            ++taken;
        }
        piece.clear();
    };
    for (const QChar c : source) {
        if (c == u' ' || c == u'.' || c == u'@')
            takePiece();
        else
            piece += c;
    }
    takePiece();
    return initials.isEmpty() ? QStringLiteral("?") : initials.toUpper();
}

W5AcctAppleSetup appleSetupOf(const QVariant &entitlement)
{
    return W6AcctSystem::isGated(entitlement) ? W5AcctAppleSetup::ready : W5AcctAppleSetup::needsSetup;
}

W5AcctAppleSetup currentAppleSetup()
{
    return appleSetupOf(QVariant());
}

std::optional<AccountDisplayName> accountDisplayName(const std::optional<AccountIdentity> &identity,
                                                     const QString &userFullName)
{
    if (!identity)
        return std::nullopt;
    QString name = identity->name.value_or(QString()).trimmed();
    if (name.isEmpty())
        name = userFullName.trimmed();
    if (name.isEmpty())
        name = identity->label();
    return AccountDisplayName{name, accountInitials(name)};
}

QString loginUserFullName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_gecos)
        return {};
    // The comment field reads "Full Name,Room,Work phone,Home phone,Other".
    const QString comment = QString::fromLocal8Bit(found->pw_gecos);
    return comment.section(u',', 0, 0).trimmed();
}

CloudAccountService::CloudAccountService(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
{
}

CloudAccountService &CloudAccountService::shared()
{
    static CloudAccountService *service = new CloudAccountService();
    return *service;
}

void CloudAccountService::setWritingTo(std::optional<QString> slot)
{
    if (m_writingTo == slot)
        return;
    m_writingTo = std::move(slot);
    Q_EMIT writingToChanged();
}

std::optional<QString> CloudAccountService::currentSlot() const
{
    if (m_writingTo)
        return m_writingTo;
    return load().current;
}

void CloudAccountService::beginAddingAccount()
{
    const QUuid uuid = m_dependencies.newUuid ? m_dependencies.newUuid() : QUuid::createUuid();
    setWritingTo(QStringLiteral("acct-") + uuid.toString(QUuid::WithoutBraces).left(8).toLower());
}

CloudUser CloudAccountService::signIn(const AppleIDCredential &credential)
{
    QStringList parts;
    for (const auto &part : {credential.givenName, credential.familyName}) {
        // An empty component counts as absent, so the name never starts or
        // ends with a space.
        if (part && !part->isEmpty())
            parts.append(*part);
    }
    const QString joined = parts.join(u' ');
    CloudUser user{credential.user, credential.email.value_or(QString()),
                   joined.isEmpty() ? std::nullopt : std::optional<QString>(joined), std::nullopt, kAppleProvider};
    registerUser(user);
    return user;
}

void CloudAccountService::registerUser(const CloudUser &user)
{
    auto book = load();
    const QString slot = m_writingTo ? *m_writingTo : appleSlotFor(book.accounts, user.id);
    auto found = std::find_if(book.accounts.begin(), book.accounts.end(),
                              [&](const AccountIdentity &identity) { return identity.slot == slot; });
    if (found == book.accounts.end()) {
        book.accounts.append(AccountIdentity{slot, user.id, user.email, user.name, std::nullopt});
    } else {
        found->userId = user.id;
        if (!user.email.isEmpty())
            found->email = user.email;
        if (user.name && !user.name->isEmpty())
            found->name = user.name;
    }
    save(slot, book.accounts);
    setWritingTo(std::nullopt);
    accounts().reload();
}

void CloudAccountService::select(const QString &slot)
{
    const auto book = load();
    if (!identityWithSlot(book.accounts, slot))
        return;
    save(slot, book.accounts);
    accounts().reload();
}

std::optional<QString> CloudAccountService::removeCurrent()
{
    const auto slot = currentSlot();
    if (!slot)
        return std::nullopt;
    auto book = load();
    book.accounts.removeIf([&](const AccountIdentity &identity) { return identity.slot == *slot; });
    const auto setup = m_dependencies.appleSetup ? m_dependencies.appleSetup() : currentAppleSetup();
    std::optional<QString> next;
    if (setup == W5AcctAppleSetup::needsSetup && !book.accounts.isEmpty())
        next = book.accounts.front().slot;
    save(next, book.accounts);
    setWritingTo(std::nullopt);
    accounts().reload();
    return slot;
}

QString CloudAccountService::forgetCurrent()
{
    const auto slot = currentSlot();
    QString label;
    if (slot) {
        const auto book = load();
        if (const auto *identity = identityWithSlot(book.accounts, *slot))
            label = identity->label();
    }
    const bool apple = slot && slot->startsWith(kApplePrefix);
    (void)removeCurrent();
    QString report = QStringLiteral("The account ") + label + QStringLiteral(" was removed from this Mac.");
    if (apple) {
        report += QStringLiteral(" Vuvodozu kept no Apple token, so there is nothing to revoke here. To disconnect "
                                 "Vuvodozu from your Apple Account, open System Settings \u203A Apple Account \u203A "
                                 "Sign-In & Security \u203A Sign in with Apple.");
    }
    return report;
}

std::optional<CloudUser> CloudAccountService::currentUser() const
{
    const auto identity = accounts().current();
    if (!identity)
        return std::nullopt;
    return CloudUser{identity->userId, identity->email, identity->name, identity->avatar, kAppleProvider};
}

std::optional<QString> CloudAccountService::providerLabel(const std::optional<QString> &provider,
                                                          const std::optional<QString> &slot)
{
    QString effective;
    if (provider)
        effective = *provider;
    else if (slot && slot->startsWith(kApplePrefix))
        effective = kAppleProvider;
    if (effective == kAppleProvider)
        return QStringLiteral("Using Sign in with Apple");
    return std::nullopt;
}

AccountBook CloudAccountService::load() const
{
    return m_dependencies.load ? m_dependencies.load() : AccountBook::load();
}

void CloudAccountService::save(const std::optional<QString> &current, const QList<AccountIdentity> &accounts)
{
    if (m_dependencies.save)
        m_dependencies.save(current, accounts);
    else
        AccountBook::save(current, accounts);
}

AccountState &CloudAccountService::accounts() const
{
    return m_dependencies.accounts ? *m_dependencies.accounts : AccountState::shared();
}

} // namespace vuvodozu
