#include "app/AccountView.h"

#include "accounts/AccountSession.h"
#include "accounts/AccountState.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const AccountScreen &screen, std::ostream *os)
{
    const auto text = [](const std::optional<QString> &value) { return value.value_or(u"<none>"_s).toStdString(); };
    *os << "\n  signedIn=" << screen.signedIn;
    if (screen.identity) {
        const auto &line = *screen.identity;
        *os << "\n  identity: avatar=" << int(line.avatar.kind) << "/" << line.avatar.initials.toStdString() << "/"
            << text(line.avatar.url) << "/" << line.avatar.pictureState.signedIn << ":"
            << line.avatar.pictureState.name.toStdString() << " name=" << line.name.toStdString()
            << " email=" << text(line.email) << " provider=" << text(line.provider) << " ("
            << line.providerSymbol.toStdString() << ")";
    }
    *os << "\n  plan=" << screen.planTier.toStdString() << " cloud=" << screen.showsCloudBox << " rows=[";
    for (const auto &row : screen.accountRows)
        *os << row.slot.toStdString() << ":" << row.label.toStdString() << ":" << row.isCurrent << " ";
    *os << "] add=" << screen.showsAddAccount << " signOut=" << screen.signOutEnabled
        << " delete=" << screen.deleteEnabled << "\n  title=" << screen.title.toStdString()
        << " appleUnavailable=" << screen.showsAppleUnavailable << " appleButton=" << screen.showsAppleButton << "/"
        << screen.appleButtonEnabled << " google=" << screen.showsGoogleConnect << " cancel=" << screen.showsCancel
        << "\n  message=" << text(screen.message) << " localNote=" << screen.showsLocalNote;
}

namespace {

const AccountIdentity kAnn{u"apple-001234.a"_s, u"001234.abc"_s, u"ann@example.cz"_s, u"Ann Novak"_s,
                           u"https://pic.example/ann"_s};
const AccountIdentity kBob{u"acct-0b0b0b0b"_s, u"bob-id"_s, u"bob@example.cz"_s, std::nullopt, std::nullopt};

// The account directory of one test: a book in memory, the directory the
// views observe, the service, and a session when one is wanted.
struct Directory
{
    explicit Directory(AccountBook initial = {}, W5AcctAppleSetup setup = W5AcctAppleSetup::needsSetup)
        : book(std::move(initial))
        , appleSetup(setup)
    {
        state = std::make_unique<AccountState>([this] { return book; });
        service = std::make_unique<CloudAccountService>(CloudAccountDependencies{
            .load = [this] { return book; },
            .save =
                [this](const std::optional<QString> &current, const QList<AccountIdentity> &accounts) {
                    book = {current, accounts};
                    ++saves;
                },
            .accounts = state.get(),
            .appleSetup = [this] { return appleSetup; },
            .newUuid = [] { return QUuid(u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s); },
        });
    }

    void gate()
    {
        W6AcctSession::Hooks hooks;
        hooks.forget = [this](std::function<void()> done) { forgetting = std::move(done); };
        session = std::make_unique<W6AcctSession>(true, std::move(hooks));
    }

    AccountViewDependencies dependencies()
    {
        AccountViewDependencies dependencies;
        dependencies.service = service.get();
        dependencies.accounts = state.get();
        dependencies.session = [this] { return session.get(); };
        dependencies.appleSetup = appleSetup;
        dependencies.userFullName = [this] { return fullName; };
        dependencies.userPicture = [this] { return picture; };
        dependencies.cloud = [this] { return cloud; };
        dependencies.hasHub = hasHub;
        dependencies.hasStore = hasStore;
        dependencies.dismiss = [this] {
            ++dismissed;
            sessionPhaseAtDismiss = session ? std::optional(session->phase()) : std::nullopt;
        };
        // Pictures never come from the network here.
        dependencies.avatarLoader = [this](const QUrl &address, auto) { avatarsAsked.append(address); };
        return dependencies;
    }

