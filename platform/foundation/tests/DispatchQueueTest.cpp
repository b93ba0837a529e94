/*
 * Exercises a dispatch queue: serial order and exclusivity, concurrent tasks running side by side,
 * handing results to the main queue, destruction that drains posted work, a queue destroyed by its
 * own task, and sync() that runs inline or takes the queue's turn on the caller's thread. Tasks
 * run on other threads, so each test waits before checking its results: through waitUntilIdle,
 * runUntil, a future, or the queue's destruction.
 */
#include "platform/foundation/DispatchQueue.h"

#include "platform/foundation/MainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace platform::foundation {
namespace {

TEST(DispatchQueue, SerialQueueRunsTasksOneAtATimeInPostingOrder)
{
    DispatchQueue queue("serial");
    std::vector<int> order;
    std::atomic<int> running { 0 };
    bool overlapped = false;
    for (int index = 0; index < 500; ++index) {
        queue.async([&, index] {
            // fetch_add returns the count from before this task entered, so any nonzero value
            // means another task was still inside.
            overlapped = overlapped || running.fetch_add(1) != 0;
            order.push_back(index);
            running.fetch_sub(1);
        });
    }

    queue.waitUntilIdle();

    // iota fills it with 0, 1, …, 499, the posting order.
    std::vector<int> expected(500);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(overlapped);
}

TEST(DispatchQueue, ConcurrentQueueRunsTasksSideBySide)
{
    constexpr int kTasks = 3;
    DispatchQueue queue("concurrent", DispatchQueue::Kind::Concurrent, kTasks);
    std::mutex mutex;
    std::condition_variable arrived;
    int present = 0;
    std::atomic<int> metTheOthers { 0 };
    for (int index = 0; index < kTasks; ++index) {
        queue.async([&] {
            std::unique_lock lock(mutex);
            ++present;
            arrived.notify_all();
            // Each task waits until all three have arrived. This only succeeds when the queue runs
            // kTasks at once; with fewer threads, the early tasks time out after 30 seconds and
            // metTheOthers stays below kTasks.
            if (arrived.wait_for(lock, std::chrono::seconds(30), [&] { return present == kTasks; }))
                ++metTheOthers;
        });
    }

    queue.waitUntilIdle();

    EXPECT_EQ(metTheOthers, kTasks);
}

TEST(DispatchQueue, ResultsComeBackOnTheMainQueue)
{
    DispatchQueue queue("worker");
    int result = 0;
    bool onMainThread = false;
    queue.async([&] {
        int computed = 6 * 7;
        // computed is captured by value because it is a local of the worker task, which returns
        // before the main queue runs this one.
        mainQueue().async([&, computed] {
            onMainThread = mainQueue().isMainThread();
            result = computed;
        });
    });

    // Runs the main queue's tasks on this thread until the predicate holds, and returns true once
    // it does.
    EXPECT_TRUE(mainQueue().runUntil([&] { return result != 0; }));
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(onMainThread);
}

TEST(DispatchQueue, DestructionFinishesEveryPostedTaskFirst)
{
    std::atomic<int> ran { 0 };
    {
        DispatchQueue queue("draining", DispatchQueue::Kind::Concurrent, 2);
        for (int index = 0; index < 20; ++index) {
            queue.async([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++ran;
                // Each of the 20 tasks posts one more from inside the queue. The count reaches 40
                // only if destruction also waits for tasks posted while it drains: 20 + 20.
                queue.async([&] { ++ran; });
            });
        }
    }
    EXPECT_EQ(ran, 40);
}

TEST(DispatchQueue, AQueueMayBeDestroyedByItsOwnTask)
{
    std::promise<void> released;
    /// Holds the last reference to the queue and signals once it has let it go.
    struct LastReference {
        std::shared_ptr<DispatchQueue> queue;
        std::promise<void>* released;
        ~LastReference()
        {
            queue.reset();
            released->set_value();
        }
    };
    auto queue = std::make_shared<DispatchQueue>("self-destroying");
    auto holder = std::make_shared<LastReference>(queue, &released);
    // Once holder and queue are reset below, the task's capture is the only path to the last queue
    // reference, so the queue is destroyed when that capture is released, not on this thread.
    queue->async([holder] {});
    holder.reset();
    queue.reset();

    // The 30-second bound turns a hang into a failure.
    EXPECT_EQ(released.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

TEST(DispatchQueue, SyncWaitsForItsTaskAndRunsInlineFromTheQueueItself)
{
    DispatchQueue queue("sync");
    bool ranOnQueue = false;
    queue.sync([&] { ranOnQueue = queue.isCurrent(); });
    EXPECT_TRUE(ranOnQueue);
    EXPECT_FALSE(queue.isCurrent());

    std::vector<int> order;
    queue.sync([&] {
        order.push_back(1);
        // A nested sync() onto the queue it already runs on runs inline, so 2 lands between 1 and
        // 3 instead of waiting for a turn that would never come.
        queue.sync([&] { order.push_back(2); });
        order.push_back(3);
    });
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(queue.label(), "sync");
}

TEST(DispatchQueue, SyncOnAnIdleSerialQueueTakesTheQueuesTurnOnTheCallersThread)
{
    DispatchQueue queue("turn");
    DispatchQueue outer("outer");
    std::thread::id ranOn;
    std::atomic<bool> inTurn { false };
    std::atomic<bool> postedRanInTurn { false };
    std::vector<std::string> order;
    queue.sync([&] {
        ranOn = std::this_thread::get_id();
        EXPECT_TRUE(queue.isCurrent());
        inTurn = true;
        queue.async([&] {
            postedRanInTurn = inTurn.load();
            order.push_back("posted");
        });
        // Time for the queue's thread to start the posted task, were it free to.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        order.push_back("sync");
        inTurn = false;
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id()) << "no thread hop";
    EXPECT_FALSE(queue.isCurrent());
    queue.waitUntilIdle();
    // This would be true had the queue's thread started the posted task during the 20 ms sleep,
    // while the sync held the turn.
    EXPECT_FALSE(postedRanInTurn) << "a task posted meanwhile waits for the turn to end";
    EXPECT_EQ(order, (std::vector<std::string> { "sync", "posted" }));

    // Work posted before a sync runs first; a sync from another queue's task leaves that queue current
    // again afterwards.
    std::promise<void> release;
    // This task holds the queue until release is set, so outer's sync() must wait behind it and
    // "posted before" comes ahead of "sync after".
    queue.async([&, released = release.get_future().share()] {
        released.wait();
        order.push_back("posted before");
    });
    outer.async([&] {
        queue.sync([&] {
            EXPECT_FALSE(outer.isCurrent());
            order.push_back("sync after");
        });
        EXPECT_TRUE(outer.isCurrent());
    });
    release.set_value();
    // Waiting on outer is enough: its task includes the sync(), which finishes only after the task
    // posted before it.
    outer.waitUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string> { "sync", "posted", "posted before", "sync after" }));
}

TEST(DispatchQueue, GlobalQueueIsSharedAndConcurrent)
{
    // Both calls return the same address, so there is one shared instance.
    EXPECT_EQ(&DispatchQueue::global(), &DispatchQueue::global());
    std::atomic<int> ran { 0 };
    for (int index = 0; index < 10; ++index)
        DispatchQueue::global().async([&] { ++ran; });
    DispatchQueue::global().waitUntilIdle();
    EXPECT_EQ(ran, 10);
}

}
}
