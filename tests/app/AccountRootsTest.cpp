#include "app/AccountRoots.h"

#include "accounts/AccountLive.h"
#include "accounts/AccountRegistry.h"
#include "accounts/AccountState.h"
#include "accounts/VaultTestKeyring.h"
#include "app/AccountGate.h"
#include "app/MainWindow.h"
#include "app/Router.h"
#include "app/SettingsWindow.h"
#include "app/VuvodozuApp.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using Phase = W6AcctSession::Phase;
using Shows = W6AcctRootShows;
using test::TestKeyring;

bool waitFor(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 10'000);
}

W6AcctGateModel::Input gateInput(Phase phase, std::optional<W6AcctGateNote> note = std::nullopt,
                                 std::optional<W6AcctGateProblem> problem = std::nullopt, bool preparing = false,
                                 std::optional<QString> lockSentence = std::nullopt, bool signInAvailable = false)
{
    return {phase, std::move(note), std::move(problem), preparing, std::move(lockSentence), signInAvailable};
}

TEST(AccountGateModelTest, whatTheGateShows)
{
    using Model = W6AcctGateModel;
    using Problem = W6AcctGateProblem;
    const auto foreign = W6AcctGateNote::foreignICloud(u"Ann"_s);
    struct Row
    {
        const char *name;
        Model::Input input;
        QString headline;
        bool progress;
        bool signIn;
        std::optional<QString> line;
        std::optional<QString> settings;
        bool continues;
        bool retry;
    };
    const std::vector<Row> rows = {
        {"checking: progress, no continue", gateInput(Phase::checking), Model::kOpeningHeadline, true, false, std::nullopt,
         std::nullopt, false, false},
        {"locked: continue without an account", gateInput(Phase::locked), Model::kSignInHeadline, false, false, std::nullopt,
         std::nullopt, true, false},
        {"locked with sign-in on offer", gateInput(Phase::locked, {}, {}, false, {}, true), Model::kSignInHeadline,
         false, true, std::nullopt, std::nullopt, true, false},
        {"no Apple Account", gateInput(Phase::locked, {}, Problem{Problem::Kind::appleAccountMissing, {}}),
         Model::kSignInHeadline, false, false, Model::kAppleAccountMissingLine, u"Open Apple Account Settings…"_s,
         true, false},
        {"cancelled without a note shows nothing", gateInput(Phase::locked, {}, Problem{Problem::Kind::cancelled, {}}),
         Model::kSignInHeadline, false, false, std::nullopt, std::nullopt, true, false},
        {"cancelled over a foreign iCloud note",
         gateInput(Phase::locked, foreign, Problem{Problem::Kind::cancelled, {}}),
         Model::kSignInHeadline, false, false, foreign.message(), u"Open iCloud Settings…"_s, true, false},
        {"a failure shows its own text", gateInput(Phase::locked, {}, Problem{Problem::Kind::failed, u"No network."_s}),
         Model::kSignInHeadline, false, false, u"No network."_s, std::nullopt, true, false},
        {"revoked note", gateInput(Phase::locked, W6AcctGateNote::revoked()), Model::kSignInHeadline, false,
         false, W6AcctGateNote::revoked().message(), std::nullopt, true, false},
        {"the account's data is still being prepared", gateInput(Phase::open, {}, {}, true),
         Model::kOpeningHeadline, true, false, std::nullopt, std::nullopt, false, false},
        {"the account's data stays locked", gateInput(Phase::open, {}, {}, false, u"Locked."_s),
         Model::kLockedHeadline, false, false, u"Locked."_s, std::nullopt, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Model model = Model::make(row.input);
        EXPECT_EQ(model.headline, row.headline);
        EXPECT_EQ(model.showsProgress, row.progress);
        EXPECT_EQ(model.showsSignIn, row.signIn);
        EXPECT_EQ(model.problemLine, row.line);
        EXPECT_EQ(model.settingsTitle, row.settings);
        EXPECT_EQ(model.showsContinue, row.continues);
        EXPECT_EQ(model.showsRetry, row.retry);
    }
}

TEST(CardRouteTest, screenAndSpaceOfARoute)
{
    struct Row
    {
        const char *name;
        CardRoute route;
        Screen screen;
        std::optional<QString> space;
    };
    const std::vector<Row> rows = {
        {"a screen and folder", {u"projects"_s, u"m-1"_s, std::nullopt}, Screen::projects, u"m-1"_s},
        {"an item is shown in its folder's workspace",
         {u"tasks"_s, u"m-1"_s, CardRouteItem{u"i-1"_s, u"m-2"_s}}, Screen::workspace, u"m-2"_s},
        {"a retired key", {u"sources"_s, std::nullopt, std::nullopt}, Screen::workspace, std::nullopt},
        {"an unknown key", {u"nowhere"_s, std::nullopt, std::nullopt}, Screen::tasks, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.route.effectiveScreen(), row.screen);
        EXPECT_EQ(row.route.space(), row.space);
    }
}

// A session whose openings make live services over a temporary data folder
// and a keyring in memory.
class AccountRootsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        defaults = UserDefaults::inMemory();
        W6AcctSession::Hooks hooks;
        hooks.base = [this] { return base.path(); };
        hooks.current = [this] { return signedIn; };
        hooks.remembersLocal = [] { return false; };
        hooks.makeRuntime = [this](const W6AcctOpening &opening) -> std::unique_ptr<W6AcctRuntime> {
            W6AcctLive::Environment env;
            env.keys = keyring.keys();
            env.dataFolder = [path = base.path()] { return path; };
            env.runsAsOwnBundle = true;
            env.queue = queue;
            env.store.dailyBackups = false;
            env.store.searchMirror = false;
            return std::make_unique<W6AcctLive>(opening, session.get(), env);
        };
        session = std::make_unique<W6AcctSession>(true, std::move(hooks));
    }

    void TearDown() override
    {
        session.reset();
        queue->drain();
    }

    W6AcctLive *live() const { return liveServicesOf(session.get()); }
    bool liveIs(W6AcctLive::State state) const { return live() && live()->state() == state; }

    QTemporaryDir base;
    std::optional<W6AcctSession::Account> signedIn;
    TestKeyring keyring;
    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>(u"account-roots-test"_s);
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<W6AcctSession> session;
};

