#include "accounts/AccountLive.h"

#include "accounts/AccountMove.h"
#include "accounts/AccountRegistry.h"
#include "accounts/AccountSessionHooks.h"
#include "accounts/DataVault.h"
#include "accounts/VaultRewrite.h"
#include "platform/PrivateTemp.h"
#include "platform/SerialQueue.h"
#include "store/StateWriter.h"
#include "store/TrashJanitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <mutex>

namespace vuvodozu {
namespace {

Q_LOGGING_CATEGORY(lcLive, "cz.ozrinvosgrave.vuvodozu.account")

const QString kLedgerName = QStringLiteral("CloudShare.json");
const QString kStateName = QStringLiteral("state.json");

QString joined(const QString &folder, const QString &name)
{
    return QDir::cleanPath(folder + u'/' + name);
}

QString programDataFolder(const W6AcctLive::Environment &env)
{
    return env.dataFolder ? env.dataFolder() : W6AcctMigration::dataFolderRoot();
}

// The state file of the automatic location: in the open account's folder
// while one is published, else in the program's data folder.
QString automaticStateFile(const W6AcctLive::Environment &env)
{
    if (const auto root = W6AcctSession::currentRoot())
        return joined(*root, kStateName);
    return joined(programDataFolder(env), kStateName);
}

struct CurrentInstances
{
    std::mutex lock;
    std::optional<W6AcctSyncEngine> engine;
    TrashJanitor *janitor = nullptr;
};

CurrentInstances &current()
{
    static CurrentInstances instances;
    return instances;
}

W6AcctSyncEngine initialEngine()
{
    W6AcctSyncEngine engine;
    engine.ledger = joined(W6AcctMigration::dataFolderRoot(), kLedgerName);
    return engine;
}

QString phoneDigits(const QString &value)
{
    QString digits;
    for (const QChar c : value) {
        if (c.isDigit())
            digits.append(QChar(u'0' + c.digitValue()));
    }
    // An international call prefix written out stands for the "+".
    if (!value.startsWith(u'+') && digits.startsWith(QStringLiteral("00")))
        digits.remove(0, 2);
    return digits;
}

} // namespace

QList<W6AcctOpenStep> allOpenSteps()
{
    using S = W6AcctOpenStep;
    return {S::vaultCatchUp,  S::store,           S::connections,    S::logos,         S::hub,
            S::stopCurrentEngine, S::engine,      S::attachStore,    S::toolbarDataFolder, S::toolbarBridge,
            S::consentStore,  S::consentHooks,    S::messagingCenter, S::startToolbar, S::taskFeeds,
            S::mailFeed,      S::notesInbox,      S::intelligence,   S::automations,   S::trashJanitor,
            S::aiAccess,      S::projectUpdates};
}

QList<W6AcctCloseStep> allCloseSteps()
{
    using S = W6AcctCloseStep;
    return {S::flushStore,      S::stopToolbar,       S::consentStore,     S::messagingCenter,  S::engine,
            S::feeds,           S::slackCaches,       S::notesInbox,       S::connectionsAndHub, S::syncMonitor,
            S::undoRegistrations, S::intelligence,    S::runnerAndJanitor, S::mailRowCache,     S::mailReaderCache,
            S::statisticsCaches, S::googleSignIn,     S::pasteboard,       S::aiAccess,         S::closeStore};
}

QString rawValue(W6AcctOpenStep step)
{
    using S = W6AcctOpenStep;
    switch (step) {
    case S::vaultCatchUp: return QStringLiteral("vaultCatchUp");
    case S::store: return QStringLiteral("store");
    case S::connections: return QStringLiteral("connections");
    case S::logos: return QStringLiteral("logos");
    case S::hub: return QStringLiteral("hub");
    case S::stopCurrentEngine: return QStringLiteral("stopCurrentEngine");
    case S::engine: return QStringLiteral("engine");
    case S::attachStore: return QStringLiteral("attachStore");
    case S::toolbarDataFolder: return QStringLiteral("toolbarDataFolder");
    case S::toolbarBridge: return QStringLiteral("toolbarBridge");
    case S::consentStore: return QStringLiteral("consentStore");
    case S::consentHooks: return QStringLiteral("consentHooks");
    case S::messagingCenter: return QStringLiteral("messagingCenter");
    case S::startToolbar: return QStringLiteral("startToolbar");
    case S::taskFeeds: return QStringLiteral("taskFeeds");
    case S::mailFeed: return QStringLiteral("mailFeed");
    case S::notesInbox: return QStringLiteral("notesInbox");
    case S::intelligence: return QStringLiteral("intelligence");
    case S::automations: return QStringLiteral("automations");
    case S::trashJanitor: return QStringLiteral("trashJanitor");
    case S::aiAccess: return QStringLiteral("aiAccess");
    case S::projectUpdates: return QStringLiteral("projectUpdates");
    }
    return {};
}

QString rawValue(W6AcctCloseStep step)
{
    using S = W6AcctCloseStep;
    switch (step) {
    case S::flushStore: return QStringLiteral("flushStore");
    case S::stopToolbar: return QStringLiteral("stopToolbar");
    case S::consentStore: return QStringLiteral("consentStore");
    case S::messagingCenter: return QStringLiteral("messagingCenter");
    case S::engine: return QStringLiteral("engine");
    case S::feeds: return QStringLiteral("feeds");
    case S::slackCaches: return QStringLiteral("slackCaches");
    case S::notesInbox: return QStringLiteral("notesInbox");
    case S::connectionsAndHub: return QStringLiteral("connectionsAndHub");
    case S::syncMonitor: return QStringLiteral("syncMonitor");
    case S::undoRegistrations: return QStringLiteral("undoRegistrations");
    case S::intelligence: return QStringLiteral("intelligence");
    case S::runnerAndJanitor: return QStringLiteral("runnerAndJanitor");
    case S::mailRowCache: return QStringLiteral("mailRowCache");
    case S::mailReaderCache: return QStringLiteral("mailReaderCache");
    case S::statisticsCaches: return QStringLiteral("statisticsCaches");
    case S::googleSignIn: return QStringLiteral("googleSignIn");
    case S::pasteboard: return QStringLiteral("pasteboard");
    case S::aiAccess: return QStringLiteral("aiAccess");
    case S::closeStore: return QStringLiteral("closeStore");
    }
    return {};
}

W6AcctServices::~W6AcctServices() = default;

void W6AcctCoreServices::open(W6AcctOpenStep step, W6AcctLive &live)
{
    if (step != W6AcctOpenStep::trashJanitor || !live.store())
        return;
    auto janitor = std::make_unique<TrashJanitor>(live.store());
    janitor->start();
    W6AcctLive::setCurrentTrashJanitor(std::move(janitor));
}

void W6AcctCoreServices::close(W6AcctCloseStep step, W6AcctLive &)
{
    if (step != W6AcctCloseStep::runnerAndJanitor)
        return;
    if (TrashJanitor *janitor = W6AcctLive::currentTrashJanitor())
        janitor->stop();
    W6AcctLive::setCurrentTrashJanitor(nullptr);
}

W6AcctLive::W6AcctLive(W6AcctOpening opening, W6AcctSession *session, Environment environment, QObject *parent)
    : QObject(parent)
    , m_opening(std::move(opening))
    , m_session(session)
    , m_env(std::move(environment))
{
    if (!m_env.services)
        m_env.services = std::make_shared<W6AcctCoreServices>();
    if (!m_env.keys)
        m_env.keys = VaultKeys::shared();
    if (!m_env.queue)
        m_env.queue = stateWriteQueue();
    if (!m_env.store.vault)
        m_env.store.vault = std::make_shared<DataVault>(m_env.keys);
    if (!m_env.store.writeQueue)
        m_env.store.writeQueue = m_env.queue;
    if (!m_env.now)
        m_env.now = [] { return QDateTime::currentDateTimeUtc(); };
    m_launchFinished = m_env.launchFinished && m_env.launchFinished();

    m_stateFile = m_opening.root ? joined(*m_opening.root, kStateName) : automaticStateFile(m_env);
    m_folder = m_opening.root ? QDir::cleanPath(*m_opening.root) : QFileInfo(m_stateFile).path();
    catchUp();
}

W6AcctLive::~W6AcctLive()
{
    close();
}

QString W6AcctLive::stateFile() const
{
    return m_store ? m_store->file() : m_stateFile;
}

void W6AcctLive::setLogos(std::unique_ptr<QObject> logos)
{
    m_logos = std::move(logos);
}

void W6AcctLive::catchUp()
{
    const quint64 ticket = ++m_catchUps;
    const bool managed = VaultRewrite::isManagedFolder(m_folder, programDataFolder(m_env), m_env.runsAsOwnBundle);
    const QString folder = m_folder;
    const QDateTime now = m_env.now();
    const auto keys = m_env.keys;
    const auto queue = m_env.queue;
    QPointer<W6AcctLive> self(this);
    // The keyring may take its time or not answer at all: never on the main thread.
    queue->async([self, ticket, managed, folder, now, keys, queue] {
        std::optional<QString> sentence;
        if (managed) {
            const VaultPreparation prepared = VaultRewrite(keys, nullptr, queue).prepare(folder, now);
            // A folder the vault cannot switch on stays closed rather than
            // take data in the clear it was meant to seal.
            if (prepared.kind == VaultPreparation::Kind::failed)
                sentence = prepared.message.isEmpty() ? description(DataVaultProblem::locked) : prepared.message;
        }
        if (!sentence && DataVault(keys).status(folder) == DataVault::Status::locked)
            sentence = description(DataVaultProblem::locked);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, ticket, sentence] {
                if (self && self->m_catchUps == ticket)
                    self->caughtUp(sentence);
            },
            Qt::QueuedConnection);
    });
}

