#include "app/NavHistory.h"
#include "NavTestSupport.h"

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;
using test::numbered;
using test::place;

const NavPlace A = place(Screen::tasks);
const NavPlace B = place(Screen::projects, u"m1"_s);
const NavPlace C = place(Screen::workspace, u"m1"_s);
const NavPlace D = place(Screen::statistics);

NavHistory history(QList<NavPlace> back, QList<NavPlace> forward = {}, std::optional<NavPlace> arriving = {})
{
    NavHistory h;
    h.back = std::move(back);
    h.forward = std::move(forward);
    h.arriving = std::move(arriving);
    return h;
}

TEST(NavHistory, recordingAStep)
{
    struct Row
    {
        const char *name;
        NavHistory before;
        NavPlace from;
        NavPlace to;
        NavHistory after;
    };
    const std::vector<Row> rows{
        {"first step keeps its origin", {}, A, B, history({A})},
        {"origin equal to the nearest place is not pushed twice", history({A}), A, B, history({A})},
        {"origin equal to an older place is pushed", history({A, B}), A, C, history({A, B, A})},
        {"a new step empties forward", history({A}, {C, D}), B, A, history({A, B})},
        {"a step that ends where it began changes nothing", history({A}, {C}), B, B, history({A}, {C})},
        {"arriving swallows the step and clears the mark", history({A}, {C}, B), C, B, history({A}, {C})},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        NavHistory h = row.before;
        h.record(row.from, row.to);
        EXPECT_EQ(h.back, row.after.back);
        EXPECT_EQ(h.forward, row.after.forward);
        EXPECT_EQ(h.arriving, row.after.arriving);
    }
}

TEST(NavHistory, keepsTheFiftyNewestOriginsAfterSixtySteps)
{
    NavHistory h;
    for (int n = 0; n < 60; ++n)
        h.record(numbered(n), numbered(n + 1));

    ASSERT_EQ(h.back.size(), 50);
    EXPECT_EQ(h.back.first(), numbered(10));
    EXPECT_EQ(h.back.last(), numbered(59));
}

TEST(NavHistory, onlyRecordingTrimsTheBackList)
{
    QList<NavPlace> full;
    for (int n = 0; n < 50; ++n)
        full.append(numbered(n));
    NavHistory h = history(full, {A});

    EXPECT_EQ(h.goForward(B, {}), A);
    EXPECT_EQ(h.back.size(), 51);
    h.record(B, A); // the arrival, swallowed
    EXPECT_EQ(h.back.size(), 51);
    h.record(A, C);
    EXPECT_EQ(h.back.size(), 50);
    EXPECT_EQ(h.back.last(), A);
}

TEST(NavHistory, notesMergeIntoOneStepFromTheFirstOriginToTheLastDestination)
{
    NavHistory h;
    h.note(A, B);
    h.note(B, C);
    h.note(C, D);

    EXPECT_EQ(h.pending, (NavStep{A, D}));
    EXPECT_TRUE(h.back.isEmpty());
    const NavHistory committed = h.committed();
    EXPECT_EQ(committed.back, QList<NavPlace>{A});
    EXPECT_FALSE(committed.pending.has_value());
}

TEST(NavHistory, queriesLookAtTheCommittedHistory)
{
    NavHistory fresh;
    EXPECT_FALSE(fresh.canGoBack());
    EXPECT_FALSE(fresh.canGoForward());
    EXPECT_EQ(fresh.backPlace(), std::nullopt);

    NavHistory h;
    h.note(A, B);
    EXPECT_TRUE(h.canGoBack());
    EXPECT_EQ(h.backPlace(), A);
    EXPECT_FALSE(h.canGoForward());
    EXPECT_EQ(h.forwardPlace(), std::nullopt);
    // The queries leave the pending step where it is.
    EXPECT_TRUE(h.pending.has_value());
}

