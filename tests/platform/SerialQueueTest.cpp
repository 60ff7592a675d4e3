#include "platform/SerialQueue.h"
#include "support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vuvodozu {
namespace {

using namespace std::chrono_literals;

TEST(SerialQueue, runsWorkOneAtATimeInSubmissionOrder)
{
    SerialQueue queue(QStringLiteral("test.order"));
    std::vector<int> ran;
    std::atomic<int> running = 0;
    std::atomic<int> overlaps = 0;
    for (int i = 0; i < 500; ++i) {
        queue.async([&, i] {
            if (running.fetch_add(1) != 0)
                ++overlaps;
            ran.push_back(i);
            running.fetch_sub(1);
        });
    }
    queue.drain();

    std::vector<int> expected(500);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(overlaps.load(), 0);
}

TEST(SerialQueue, orderHoldsAcrossSubmittingThreads)
{
    // Each thread's own items keep their order, whatever the interleaving.
    SerialQueue queue(QStringLiteral("test.threads"));
    std::mutex mutex;
    std::vector<std::vector<int>> seen(4);
    std::vector<std::thread> submitters;
    for (int t = 0; t < 4; ++t) {
        submitters.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                queue.async([&, t, i] {
                    std::lock_guard lock(mutex);
                    seen[size_t(t)].push_back(i);
                });
        });
    }
    for (std::thread &submitter : submitters)
        submitter.join();
    queue.drain();

    std::vector<int> expected(200);
    std::iota(expected.begin(), expected.end(), 0);
    for (const std::vector<int> &items : seen)
        EXPECT_EQ(items, expected);
}

TEST(SerialQueue, drainWaitsForWorkSubmittedBeforeIt)
{
    SerialQueue queue(QStringLiteral("test.drain"));
    std::atomic<bool> done = false;
    queue.async([&] {
        std::this_thread::sleep_for(50ms);
        done = true;
    });
    queue.drain();
    EXPECT_TRUE(done.load());
}

TEST(SerialQueue, syncRunsOnTheWorkerAfterEarlierWork)
{
    SerialQueue queue(QStringLiteral("test.sync"));
    std::atomic<bool> earlierDone = false;
    queue.async([&] {
        std::this_thread::sleep_for(30ms);
        earlierDone = true;
    });
    bool sawEarlier = false;
    bool onQueue = false;
    std::thread::id worker;
    queue.sync([&] {
        sawEarlier = earlierDone.load();
        onQueue = queue.isCurrent();
        worker = std::this_thread::get_id();
    });
    EXPECT_TRUE(sawEarlier);
    EXPECT_TRUE(onQueue);
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, syncAndDrainFromTheQueueItselfDoNotHang)
{
    SerialQueue queue(QStringLiteral("test.self"));
    std::promise<bool> result;
    queue.async([&] {
        bool ranInPlace = false;
        queue.sync([&] { ranInPlace = true; });
        queue.drain();
        result.set_value(ranInPlace);
    });
    auto answer = result.get_future();
    ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(answer.get());
}

TEST(SerialQueue, syncHandsAnExceptionToTheCaller)
{
    SerialQueue queue(QStringLiteral("test.throw"));
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("disk on fire"); }), std::runtime_error);
    // The queue still works afterwards.
    bool ran = false;
    queue.sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(SerialQueue, throwingWorkDoesNotStopLaterWork)
{
    SerialQueue queue(QStringLiteral("test.after-throw"));
    bool ran = false;
    queue.async([] { throw std::runtime_error("lost"); });
    queue.async([&] { ran = true; });
    queue.drain();
    EXPECT_TRUE(ran);
}

TEST(SerialQueue, destructionFinishesQueuedWork)
{
    std::atomic<int> count = 0;
    {
        SerialQueue queue(QStringLiteral("test.shutdown"));
        queue.async([&] {
            std::this_thread::sleep_for(30ms);
            ++count;
        });
        for (int i = 0; i < 99; ++i)
            queue.async([&] { ++count; });
    }
    EXPECT_EQ(count.load(), 100);
}

TEST(SerialQueue, workQueuedByWorkDuringShutdownStillRuns)
{
    std::atomic<bool> followUp = false;
    {
        SerialQueue queue(QStringLiteral("test.follow-up"));
        queue.async([&] {
            std::this_thread::sleep_for(20ms);
            queue.async([&] { followUp = true; });
        });
    }
    EXPECT_TRUE(followUp.load());
}

TEST(SerialQueue, keepsItsName)
{
    SerialQueue queue(QStringLiteral("cz.ozrinvosgrave.vuvodozu.state-write"));
    EXPECT_EQ(queue.name(), QStringLiteral("cz.ozrinvosgrave.vuvodozu.state-write"));
}

} // namespace
} // namespace vuvodozu
