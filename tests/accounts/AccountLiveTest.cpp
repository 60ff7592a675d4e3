#include "accounts/AccountLive.h"

#include "accounts/AccountRegistry.h"
#include "accounts/AccountSessionHooks.h"
#include "accounts/DataVault.h"
#include "platform/PrivateTemp.h"
#include "platform/SerialQueue.h"
#include "store/TrashJanitor.h"
#include "support/TestSupport.h"
#include "VaultTestKeyring.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using State = W6AcctLive::State;
using test::TestKeyring;

const QDateTime kNow = test::utc(2026, 3, 4, 5, 6, 7);

// Notes every step it is handed, and passes it on to the core services.
class RecordingServices final : public W6AcctServices
{
public:
    QStringList opened;
    QStringList closed;
    bool janitorRanWhileOpen = false;

    void open(W6AcctOpenStep step, W6AcctLive &live) override
    {
        opened.append(rawValue(step));
        m_core.open(step, live);
        if (step == W6AcctOpenStep::trashJanitor)
            janitorRanWhileOpen = W6AcctLive::currentTrashJanitor() && W6AcctLive::currentTrashJanitor()->isRunning();
    }
    void close(W6AcctCloseStep step, W6AcctLive &live) override
    {
        closed.append(rawValue(step));
        m_core.close(step, live);
    }

private:
    W6AcctCoreServices m_core;
};

QStringList names(const auto &steps)
{
    QStringList list;
    for (const auto step : steps)
        list.append(rawValue(step));
    return list;
}

// Every file under a folder with its bytes: what a locked account must leave alone.
QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return files;
}

class AccountLiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        services = std::make_shared<RecordingServices>();
    }

    QString accountRoot() const { return base.filePath(u"Accounts/local"_s); }

    W6AcctLive::Environment environment(std::shared_ptr<VaultKeys> keys, bool managed)
    {
        W6AcctLive::Environment env;
        env.services = services;
        env.keys = std::move(keys);
        env.dataFolder = [path = base.path()] { return path; };
        env.runsAsOwnBundle = managed;
        env.now = [] { return kNow; };
        env.queue = queue;
        env.store.dailyBackups = false;
        env.store.searchMirror = false;
        env.store.saveDelayMs = 600'000; // only closing saves
        env.store.now = [] { return kNow; };
        return env;
    }

    std::unique_ptr<W6AcctLive> open(W6AcctOpening opening, W6AcctLive::Environment env)
    {
        auto live = std::make_unique<W6AcctLive>(std::move(opening), nullptr, std::move(env));
        waitWhilePreparing(*live);
        return live;
    }

    static void waitWhilePreparing(const W6AcctLive &live)
    {
        EXPECT_TRUE(QTest::qWaitFor([&live] { return live.state() != State::preparing; }, 10'000));
    }

    W6AcctOpening localOpening() const { return W6AcctOpening{std::nullopt, accountRoot(), std::nullopt, false}; }

    QTemporaryDir base;
    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>(u"account-live-test"_s);
    std::shared_ptr<RecordingServices> services;
};

TEST_F(AccountLiveTest, opensEveryServiceInOrderAndClosesThemOnceInOrder)
{
    TestKeyring keyring;
    auto live = open(localOpening(), environment(keyring.keys(), false));

    ASSERT_EQ(live->state(), State::live);
    EXPECT_EQ(services->opened, names(allOpenSteps()));
    EXPECT_TRUE(services->closed.isEmpty());
    EXPECT_TRUE(services->janitorRanWhileOpen);
    ASSERT_NE(live->store(), nullptr);
    EXPECT_EQ(live->store()->file(), QDir(accountRoot()).filePath(u"state.json"_s));
    EXPECT_TRUE(live->store()->hasState());
    EXPECT_EQ(live->dataFolder(), accountRoot());

    live->close();
    live->close();

    EXPECT_EQ(services->closed, names(allCloseSteps()));
    EXPECT_EQ(services->opened, names(allOpenSteps()));
    EXPECT_EQ(live->state(), State::closed);
    EXPECT_TRUE(live->store()->isClosed());
    EXPECT_EQ(W6AcctLive::currentTrashJanitor(), nullptr);
}

TEST_F(AccountLiveTest, closingSavesTheStoreAtOnceIntoTheAccountsStateFile)
{
    TestKeyring keyring;
    auto live = open(localOpening(), environment(keyring.keys(), false));
    ASSERT_NE(live->store(), nullptr);
    live->store()->setSetting({u"liveTest"_s}, QJsonValue(u"kept"_s));
    ASSERT_TRUE(live->store()->hasPendingWrites());

    live->close();

    QFile file(QDir(accountRoot()).filePath(u"state.json"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(saved.value(u"settings"_s).toObject().value(u"liveTest"_s), QJsonValue(u"kept"_s));
}

TEST_F(AccountLiveTest, theEngineKeepsItsLedgerWithTheAccountAndTheSignedOutOneInThePrivateTemporaryFolder)
{
    struct Row
    {
        const char *name;
        bool withRoot;
        std::optional<QString> accountID;
        QString ledgerFolder;
    };
    const std::vector<Row> rows = {
        {"an account's own folder", true, u"apple-ann"_s, accountRoot()},
        {"the default opening uses the data folder", false, std::nullopt, base.path()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestKeyring keyring;
        W6AcctOpening opening;
        opening.accountID = row.accountID;
        if (row.withRoot)
            opening.root = accountRoot();
        opening.syncsEverything = true;
        auto live = open(opening, environment(keyring.keys(), false));
        ASSERT_EQ(live->state(), State::live);

        const W6AcctSyncEngine engine = W6AcctLive::currentEngine();
        EXPECT_EQ(engine.ledger, QDir(row.ledgerFolder).filePath(u"CloudShare.json"_s));
        EXPECT_TRUE(engine.syncsEverything);
        EXPECT_FALSE(engine.signedOut);
        // Only an account with an ID has an iCloud user to record.
        EXPECT_EQ(bool(engine.onUser), row.accountID.has_value());

        live->close();

        const W6AcctSyncEngine signedOut = W6AcctLive::currentEngine();
        EXPECT_TRUE(signedOut.signedOut);
        EXPECT_FALSE(signedOut.iCloud);
        EXPECT_FALSE(signedOut.syncsEverything);
        EXPECT_EQ(signedOut.ledger,
                  PrivateTempPlace::current().folderPath() + u'/' + QLatin1String(W6AcctSystem::kSignedOutLedgerName));
    }
}

TEST_F(AccountLiveTest, theICloudUserIsRecordedUnlessTheRegistryCannotBeRead)
{
    struct Row
    {
        const char *name;
        std::optional<QByteArray> registry;
        bool recorded;
    };
    const std::vector<Row> rows = {
        {"no registry yet", std::nullopt, true},
        {"an existing registry", R"({"accounts": {"apple-ann": {"appleUser": "ann"}}})", true},
        {"an unreadable registry stays as it is", "{not json", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir root;
        const QString path = W6AcctRegistry::filePath(root.path());
        if (row.registry) {
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*row.registry);
        }

        W6AcctLive::recordICloudUser(u"apple-ann"_s, u"_cloud01"_s, root.path(), kNow);

        const auto registry = W6AcctRegistry::read(root.path());
        if (!row.recorded) {
            EXPECT_FALSE(registry.has_value());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), *row.registry);
            continue;
        }
        ASSERT_TRUE(registry.has_value());
        const auto entry = registry->accounts.value(u"apple-ann"_s);
        EXPECT_EQ(entry.iCloudUser, u"_cloud01"_s);
        if (row.registry) {
            EXPECT_EQ(entry.appleUser, u"ann"_s);
        } else {
            EXPECT_EQ(entry.created, kNow);
        }
    }
}

TEST(AccountLiveAddressesTest, contactValuesBecomeAddressKeys)
{
    struct Row
    {
        const char *name;
        QStringList values;
        QSet<QString> keys;
    };
    const std::vector<Row> rows = {
        {"an address in capitals with a trailing space", {u"Ann.Smith@Example.COM \n"_s},
         {u"email:ann.smith@example.com"_s}},
        {"an address inside a longer text", {u"Ann <ann@example.org>"_s}, {u"email:ann@example.org"_s}},
        {"a telephone number", {u" +420 777 123 456"_s}, {u"phone:+420777123456"_s}},
        {"an international prefix written out", {u"00420 777-123-456"_s}, {u"phone:+420777123456"_s}},
        {"nothing to take", {u"   "_s, u"@"_s, u"call me"_s}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(W6AcctLive::knownAddresses(row.values), row.keys);
    }
}

// The folder is opened once with a working keyring (the vault switches on
// and seals the new state file); then the keyring fails in some way.
TEST_F(AccountLiveTest, aLockedVaultOpensNothingWritesNothingAndRecoversWhenTheKeyringComesBack)
{
    struct Row
    {
        const char *name;
        bool configuredBefore;
        // Makes the keyring the locked opening sees; then makes it answer again.
        std::function<std::shared_ptr<VaultKeys>(TestKeyring &first, TestKeyring &second)> fail;
        std::function<void(TestKeyring &first, TestKeyring &second)> recover;
        QString sentence;
    };
    const QString lockedSentence = description(DataVaultProblem::locked);
    const std::vector<Row> rows = {
        {"the key is missing from this keyring", true,
         [](TestKeyring &, TestKeyring &second) { return second.keys(); },
         [](TestKeyring &first, TestKeyring &second) {
             for (const auto &[account, bytes] : first.items().asKeyValueRange())
                 second.put(account, bytes);
         },
         lockedSentence},
        {"the keyring is locked", true,
         [](TestKeyring &first, TestKeyring &) {
             first.setMode(TestKeyring::Mode::locked);
             return first.keys();
         },
         [](TestKeyring &first, TestKeyring &) { first.setMode(TestKeyring::Mode::working); }, lockedSentence},
        {"no keyring when the folder is first opened", false,
         [](TestKeyring &first, TestKeyring &) {
             first.setMode(TestKeyring::Mode::unavailable);
             return first.keys();
         },
         [](TestKeyring &first, TestKeyring &) { first.setMode(TestKeyring::Mode::working); },
         description(DataVaultProblem::keychain(KeychainStatus::notAvailable))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(base.path()).removeRecursively();
        QDir().mkpath(base.path());
        TestKeyring first;
        TestKeyring second;
        if (row.configuredBefore) {
            auto earlier = open(localOpening(), environment(first.keys(), true));
            ASSERT_EQ(earlier->state(), State::live);
            earlier->close();
            queue->drain();
            ASSERT_TRUE(DataVault::isSealedFile(QDir(accountRoot()).filePath(u"state.json"_s)));
        }
        const auto before = contents(base.path());
        services = std::make_shared<RecordingServices>();

        auto live = open(localOpening(), environment(row.fail(first, second), true));

        EXPECT_EQ(live->state(), State::locked);
        EXPECT_EQ(live->lockSentence(), row.sentence);
        EXPECT_EQ(live->store(), nullptr);
        EXPECT_TRUE(services->opened.isEmpty());
        queue->drain();
        QCoreApplication::processEvents();
        EXPECT_EQ(contents(base.path()), before);

        row.recover(first, second);
        live->retry();
        waitWhilePreparing(*live);

        ASSERT_EQ(live->state(), State::live);
        EXPECT_EQ(live->lockSentence(), std::nullopt);
        ASSERT_NE(live->store(), nullptr);
        EXPECT_TRUE(live->store()->hasState());
        EXPECT_EQ(live->store()->problem(), std::nullopt);
        EXPECT_EQ(services->opened, names(allOpenSteps()));
        live->close();
        queue->drain();
        EXPECT_TRUE(DataVault::isSealedFile(QDir(accountRoot()).filePath(u"state.json"_s)));
    }
}

TEST_F(AccountLiveTest, closingWhileTheVaultCatchesUpStopsTheOpening)
{
    TestKeyring keyring;
    // Hold the queue so the catch-up cannot finish before the close.
    std::mutex gate;
    gate.lock();
    queue->async([&gate] { const std::lock_guard wait(gate); });
    auto live = std::make_unique<W6AcctLive>(localOpening(), nullptr, environment(keyring.keys(), true));
    EXPECT_EQ(live->state(), State::preparing);

    live->close();
    gate.unlock();
    queue->drain();
    QCoreApplication::processEvents();

    EXPECT_EQ(live->state(), State::closed);
    EXPECT_EQ(live->store(), nullptr);
    EXPECT_TRUE(services->opened.isEmpty());
    EXPECT_TRUE(services->closed.isEmpty());
}

} // namespace
} // namespace vuvodozu
