#include "accounts/AccountSessionHooks.h"

#include "accounts/AccountBook.h"
#include "accounts/AccountRegistry.h"
#include "platform/Keychain.h"
#include "platform/PrivateTemp.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace vuvodozu {
namespace {

using namespace std::chrono_literals;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Processes events until the predicate holds, or gives up after many rounds.
bool settle(const std::function<bool()> &done)
{
    for (int round = 0; round < 1000 && !done(); ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::yieldCurrentThread();
    }
    return done();
}

TEST(AccountSystemTest, AccountsAreInForceOnlyWithDefaultInAListOfTexts)
{
    struct Row
    {
        const char *name;
        QVariant entitlement;
        bool gated;
    };
    const std::vector<Row> rows{
        {"absent", QVariant(), false},
        {"a plain text", QVariant(QStringLiteral("Default")), false},
        {"text list with Default", QVariant(QStringList{QStringLiteral("Other"), QStringLiteral("Default")}), true},
        {"text list without Default", QVariant(QStringList{QStringLiteral("Other")}), false},
        {"variant list of texts", QVariant(QVariantList{QStringLiteral("Default")}), true},
        {"mixed list", QVariant(QVariantList{1, QStringLiteral("Default")}), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(W6AcctSystem::isGated(row.entitlement), row.gated);
    }
}

TEST(AccountSystemTest, OnlyAppleIdentitiesAreAccountsAndAlwaysHaveALabel)
{
    struct Row
    {
        const char *name;
        std::optional<AccountIdentity> identity;
        std::optional<W6AcctSession::Account> account;
    };
    const auto identity = [](QString slot, QString user, QString email, std::optional<QString> name) {
        return AccountIdentity{std::move(slot), std::move(user), std::move(email), std::move(name), std::nullopt};
    };
    const QString user = QStringLiteral("001.abc");
    const std::vector<Row> rows{
        {"none", std::nullopt, std::nullopt},
        {"another kind of slot", identity(QStringLiteral("acct-1"), user, {}, QStringLiteral("Ann")), std::nullopt},
        {"no user identifier", identity(QStringLiteral("apple-1"), {}, {}, QStringLiteral("Ann")), std::nullopt},
        {"trimmed name", identity(QStringLiteral("apple-1"), user, QStringLiteral("a@b.cz"), QStringLiteral(" Ann\n")),
         W6AcctSession::Account{user, QStringLiteral("Ann")}},
        {"blank name falls back to e-mail",
         identity(QStringLiteral("apple-1"), user, QStringLiteral("a@b.cz"), QStringLiteral("   ")),
         W6AcctSession::Account{user, QStringLiteral("a@b.cz")}},
        {"nothing to name it by", identity(QStringLiteral("apple-1"), user, {}, QStringLiteral("  ")),
         W6AcctSession::Account{user, QStringLiteral("another Apple Account")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(W6AcctSystem::accountOf(row.identity), row.account);
    }
}

TEST(AccountSystemTest, TheFirstAnswerWinsAndALateOneIsDropped)
{
    QObject context;
    QList<int> answers;
    std::function<void(int)> late;

    // The operation answers at once.
    firstWithin<int>(1h, -1, [](std::function<void(int)> answer) { answer(7); },
                     [&](int value) { answers.append(value); }, &context);
    // The operation never answers in time.
    firstWithin<int>(0ms, -1, [&](std::function<void(int)> answer) { late = std::move(answer); },
                     [&](int value) { answers.append(value); }, &context);
    EXPECT_TRUE(settle([&] { return answers.size() == 2; }));
    late(8);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, (QList<int>{7, -1}));

    // An answer from another thread arrives on the context's thread.
    std::optional<bool> onMainThread;
    std::unique_ptr<QThread> worker;
    firstWithin<int>(
        1h, -1,
        [&](std::function<void(int)> answer) {
            worker.reset(QThread::create([answer] { answer(9); }));
            worker->start();
        },
        [&](int) { onMainThread = QThread::currentThread() == context.thread(); }, &context);
    EXPECT_TRUE(settle([&] { return onMainThread.has_value(); }));
    worker->wait();
    EXPECT_EQ(onMainThread, true);
}

class FakeAppleServices final : public W6AcctAppleServices
{
public:
    void credentialState(const QString &, std::function<void(W6AcctCredential)>) override {} // never answers
    void iCloud(std::function<void(W6AcctICloud)>) override {}
    void watchRevocations(std::function<void()> revoked) override { m_revoked = std::move(revoked); }
    std::function<void()> m_revoked;
};

class AccountSystemSessionTest : public ::testing::Test
{
protected:
    const QString connections = QStringLiteral("com.brasquent.vantrel.swiftui.connections");
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    QStringList logLines;

    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    void clear()
    {
        for (const QString &account : keychainAccounts(connections))
            keychainDelete(connections, account);
    }

    W6AcctSystem::Environment testEnvironment()
    {
        W6AcctSystem::Environment environment;
        environment.base = [this] { return dir.path(); };
        environment.defaults = defaults.get();
        environment.runAway = [](std::function<void()> work) { work(); };
        environment.runsAsOwnBundle = true;
        environment.log = [this](const QString &line) { logLines.append(line); };
        environment.credentialTimeout = 0ms;
        environment.iCloudTimeout = 0ms;
        return environment;
    }
};

TEST_F(AccountSystemSessionTest, ThisSystemOpensTheLocalAccountWithTheEarlierDataAndKeyringItems)
{
    writeFile(dir.filePath(QStringLiteral("state.json")), R"({"schemaVersion":1})");
    ASSERT_EQ(keychainWrite("token", connections, QStringLiteral("google")), 0);
    auto environment = testEnvironment();
    environment.localAccountOnly = true;

    std::unique_ptr<W6AcctSession> session(W6AcctSystem::makeSession(environment));
    EXPECT_EQ(W6AcctSession::current(), session.get());
    EXPECT_TRUE(session->gated());
    session->start();
    ASSERT_TRUE(settle([&] { return session->phase() == W6AcctSession::Phase::open; }));

    EXPECT_TRUE(session->isLocal());
    const QString local = W6AcctRegistry::accountFolder(dir.path(), QStringLiteral("local"));
    EXPECT_EQ(W6AcctSession::currentRoot(), local);
    EXPECT_TRUE(QFileInfo::exists(local + QStringLiteral("/state.json")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("state.json"))));
    EXPECT_EQ(keychainRead(connections, QStringLiteral("local/google")), QByteArray("token"));
    EXPECT_EQ(logLines, QStringList{QStringLiteral("Vuvodozu: 1 položek Klíčenky převedeno na účet")});

    // The next launch finds everything in place and moves nothing.
    session.reset();
    EXPECT_EQ(W6AcctSession::current(), nullptr);
    logLines.clear();
    session.reset(W6AcctSystem::makeSession(environment));
    session->start();
    ASSERT_TRUE(settle([&] { return session->phase() == W6AcctSession::Phase::open; }));
    EXPECT_EQ(session->lastMigration(), W6AcctMigration::Outcome::nothingToDo());
    EXPECT_EQ(logLines, QStringList());
}

TEST_F(AccountSystemSessionTest, ACopyThatIsNotTheProgramMovesNothing)
{
    writeFile(dir.filePath(QStringLiteral("state.json")), "{}");
    ASSERT_EQ(keychainWrite("token", connections, QStringLiteral("google")), 0);
    auto environment = testEnvironment();
    environment.runsAsOwnBundle = false;

    std::unique_ptr<W6AcctSession> session(W6AcctSystem::makeSession(environment));
    session->start();
    ASSERT_TRUE(settle([&] { return session->phase() == W6AcctSession::Phase::open; }));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("state.json"))));
    EXPECT_FALSE(QFileInfo::exists(W6AcctRegistry::filePath(dir.path())));
    EXPECT_EQ(keychainRead(connections, QStringLiteral("google")), QByteArray("token"));
}