TEST_F(AccountRootsTest, eachWindowShowsWhatTheSessionAllows)
{
    session->start();
    ASSERT_EQ(session->phase(), Phase::locked);
    W6AcctWindowRoot main(session.get(), *defaults);
    W6AcctCardWindowRoot card(session.get(), CardRoute{u"projects"_s, u"m-1"_s, std::nullopt});
    W6AcctCardWindowRoot emptyCard(session.get(), std::nullopt);
    W6AcctSettingsRoot settings(session.get(), nullptr);

    EXPECT_EQ(main.shows(), Shows::gate);
    EXPECT_EQ(card.shows(), Shows::placeholder);
    EXPECT_EQ(settings.shows(), Shows::placeholder);
    EXPECT_EQ(settings.size(), QSize(420, 260));
    EXPECT_EQ(settings.minimumSize(), settings.maximumSize());
    auto *gate = qobject_cast<W6AcctGateView *>(main.content());
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(gate->model().showsContinue);

    gate->continueWithoutAccount();
    ASSERT_EQ(session->phase(), Phase::open);
    // While the vault catches up the gate says the data is opening.
    if (liveIs(W6AcctLive::State::preparing)) {
        EXPECT_EQ(main.shows(), Shows::gate);
        EXPECT_EQ(qobject_cast<W6AcctGateView *>(main.content())->model().headline, W6AcctGateModel::kOpeningHeadline);
    }
    ASSERT_TRUE(waitFor([&] { return main.shows() == Shows::content; }));

    EXPECT_EQ(card.shows(), Shows::content);
    EXPECT_EQ(emptyCard.shows(), Shows::placeholder);
    EXPECT_EQ(settings.shows(), Shows::content);
    EXPECT_NE(settings.minimumSize(), settings.maximumSize());
    ASSERT_NE(card.router(), nullptr);
    EXPECT_EQ(card.router()->screenStore(), Screen::projects);
    EXPECT_EQ(card.router()->spaceStore(), u"m-1"_s);
    const auto *summary = main.content()->findChild<QLabel *>(u"summary"_s);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(), openContentSummary(base.filePath(u"Accounts/local"_s), 0));
}

