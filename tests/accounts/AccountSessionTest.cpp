#include "accounts/AccountSession.h"

#include "accounts/AccountRegistry.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

namespace vuvodozu {
namespace {

using Account = W6AcctSession::Account;
using Outcome = W6AcctMigration::Outcome;
using Phase = W6AcctSession::Phase;

const Account kAnn{QStringLiteral("ann.001"), QStringLiteral("Ann")};
const Account kBob{QStringLiteral("bob.002"), QStringLiteral("Bob")};
const QDateTime kNow = test::utc(2026, 1, 2, 3, 4, 5);

QString idOf(const Account &account)
{
    return W6AcctRegistry::folderName(account.appleUser);
}

// Everything the session asks of the world, answered when the test says so.
struct FakeWorld
{
    QString base;
    std::optional<Account> current;
    bool remembersLocal = false;
    bool cloudEntitled = false;
    bool localTakesEarlierData = false;

    std::deque<std::pair<QString, W6AcctSession::Completion<W6AcctCredential>>> credentialAsks;
    std::deque<W6AcctSession::Completion<W6AcctICloud>> iCloudAsks;
    struct MoveAsk
    {
        QString accountID;
        W6AcctSession::Completion<Outcome> done;
    };
    std::deque<MoveAsk> moves;
    QStringList movesStarted;
    QStringList claims;
    QList<W6AcctOpening> openings;
    int closes = 0;
    int forgets = 0;
    QList<bool> remembered;

    class Runtime final : public W6AcctRuntime
    {
    public:
        explicit Runtime(FakeWorld &world)
            : m_world(world)
        {
        }
        void close() override { ++m_world.closes; }

    private:
        FakeWorld &m_world;
    };

    W6AcctSession::Hooks hooks()
    {
        W6AcctSession::Hooks hooks;
        hooks.base = [this] { return base; };
        hooks.current = [this] { return current; };
        hooks.forget = [this](std::function<void()> done) {
            ++forgets;
            done();
        };
        hooks.credentialState = [this](const QString &user, W6AcctSession::Completion<W6AcctCredential> done) {
            credentialAsks.emplace_back(user, std::move(done));
        };
        hooks.iCloud = [this](W6AcctSession::Completion<W6AcctICloud> done) { iCloudAsks.push_back(std::move(done)); };
        hooks.cloudEntitled = cloudEntitled;
        hooks.migrate = [this](const QString &id, const QString &, W6AcctSession::Completion<Outcome> done) {
            movesStarted.append(id);
            moves.push_back({id, std::move(done)});
        };
        hooks.claimKeychain = [this](const QString &id, const QString &) {
            claims.append(id);
            return 0;
        };
        hooks.makeRuntime = [this](const W6AcctOpening &opening) -> std::unique_ptr<W6AcctRuntime> {
            openings.append(opening);
            return std::make_unique<Runtime>(*this);
        };
        hooks.remembersLocal = [this] { return remembersLocal; };
        hooks.rememberLocal = [this](bool value) { remembered.append(value); };
        hooks.localTakesEarlierData = localTakesEarlierData;
        hooks.now = [] { return kNow; };
        return hooks;
    }

    void answerCredential(W6AcctCredential state)
    {
        ASSERT_FALSE(credentialAsks.empty());
        auto ask = std::move(credentialAsks.front());
        credentialAsks.pop_front();
        ask.second(state);
    }
    void answerMove(const Outcome &outcome = Outcome::nothingToDo())
    {
        ASSERT_FALSE(moves.empty());
        auto ask = std::move(moves.front());
        moves.pop_front();
        ask.done(outcome);
    }
    void answerICloud(const W6AcctICloud &cloud)
    {
        ASSERT_FALSE(iCloudAsks.empty());
        auto ask = std::move(iCloudAsks.front());
        iCloudAsks.pop_front();
        ask(cloud);
    }
};

class AccountSessionTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    FakeWorld world;

    void SetUp() override { world.base = dir.path(); }