void W6AcctLive::caughtUp(std::optional<QString> lockSentence)
{
    if (m_state != State::preparing)
        return;
    if (lockSentence) {
        qCWarning(lcLive).noquote() << "The account's data stays locked:" << *lockSentence;
        m_lockSentence = std::move(lockSentence);
        setState(State::locked);
        return;
    }
    m_lockSentence.reset();
    openServices();
    // What is still plain gets sealed in the background; failures are tried again next time.
    if (VaultRewrite::isManagedFolder(m_folder, programDataFolder(m_env), m_env.runsAsOwnBundle))
        VaultRewrite(m_env.keys, nullptr, m_env.queue).sealRemainingLater(m_folder);
    setState(State::live);
}

void W6AcctLive::retry()
{
    if (m_state != State::locked)
        return;
    m_state = State::preparing;
    Q_EMIT stateChanged();
    catchUp();
}

void W6AcctLive::openServices()
{
    m_servicesOpen = true;
    for (const W6AcctOpenStep step : allOpenSteps()) {
        if (step == W6AcctOpenStep::store)
            m_store = std::make_unique<Store>(m_stateFile, m_env.store);
        else if (step == W6AcctOpenStep::engine)
            installEngine();
        m_env.services->open(step, *this);
    }
}

void W6AcctLive::installEngine()
{
    W6AcctSyncEngine engine;
    engine.ledger = ledgerFile();
    engine.iCloud = m_env.cloudEntitled;
    engine.syncsEverything = m_opening.syncsEverything;
    engine.expectedUser = m_opening.iCloudUser;
    engine.onForeignUser = [session = m_session] {
        if (session)
            session->foreignICloudDetected();
    };
    if (m_opening.accountID) {
        engine.onUser = [id = *m_opening.accountID, dataFolder = m_env.dataFolder,
                         now = m_env.now](const QString &recordName) {
            recordICloudUser(id, recordName, dataFolder ? dataFolder() : W6AcctMigration::dataFolderRoot(), now());
        };
    }
    m_engine = engine;
    setCurrentEngine(std::move(engine));
}

