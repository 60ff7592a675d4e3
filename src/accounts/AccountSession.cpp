#include "accounts/AccountSession.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPointer>

#include <atomic>
#include <mutex>

namespace vuvodozu {
namespace {

Q_LOGGING_CATEGORY(lcAccount, "cz.ozrinvosgrave.vuvodozu.account")

const QString kLocalID = QString::fromLatin1(W6AcctRegistry::kLocalID);

struct Guarded
{
    std::mutex lock;
    std::optional<QString> value;
};

Guarded &scopeValue()
{
    static Guarded guarded;
    return guarded;
}

Guarded &rootValue()
{
    static Guarded guarded;
    return guarded;
}

std::optional<QString> readGuarded(Guarded &guarded)
{
    std::lock_guard lock(guarded.lock);
    return guarded.value;
}

void writeGuarded(Guarded &guarded, std::optional<QString> value)
{
    std::lock_guard lock(guarded.lock);
    guarded.value = std::move(value);
}

std::atomic<W6AcctSession *> &currentSession()
{
    static std::atomic<W6AcctSession *> session{nullptr};
    return session;
}

} // namespace

W6AcctRuntime::~W6AcctRuntime() = default;

QString W6AcctGateNote::message() const
{
    switch (kind) {
    case Kind::foreignICloud:
        return QStringLiteral("This data belongs to ") + text +
               QStringLiteral(", whose iCloud account isn't the one signed in on this Mac. "
                              "Sign in to that iCloud account in System Settings, or sign in with a different Apple "
                              "Account.");
    case Kind::failed:
    case Kind::info:
        return text;
    case Kind::revoked:
        return QStringLiteral(
            "Your Apple Account no longer allows Vuvodozu to sign you in. Sign in again to open your data.");
    }
    return text;
}

W6AcctSession::W6AcctSession(bool gated, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_phase(gated ? Phase::checking : Phase::locked)
    , m_gated(gated)
    , m_hooks(std::move(hooks))
{
}

W6AcctSession::~W6AcctSession()
{
    if (m_runtime) {
        auto runtime = std::move(m_runtime);
        runtime->close();
        publish(std::nullopt, std::nullopt);
    }
    W6AcctSession *self = this;
    currentSession().compare_exchange_strong(self, nullptr);
}

std::optional<QString> W6AcctSession::currentScope()
{
    return readGuarded(scopeValue());
}

std::optional<QString> W6AcctSession::currentRoot()
{
    return readGuarded(rootValue());
}

QString W6AcctSession::scopedKeychainName(const QString &name)
{
    const auto scope = currentScope();
    return scope ? *scope + u'/' + name : name;
}

W6AcctSession *W6AcctSession::current()
{
    return currentSession().load();
}

void W6AcctSession::setCurrent(W6AcctSession *session)
{
    currentSession().store(session);
}

void W6AcctSession::publish(std::optional<QString> scope, std::optional<QString> root)
{
    writeGuarded(scopeValue(), std::move(scope));
    writeGuarded(rootValue(), std::move(root));
}

QDateTime W6AcctSession::now() const
{
    return m_hooks.now ? m_hooks.now() : QDateTime::currentDateTimeUtc();
}

void W6AcctSession::start()
{
    if (!m_gated) {
        openDefault();
        return;
    }
    const auto account = m_hooks.current ? m_hooks.current() : std::nullopt;
    if (!account) {
        if (m_hooks.remembersLocal && m_hooks.remembersLocal())
            openLocal();
        else
            setPhase(Phase::locked);
        return;
    }
    setPhase(Phase::checking);
    const std::uint64_t ticket = ++m_ticket;
    QPointer<W6AcctSession> self(this);
    const Account remembered = *account;
    auto answered = [self, remembered, ticket](W6AcctCredential state) {
        if (!self || self->m_ticket != ticket)
            return;
        switch (state) {
        case W6AcctCredential::revoked:
        case W6AcctCredential::notFound:
            self->signOut(W6AcctGateNote::revoked(), true);
            return;
        case W6AcctCredential::authorized:
        case W6AcctCredential::unknown:
            self->open(remembered, ticket);
            return;
        }
    };
    if (!m_hooks.credentialState) {
        answered(W6AcctCredential::unknown);
        return;
    }
    m_hooks.credentialState(remembered.appleUser, answered);
}

void W6AcctSession::openDefault()
{
    if (m_gated || m_runtime)
        return;
    activate(W6AcctOpening{});
}

void W6AcctSession::openLocal()
{
    if (m_hooks.localTakesEarlierData) {
        openLocalWithEarlierData();
        return;
    }
    const QString root = W6AcctRegistry::accountFolder(m_hooks.base(), kLocalID);
    publish(kLocalID, root);
    setAccountID(std::nullopt);
    setIsLocal(true);
    activate(W6AcctOpening{std::nullopt, root, std::nullopt, false});
}

void W6AcctSession::openLocalWithEarlierData()
{
    const std::uint64_t ticket = ++m_ticket;
    setPhase(Phase::checking);
    const QString base = m_hooks.base();
    const auto registry = W6AcctRegistry::read(base);
    if (!registry) {
        lockUnreadable(registry.error(), ticket);
        return;
    }
    m_pendingID = kLocalID;
    m_pendingUser.reset();
    QPointer<W6AcctSession> self(this);
    queueMove(kLocalID, base, [self, base, ticket](const W6AcctMigration::Outcome &outcome) {
        if (!self)
            return;
        if (self->m_ticket != ticket) {
            self->endOpening(ticket);
            return;
        }
        self->recordMove(outcome);
        if (self->m_hooks.claimKeychain)
            self->m_hooks.claimKeychain(kLocalID, base);
        const QString root = W6AcctRegistry::accountRoot(kLocalID, base);
        publish(kLocalID, root);
        self->setAccountID(std::nullopt);
        self->setIsLocal(true);
        self->activate(W6AcctOpening{std::nullopt, root, std::nullopt, false});
        self->endOpening(ticket);
    });
}

void W6AcctSession::continueWithoutAccount()
{
    if (!m_gated || m_phase != Phase::locked || m_runtime)
        return;
    ++m_ticket;
    setNote(std::nullopt);
    if (m_hooks.rememberLocal)
        m_hooks.rememberLocal(true);
    openLocal();
}

void W6AcctSession::open(const Account &account, std::uint64_t ticket)
{
    const QString base = m_hooks.base();
    // Without a readable registry neither the folder nor the iCloud owner
    // can be told: stay locked rather than open the wrong data.
    const auto registry = W6AcctRegistry::read(base);
    if (!registry) {
        lockUnreadable(registry.error(), ticket);
        return;
    }
    const QString id = registry->accountID(account.appleUser);
    m_pendingID = id;
    m_pendingUser = account.appleUser;
    setNote(std::nullopt);
    QPointer<W6AcctSession> self(this);
    queueMove(id, base, [self, account, id, base, ticket](const W6AcctMigration::Outcome &outcome) {
        if (self)
            self->afterMove(account, id, base, ticket, outcome);
    });
}

void W6AcctSession::afterMove(const Account &account, const QString &id, const QString &base, std::uint64_t ticket,
                              const W6AcctMigration::Outcome &outcome)
{
    if (m_ticket != ticket) {
        endOpening(ticket);
        return;
    }
    recordMove(outcome);
    if (m_hooks.claimKeychain)
        m_hooks.claimKeychain(id, base);
    auto registry = W6AcctRegistry::read(base);
    if (!registry) {
        lockUnreadable(registry.error(), ticket);
        return;
    }
    if (!m_hooks.cloudEntitled || !m_hooks.iCloud) {
        const auto entry = registry->accounts.constFind(id);
        const auto user = entry != registry->accounts.cend() ? entry->iCloudUser : std::nullopt;
        finishOpening(account, id, base, ticket, *registry, user);
        return;
    }
    QPointer<W6AcctSession> self(this);
    m_hooks.iCloud([self, account, id, base, ticket, registry = *registry](W6AcctICloud cloud) mutable {
        if (!self)
            return;
        if (self->m_ticket != ticket) {
            self->endOpening(ticket);
            return;
        }
        auto entry = registry.accounts.find(id);
        const bool known = entry != registry.accounts.end();
        if (!cloud.user) {
            self->finishOpening(account, id, base, ticket, registry, known ? entry->iCloudUser : std::nullopt);
            return;
        }
        if (known && entry->iCloudUser && *entry->iCloudUser != *cloud.user) {
            // The data belongs to another iCloud user: fail closed.
            self->setNote(W6AcctGateNote::foreignICloud(account.label));
            self->setPhase(Phase::locked);
            self->endOpening(ticket);
            return;
        }
        if (!known) {
            W6AcctRegistry::Entry fresh;
            fresh.created = self->now();
            fresh.appleUser = account.appleUser;
            entry = registry.accounts.insert(id, fresh);
        }
        if (!entry->iCloudUser) {
            entry->iCloudUser = *cloud.user;
            (void)registry.save(base); // the next opening records it again
        }
        self->finishOpening(account, id, base, ticket, registry, cloud.user);
    });
}

void W6AcctSession::finishOpening(const Account &account, const QString &id, const QString &base,
                                  std::uint64_t ticket, W6AcctRegistry registry, std::optional<QString> iCloudUser)
{
    auto entry = registry.accounts.find(id);
    if (entry == registry.accounts.end()) {
        W6AcctRegistry::Entry fresh;
        fresh.created = now();
        fresh.appleUser = account.appleUser;
        registry.accounts.insert(id, fresh);
        (void)registry.save(base); // recorded again on the next opening
    } else if (!entry->appleUser) {
        // An entry from before owners were kept: the folder is this user's now.
        entry->appleUser = account.appleUser;
        (void)registry.save(base);
    }
    if (m_ticket != ticket) {
        endOpening(ticket);
        return;
    }
    const auto current = m_hooks.current ? m_hooks.current() : std::nullopt;
    if (!current || current->appleUser != account.appleUser) {
        endOpening(ticket);
        return;
    }
    const QString root = W6AcctRegistry::accountRoot(id, base);
    publish(id, root);
    setAccountID(id);
    m_openUser = account.appleUser;
    setNote(std::nullopt);
    if (m_hooks.rememberLocal)
        m_hooks.rememberLocal(false);
    activate(W6AcctOpening{id, root, std::move(iCloudUser), m_hooks.cloudEntitled});
    endOpening(ticket);
}

void W6AcctSession::activate(const W6AcctOpening &opening)
{
    if (m_runtime) {
        // Live services are always closed before they are let go.
        auto previous = std::move(m_runtime);
        previous->close();
    }
    m_runtime = m_hooks.makeRuntime ? m_hooks.makeRuntime(opening) : nullptr;
    bumpGeneration();
    setPhase(Phase::open);
}

void W6AcctSession::close()
{
    m_pendingID.reset();
    m_pendingUser.reset();
    if (m_runtime) {
        auto runtime = std::move(m_runtime);
        runtime->close();
        bumpGeneration();
    }
    publish(std::nullopt, std::nullopt);
    setAccountID(std::nullopt);
    m_openUser.reset();
    setIsLocal(false);
    if (m_gated)
        setPhase(Phase::locked);
}

void W6AcctSession::endOpening(std::uint64_t ticket)
{
    if (m_ticket != ticket)
        return;
    m_pendingID.reset();
    m_pendingUser.reset();
}

void W6AcctSession::recordMove(const W6AcctMigration::Outcome &outcome)
{
    if (outcome.kind == W6AcctMigration::Outcome::Kind::failed)
        qCCritical(lcAccount).noquote() << "Moving data into the account failed, reading the root:" << outcome.message;
    if (m_lastMigration == outcome)
        return;
    m_lastMigration = outcome;
    Q_EMIT lastMigrationChanged();
}

void W6AcctSession::lockUnreadable(const QString &sentence, std::uint64_t ticket)
{
    qCWarning(lcAccount).noquote() << sentence;
    setNote(W6AcctGateNote::failed(sentence));
    setPhase(Phase::locked);
    endOpening(ticket);
}

void W6AcctSession::signOut(std::optional<W6AcctGateNote> note, bool forget, std::function<void()> done)
{
    ++m_ticket;
    close();
    if (m_hooks.rememberLocal)
        m_hooks.rememberLocal(false);
    QPointer<W6AcctSession> self(this);
    auto finish = [self, note = std::move(note), done = std::move(done)] {
        if (!self)
            return;
        self->setNote(note);
        if (self->m_gated)
            self->setPhase(Phase::locked);
        if (done)
            done();
    };
    if (forget && m_hooks.forget) {
        m_hooks.forget(finish);
        return;
    }
    finish();
}

void W6AcctSession::followCurrentAccount()
{
    if (!m_gated)
        return;
    const auto account = m_hooks.current ? m_hooks.current() : std::nullopt;
    if (account) {
        if (m_phase == Phase::open && m_openUser == account->appleUser)
            return;
        if (m_phase == Phase::checking && m_pendingUser == account->appleUser)
            return;
    } else if (m_isLocal && m_phase == Phase::open) {
        return;
    } else if (m_phase == Phase::checking && m_pendingID == kLocalID && !m_pendingUser) {
        return; // the local account is being opened
    }
    close();
    if (!account) {
        setPhase(Phase::locked);
        return;
    }
    setPhase(Phase::checking);
    const std::uint64_t ticket = ++m_ticket;
    open(*account, ticket);
}

void W6AcctSession::credentialRevoked()
{
    if (m_gated)
        signOut(W6AcctGateNote::revoked(), true);
}

void W6AcctSession::foreignICloudDetected()
{
    if (!m_gated)
        return;
    const auto account = m_hooks.current ? m_hooks.current() : std::nullopt;
    if (!account)
        return;
    ++m_ticket;
    close();
    setNote(W6AcctGateNote::foreignICloud(account->label));
    setPhase(Phase::locked);
}

void W6AcctSession::queueMove(const QString &accountID, const QString &base,
                              Completion<W6AcctMigration::Outcome> done)
{
    m_moves.push_back(PendingMove{accountID, base, std::move(done)});
    startNextMove();
}

void W6AcctSession::startNextMove()
{
    if (m_moveRunning || m_moves.empty())
        return;
    PendingMove move = std::move(m_moves.front());
    m_moves.pop_front();
    if (!m_hooks.migrate) {
        move.done(W6AcctMigration::Outcome::nothingToDo());
        startNextMove();
        return;
    }
    m_moveRunning = true;
    QPointer<W6AcctSession> self(this);
    auto answered = std::make_shared<bool>(false);
    auto done = std::make_shared<Completion<W6AcctMigration::Outcome>>(std::move(move.done));
    m_hooks.migrate(move.accountID, move.base, [self, answered, done](W6AcctMigration::Outcome outcome) {
        if (!self || *answered)
            return;
        *answered = true;
        self->m_moveRunning = false;
        (*done)(outcome);
        if (self)
            self->startNextMove();
    });
}

void W6AcctSession::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void W6AcctSession::setNote(std::optional<W6AcctGateNote> note)
{
    if (m_note == note)
        return;
    m_note = std::move(note);
    Q_EMIT noteChanged();
}

void W6AcctSession::setAccountID(std::optional<QString> id)
{
    if (m_accountID == id)
        return;
    m_accountID = std::move(id);
    Q_EMIT accountIDChanged();
}

void W6AcctSession::setIsLocal(bool local)
{
    if (m_isLocal == local)
        return;
    m_isLocal = local;
    Q_EMIT isLocalChanged();
}

void W6AcctSession::bumpGeneration()
{
    ++m_generation;
    Q_EMIT generationChanged();
}

} // namespace vuvodozu