TEST_F(AccountSystemSessionTest, SignInBuildsAskWithATimeLimitAndListenForRevocations)
{
    auto apple = std::make_shared<FakeAppleServices>();
    auto environment = testEnvironment();
    environment.localAccountOnly = false;
    environment.appleSignInEntitlement = QStringList{QStringLiteral("Default")};
    environment.apple = apple;
    environment.identity = [] {
        return AccountIdentity{QStringLiteral("apple-1"), QStringLiteral("ann.001"), QStringLiteral("a@b.cz"),
                               QStringLiteral("Ann"), std::nullopt};
    };
    int gatedCalls = 0;
    environment.whenGated = [&] { ++gatedCalls; };
    QList<W6AcctOpening> openings;
    environment.makeRuntime = [&](const W6AcctOpening &opening, W6AcctSession *owner) {
        EXPECT_EQ(owner, W6AcctSession::current());
        openings.append(opening);
        return std::make_unique<W6AcctNoServices>();
    };

    std::unique_ptr<W6AcctSession> session(W6AcctSystem::makeSession(environment));
    EXPECT_EQ(gatedCalls, 1);
    session->start();
    // The provider never answers: the time limit counts as `unknown`, which opens.
    ASSERT_TRUE(settle([&] { return session->phase() == W6AcctSession::Phase::open; }));
    ASSERT_EQ(openings.size(), 1);
    EXPECT_EQ(openings.front().accountID, W6AcctRegistry::folderName(QStringLiteral("ann.001")));

    ASSERT_TRUE(apple->m_revoked);
    apple->m_revoked();
    ASSERT_TRUE(settle([&] { return session->phase() == W6AcctSession::Phase::locked; }));
    EXPECT_EQ(session->note(), W6AcctGateNote::revoked());
    EXPECT_EQ(defaults->boolValue(QLatin1String(W6AcctSystem::kContinueWithoutAccountKey)), false);
}