void W6AcctLive::close()
{
    if (m_state == State::closed)
        return;
    ++m_catchUps;
    const bool servicesOpen = std::exchange(m_servicesOpen, false);
    m_state = State::closed;
    if (servicesOpen) {
        for (const W6AcctCloseStep step : allCloseSteps()) {
            if (step == W6AcctCloseStep::flushStore && m_store)
                m_store->flush();
            else if (step == W6AcctCloseStep::engine)
                setCurrentEngine(makeSignedOutEngine());
            else if (step == W6AcctCloseStep::closeStore && m_store)
                m_store->close();
            m_env.services->close(step, *this);
        }
    }
    Q_EMIT stateChanged();
}

void W6AcctLive::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

QString W6AcctLive::ledgerFile() const
{
    if (m_opening.root)
        return joined(*m_opening.root, kLedgerName);
    if (const auto root = W6AcctSession::currentRoot())
        return joined(*root, kLedgerName);
    return joined(programDataFolder(m_env), kLedgerName);
}

W6AcctSyncEngine W6AcctLive::makeSignedOutEngine()
{
    W6AcctSyncEngine engine;
    engine.signedOut = true;
    const auto ledger = W6AcctSystem::signedOutLedgerPath(PrivateTempPlace::current());
    if (ledger)
        engine.ledger = *ledger;
    else
        qCWarning(lcLive).noquote() << ledger.error();
    return engine;
}