    std::unique_ptr<W6AcctSession> session(bool gated = true)
    {
        return std::make_unique<W6AcctSession>(gated, world.hooks());
    }

    // Launches with the remembered account and lets its opening run through.
    std::unique_ptr<W6AcctSession> openedWith(const Account &account)
    {
        world.current = account;
        auto made = session();
        made->start();
        world.answerCredential(W6AcctCredential::authorized);
        world.answerMove();
        return made;
    }

    QString registryFile() const { return W6AcctRegistry::filePath(world.base); }
};

TEST_F(AccountSessionTest, LaunchFollowsTheRememberedCredentialState)
{
    struct Row
    {
        const char *name;
        W6AcctCredential state;
        Phase phase;
        std::optional<W6AcctGateNote> note;
        bool opens;
    };
    const std::vector<Row> rows{
        {"authorized opens", W6AcctCredential::authorized, Phase::open, std::nullopt, true},
        {"unknown still opens", W6AcctCredential::unknown, Phase::open, std::nullopt, true},
        {"revoked locks", W6AcctCredential::revoked, Phase::locked, W6AcctGateNote::revoked(), false},
        {"not found locks", W6AcctCredential::notFound, Phase::locked, W6AcctGateNote::revoked(), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        world = FakeWorld{};
        world.base = dir.path();
        world.current = kAnn;
        auto ann = session();
        EXPECT_EQ(ann->phase(), Phase::checking);
        ann->start();
        ASSERT_EQ(world.credentialAsks.size(), 1u);
        EXPECT_EQ(world.credentialAsks.front().first, kAnn.appleUser);
        world.answerCredential(row.state);
        if (row.opens)
            world.answerMove();

        EXPECT_EQ(ann->phase(), row.phase);
        EXPECT_EQ(ann->note(), row.note);
        EXPECT_EQ(ann->hasRuntime(), row.opens);
        EXPECT_EQ(world.forgets, row.opens ? 0 : 1);
        if (row.opens) {
            const QString id = idOf(kAnn);
            EXPECT_EQ(ann->accountID(), id);
            EXPECT_EQ(W6AcctSession::currentScope(), id);
            EXPECT_EQ(W6AcctSession::currentRoot(), W6AcctRegistry::accountFolder(world.base, id));
            EXPECT_EQ(world.claims, QStringList{id});
            ASSERT_EQ(world.openings.size(), 1);
            EXPECT_EQ(world.openings.front(),
                      (W6AcctOpening{id, W6AcctRegistry::accountFolder(world.base, id), std::nullopt, false}));
            EXPECT_EQ(ann->generation(), 1u);
            EXPECT_EQ(ann->pendingID(), std::nullopt);
        } else {
            EXPECT_EQ(W6AcctSession::currentScope(), std::nullopt);
            EXPECT_EQ(world.movesStarted, QStringList());
        }
        ann.reset();
        EXPECT_EQ(W6AcctSession::currentScope(), std::nullopt) << "a session going away closes its account";
    }
}

TEST_F(AccountSessionTest, LaunchWithoutAnAccountOpensLocalOnlyWhenChosen)
{
    world.remembersLocal = true;
    auto local = session();
    local->start();
    EXPECT_EQ(local->phase(), Phase::open);
    EXPECT_TRUE(local->isLocal());
    EXPECT_EQ(local->accountID(), std::nullopt);
    EXPECT_EQ(W6AcctSession::currentScope(), QStringLiteral("local"));
    const QString localRoot = W6AcctRegistry::accountFolder(world.base, QStringLiteral("local"));
    EXPECT_EQ(W6AcctSession::currentRoot(), localRoot);
    EXPECT_EQ(world.openings, (QList<W6AcctOpening>{{std::nullopt, localRoot, std::nullopt, false}}));
    EXPECT_EQ(world.movesStarted, QStringList()) << "the local account takes over no earlier data";
    local.reset();

    world.remembersLocal = false;
    auto gate = session();
    gate->start();
    EXPECT_EQ(gate->phase(), Phase::locked);
    EXPECT_FALSE(gate->hasRuntime());

    gate->continueWithoutAccount();
    EXPECT_EQ(gate->phase(), Phase::open);
    EXPECT_EQ(world.remembered, QList<bool>{true});
}

TEST_F(AccountSessionTest, AForeignICloudUserKeepsTheDataLocked)
{
    world.cloudEntitled = true;
    W6AcctRegistry registry;
    W6AcctRegistry::Entry entry;
    entry.iCloudUser = QStringLiteral("_owner");
    entry.appleUser = kAnn.appleUser;
    registry.accounts.insert(idOf(kAnn), entry);
    ASSERT_EQ(registry.save(world.base), std::nullopt);

    world.current = kAnn;
    auto ann = session();
    ann->start();
    world.answerCredential(W6AcctCredential::authorized);
    world.answerMove();
    world.answerICloud(W6AcctICloud::of(QStringLiteral("_someone_else")));

    EXPECT_EQ(ann->phase(), Phase::locked);
    EXPECT_EQ(ann->note(), W6AcctGateNote::foreignICloud(QStringLiteral("Ann")));
    EXPECT_TRUE(ann->note()->message().startsWith(QStringLiteral("This data belongs to Ann, whose iCloud account")));
    EXPECT_FALSE(ann->hasRuntime());
    EXPECT_EQ(W6AcctSession::currentScope(), std::nullopt);
    EXPECT_EQ(W6AcctRegistry::read(world.base), registry);
}

TEST_F(AccountSessionTest, TheFirstICloudUserIsRecordedAndPassedOnLaterWithoutICloud)
{
    world.cloudEntitled = true;
    world.current = kAnn;
    auto first = session();
    first->start();
    world.answerCredential(W6AcctCredential::authorized);
    world.answerMove();
    world.answerICloud(W6AcctICloud::of(QStringLiteral("_mine")));
    ASSERT_EQ(first->phase(), Phase::open);
    EXPECT_EQ(world.openings.back().iCloudUser, QStringLiteral("_mine"));
    EXPECT_TRUE(world.openings.back().syncsEverything);
    const auto entry = W6AcctRegistry::read(world.base)->accounts.value(idOf(kAnn));
    EXPECT_EQ(entry.iCloudUser, QStringLiteral("_mine"));
    EXPECT_EQ(entry.created, kNow);
    EXPECT_EQ(entry.appleUser, kAnn.appleUser);
    first.reset();

    auto later = session();
    later->start();
    world.answerCredential(W6AcctCredential::unknown);
    world.answerMove();
    world.answerICloud(W6AcctICloud::unavailable());
    EXPECT_EQ(later->phase(), Phase::open);
    EXPECT_EQ(world.openings.back().iCloudUser, QStringLiteral("_mine"));
}

TEST_F(AccountSessionTest, TwoQuickSignInsOpenOnlyTheLatestAndNeverOverlapMoves)
{
    auto gate = session();
    gate->start();
    ASSERT_EQ(gate->phase(), Phase::locked);

    world.current = kAnn;
    gate->followCurrentAccount();
    EXPECT_EQ(gate->phase(), Phase::checking);
    EXPECT_EQ(gate->pendingID(), idOf(kAnn));
    world.current = kBob;
    gate->followCurrentAccount();
    EXPECT_EQ(world.movesStarted, QStringList{idOf(kAnn)}) << "Bob's move waits for Ann's";

    world.answerMove();
    EXPECT_EQ(world.movesStarted, (QStringList{idOf(kAnn), idOf(kBob)}));
    EXPECT_FALSE(gate->hasRuntime()) << "Ann's opening was superseded";
    EXPECT_EQ(world.claims, QStringList());

    world.answerMove();
    EXPECT_EQ(gate->phase(), Phase::open);
    EXPECT_EQ(gate->accountID(), idOf(kBob));
    ASSERT_EQ(world.openings.size(), 1);
    EXPECT_EQ(world.openings.front().accountID, idOf(kBob));
    EXPECT_EQ(gate->pendingID(), std::nullopt);
}

TEST_F(AccountSessionTest, AnOpeningForAnAccountNoLongerSignedInInstallsNothing)
{
    world.current = kAnn;
    auto ann = session();
    ann->start();
    world.answerCredential(W6AcctCredential::authorized);
    world.current.reset(); // signed out elsewhere while the move ran
    world.answerMove();
    EXPECT_FALSE(ann->hasRuntime());
    EXPECT_EQ(W6AcctSession::currentScope(), std::nullopt);
}

TEST_F(AccountSessionTest, AnUnreadableRegistryLocksWithASentenceAndIsKept)
{
    QDir().mkpath(QFileInfo(registryFile()).path());
    const QByteArray damaged = R"({"claim":"apple-ann.001","accounts":{)";
    {
        QFile file(registryFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    world.current = kAnn;
    auto ann = session();
    ann->start();
    world.answerCredential(W6AcctCredential::authorized);

    EXPECT_EQ(ann->phase(), Phase::locked);
    ASSERT_TRUE(ann->note());
    EXPECT_EQ(ann->note()->kind, W6AcctGateNote::Kind::failed);
    EXPECT_TRUE(ann->note()->message().contains(registryFile()));
    EXPECT_EQ(world.movesStarted, QStringList());
    EXPECT_FALSE(ann->hasRuntime());
    QFile file(registryFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), damaged);
}

TEST_F(AccountSessionTest, ASecondUserWithTheSameFolderNameGetsAFolderOfItsOwn)
{
    const Account first{QString(120, u'p') + QStringLiteral("-1"), QStringLiteral("First")};
    const Account second{QString(120, u'p') + QStringLiteral("-2"), QStringLiteral("Second")};
    openedWith(first).reset();
    ASSERT_EQ(W6AcctRegistry::read(world.base)->accounts.value(idOf(first)).appleUser, first.appleUser);

    auto other = openedWith(second);
    EXPECT_EQ(other->phase(), Phase::open);
    ASSERT_TRUE(other->accountID());
    EXPECT_NE(*other->accountID(), idOf(first));
    EXPECT_EQ(world.movesStarted.back(), *other->accountID());
    EXPECT_EQ(W6AcctSession::currentRoot(), W6AcctRegistry::accountFolder(world.base, *other->accountID()));
    const auto registry = W6AcctRegistry::read(world.base);
    EXPECT_EQ(registry->accounts.value(idOf(first)).appleUser, first.appleUser);
    EXPECT_EQ(registry->accounts.value(*other->accountID()).appleUser, second.appleUser);
}

TEST_F(AccountSessionTest, FollowingTheSameOpenAccountChangesNothing)
{
    auto ann = openedWith(kAnn);
    ASSERT_EQ(ann->phase(), Phase::open);
    const auto generation = ann->generation();
    ann->followCurrentAccount();
    EXPECT_EQ(ann->generation(), generation);
    EXPECT_EQ(world.closes, 0);
    EXPECT_EQ(world.movesStarted.size(), 1);
}

TEST_F(AccountSessionTest, FollowingAnotherAccountSwitchesAndSigningOutElsewhereLocks)
{
    auto session = openedWith(kAnn);
    world.current = kBob;
    session->followCurrentAccount();
    EXPECT_EQ(session->phase(), Phase::checking);
    EXPECT_EQ(world.closes, 1);
    EXPECT_EQ(W6AcctSession::currentScope(), std::nullopt) << "nothing of Ann's stays in use while Bob opens";
    world.answerMove();
    EXPECT_EQ(session->accountID(), idOf(kBob));
    EXPECT_EQ(session->generation(), 3u);

    world.current.reset();
    session->followCurrentAccount();
    EXPECT_EQ(session->phase(), Phase::locked);
    EXPECT_FALSE(session->hasRuntime());
    EXPECT_EQ(world.closes, 2);
}

TEST_F(AccountSessionTest, SigningOutClosesAndForgetsOnlyWhenAsked)
{
    struct Row
    {
        const char *name;
        std::function<void(W6AcctSession &)> act;
        std::optional<W6AcctGateNote> note;
        int forgets;
    };
    const std::vector<Row> rows{
        {"sign out", [](W6AcctSession &s) { s.signOut(std::nullopt, true); }, std::nullopt, 1},
        {"before erasing data", [](W6AcctSession &s) { s.signOut(std::nullopt, false); }, std::nullopt, 0},
        {"revoked credential", [](W6AcctSession &s) { s.credentialRevoked(); }, W6AcctGateNote::revoked(), 1},
        {"foreign iCloud found by sync", [](W6AcctSession &s) { s.foreignICloudDetected(); },
         W6AcctGateNote::foreignICloud(QStringLiteral("Ann")), 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        world = FakeWorld{};
        world.base = dir.path();
        auto ann = openedWith(kAnn);
        ASSERT_EQ(ann->phase(), Phase::open);
        const auto ticket = ann->ticket();

        row.act(*ann);

        EXPECT_EQ(ann->phase(), Phase::locked);
        EXPECT_EQ(ann->note(), row.note);
        EXPECT_EQ(world.forgets, row.forgets);
        EXPECT_EQ(world.closes, 1);
        EXPECT_EQ(ann->generation(), 2u);
        EXPECT_GT(ann->ticket(), ticket);
        EXPECT_EQ(W6AcctSession::currentScope(), std::nullopt);
        EXPECT_EQ(W6AcctSession::currentRoot(), std::nullopt);
    }
}

TEST_F(AccountSessionTest, WithoutAccountsTheDataFolderOpensAtOnceAndStaysOpen)
{
    auto plain = session(false);
    EXPECT_EQ(plain->phase(), Phase::locked);
    plain->start();
    EXPECT_EQ(plain->phase(), Phase::open);
    EXPECT_EQ(world.openings, QList<W6AcctOpening>{W6AcctOpening{}});
    EXPECT_EQ(W6AcctSession::currentScope(), std::nullopt);
    EXPECT_EQ(world.credentialAsks.size(), 0u);

    plain->signOut(std::nullopt, false);
    EXPECT_EQ(plain->phase(), Phase::open) << "nothing is gated, so nothing locks";
    plain->credentialRevoked();
    plain->continueWithoutAccount();
    EXPECT_EQ(world.openings.size(), 1);
}

TEST_F(AccountSessionTest, WhereOnlyTheLocalAccountExistsItTakesOverTheEarlierData)
{
    world.localTakesEarlierData = true;
    world.remembersLocal = true;
    auto local = session();
    local->start();
    EXPECT_EQ(local->phase(), Phase::checking);
    EXPECT_EQ(world.movesStarted, QStringList{QStringLiteral("local")});
    EXPECT_FALSE(local->hasRuntime());
    local->followCurrentAccount();
    EXPECT_EQ(local->phase(), Phase::checking) << "the local opening under way goes on";

    world.answerMove(Outcome::failed(QStringLiteral("copy: No space left on device")));

    EXPECT_EQ(local->phase(), Phase::open);
    EXPECT_TRUE(local->isLocal());
    EXPECT_EQ(local->lastMigration(), Outcome::failed(QStringLiteral("copy: No space left on device")));
    EXPECT_EQ(world.claims, QStringList{QStringLiteral("local")});
    EXPECT_EQ(W6AcctSession::currentScope(), QStringLiteral("local"));
}

TEST_F(AccountSessionTest, ScopedKeychainNamesFollowTheOpenAccount)
{
    EXPECT_EQ(W6AcctSession::scopedKeychainName(QStringLiteral("google")), QStringLiteral("google"));
    auto ann = openedWith(kAnn);
    EXPECT_EQ(W6AcctSession::scopedKeychainName(QStringLiteral("google")), idOf(kAnn) + QStringLiteral("/google"));
}

} // namespace
} // namespace vuvodozu