TEST(NavHistory, movingBackAndForward)
{
    enum class Way { back, forward };
    struct Row
    {
        const char *name;
        NavHistory before;
        std::optional<NavStep> pending;
        Way way;
        NavPlace current;
        QList<NavPlace> rejected;
        std::optional<NavPlace> shown;
        NavHistory after;
    };
    const std::vector<Row> rows{
        {"fresh history goes nowhere", {}, {}, Way::back, A, {}, std::nullopt, {}},
        {"back returns the nearest place", history({A, B}), {}, Way::back, C, {}, B, history({A}, {C}, B)},
        {"forward returns the nearest place", history({A}, {D, B}), {}, Way::forward, C, {}, B,
         history({A, C}, {D}, B)},
        {"a rejected place is discarded", history({A, B}), {}, Way::back, C, {B}, A, history({}, {C}, A)},
        {"all rejected: none and back is empty", history({A, B}, {D}), {}, Way::back, C, {A, B}, std::nullopt,
         history({}, {D})},
        {"a place equal to the current one is discarded", history({A, C}), {}, Way::back, C, {}, A,
         history({}, {C}, A)},
        {"the pending step is committed first", {}, NavStep{A, C}, Way::back, C, {}, A, history({}, {C}, A)},
        {"a pending step is committed even with nowhere to go", {}, NavStep{A, C}, Way::back, C, {A}, std::nullopt,
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        NavHistory h = row.before;
        h.pending = row.pending;
        const auto isValid = [&row](const NavPlace &p) { return !row.rejected.contains(p); };
        const std::optional<NavPlace> shown =
            row.way == Way::back ? h.goBack(row.current, isValid) : h.goForward(row.current, isValid);
        EXPECT_EQ(shown, row.shown);
        EXPECT_EQ(h.back, row.after.back);
        EXPECT_EQ(h.forward, row.after.forward);
        EXPECT_EQ(h.arriving, row.after.arriving);
        EXPECT_FALSE(h.pending.has_value());
    }
}

TEST(NavHistory, theArrivalAfterGoingBackIsSwallowedAndTheNextStepRecorded)
{
    NavHistory h = history({A, B});
    ASSERT_EQ(h.goBack(C, {}), B);

    h.note(C, B);
    h = h.committed();
    EXPECT_EQ(h.back, QList<NavPlace>{A});
    EXPECT_EQ(h.arriving, std::nullopt);
    EXPECT_TRUE(h.canGoForward());
    EXPECT_EQ(h.forwardPlace(), C);

    h.record(B, D);
    EXPECT_EQ(h.back, (QList<NavPlace>{A, B}));
    EXPECT_FALSE(h.canGoForward());
}

TEST(NavDetail, equalityComparesValuesOfTheSameTypeOnly)
{
    struct Row
    {
        const char *name;
        NavDetail left;
        NavDetail right;
        bool equal;
    };
    const std::vector<Row> rows{
        {"equal values, different titles", NavDetail::make(u"t-1"_s, u"Buy milk"_s), NavDetail::make(u"t-1"_s), true},
        {"different values", NavDetail::make(u"t-1"_s), NavDetail::make(u"t-2"_s), false},
        {"different types", NavDetail::make(1), NavDetail::make(qint64(1)), false},
        {"text against a number", NavDetail::make(u"1"_s), NavDetail::make(1), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.left == row.right, row.equal);
        EXPECT_EQ(row.right == row.left, row.equal);
    }
}

TEST(NavDetail, readsBackOnlyAsItsOwnType)
{
    const NavDetail detail = NavDetail::make(u"p-7"_s, u"Anna"_s);
    EXPECT_EQ(detail.as<QString>(), u"p-7"_s);
    EXPECT_EQ(detail.as<int>(), std::nullopt);
    EXPECT_EQ(detail.title(), u"Anna"_s);
}

TEST(NavPlace, anAbsentDetailDiffersFromAPresentOne)
{
    EXPECT_EQ(place(Screen::tasks), place(Screen::tasks));
    EXPECT_NE(place(Screen::tasks), numbered(1));
    EXPECT_NE(place(Screen::projects, u"m1"_s), place(Screen::projects));
    EXPECT_EQ(numbered(1), place(Screen::tasks, std::nullopt, NavDetail::make(1, u"One"_s)));
}

TEST(Screen, readsRawValuesAndStoredKeys)
{
    struct Row
    {
        const char *key;
        std::optional<Screen> raw;
        std::optional<Screen> stored;
    };
    const std::vector<Row> rows{
        {"tasks", Screen::tasks, Screen::tasks},
        {"statistics", Screen::statistics, Screen::statistics},
        {"review", Screen::review, Screen::review},
        {"events", std::nullopt, Screen::tasks},
        {"payments", std::nullopt, Screen::tasks},
        {"sources", std::nullopt, Screen::workspace},
        {"Tasks", std::nullopt, std::nullopt},
        {"dashboard", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        const QString key = QString::fromUtf8(row.key);
        EXPECT_EQ(screenFromRaw(key), row.raw);
        EXPECT_EQ(screenFromStoredKey(key), row.stored);
    }
    for (const Screen screen : allScreens)
        EXPECT_EQ(screenFromRaw(rawValue(screen)), screen);
}

TEST(Screen, titlesAreTheSidebarNames)
{
    EXPECT_EQ(title(Screen::tasks), u"To Do"_s);
    EXPECT_EQ(title(Screen::statistics), u"Dashboard"_s);
    EXPECT_EQ(rawValues({Screen::review, Screen::tasks}), (QStringList{u"review"_s, u"tasks"_s}));
}

TEST(NavHistoryCommand, texts)
{
    struct Row
    {
        NavHistoryCommand command;
        std::optional<QString> title;
        QString label;
        QString help;
    };
    const std::vector<Row> rows{
        {NavHistoryCommand::back, std::nullopt, u"Back"_s, u"Back (⌘[)"_s},
        {NavHistoryCommand::back, u"Inbox"_s, u"Back to Inbox"_s, u"Back to Inbox (⌘[)"_s},
        {NavHistoryCommand::forward, std::nullopt, u"Forward"_s, u"Forward (⌘])"_s},
        {NavHistoryCommand::forward, u"Projects"_s, u"Forward to Projects"_s, u"Forward to Projects (⌘])"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label.toStdString());
        EXPECT_EQ(label(row.command, row.title), row.label);
        EXPECT_EQ(help(row.command, row.title), row.help);
    }
    EXPECT_EQ(unavailableText(NavHistoryCommand::back), u"Nothing to go back to"_s);
    EXPECT_EQ(unavailableText(NavHistoryCommand::forward), u"Nothing to go forward to"_s);
}

} // namespace
} // namespace vuvodozu
