#include "app/FolderSpring.h"

#include "support/TestSupport.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace vuvodozu {

static void PrintTo(FolderSpring::Decision decision, std::ostream *os)
{
    switch (decision) {
    case FolderSpring::Decision::nothing:
        *os << "nothing";
        return;
    case FolderSpring::Decision::open:
        *os << "open";
        return;
    case FolderSpring::Decision::close:
        *os << "close";
        return;
    }
}

namespace {

using Zone = FolderSpring::Zone;
using Decision = FolderSpring::Decision;

FolderSpring::Instant at(int ms)
{
    return FolderSpring::Instant() + std::chrono::milliseconds(ms);
}

// One step of a pointer timeline; the list's open state follows the
// decisions, and the user may open or close it by hand.
struct Step {
    enum class Kind { enter, leave, decide, remaining, openByHand, closeByHand };
    Kind kind = Kind::enter;
    int ms = 0;
    Zone zone = Zone::row;
    Decision decision = Decision::nothing;
    std::optional<int> remainingMs = std::nullopt;
};

Step enter(Zone zone, int ms)
{
    return {.kind = Step::Kind::enter, .ms = ms, .zone = zone};
}
Step leave(Zone zone, int ms)
{
    return {.kind = Step::Kind::leave, .ms = ms, .zone = zone};
}
Step decide(int ms, Decision decision)
{
    return {.kind = Step::Kind::decide, .ms = ms, .decision = decision};
}
Step remaining(int ms, std::optional<int> expected)
{
    return {.kind = Step::Kind::remaining, .ms = ms, .remainingMs = expected};
}
Step openByHand()
{
    return {.kind = Step::Kind::openByHand};
}
Step closeByHand()
{
    return {.kind = Step::Kind::closeByHand};
}

struct Timeline {
    std::string name;
    std::vector<Step> steps;
};

TEST(FolderSpringTest, FollowsPointerTimelines)
{
    const std::vector<Timeline> timelines = {
        {"resting on the row opens after the delay",
         {enter(Zone::row, 0), decide(290, Decision::nothing), remaining(290, 10), decide(300, Decision::open),
          remaining(300, std::nullopt)}},
        {"leaving the row before the delay never opens",
         {enter(Zone::row, 0), leave(Zone::row, 290), remaining(290, std::nullopt),
          decide(1000, Decision::nothing)}},
        {"a second entry into the row counts from the first",
         {enter(Zone::row, 0), enter(Zone::row, 200), remaining(200, 100), decide(300, Decision::open)}},
        {"returning to the row after leaving starts the delay again",
         {enter(Zone::row, 0), leave(Zone::row, 200), enter(Zone::row, 250), decide(500, Decision::nothing),
          decide(550, Decision::open)}},
        {"the picker alone never opens the list",
         {enter(Zone::picker, 0), remaining(0, std::nullopt), decide(5000, Decision::nothing)}},
        {"moving from the row into the list and away closes after the grace",
         {enter(Zone::row, 0), decide(300, Decision::open), enter(Zone::picker, 500), leave(Zone::row, 550),
          remaining(550, std::nullopt), decide(1500, Decision::nothing), leave(Zone::picker, 2000),
          remaining(2000, 450), decide(2440, Decision::nothing), remaining(2440, 10), decide(2450, Decision::close),
          remaining(2450, std::nullopt)}},
        {"re-entering a zone during the grace keeps the list open",
         {enter(Zone::row, 0), decide(300, Decision::open), leave(Zone::row, 1000), enter(Zone::picker, 1200),
          remaining(1200, std::nullopt), decide(3000, Decision::nothing)}},
        {"the wait left is never negative",
         {enter(Zone::row, 0), decide(300, Decision::open), leave(Zone::row, 1000), remaining(1500, 0),
          remaining(9000, 0)}},
        {"a list opened by hand never closes by itself",
         {openByHand(), enter(Zone::row, 0), leave(Zone::row, 100), remaining(100, std::nullopt),
          decide(60000, Decision::nothing)}},
        {"a hover-opened list closed by hand and reopened by hand stays open",
         {enter(Zone::row, 0), decide(300, Decision::open), closeByHand(), leave(Zone::row, 400),
          decide(500, Decision::nothing), openByHand(), remaining(1000, std::nullopt),
          decide(60000, Decision::nothing)}},
    };

    for (const Timeline &timeline : timelines) {
        SCOPED_TRACE(timeline.name);
        FolderSpring spring;
        bool listOpen = false;
        for (std::size_t index = 0; index < timeline.steps.size(); ++index) {
            const Step &step = timeline.steps[index];
            SCOPED_TRACE("step " + std::to_string(index));
            switch (step.kind) {
            case Step::Kind::enter:
                spring.enter(step.zone, at(step.ms));
                break;
            case Step::Kind::leave:
                spring.leave(step.zone, at(step.ms));
                break;
            case Step::Kind::decide: {
                const Decision decision = spring.decide(at(step.ms), listOpen);
                EXPECT_EQ(decision, step.decision);
                if (decision == Decision::open)
                    listOpen = true;
                if (decision == Decision::close)
                    listOpen = false;
                break;
            }
            case Step::Kind::remaining: {
                const auto left = spring.remaining(at(step.ms), listOpen);
                std::optional<int> leftMs;
                if (left)
                    leftMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(*left).count());
                EXPECT_EQ(leftMs, step.remainingMs);
                break;
            }
            case Step::Kind::openByHand:
                listOpen = true;
                break;
            case Step::Kind::closeByHand:
                listOpen = false;
                break;
            }
        }
    }
}

TEST(FolderSpringTest, LeavingTheRowForgetsWhenItWasEntered)
{
    FolderSpring spring;
    spring.enter(Zone::row, at(0));
    spring.leave(Zone::row, at(290));

    EXPECT_EQ(spring.rowSince, std::nullopt);
    EXPECT_EQ(spring.leftAt, at(290));
    EXPECT_TRUE(spring.inside.empty());
}

TEST(FolderSpringTest, DecidingOnAClosedListForgetsTheHoverOpening)
{
    FolderSpring spring;
    spring.enter(Zone::row, at(0));
    ASSERT_EQ(spring.decide(at(300), false), Decision::open);
    ASSERT_TRUE(spring.openedByHover);

    EXPECT_EQ(spring.decide(at(400), false), Decision::nothing);
    EXPECT_FALSE(spring.openedByHover);
}

} // namespace
} // namespace vuvodozu