TEST_F(AccountRootsTest, anAccountSwitchRebuildsEveryWindowWithFreshRouters)
{
    session->openLocal();
    W6AcctWindowRoot main(session.get(), *defaults);
    W6AcctCardWindowRoot first(session.get(), CardRoute{u"tasks"_s, std::nullopt, std::nullopt});
    W6AcctCardWindowRoot second(session.get(), CardRoute{u"workspace"_s, u"m-9"_s, std::nullopt});
    W6AcctSettingsRoot settings(session.get(), nullptr);
    ASSERT_TRUE(waitFor([&] { return main.shows() == Shows::content && first.shows() == Shows::content; }));
    QPointer<Router> oldRouters[] = {main.router(), first.router(), second.router()};
    QPointer<QWidget> oldSettings = settings.content();
    main.router()->setScreen(Screen::statistics);
    const auto generation = session->generation();

    session->openLocal();
    ASSERT_TRUE(waitFor([&] { return main.shows() == Shows::content && second.shows() == Shows::content; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_GT(session->generation(), generation);
    for (const auto &old : oldRouters)
        EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(oldSettings.isNull());
    EXPECT_EQ(settings.shows(), Shows::content);
    for (const W6AcctRoot *root : std::initializer_list<const W6AcctRoot *>{&main, &first, &second}) {
        ASSERT_NE(root->router(), nullptr);
        EXPECT_EQ(root->router()->history().back.size(), 0);
    }
    // The main window comes back to the place it was left at.
    EXPECT_EQ(main.router()->screenStore(), Screen::statistics);
    EXPECT_EQ(W6AcctSceneStorage::screen(*defaults), u"statistics"_s);
}

TEST_F(AccountRootsTest, aLockedVaultKeepsTheGateUpWithItsSentenceUntilTheKeyringAnswers)
{
    keyring.setMode(TestKeyring::Mode::unavailable);
    session->openLocal();
    MainWindow window;
    auto *main = new W6AcctWindowRoot(session.get(), *defaults);
    window.setRoot(main);
    W6AcctSettingsRoot settings(session.get(), nullptr);
    ASSERT_TRUE(waitFor([&] { return liveIs(W6AcctLive::State::locked); }));

    EXPECT_EQ(main->shows(), Shows::gate);
    EXPECT_EQ(settings.shows(), Shows::placeholder);
    auto *gate = qobject_cast<W6AcctGateView *>(main->content());
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->model().problemLine, live()->lockSentence());
    EXPECT_EQ(gate->model().headline, W6AcctGateModel::kLockedHeadline);
    EXPECT_FALSE(QFile::exists(base.filePath(u"Accounts/local/state.json"_s)));

    keyring.setMode(TestKeyring::Mode::working);
    auto *retry = gate->findChild<QPushButton *>(u"retry"_s);
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(waitFor([&] { return main->shows() == Shows::content; }));

    EXPECT_EQ(settings.shows(), Shows::content);
    EXPECT_TRUE(QFile::exists(base.filePath(u"Accounts/local/state.json"_s)));
    window.show();
    const auto *summary = main->content()->findChild<QLabel *>(u"summary"_s);
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->isVisible());
    QTemporaryDir pictures;
    const QString picture = pictures.filePath(u"open.png"_s);
    ASSERT_TRUE(window.grab().save(picture, "PNG"));
    const QImage image(picture);
    EXPECT_EQ(image.size() / image.devicePixelRatio(), MainWindow::kDefaultSize);
    window.close();
}

TEST_F(AccountRootsTest, aSignInElsewhereReachesTheSessionThroughTheMainRoot)
{
    AccountState state([] { return AccountBook{}; });
    session->openLocal();
    W6AcctWindowRoot main(session.get(), *defaults);
    main.followAccountSlot(&state);
    ASSERT_TRUE(waitFor([&] { return main.shows() == Shows::content; }));
    const auto generation = session->generation();

    signedIn = W6AcctSession::Account{u"ann.001"_s, u"Ann"_s};
    state.setCurrentSlot(u"apple-ann"_s);
    ASSERT_TRUE(waitFor([&] { return session->accountID().has_value() && main.shows() == Shows::content; }));

    EXPECT_EQ(session->accountID(), W6AcctRegistry::folderName(u"ann.001"_s));
    EXPECT_GT(session->generation(), generation);
    EXPECT_EQ(liveServicesOf(session.get())->dataFolder(),
              base.filePath(u"Accounts/"_s + W6AcctRegistry::folderName(u"ann.001"_s)));
}

TEST(AccountStartupTest, theProgramOpensTheLocalAccountAtStartUp)
{
    QTemporaryDir home;
    const QByteArray earlierHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const auto defaults = UserDefaults::inMemory();
    UserDefaults::setStandardForTesting(defaults.get());
    {
        VuvodozuApp app;
        // Only the account's steps: nothing else of this machine is touched.
        app.steps = VuvodozuApp::StartupSteps{};
        app.steps.buildSession = [&app] { app.buildSession(); };
        app.steps.openData = [&app] { app.openData(); };
        app.sceneDefaults = defaults.get();
        int launched = 0;
        app.whenLaunched = [&launched] { ++launched; };

        app.start();
        MainWindow *window = app.mainWindow();
        auto *root = qobject_cast<W6AcctWindowRoot *>(window->root());
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(waitFor([root] { return root->shows() == Shows::content; }));

        EXPECT_EQ(launched, 1);
        EXPECT_TRUE(app.hasFinishedLaunching());
        ASSERT_NE(app.session(), nullptr);
        EXPECT_TRUE(app.session()->isLocal());
        const QString folder = home.filePath(u"Vuvodozu/Accounts/local"_s);
        EXPECT_EQ(liveServicesOf(app.session())->dataFolder(), folder);
        EXPECT_TRUE(QFile::exists(folder + u"/state.json"_s));
        auto *settingsRoot = qobject_cast<W6AcctSettingsRoot *>(app.settingsWindow()->root());
        ASSERT_NE(settingsRoot, nullptr);
        EXPECT_EQ(settingsRoot->shows(), Shows::content);
        EXPECT_NE(settingsRoot->settingsRouter(), nullptr);
    }
    UserDefaults::setStandardForTesting(nullptr);
    if (earlierHome.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", earlierHome);
}

} // namespace
} // namespace vuvodozu
