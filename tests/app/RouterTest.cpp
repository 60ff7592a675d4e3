#include "app/Router.h"
#include "NavTestSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using test::numbered;
using test::place;

// Runs the queued work of this turn of the main queue, the settle pass among it.
void endTurn()
{
    QCoreApplication::processEvents();
}

// A window's router with the recorder that reports its place changes.
struct Window
{
    Router router;
    NavHistoryRecorder *recorder = new NavHistoryRecorder(&router);
};

TEST(Router, startsOnToDoWithNothingShown)
{
    Router router;
    EXPECT_EQ(router.screenStore(), Screen::tasks);
    EXPECT_EQ(router.space(), std::nullopt);
    EXPECT_EQ(router.target(), NavTarget::screen(Screen::tasks));
    EXPECT_FALSE(router.sheet().has_value());
    EXPECT_FALSE(router.highlight().has_value());
    EXPECT_FALSE(router.banner().has_value());
    EXPECT_FALSE(router.globalSearchActive());
    EXPECT_TRUE(router.globalSearchQuery().isEmpty());
    EXPECT_EQ(router.history(), NavHistory());
    EXPECT_EQ(router.currentPlace(), place(Screen::tasks));
}

TEST(Router, navigationOperations)
{
    struct Row
    {
        const char *name;
        std::function<void(Router &)> act;
        Screen screen;
        std::optional<QString> space;
        bool foldersOpen = false;
        int workspaceHome = 0;
        std::optional<QString> highlightKind = {};
        QString highlightID = {};
    };
    const std::vector<Row> rows{
        {"leaving projects clears the space",
         [](Router &r) {
             r.showSpace(u"m1"_s, Screen::projects);
             r.setScreen(Screen::statistics);
             r.setScreen(Screen::projects);
         },
         Screen::projects, std::nullopt},
        {"switching from projects to workspace keeps the space",
         [](Router &r) {
             r.showSpace(u"m1"_s, Screen::projects);
             r.setScreen(Screen::workspace);
         },
         Screen::workspace, u"m1"_s},
        {"a space given with a screen that shows none is cleared",
         [](Router &r) { r.showSpace(u"m1"_s, Screen::statistics); }, Screen::statistics, std::nullopt},
        {"a space alone is kept behind a screen that shows none",
         [](Router &r) {
             r.showSpace(u"m1"_s, std::nullopt);
             r.show(NavTarget::folders());
         },
         Screen::tasks, std::nullopt, true},
        {"the folder list keeps the screen and space behind it",
         [](Router &r) {
             r.showSpace(u"m1"_s, Screen::projects);
             r.show(NavTarget::folders());
         },
         Screen::projects, u"m1"_s, true},
        {"showing a screen closes the folder list",
         [](Router &r) {
             r.show(NavTarget::folders());
             r.show(NavTarget::screen(Screen::automations));
         },
         Screen::automations, std::nullopt},
        {"opening a workspace with no folder lands on To Do",
         [](Router &r) {
             r.showSpace(u"m1"_s, Screen::workspace);
             r.show(NavTarget::folders());
             r.openWorkspace(std::nullopt);
         },
         Screen::tasks, std::nullopt},
        {"opening the shown workspace again still goes home",
         [](Router &r) {
             r.openWorkspace(u"m1"_s);
             r.openWorkspace(u"m1"_s);
         },
         Screen::workspace, u"m1"_s, false, 2},
        {"revealing mail highlights the conversation and leaves the space",
         [](Router &r) {
             r.showSpace(u"m1"_s, Screen::workspace);
             r.reveal(u"mail"_s, u"c-9"_s, Screen::projects, SpaceRequest::select(u"m2"_s));
         },
         Screen::workspace, u"m1"_s, false, 0, u"person"_s, u"thread:c-9"_s},
        {"revealing a contact highlights the person",
         [](Router &r) { r.reveal(u"contact"_s, u"p-1"_s, Screen::tasks, SpaceRequest::clear()); },
         Screen::workspace, std::nullopt, false, 0, u"person"_s, u"p-1"_s},
        {"revealing a task with a cleared space",
         [](Router &r) {
             r.showSpace(u"m1"_s, Screen::projects);
             r.show(NavTarget::folders());
             r.reveal(u"task"_s, u"t-1"_s, Screen::tasks, SpaceRequest::clear());
         },
         Screen::tasks, std::nullopt, false, 0, u"task"_s, u"t-1"_s},
        {"revealing a project in a chosen folder",
         [](Router &r) { r.reveal(u"project"_s, u"p-2"_s, Screen::projects, SpaceRequest::select(u"m2"_s)); },
         Screen::projects, u"m2"_s, false, 0, u"project"_s, u"p-2"_s},
        {"revealing leaves the space alone when asked",
         [](Router &r) {
             r.showSpace(u"m1"_s, Screen::projects);
             r.reveal(u"event"_s, u"e-1"_s, Screen::workspace, SpaceRequest::leave());
         },
         Screen::workspace, u"m1"_s, false, 0, u"event"_s, u"e-1"_s},
        {"contacts of no folder",
         [](Router &r) {
             r.show(NavTarget::folders());
             r.showContacts(std::nullopt);
         },
         Screen::workspace, std::nullopt, false, 0, u"contacts"_s, u""_s},
        {"contacts of a folder", [](Router &r) { r.showContacts(u"m3"_s); }, Screen::workspace, u"m3"_s, false, 0,
         u"contacts"_s, u"m3"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Router router;
        row.act(router);
        EXPECT_EQ(router.screenStore(), row.screen);
        EXPECT_EQ(router.space(), row.space);
        EXPECT_EQ(router.foldersOpen(), row.foldersOpen);
        EXPECT_EQ(router.workspaceHome(), row.workspaceHome);
        EXPECT_EQ(router.highlight() ? std::optional(router.highlight()->kind) : std::nullopt, row.highlightKind);
        if (row.highlightKind) {
            EXPECT_EQ(router.highlight()->id, row.highlightID);
        }
    }
}

TEST(Router, notifiesOnlyRealChanges)
{
    struct Row
    {
        const char *name;
        std::function<void(Router &)> before;
        std::function<void(Router &)> act;
        void (Router::*signal)();
        int notices;
    };
    const W4Highlight same{u"task"_s, u"t-1"_s, QUuid::createUuid()};
    const std::vector<Row> rows{
        {"folder list shown twice", {},
         [](Router &r) {
             r.show(NavTarget::folders());
             r.show(NavTarget::folders());
         },
         &Router::foldersOpenChanged, 1},
        {"showing the current screen over the folder list only closes it",
         [](Router &r) { r.show(NavTarget::folders()); },
         [](Router &r) { r.show(NavTarget::screen(Screen::tasks)); }, &Router::screenStoreChanged, 0},
        {"the same highlight asked for twice",
         {},
         [](Router &r) {
             r.setHighlight(W4Highlight{u"task"_s, u"t-1"_s, QUuid::createUuid()});
             r.setHighlight(W4Highlight{u"task"_s, u"t-1"_s, QUuid::createUuid()});
         },
         &Router::highlightChanged, 2},
        {"one highlight value written twice", {},
         [same](Router &r) {
             r.setHighlight(same);
             r.setHighlight(same);
         },
         &Router::highlightChanged, 1},
        {"no highlight over none", {}, [](Router &r) { r.setHighlight(std::nullopt); }, &Router::highlightChanged, 0},
        {"the same space text", [](Router &r) { r.setSpace(u"m1"_s); },
         [](Router &r) { r.setSpace(QString(u"m1"_s)); }, &Router::spaceStoreChanged, 0},
        {"the same detail under another title",
         [](Router &r) { r.setDetail(NavDetail::make(u"t-1"_s, u"Old"_s), Screen::tasks); },
         [](Router &r) { r.setDetail(NavDetail::make(u"t-1"_s, u"New"_s), Screen::tasks); },
         &Router::detailsChanged, 0},
        {"removing an absent detail", {}, [](Router &r) { r.setDetail(std::nullopt, Screen::tasks); },
         &Router::detailsChanged, 0},
        {"every content toggle notifies", {},
         [](Router &r) {
             r.setContentToggle(ShellContentToggle{true, [] {}});
             r.setContentToggle(ShellContentToggle{true, [] {}});
         },
         &Router::contentToggleChanged, 2},
        {"every banner is new", {},
         [](Router &r) {
             r.showBanner(u"Saved"_s, u"checkmark"_s);
             r.showBanner(u"Saved"_s, u"checkmark"_s);
         },
         &Router::bannerChanged, 2},
        {"the same deletion asked for again after a reset", [](Router &r) { r.setDeletingFolder(u"m1"_s); },
         [](Router &r) {
             r.setDeletingFolder(std::nullopt);
             r.setDeletingFolder(u"m1"_s);
         },
         &Router::deletingFolderChanged, 2},
        {"the same sheet", [](Router &r) { r.setSheet(W4WindowSheet::task(u"t-1"_s)); },
         [](Router &r) { r.setSheet(W4WindowSheet::task(u"t-1"_s)); }, &Router::sheetChanged, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Router router;
        if (row.before)
            row.before(router);
        QSignalSpy spy(&router, row.signal);
        row.act(router);
        EXPECT_EQ(spy.count(), row.notices);
    }
}

TEST(Router, changesWithinOneTurnFormOneHistoryStep)
{
    struct Row
    {
        const char *name;
        std::vector<std::function<void(Router &)>> turns;
        QList<NavPlace> back;
    };
    const std::vector<Row> rows{
        {"a space and a highlight",
         {[](Router &r) {
             r.showSpace(u"m1"_s, Screen::projects);
             r.setHighlight(W4Highlight{u"project"_s, u"p-1"_s, QUuid::createUuid()});
         }},
         {place(Screen::tasks)}},
        {"a screen and its detail",
         {[](Router &r) {
             r.setScreen(Screen::communication);
             r.setDetail(NavDetail::make(u"c-1"_s), Screen::communication);
         }},
         {place(Screen::tasks)}},
        {"a burst that comes back where it began records nothing",
         {[](Router &r) {
             r.setScreen(Screen::review);
             r.setScreen(Screen::tasks);
         }},
         {}},
        {"one step per turn",
         {[](Router &r) { r.setScreen(Screen::statistics); }, [](Router &r) { r.showSpace(u"m1"_s, Screen::projects); },
          [](Router &r) { r.setScreen(Screen::workspace); }},
         {place(Screen::tasks), place(Screen::statistics), place(Screen::projects, u"m1"_s)}},
        {"opening the folder list is no step",
         {[](Router &r) { r.show(NavTarget::folders()); }, [](Router &r) { r.show(NavTarget::screen(Screen::tasks)); }},
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Window window;
        for (const auto &turn : row.turns) {
            turn(window.router);
            endTurn();
        }
        EXPECT_EQ(window.router.history().back, row.back);
        EXPECT_FALSE(window.router.history().pending.has_value());
        EXPECT_FALSE(window.router.settleScheduled());
    }
}

TEST(Router, historyKeepsFiftyPlaces)
{
    Window window;
    for (int n = 1; n <= 60; ++n) {
        window.router.setDetail(NavDetail::make(n), Screen::tasks);
        endTurn();
    }
    const QList<NavPlace> &back = window.router.history().back;
    ASSERT_EQ(back.size(), 50);
    EXPECT_EQ(back.first(), numbered(10));
    EXPECT_EQ(back.last(), numbered(59));
}

TEST(Router, goingBackAndForwardShowsThePlacesAndRecordsNoStep)
{
    Window window;
    Router &router = window.router;
    router.showSpace(u"m1"_s, Screen::projects);
    endTurn();
    router.setDetail(NavDetail::make(u"t-1"_s), Screen::tasks);
    router.setScreen(Screen::tasks);
    endTurn();

    router.goBack();
    endTurn();
    EXPECT_EQ(router.currentPlace(), place(Screen::projects, u"m1"_s));
    EXPECT_EQ(router.history().back, QList<NavPlace>{place(Screen::tasks)});
    EXPECT_EQ(router.history().forward,
              QList<NavPlace>{place(Screen::tasks, std::nullopt, NavDetail::make(u"t-1"_s))});
    EXPECT_FALSE(router.history().arriving.has_value());

    router.goForward();
    endTurn();
    EXPECT_EQ(router.currentPlace(), place(Screen::tasks, std::nullopt, NavDetail::make(u"t-1"_s)));
    EXPECT_TRUE(router.history().forward.isEmpty());

    // A new step after going back empties forward.
    router.goBack();
    endTurn();
    router.setScreen(Screen::review);
    endTurn();
    EXPECT_TRUE(router.history().forward.isEmpty());
    EXPECT_EQ(router.history().back.last(), place(Screen::projects, u"m1"_s));
}

TEST(Router, goingBackWithNothingUsableStaysPut)
{
    struct Row
    {
        const char *name;
        QList<NavPlace> back;
        std::function<bool(const NavPlace &)> placeValid;
    };
    const std::vector<Row> rows{
        {"empty back list", {}, {}},
        {"only the current place", {place(Screen::statistics)}, {}},
        {"everything rejected", {place(Screen::tasks), place(Screen::projects, u"gone"_s)},
         [](const NavPlace &) { return false; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Window window;
        Router &router = window.router;
        router.setScreen(Screen::statistics);
        endTurn();
        NavHistory history;
        history.back = row.back;
        router.setHistory(history);
        router.setPlaceValid(row.placeValid);

        router.goBack();
        endTurn();
        EXPECT_EQ(router.currentPlace(), place(Screen::statistics));
        EXPECT_TRUE(router.history().back.isEmpty());
        EXPECT_TRUE(router.history().forward.isEmpty());
    }
}

TEST(Router, goingBackCommitsTheStepOfThisTurnFirst)
{
    Window window;
    Router &router = window.router;
    router.setScreen(Screen::statistics);
    router.goBack(); // before the settle pass ran
    endTurn();

    EXPECT_EQ(router.currentPlace(), place(Screen::tasks));
    EXPECT_TRUE(router.history().back.isEmpty());
    EXPECT_EQ(router.history().forward, QList<NavPlace>{place(Screen::statistics)});
}

TEST(Router, aBackEntryOfADeletedFolderIsSkipped)
{
    Window window;
    Router &router = window.router;
    router.showSpace(u"m1"_s, Screen::projects);
    endTurn();
    router.showSpace(u"gone"_s, Screen::workspace);
    endTurn();
    router.setScreen(Screen::tasks);
    endTurn();
    router.setPlaceValid([](const NavPlace &p) { return p.folder != u"gone"_s; });

    router.goBack();
    endTurn();
    EXPECT_EQ(router.currentPlace(), place(Screen::projects, u"m1"_s));
}

TEST(Router, arrivingWhereTheWindowAlreadyWasDoesNotSwallowTheNextStep)
{
    Window window;
    Router &router = window.router;
    // A folder kept with a To Do place: showing it changes nothing visible.
    NavHistory history;
    history.back = {place(Screen::tasks, u"m1"_s)};
    router.setHistory(history);

    router.goBack();
    endTurn();
    EXPECT_EQ(router.currentPlace(), place(Screen::tasks));
    EXPECT_FALSE(router.history().arriving.has_value());

    router.setScreen(Screen::automations);
    endTurn();
    EXPECT_EQ(router.history().back, QList<NavPlace>{place(Screen::tasks)});
}

TEST(Router, aSettleQueuedByAClosedWindowDoesNothing)
{
    QPointer<Router> router = new Router;
    new NavHistoryRecorder(router);
    router->setScreen(Screen::review);
    ASSERT_TRUE(router->settleScheduled());
    delete router;
    endTurn();
    EXPECT_TRUE(router.isNull());
}

TEST(W4WindowSheet, identities)
{
    struct Row
    {
        W4WindowSheet sheet;
        QString id;
    };
    const std::vector<Row> rows{
        {W4WindowSheet::newTask(), u"newTask"_s},
        {W4WindowSheet::keyboardShortcuts(), u"keyboardShortcuts"_s},
        {W4WindowSheet::folderInfo(u"m1"_s), u"info:m1"_s},
        {W4WindowSheet::folderOverview(u"m1"_s), u"overview:m1"_s},
        {W4WindowSheet::task(u"t-1"_s), u"task:t-1"_s},
        {W4WindowSheet::payment(u"p-1"_s), u"payment:p-1"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.id.toStdString());
        EXPECT_EQ(row.sheet.id(), row.id);
    }
    EXPECT_NE(W4WindowSheet::folderInfo(u"m1"_s), W4WindowSheet::folderOverview(u"m1"_s));
    EXPECT_NE(W4WindowSheet::task(u"a"_s), W4WindowSheet::task(u"b"_s));
    EXPECT_EQ(qHash(W4WindowSheet::task(u"a"_s)), qHash(W4WindowSheet::task(u"a"_s)));
}

} // namespace
} // namespace vuvodozu
