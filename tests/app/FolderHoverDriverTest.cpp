#include "app/FolderHoverDriver.h"

#include "support/TestSupport.h"

#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace vuvodozu {
namespace {

using Zone = FolderSpring::Zone;

// A window's folder-list flag and a clock the test moves by hand.
class FolderHoverDriverTest : public ::testing::Test
{
protected:
    bool open = false;
    int writes = 0;
    FolderSpring::Instant now{};

    FolderHoverDriver driver{{[this] { return open; },
                              [this](bool value) {
                                  open = value;
                                  ++writes;
                              }},
                             [this] { return now; }};

    void advance(std::chrono::milliseconds by) { now += by; }
};

TEST_F(FolderHoverDriverTest, RestingOnTheRowOpensTheListWhenTheWaitEnds)
{
    driver.enter(Zone::row);
    EXPECT_EQ(driver.pendingWait(), FolderSpring::Duration(300ms));

    advance(300ms);
    driver.wake();

    EXPECT_TRUE(open);
    EXPECT_EQ(driver.pendingWait(), std::nullopt);
}

TEST_F(FolderHoverDriverTest, LeavingAHoverOpenedListClosesItAfterTheGrace)
{
    driver.enter(Zone::row);
    advance(300ms);
    driver.wake();
    ASSERT_TRUE(open);

    advance(1s);
    driver.leave(Zone::row);
    EXPECT_EQ(driver.pendingWait(), FolderSpring::Duration(450ms));

    advance(450ms);
    driver.wake();
    EXPECT_FALSE(open);
    EXPECT_EQ(writes, 2);
}

TEST_F(FolderHoverDriverTest, AZoneChangeCancelsThePendingWait)
{
    driver.enter(Zone::row);
    advance(100ms);
    driver.leave(Zone::row);
    EXPECT_EQ(driver.pendingWait(), std::nullopt);

    advance(1s);
    driver.wake();
    EXPECT_FALSE(open);
    EXPECT_EQ(writes, 0);
}

TEST_F(FolderHoverDriverTest, WakingEarlyWaitsAgainForTheRest)
{
    driver.enter(Zone::row);
    advance(200ms);
    driver.wake();

    EXPECT_FALSE(open);
    EXPECT_EQ(driver.pendingWait(), FolderSpring::Duration(100ms));
}

TEST_F(FolderHoverDriverTest, AListOpenedByHandStaysOpenWhenThePointerLeaves)
{
    open = true;
    driver.enter(Zone::picker);
    advance(100ms);
    driver.leave(Zone::picker);
    EXPECT_EQ(driver.pendingWait(), std::nullopt);

    advance(10s);
    driver.wake();
    EXPECT_TRUE(open);
    EXPECT_EQ(writes, 0);
}

TEST_F(FolderHoverDriverTest, TheTimerAppliesTheDecisionOnTheMainQueue)
{
    driver.enter(Zone::row);
    // The clock already stands past the delay, so the next wait is zero long.
    advance(1s);
    driver.enter(Zone::picker);
    EXPECT_EQ(driver.pendingWait(), FolderSpring::Duration::zero());

    EXPECT_TRUE(QTest::qWaitFor([this] { return open; }));
    EXPECT_EQ(writes, 1);
}

} // namespace
} // namespace vuvodozu