TEST_F(AccountSystemSessionTest, WithoutTheEntitlementTheDataFolderOpensWithoutAccounts)
{
    auto environment = testEnvironment();
    environment.localAccountOnly = false;
    int gatedCalls = 0;
    environment.whenGated = [&] { ++gatedCalls; };
    std::unique_ptr<W6AcctSession> session(W6AcctSystem::makeSession(environment));
    EXPECT_FALSE(session->gated());
    session->start();
    EXPECT_EQ(session->phase(), W6AcctSession::Phase::open);
    EXPECT_EQ(W6AcctSession::currentScope(), std::nullopt);
    EXPECT_EQ(gatedCalls, 0);
}

TEST(AccountSystemDataFolderTest, TheDataFolderIsCreatedPrivateUnderTheUsersDataFolder)
{
    QTemporaryDir home;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const QString root = W6AcctSystem::preparedDataFolderRoot();
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);

    EXPECT_EQ(root, home.filePath(QStringLiteral("Vuvodozu")));
    const QFileInfo folder(root);
    EXPECT_TRUE(folder.isDir());
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
}

TEST(AccountSystemLedgerTest, TheSignedOutLedgerLivesInAPrivateFolder)
{
    QTemporaryDir dir;
    const PrivateTempPlace place{QString(), dir.path(), uint(::getuid())};
    const auto path = W6AcctSystem::signedOutLedgerPath(place);
    ASSERT_TRUE(path) << path.error().toStdString();
    EXPECT_EQ(QFileInfo(*path).fileName(), QStringLiteral("vuvodozu-signed-out-cloud.json"));
    const QFileInfo folder(QFileInfo(*path).path());
    EXPECT_NE(folder.absoluteFilePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_EQ(folder.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                       QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              QFileDevice::Permissions());

    // A link planted where the folder belongs is refused, never followed.
    QTemporaryDir elsewhere;
    QDir(folder.absoluteFilePath()).removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder.absoluteFilePath()));
    EXPECT_FALSE(W6AcctSystem::signedOutLedgerPath(place));
}

} // namespace
} // namespace vuvodozu
