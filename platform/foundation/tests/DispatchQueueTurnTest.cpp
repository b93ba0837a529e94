#include "platform/foundation/DispatchQueue.h"

#include "platform/foundation/QueueLabels.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::foundation {
namespace {

/// Only a call that hangs meets it.
constexpr std::chrono::seconds kTurnLimit { 30 };

std::string turnLabelOfThisThread()
{
    const char* label = QueueLabels::labelOfThread(gettid());
    return label != nullptr ? label : "";
}

// Eight threads post to one serial queue at once, every third task by sync(): the queue runs one task at a
// time, each thread's tasks in the order it posted them, and a sync() task after the thread's earlier posts.
TEST(DispatchQueueTurn, SerialQueueKeepsOrderAndRunsOneTaskAtATimeWhateverPostsToIt)
{
    constexpr int kThreads = 8;
    constexpr int kTasks = 20'000;
    DispatchQueue queue("com.zorvik.tests.turns");
    std::atomic<int> running { 0 };
    std::atomic<int> overlaps { 0 };
    std::atomic<int> outOfOrder { 0 };
    std::atomic<int> offQueue { 0 };
    std::atomic<int> syncsOnOtherThreads { 0 };
    std::atomic<int> ran { 0 };
    // Written only by tasks of the queue, so only one at a time.
    std::array<int, kThreads> lastRun;
    lastRun.fill(-1);
    auto runTask = [&](int thread, int index) {
        if (running.fetch_add(1) != 0)
            ++overlaps;
        if (!queue.isCurrent() || turnLabelOfThisThread() != queue.label())
            ++offQueue;
        if (lastRun[std::size_t(thread)] != index - 1)
            ++outOfOrder;
        lastRun[std::size_t(thread)] = index;
        ++ran;
        running.fetch_sub(1);
    };
    std::vector<std::thread> posters;
    for (int thread = 0; thread < kThreads; ++thread) {
        posters.emplace_back([&, thread] {
            for (int index = 0; index < kTasks; ++index) {
                if (index % 3 != 2) {
                    queue.async([&runTask, thread, index] { runTask(thread, index); });
                    continue;
                }
                auto caller = std::this_thread::get_id();
                queue.sync([&] {
                    runTask(thread, index);
                    if (std::this_thread::get_id() != caller)
                        ++syncsOnOtherThreads;
                });
                if (lastRun[std::size_t(thread)] != index)
                    ++outOfOrder;
            }
        });
    }
    for (auto& poster : posters)
        poster.join();
    queue.waitUntilIdle();

    EXPECT_EQ(ran, kThreads * kTasks);
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(offQueue, 0) << "every task runs as the queue's, under its label";
    EXPECT_EQ(syncsOnOtherThreads, 0);
}

// A sync() onto a concurrent queue whose threads all run tasks waits for one of them to end, then runs on
// the caller's thread in that one's place: while it runs, no more of the queue's tasks run than it has
// threads.
TEST(DispatchQueueTurn, ConcurrentQueueSyncTakesTheTurnOfOneOfItsThreads)
{
    constexpr std::size_t kThreads = 2;
    DispatchQueue queue("com.zorvik.tests.concurrent-turns", DispatchQueue::Kind::Concurrent, kThreads);
    std::array<std::promise<void>, kThreads> releases;
    std::atomic<int> running { 0 };
    std::atomic<int> mostAtOnce { 0 };
    auto enter = [&] {
        int now = running.fetch_add(1) + 1;
        int most = mostAtOnce.load();
        while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) { }
    };
    for (auto& release : releases) {
        queue.async([&, released = release.get_future().share()] {
            enter();
            released.wait();
            running.fetch_sub(1);
        });
    }
    std::atomic<bool> syncRan { false };
    std::promise<void> syncRelease;
    std::thread::id syncThread;
    std::thread caller([&, released = syncRelease.get_future().share()] {
        queue.sync([&] {
            enter();
            syncThread = std::this_thread::get_id();
            syncRan = true;
            released.wait();
            running.fetch_sub(1);
        });
    });
    auto callerId = caller.get_id();
    // Time for a sync() that did not wait to have begun.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(syncRan) << "the sync ran while every thread of the queue was busy";

    releases[0].set_value();
    auto deadline = std::chrono::steady_clock::now() + kTurnLimit;
    while (!syncRan && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(syncRan);
    // A task posted now waits for a turn: one thread is still busy, the other's turn is the sync's.
    std::atomic<bool> postedRan { false };
    queue.async([&] {
        enter();
        postedRan = true;
        running.fetch_sub(1);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(postedRan) << "more tasks ran at once than the queue has threads";

    syncRelease.set_value();
    caller.join();
    releases[1].set_value();
    queue.waitUntilIdle();
    EXPECT_TRUE(postedRan);
    EXPECT_EQ(syncThread, callerId);
    EXPECT_EQ(mostAtOnce, int(kThreads));
}

// Syncs nested across queues: back onto a queue whose task the thread is running (the outermost call may
// be the queue's own thread or a sync() from a plain thread) runs at once, where waiting for the turn would
// never end, and waiting for it to be idle throws. The thread carries the innermost queue's label, and each
// outer label again as the calls return.
TEST(DispatchQueueTurn, SyncsNestedAcrossQueuesRunAtOnceOnAQueueTheThreadHolds)
{
    DispatchQueue first("com.zorvik.tests.first");
    DispatchQueue second("com.zorvik.tests.second");
    for (bool fromFirstsThread : { false, true }) {
        SCOPED_TRACE(fromFirstsThread ? "from the first queue's thread" : "from a plain thread");
        std::vector<std::string> labels;
        std::promise<void> done;
        auto nested = [&] {
            labels.push_back(turnLabelOfThisThread());
            second.sync([&] {
                labels.push_back(turnLabelOfThisThread());
                first.sync([&] {
                    labels.push_back(turnLabelOfThisThread());
                    EXPECT_TRUE(first.isCurrent());
                    EXPECT_FALSE(second.isCurrent());
                    second.sync([&] { labels.push_back(turnLabelOfThisThread()); });
                });
                labels.push_back(turnLabelOfThisThread());
                EXPECT_TRUE(second.isCurrent());
                EXPECT_THROW(first.waitUntilIdle(), std::logic_error) << "the wait would never end";
            });
            labels.push_back(turnLabelOfThisThread());
            done.set_value();
        };
        std::thread plain;
        if (fromFirstsThread)
            first.async(nested);
        else
            plain = std::thread([&] { first.sync(nested); });
        ASSERT_EQ(done.get_future().wait_for(kTurnLimit), std::future_status::ready) << "deadlock";
        if (plain.joinable())
            plain.join();
        first.waitUntilIdle();
        EXPECT_EQ(labels,
            (std::vector<std::string> { "com.zorvik.tests.first", "com.zorvik.tests.second",
                "com.zorvik.tests.first", "com.zorvik.tests.second", "com.zorvik.tests.second",
                "com.zorvik.tests.first" }));
    }
}

}
}