    AccountBook book;
    W5AcctAppleSetup appleSetup;
    int saves = 0;
    QString fullName;
    QImage picture;
    std::optional<AccountCloudFacts> cloud;
    bool hasHub = false;
    bool hasStore = false;
    int dismissed = 0;
    QList<QUrl> avatarsAsked;
    std::optional<W6AcctSession::Phase> sessionPhaseAtDismiss;
    std::function<void()> forgetting;
    std::unique_ptr<AccountState> state;
    std::unique_ptr<CloudAccountService> service;
    std::unique_ptr<W6AcctSession> session;
};

void settle()
{
    QCoreApplication::processEvents();
}

AccountIdentityLine annLine()
{
    return {{AccountAvatarChoice::Kind::account, u"AN"_s, u"https://pic.example/ann"_s, {}},
            u"Ann Novak"_s,
            u"ann@example.cz"_s,
            u"Using Sign in with Apple"_s,
            u"apple.logo"_s};
}

AccountScreen signedOutScreen(const QString &title)
{
    AccountScreen screen;
    screen.title = title;
    screen.showsAppleUnavailable = true;
    screen.showsLocalNote = true;
    return screen;
}

AccountScreen signedInScreen(AccountIdentityLine identity, QList<AccountListRow> rows = {})
{
    AccountScreen screen;
    screen.signedIn = true;
    screen.identity = std::move(identity);
    screen.planTier = u"Free"_s;
    screen.accountRows = std::move(rows);
    screen.showsAddAccount = true;
    screen.signOutEnabled = true;
    screen.deleteEnabled = true;
    screen.showsLocalNote = true;
    return screen;
}

TEST(AccountViewModel, ShowsWhatEachStateOfTheDirectoryCallsFor)
{
    struct Row
    {
        const char *name;
        AccountBook book;
        W5AcctAppleSetup setup;
        bool gated;
        bool adding;
        bool hubAndStore;
        AccountScreen screen;
    };
    const QList<AccountListRow> bothRows{{kAnn.slot, u"ann@example.cz"_s, u"AN"_s, kAnn.avatar, true},
                                         {kBob.slot, u"bob@example.cz"_s, u"BE"_s, std::nullopt, false}};
    AccountScreen withApple = signedOutScreen(u"Sign in to Vuvodozu"_s);
    withApple.showsAppleUnavailable = false;
    withApple.showsAppleButton = true;
    withApple.appleButtonEnabled = true;
    withApple.showsGoogleConnect = true;
    AccountScreen gatedTwo = signedInScreen(annLine());
    gatedTwo.showsAddAccount = false;
    gatedTwo.showsLocalNote = false;
    AccountScreen adding = signedOutScreen(u"Add another account"_s);
    adding.showsCancel = true;

    const std::vector<Row> rows{
        {"signed out without Sign in with Apple", {}, W5AcctAppleSetup::needsSetup, false, false, false,
         signedOutScreen(u"Sign in to Vuvodozu"_s)},
        {"a session that only opens the local account keeps the local note", {}, W5AcctAppleSetup::needsSetup, true,
         false, false, signedOutScreen(u"Sign in to Vuvodozu"_s)},
        {"signed out with Sign in with Apple, a hub and a store", {}, W5AcctAppleSetup::ready, false, false, true,
         withApple},
        {"one identity has no list to switch", {kAnn.slot, {kAnn}}, W5AcctAppleSetup::needsSetup, false, false,
         false, signedInScreen(annLine())},
        {"two identities list both, the current one checked", {kAnn.slot, {kAnn, kBob}},
         W5AcctAppleSetup::needsSetup, false, false, false, signedInScreen(annLine(), bothRows)},
        {"a gated session hides adding, the list and the local note", {kAnn.slot, {kAnn, kBob}},
         W5AcctAppleSetup::ready, true, false, false, gatedTwo},
        {"adding another account turns to the signed-out section", {kAnn.slot, {kAnn}},
         W5AcctAppleSetup::needsSetup, false, true, false, adding},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Directory directory(row.book, row.setup);
        directory.hasHub = directory.hasStore = row.hubAndStore;
        if (row.gated)
            directory.gate();
        AccountViewModel model(directory.dependencies());
        if (row.adding)
            model.addAccount();

        EXPECT_EQ(model.screen(), row.screen);
        EXPECT_EQ(directory.saves, 0);
    }
}

TEST(AccountViewModel, TheIdentityRowFallsBackStepByStep)
{
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    struct Row
    {
        const char *name;
        AccountIdentity identity;
        QString fullName;
        QImage picture;
        bool showUser; // the screen was shown, so the user is known
        AccountIdentityLine line;
    };
    const AccountIdentity bare{u"acct-12345678"_s, u"u"_s, {}, std::nullopt, std::nullopt};
    const AccountIdentity mailOnly{u"acct-12345678"_s, u"u"_s, u"eva@example.cz"_s, u""_s, std::nullopt};
    const std::vector<Row> rows{
        {"no name falls to the full name of the person at the computer", mailOnly, u"Eva Svobodová"_s, {}, false,
         {{AccountAvatarChoice::Kind::account, u"EE"_s, std::nullopt, {}}, u"Eva Svobodová"_s, u"eva@example.cz"_s,
          std::nullopt, u"person.badge.key"_s}},
        {"then to the e-mail", mailOnly, {}, {}, false,
         {{AccountAvatarChoice::Kind::account, u"EE"_s, std::nullopt, {}}, u"eva@example.cz"_s, u"eva@example.cz"_s,
          std::nullopt, u"person.badge.key"_s}},
        {"then to Signed in", bare, {}, {}, false,
         {{AccountAvatarChoice::Kind::account, u"?"_s, std::nullopt, {}}, u"Signed in"_s, std::nullopt, std::nullopt,
          u"person.badge.key"_s}},
        {"without an avatar address the computer's picture is shown", mailOnly, u"Eva Svobodová"_s, picture, false,
         {{AccountAvatarChoice::Kind::userPicture, {}, std::nullopt,
           W5AcctRowState::signedInAs(u"Eva Svobodová"_s, u"ES"_s)},
          u"Eva Svobodová"_s, u"eva@example.cz"_s, std::nullopt, u"person.badge.key"_s}},
        {"an avatar address beats the computer's picture", kAnn, {}, picture, false, annLine()},
        {"a known user is named as the Apple provider", mailOnly, {}, {}, true,
         {{AccountAvatarChoice::Kind::account, u"EE"_s, std::nullopt, {}}, u"eva@example.cz"_s, u"eva@example.cz"_s,
          u"Using Sign in with Apple"_s, u"apple.logo"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Directory directory({row.identity.slot, {row.identity}});
        directory.fullName = row.fullName;
        directory.picture = row.picture;
        AccountViewModel model(directory.dependencies());
        if (row.showUser) {
            model.shown();
            settle();
            ASSERT_TRUE(model.user());
        }
        const auto screen = model.screen();
        ASSERT_TRUE(screen.identity);
        EXPECT_EQ(*screen.identity, row.line);
    }
}

TEST(AccountViewModel, SignInResultsBecomeAUserOrAMessage)
{
    struct Row
    {
        const char *name;
        AppleAuthorization result;
        std::optional<QString> message;
        std::optional<QString> current;
    };
    const std::vector<Row> rows{
        {"an unidentified failure points to the settings", AppleAuthorization::failure(1000, u"x"_s),
         u"Sign in to your Apple Account in System Settings, then try again."_s, std::nullopt},
        {"a cancelled sign-in says nothing", AppleAuthorization::failure(1001, u"cancelled"_s), std::nullopt,
         std::nullopt},
        {"any other failure shows its description", AppleAuthorization::failure(1004, u"The request failed."_s),
         u"The request failed."_s, std::nullopt},
        {"another kind of credential", AppleAuthorization::otherCredential(),
         u"Apple returned something else than an account."_s, std::nullopt},
        {"an Apple ID credential signs in",
         AppleAuthorization::appleID({u"001234.abc"_s, u"ann@example.cz"_s, u"Ann"_s, u"Novak"_s}), std::nullopt,
         u"apple-001234.a"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Directory directory({}, W5AcctAppleSetup::ready);
        AccountViewModel model(directory.dependencies());

        model.signInFinished(row.result);
        EXPECT_TRUE(model.busy());
        EXPECT_FALSE(model.screen().appleButtonEnabled);
        settle();

        EXPECT_FALSE(model.busy());
        EXPECT_EQ(model.message(), row.message);
        EXPECT_EQ(directory.book.current, row.current);
        EXPECT_EQ(model.screen().signedIn, row.current.has_value());
    }
}

TEST(AccountViewModel, TheNextSignInClearsAnEarlierMessage)
{
    Directory directory({}, W5AcctAppleSetup::ready);
    AccountViewModel model(directory.dependencies());
    model.signInFinished(AppleAuthorization::otherCredential());
    settle();
    ASSERT_TRUE(model.message());

    model.signInFinished(AppleAuthorization::failure(1001, {}));
    settle();
    EXPECT_EQ(model.message(), std::nullopt);
}

TEST(AccountViewModel, CancellingOrClosingAnAddedAccountReturnsToThePreviousOneUnchanged)
{
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing the screen" : "cancel");
        Directory directory({kAnn.slot, {kAnn}});
        AccountViewModel model(directory.dependencies());
        model.shown();
        settle();
        model.addAccount();
        ASSERT_EQ(model.user(), std::nullopt);
        ASSERT_EQ(model.screen().title, u"Add another account"_s);

        if (closing)
            model.closed();
        else
            model.cancelAdding();
        settle();

        EXPECT_EQ(directory.service->writingTo(), std::nullopt);
        EXPECT_TRUE(model.screen().signedIn);
        EXPECT_EQ(model.user()->id, kAnn.userId);
        EXPECT_EQ(directory.saves, 0);
    }
}

TEST(AccountViewModel, SigningOutWithoutSignInWithAppleMakesTheNextAccountCurrentAtOnce)
{
    Directory directory({kBob.slot, {kAnn, kBob}});
    AccountViewModel model(directory.dependencies());
    model.shown();
    settle();

    model.signOut();
    EXPECT_TRUE(model.busy());
    EXPECT_FALSE(model.screen().signOutEnabled);
    EXPECT_FALSE(model.screen().deleteEnabled);
    model.signOut(); // a second click while busy starts nothing
    settle();

    EXPECT_FALSE(model.busy());
    EXPECT_EQ(directory.book, (AccountBook{kAnn.slot, {kAnn}}));
    EXPECT_EQ(directory.saves, 1);
    EXPECT_EQ(model.user()->id, kAnn.userId);
    EXPECT_EQ(directory.dismissed, 0);
}

TEST(AccountViewModel, SigningOutOfAGatedSessionClosesTheScreenBeforeTheSessionLocks)
{
    Directory directory({kAnn.slot, {kAnn}}, W5AcctAppleSetup::ready);
    directory.gate();
    AccountViewModel model(directory.dependencies());

    model.signOut();
    settle();
    EXPECT_EQ(directory.dismissed, 1);
    EXPECT_EQ(directory.sessionPhaseAtDismiss, W6AcctSession::Phase::checking);
    // The session forgets the sign-in before it locks; the screen stays busy.
    ASSERT_TRUE(directory.forgetting);
    EXPECT_TRUE(model.busy());

    directory.forgetting();
    EXPECT_EQ(directory.session->phase(), W6AcctSession::Phase::locked);
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(directory.saves, 0);
}

TEST(AccountViewModel, ChoosingAnotherAccountMakesItCurrentAndShowsIt)
{
    Directory directory({kAnn.slot, {kAnn, kBob}});
    AccountViewModel model(directory.dependencies());
    model.shown();
    settle();

    model.selectAccount(kBob.slot);
    settle();

    EXPECT_EQ(directory.book.current, kBob.slot);
    EXPECT_EQ(model.user()->id, kBob.userId);
    const auto rows = model.screen().accountRows;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows[0].isCurrent);
    EXPECT_TRUE(rows[1].isCurrent);
}

TEST(AccountViewModel, TheDeleteSheetIsShownUntilItCloses)
{
    Directory directory({kAnn.slot, {kAnn}});
    auto dependencies = directory.dependencies();
    std::function<void()> closeSheet;
    dependencies.presentDeleteSheet = [&](std::function<void()> closed) { closeSheet = std::move(closed); };
    AccountViewModel model(dependencies);

    model.requestDelete();
    EXPECT_TRUE(model.confirmingDelete());
    ASSERT_TRUE(closeSheet);
    closeSheet();
    EXPECT_FALSE(model.confirmingDelete());
    EXPECT_EQ(directory.saves, 0);
}

TEST(AccountViewModel, ThePlanReadsFreeUnlessTheTierIsPro)
{
    Directory directory({kAnn.slot, {kAnn}});
    AccountViewModel model(directory.dependencies());
    EXPECT_EQ(model.screen().planTier, u"Free"_s);
    directory.state->setTier(AccountTier::pro);
    EXPECT_EQ(model.screen().planTier, u"Pro"_s);
}

TEST(AccountViewModel, TheICloudLineFollowsTheEnginesProgressAndTone)
{
    struct Row
    {
        const char *name;
        std::optional<AccountCloudFacts> facts;
        std::optional<ShellSyncSummary::Tone> tone;
        QString colour;
    };
    const QDateTime now = test::utc(2026, 3, 2, 10);
    const std::vector<Row> rows{
        {"no engine", std::nullopt, std::nullopt, {}},
        {"an engine that does not sync everything",
         AccountCloudFacts{false, CloudShareAvailability::available, CloudAccountProgress::uploading(2)},
         std::nullopt, {}},
        {"uploading", AccountCloudFacts{true, CloudShareAvailability::available, CloudAccountProgress::uploading(2)},
         ShellSyncSummary::Tone::working, u"blue"_s},
        {"synced", AccountCloudFacts{true, CloudShareAvailability::available, CloudAccountProgress::synced(now)},
         ShellSyncSummary::Tone::synced, u"green"_s},
        {"a problem",
         AccountCloudFacts{true, CloudShareAvailability::available, CloudAccountProgress::problem(u"Boom."_s)},
         ShellSyncSummary::Tone::trouble, u"orange"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Directory directory({kAnn.slot, {kAnn}});
        directory.cloud = row.facts;
        AccountViewModel model(directory.dependencies());

        const auto line = model.cloudLine(now);
        EXPECT_EQ(model.screen().showsCloudBox, row.tone.has_value());
        ASSERT_EQ(line.has_value(), row.tone.has_value());
        if (!line)
            continue;
        EXPECT_EQ(line->tone, *row.tone);
        EXPECT_EQ(line->colour, row.colour);
        EXPECT_EQ(line->sentence, CloudAccountProgress::statusLine(row.facts->availability, row.facts->progress, now));
    }
}

TEST(AccountCloudToneColour, MatchesEachTone)
{
    using Tone = ShellSyncSummary::Tone;
    const std::vector<std::pair<Tone, QString>> rows{{Tone::local, u"gray"_s},
                                                     {Tone::stale, u"gray"_s},
                                                     {Tone::synced, u"green"_s},
                                                     {Tone::working, u"blue"_s},
                                                     {Tone::trouble, u"orange"_s}};
    for (const auto &[tone, colour] : rows)
        EXPECT_EQ(accountCloudToneColour(tone), colour);
}

QList<QString> buttonTexts(const QWidget &view)
{
    QList<QString> texts;
    for (const auto *button : view.findChildren<QPushButton *>()) {
        if (button->isVisible() && !button->text().isEmpty())
            texts.append(button->text());
    }
    return texts;
}

TEST(AccountView, DrawsTheSignedInScreenAndFollowsAddAccount)
{
    Directory directory({kAnn.slot, {kAnn, kBob}});
    directory.cloud =
        AccountCloudFacts{true, CloudShareAvailability::available, CloudAccountProgress::uploading(3)};
    AccountView view(directory.dependencies());
    view.show();
    settle();

    EXPECT_EQ(view.width(), AccountView::kWidth);
    EXPECT_EQ(buttonTexts(view), (QList<QString>{u"Done"_s, u"Add Account"_s, u"Sign Out"_s, u"Delete Account…"_s}));
    const QImage picture = view.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    // Where a person can look at it: the build folder when run from there.
    const QString folder = qEnvironmentVariable("VUVODOZU_SNAPSHOTS", QDir::tempPath());
    EXPECT_TRUE(picture.save(folder + u"/account-view.png"_s, "PNG"));
    EXPECT_TRUE(directory.avatarsAsked.contains(QUrl(*kAnn.avatar)));

    view.model().addAccount();
    settle();
    EXPECT_EQ(buttonTexts(view), (QList<QString>{u"Done"_s, u"Cancel"_s}));
    EXPECT_TRUE(view.grab().toImage().save(folder + u"/account-view-adding.png"_s, "PNG"));

    view.hide();
    EXPECT_EQ(directory.service->writingTo(), std::nullopt);
}

} // namespace
} // namespace vuvodozu
