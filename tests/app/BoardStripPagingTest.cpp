#include "app/BoardStripPaging.h"

#include "support/TestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace vuvodozu {

static void PrintTo(const BoardStripSwipe::Outcome &outcome, std::ostream *os)
{
    *os << "{step " << outcome.step << (outcome.consumed ? ", consumed}" : ", passed on}");
}

namespace {

using Phase = BoardStripSwipe::Phase;
using Outcome = BoardStripSwipe::Outcome;

struct ScrollEvent {
    Phase phase;
    double dx;
    double dy;
    Outcome expected;
};

struct Gesture {
    std::string name;
    std::vector<ScrollEvent> events;
};

constexpr Outcome passedOn{0, false};
constexpr Outcome held{0, true};
constexpr Outcome forward{1, true};
constexpr Outcome back{-1, true};

TEST(BoardStripSwipeTest, TurnsScrollEventsIntoSingleSteps)
{
    const std::vector<Gesture> gestures = {
        {"a slow horizontal swipe steps once when it passes the threshold",
         {{Phase::began, 10, 0, held},
          {Phase::changed, 10, 1, held},
          {Phase::changed, 10, 0, back},
          {Phase::changed, 60, 0, held},
          {Phase::changed, -200, 0, held}}},
        {"a quick leftward swipe steps forward at once",
         {{Phase::began, -30, 2, forward}, {Phase::changed, -30, 0, held}}},
        {"a swipe that starts mostly vertical never steps nor holds events",
         {{Phase::began, 1, 5, passedOn}, {Phase::changed, 40, 0, passedOn}, {Phase::ended, 0, 0, passedOn}}},
        {"a diagonal start counts as vertical", {{Phase::began, 5, 5, passedOn}, {Phase::changed, 30, 0, passedOn}}},
        {"a still start leaves the direction to the first movement",
         {{Phase::began, 0, 0, passedOn}, {Phase::changed, 0, 0, passedOn}, {Phase::changed, -30, 2, forward}}},
        {"momentum after a horizontal gesture is swallowed",
         {{Phase::began, 5, 0, held},
          {Phase::ended, 0, 0, held},
          {Phase::momentum, 40, 0, held},
          {Phase::momentum, 10, 0, held}}},
        {"momentum after a vertical gesture passes through",
         {{Phase::began, 0, 8, passedOn}, {Phase::ended, 0, 0, passedOn}, {Phase::momentum, 0, 30, passedOn}}},
        {"a new gesture may step again",
         {{Phase::began, 30, 0, back},
          {Phase::changed, 30, 0, held},
          {Phase::ended, 0, 0, held},
          {Phase::began, 30, 0, back}}},
        {"a new gesture stops swallowing momentum until it is horizontal",
         {{Phase::began, 30, 0, back},
          {Phase::ended, 0, 0, held},
          {Phase::began, 0, 9, passedOn},
          {Phase::momentum, 0, 9, passedOn}}},
        {"wheel events step at once when mostly horizontal",
         {{Phase::discrete, -3, 1, forward},
          {Phase::discrete, 5, 0, back},
          {Phase::discrete, 1, 1, passedOn},
          {Phase::discrete, 0, 0, passedOn},
          {Phase::discrete, 0, -4, passedOn}}},
        {"a wheel event leaves a running gesture alone",
         {{Phase::began, 10, 0, held}, {Phase::discrete, -30, 0, forward}, {Phase::changed, 14, 0, back}}},
        {"other phases pass through", {{Phase::other, -50, 0, passedOn}}},
    };

    for (const Gesture &gesture : gestures) {
        SCOPED_TRACE(gesture.name);
        BoardStripSwipe swipe;
        for (std::size_t index = 0; index < gesture.events.size(); ++index) {
            SCOPED_TRACE("event " + std::to_string(index));
            const ScrollEvent &event = gesture.events[index];
            EXPECT_EQ(swipe.handle(event.phase, event.dx, event.dy), event.expected);
        }
    }
}

TEST(BoardStripSwipeTest, EndingAGestureReturnsToIdleButRemembersTheMomentum)
{
    BoardStripSwipe swipe;
    (void)swipe.handle(Phase::began, 30, 0);
    (void)swipe.handle(Phase::ended, 0, 0);

    BoardStripSwipe expected;
    expected.swallowMomentum = true;
    EXPECT_EQ(swipe, expected);
}

TEST(BoardStripPagingTest, PickingSelectsAClampedIndexOrNothing)
{
    struct Row {
        std::string name;
        int picked;
        int count;
        int current;
        std::optional<int> expected;
    };
    const std::vector<Row> rows = {
        {"another item", 3, 4, 1, 3},
        {"the current item", 2, 4, 2, std::nullopt},
        {"past the end", 9, 4, 0, 3},
        {"before the start", -5, 4, 2, 0},
        {"an empty strip", 1, 0, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(boardStripSelection(row.picked, row.count, row.current), row.expected);
    }
}

TEST(BoardStripPagingTest, DotWindowFollowsTheCurrentItem)
{
    struct Row {
        std::string name;
        int count;
        int current;
        QList<int> expected;
    };
    const std::vector<Row> rows = {
        {"start of a long strip", 12, 0, {0, 1, 2, 3, 4}},
        {"second item", 12, 1, {0, 1, 2, 3, 4}},
        {"two before the current one", 12, 6, {4, 5, 6, 7, 8}},
        {"end of a long strip", 12, 11, {7, 8, 9, 10, 11}},
        {"near the end", 12, 10, {7, 8, 9, 10, 11}},
        {"short strip", 3, 2, {0, 1, 2}},
        {"exactly five", 5, 4, {0, 1, 2, 3, 4}},
        {"current beyond the end", 12, 40, {7, 8, 9, 10, 11}},
        {"empty strip", 0, 0, {}},
        {"negative count", -2, 0, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(boardStripDotWindow(row.count, row.current), row.expected);
    }
}

} // namespace
} // namespace vuvodozu