void W6AcctLive::recordICloudUser(const QString &accountID, const QString &recordName, const QString &base,
                                  const QDateTime &now)
{
    auto registry = W6AcctRegistry::read(base);
    if (!registry) {
        // Writing a fresh registry over one we cannot read would lose every account's record.
        qCWarning(lcLive).noquote() << registry.error();
        return;
    }
    auto entry = registry->accounts.find(accountID);
    if (entry == registry->accounts.end()) {
        W6AcctRegistry::Entry fresh;
        fresh.created = now;
        entry = registry->accounts.insert(accountID, fresh);
    }
    entry->iCloudUser = recordName;
    if (const auto failure = registry->save(base))
        qCWarning(lcLive).noquote() << *failure;
}

QSet<QString> W6AcctLive::knownAddresses(const QStringList &contactValues)
{
    static const QRegularExpression email(QStringLiteral(R"([A-Z0-9._%+\-]+@[A-Z0-9.\-]+\.[A-Z]{2,})"),
                                          QRegularExpression::CaseInsensitiveOption);
    QSet<QString> keys;
    for (const QString &raw : contactValues) {
        const QString value = raw.trimmed();
        if (value.contains(u'@')) {
            const auto match = email.match(value);
            if (match.hasMatch())
                keys.insert(QStringLiteral("email:") + match.captured().toLower());
            continue;
        }
        const QString digits = phoneDigits(value);
        if (!digits.isEmpty())
            keys.insert(QStringLiteral("phone:+") + digits);
    }
    return keys;
}

W6AcctSyncEngine W6AcctLive::currentEngine()
{
    CurrentInstances &instances = current();
    std::lock_guard lock(instances.lock);
    if (!instances.engine)
        instances.engine = initialEngine();
    return *instances.engine;
}

void W6AcctLive::setCurrentEngine(W6AcctSyncEngine engine)
{
    CurrentInstances &instances = current();
    std::lock_guard lock(instances.lock);
    instances.engine = std::move(engine);
}

TrashJanitor *W6AcctLive::currentTrashJanitor()
{
    return current().janitor;
}

void W6AcctLive::setCurrentTrashJanitor(std::unique_ptr<TrashJanitor> janitor)
{
    TrashJanitor *previous = std::exchange(current().janitor, janitor.release());
    delete previous;
}

} // namespace vuvodozu
