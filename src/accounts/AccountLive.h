#pragma once

// The live services of one open account: made in a fixed order when the
// account opens, published as the program's current instances, and stopped
// in a fixed order when it closes. Switching accounts is a whole close
// followed by a whole open, so nothing of one account reaches the next.
//
// Before anything touches the account's folder the data vault catches up
// with it, away from the main thread (the keyring may be slow or missing).
// A folder whose encryption is on but whose key cannot be had stays locked:
// no store is made and nothing is written until `retry` finds the key.
//
// Main thread only, except where a comment says otherwise.

#include "accounts/AccountSession.h"
#include "store/Store.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vuvodozu {

class SerialQueue;
class TrashJanitor;
class VaultKeys;
class W6AcctLive;

// The steps of opening, in the order they run.
enum class W6AcctOpenStep {
    vaultCatchUp,
    store,
    connections,
    logos,
    hub,
    stopCurrentEngine,
    engine,
    attachStore,
    toolbarDataFolder,
    toolbarBridge,
    consentStore,
    consentHooks,
    messagingCenter,
    startToolbar,
    taskFeeds,
    mailFeed,
    notesInbox,
    intelligence,
    automations,
    trashJanitor,
    aiAccess,
    projectUpdates,
};

// The steps of closing, in the order they run.
enum class W6AcctCloseStep {
    flushStore,
    stopToolbar,
    consentStore,
    messagingCenter,
    engine,
    feeds,
    slackCaches,
    notesInbox,
    connectionsAndHub,
    syncMonitor,
    undoRegistrations,
    intelligence,
    runnerAndJanitor,
    mailRowCache,
    mailReaderCache,
    statisticsCaches,
    googleSignIn,
    pasteboard,
    aiAccess,
    closeStore,
};

QList<W6AcctOpenStep> allOpenSteps();
QList<W6AcctCloseStep> allCloseSteps();
QString rawValue(W6AcctOpenStep step);
QString rawValue(W6AcctCloseStep step);

// The other areas' per-account services, made and stopped through this one
// interface so that each lands in its place of the order as it is built.
// W6AcctLive does the vault and store steps itself, then hands every step
// here, the ones it did itself included.
class W6AcctServices
{
public:
    virtual ~W6AcctServices();
    virtual void open(W6AcctOpenStep step, W6AcctLive &live) = 0;
    virtual void close(W6AcctCloseStep step, W6AcctLive &live) = 0;
};

// The services of the core library: the trash janitor and the cloud sync
// engine's settings; every other step does nothing until its service exists.
class W6AcctCoreServices : public W6AcctServices
{
public:
    void open(W6AcctOpenStep step, W6AcctLive &live) override;
    void close(W6AcctCloseStep step, W6AcctLive &live) override;
};

// What the account's cloud sync engine is made with. It stands for the
// engine itself until that exists: the ledger it keeps, whether it may use
// iCloud, and whom it expects.
struct W6AcctSyncEngine
{
    QString ledger; // empty when no private place could be had for it
    bool iCloud = false;
    bool syncsEverything = false;
    bool signedOut = false;
    std::optional<QString> expectedUser;
    // The iCloud user the engine saw; set only for an opening with an account ID.
    std::function<void(const QString &recordName)> onUser;
    // The engine found data of another iCloud user.
    std::function<void()> onForeignUser;
};

class W6AcctLive final : public QObject, public W6AcctRuntime
{
    Q_OBJECT

public:
    enum class State {
        preparing, // the vault is catching up with the folder
        locked,    // encryption is on and its key cannot be had
        live,      // every service is running
        closed,
    };

    struct Environment
    {
        std::shared_ptr<W6AcctServices> services; // W6AcctCoreServices when empty
        std::shared_ptr<VaultKeys> keys;          // the process's key cache when empty
        // The program's data folder; W6AcctMigration::dataFolderRoot when empty.
        std::function<QString()> dataFolder;
        // Only the program itself manages the vault of its data folder.
        bool runsAsOwnBundle = false;
        bool cloudEntitled = false;
        std::function<QDateTime()> now;
        // Handed to the store; its vault is one over `keys` when empty.
        StoreEnvironment store;
        // Where the vault catches up; the state-write queue when empty.
        std::shared_ptr<SerialQueue> queue;
        // Whether the program had finished launching when the account opened.
        std::function<bool()> launchFinished;
    };

    // Starts the opening; the services follow once the vault has caught up
    // (see `state`). `session` may be null.
    W6AcctLive(W6AcctOpening opening, W6AcctSession *session, Environment environment, QObject *parent = nullptr);
    // Closes first when still open.
    ~W6AcctLive() override;

    // Stops and replaces every service; later calls do nothing.
    void close() override;

    const W6AcctOpening &opening() const { return m_opening; }
    State state() const { return m_state; }
    bool isClosed() const { return m_state == State::closed; }
    // Why the data stays locked; set in state `locked` only. Never holds key material.
    const std::optional<QString> &lockSentence() const { return m_lockSentence; }
    // The account's data folder and its state file.
    const QString &dataFolder() const { return m_folder; }
    QString stateFile() const;
    // Null until the account is live.
    Store *store() const { return m_store.get(); }
    // The website icon cache, owned here; made by the application's services.
    QObject *logos() const { return m_logos.get(); }
    void setLogos(std::unique_ptr<QObject> logos);
    const W6AcctSyncEngine &engine() const { return m_engine; }
    W6AcctSyncEngine &engine() { return m_engine; }
    W6AcctSession *session() const { return m_session; }
    bool launchFinishedAtOpening() const { return m_launchFinished; }
    const Environment &environment() const { return m_env; }

    // Asks the vault again after a lock (the keyring may be back). Does
    // nothing in any other state.
    void retry();

    // The engine that stands in while no account is open: its ledger lies
    // in the program's private temporary folder, iCloud off.
    static W6AcctSyncEngine makeSignedOutEngine();
    // Records the iCloud user the engine saw for an account in the registry
    // of `base`. A registry that exists but cannot be read is left alone.
    static void recordICloudUser(const QString &accountID, const QString &recordName, const QString &base,
                                 const QDateTime &now);
    // The keys of the e-mail addresses and telephone numbers of contacts:
    // "email:" and the address in lower case; "phone:+" and the digits.
    static QSet<QString> knownAddresses(const QStringList &contactValues);

    // The program's current instances, replaced only by opening and closing.
    static W6AcctSyncEngine currentEngine();
    static void setCurrentEngine(W6AcctSyncEngine engine);
    static TrashJanitor *currentTrashJanitor();
    static void setCurrentTrashJanitor(std::unique_ptr<TrashJanitor> janitor);

Q_SIGNALS:
    void stateChanged();

private:
    void catchUp();
    void caughtUp(std::optional<QString> lockSentence);
    void openServices();
    void installEngine();
    void setState(State state);
    QString ledgerFile() const;

    W6AcctOpening m_opening;
    QPointer<W6AcctSession> m_session;
    Environment m_env;
    State m_state = State::preparing;
    std::optional<QString> m_lockSentence;
    QString m_folder;
    QString m_stateFile;
    bool m_launchFinished = false;
    bool m_servicesOpen = false;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<QObject> m_logos;
    W6AcctSyncEngine m_engine;
    // Raised by every catch-up, so a late answer of an earlier one is dropped.
    quint64 m_catchUps = 0;
};

} // namespace vuvodozu
