#include "platform/foundation/DispatchQueue.h"

#include "platform/foundation/QueueLabels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace platform::foundation {
namespace {

/// Where sync() is called from. Wherever it is, the task runs on the calling thread.
enum class SyncCaller {
    /// A plain thread, on an idle queue.
    ThreadOnIdleQueue,
    /// Another queue's task, on an idle queue: on a thread that carries the other queue's label.
    OtherQueueOnIdleQueue,
    /// A plain thread while the queue runs a task of its own: the call waits for its turn.
    ThreadOnBusyQueue,
    /// One of the queue's own tasks: the task runs at once, nested.
    QueuesOwnTask,
    /// A task of the queue's, through a sync() onto another queue: at once, as the queue's turn is held.
    QueuesTaskThroughOtherQueue,
    /// A plain thread, on an idle concurrent queue.
    ThreadOnIdleConcurrentQueue,
    /// A plain thread while every thread of a concurrent queue runs a task: the call waits for its turn.
    ThreadOnBusyConcurrentQueue,
};

struct SyncCallerCase {
    SyncCaller caller;
    const char* name;
    /// The label of the caller's thread before and after the call ("" for none).
    const char* callerLabel;
};

constexpr const char* kSyncQueueLabel { "com.zorvik.tests.sync" };
constexpr const char* kOtherQueueLabel { "com.zorvik.tests.other" };

constexpr SyncCallerCase kSyncCallers[] {
    { SyncCaller::ThreadOnIdleQueue, "a thread, idle queue", "" },
    { SyncCaller::OtherQueueOnIdleQueue, "another queue's task, idle queue", kOtherQueueLabel },
    { SyncCaller::ThreadOnBusyQueue, "a thread, busy queue", "" },
    { SyncCaller::QueuesOwnTask, "the queue's own task", kSyncQueueLabel },
    { SyncCaller::QueuesTaskThroughOtherQueue, "the queue's task, through another queue", kOtherQueueLabel },
    { SyncCaller::ThreadOnIdleConcurrentQueue, "a thread, idle concurrent queue", "" },
    { SyncCaller::ThreadOnBusyConcurrentQueue, "a thread, busy concurrent queue", "" },
};

/// Threads of the concurrent queues here: a busy one has each running a task.
constexpr std::size_t kSyncConcurrentThreads { 2 };

/// Only a call that hangs meets it.
constexpr std::chrono::seconds kSyncCallLimit { 30 };

struct SyncOutcome {
    bool ranOnCallersThread { false };
    /// Whether the queue was busy with tasks of its own when sync() was called.
    bool busyAtCall { false };
    /// What sync() threw, "" when nothing.
    std::string thrown;
    /// The label of the task's thread while it ran, and of the caller's thread once sync() returned.
    std::string labelInTask;
    std::string callerLabelAfter;
    /// Set when the task posted by a task of SyncScene::posted has run.
    std::shared_future<void> postedRan;
};

/// One sync() call and all it touches, shared with the threads it runs on, so that a call that never returns
/// leaves nothing dangling behind a failed test.
struct SyncScene {
    /// The queue's only owner: a task may let it go.
    std::shared_ptr<DispatchQueue> queue;
    std::unique_ptr<DispatchQueue> other;
    std::function<void(SyncScene&)> task;
    std::promise<SyncOutcome> outcome;
    std::atomic<bool> calling { false };
    /// Tasks that keep a busy queue busy, and how many of them have finished.
    std::size_t blockers { 0 };
    std::atomic<std::size_t> blockersDone { 0 };
    std::thread::id taskThread;
    /// For a task that posts one of its own.
    std::shared_ptr<std::promise<void>> posted { std::make_shared<std::promise<void>>() };
};

std::string syncLabelOfThisThread()
{
    const char* label = QueueLabels::labelOfThread(gettid());
    return label != nullptr ? label : "";
}

void callSyncHere(const std::shared_ptr<SyncScene>& scene)
{
    SyncOutcome outcome;
    DispatchQueue* queue = scene->queue.get();
    scene->calling = true;
    outcome.busyAtCall = scene->blockersDone == 0;
    try {
        queue->sync([&] {
            scene->taskThread = std::this_thread::get_id();
            outcome.labelInTask = syncLabelOfThisThread();
            scene->task(*scene);
        });
    } catch (const std::exception& error) {
        outcome.thrown = error.what();
    }
    outcome.ranOnCallersThread = scene->taskThread == std::this_thread::get_id();
    outcome.callerLabelAfter = syncLabelOfThisThread();
    scene->outcome.set_value(outcome);
}

/// Keeps each of the scene's queue's threads busy until the caller is about to call.
void keepSyncQueueBusy(const std::shared_ptr<SyncScene>& scene, std::size_t threads)
{
    scene->blockers = threads;
    for (std::size_t index = 0; index < threads; ++index) {
        scene->queue->async([scene] {
            while (!scene->calling)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ++scene->blockersDone;
        });
    }
}

/// Calls sync() with `task` on a fresh queue from where `caller` says; nullopt when the call did not return.
/// A queue is made busy by tasks of its own that hold it until the caller is about to call; should the
/// caller come too late, the call is made again on a fresh queue.
std::optional<SyncOutcome> callSyncFrom(SyncCaller caller, std::function<void(SyncScene&)> task)
{
    bool concurrent = caller == SyncCaller::ThreadOnIdleConcurrentQueue
        || caller == SyncCaller::ThreadOnBusyConcurrentQueue;
    bool busy = caller == SyncCaller::ThreadOnBusyQueue || caller == SyncCaller::ThreadOnBusyConcurrentQueue;
    for (int attempt = 0; attempt < 50; ++attempt) {
        auto scene = std::make_shared<SyncScene>();
        scene->queue = std::make_shared<DispatchQueue>(kSyncQueueLabel,
            concurrent ? DispatchQueue::Kind::Concurrent : DispatchQueue::Kind::Serial,
            kSyncConcurrentThreads);
        scene->task = task;
        auto outcome = scene->outcome.get_future();
        auto postedRan = scene->posted->get_future().share();
        switch (caller) {
        case SyncCaller::ThreadOnIdleQueue:
        case SyncCaller::ThreadOnIdleConcurrentQueue:
            std::thread([scene] { callSyncHere(scene); }).detach();
            break;
        case SyncCaller::OtherQueueOnIdleQueue:
            scene->other = std::make_unique<DispatchQueue>(kOtherQueueLabel);
            scene->other->async([scene] { callSyncHere(scene); });
            break;
        case SyncCaller::ThreadOnBusyQueue:
            keepSyncQueueBusy(scene, 1);
            std::thread([scene] { callSyncHere(scene); }).detach();
            break;
        case SyncCaller::ThreadOnBusyConcurrentQueue:
            keepSyncQueueBusy(scene, kSyncConcurrentThreads);
            std::thread([scene] { callSyncHere(scene); }).detach();
            break;
        case SyncCaller::QueuesOwnTask:
            scene->queue->async([scene] { callSyncHere(scene); });
            break;
        case SyncCaller::QueuesTaskThroughOtherQueue:
            scene->other = std::make_unique<DispatchQueue>(kOtherQueueLabel);
            scene->queue->async([scene] { scene->other->sync([scene] { callSyncHere(scene); }); });
            break;
        }
        if (outcome.wait_for(kSyncCallLimit) != std::future_status::ready)
            return std::nullopt;
        auto result = outcome.get();
        result.postedRan = postedRan;
        scene->other.reset();
        if (!busy || result.busyAtCall)
            return result;
    }
    ADD_FAILURE() << "the queue was never busy when sync() was called";
    return std::nullopt;
}

TEST(DispatchQueueSync, TheTaskRunsOnTheCallersThreadUnderTheQueuesLabel)
{
    for (const auto& c : kSyncCallers) {
        SCOPED_TRACE(c.name);
        auto outcome = callSyncFrom(c.caller, [](SyncScene&) {});
        ASSERT_TRUE(outcome) << "sync() never returned";
        EXPECT_TRUE(outcome->ranOnCallersThread);
        EXPECT_EQ(outcome->labelInTask, kSyncQueueLabel) << "a crash in the task names its queue";
        EXPECT_EQ(outcome->callerLabelAfter, c.callerLabel) << "the caller's thread has its own label back";
    }
}

TEST(DispatchQueueSync, ATaskMayDestroyItsQueueWhileAnotherTaskWaits)
{
    for (const auto& c : kSyncCallers) {
        SCOPED_TRACE(c.name);
        auto outcome = callSyncFrom(c.caller, [](SyncScene& scene) {
            scene.queue->async([posted = scene.posted] { posted->set_value(); });
            scene.queue.reset();
        });
        ASSERT_TRUE(outcome) << "sync() never returned: destroying the queue waited for the task itself";
        EXPECT_EQ(outcome->postedRan.wait_for(kSyncCallLimit), std::future_status::ready)
            << "the task posted before the queue went still ran";
    }
}

TEST(DispatchQueueSync, AnExceptionFromTheTaskReachesTheCaller)
{
    for (const auto& c : kSyncCallers) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<DispatchQueue> queue;
        auto outcome = callSyncFrom(c.caller, [&queue](SyncScene& scene) {
            queue = scene.queue;
            throw std::runtime_error("thrown by the task");
        });
        ASSERT_TRUE(outcome) << "sync() never returned";
        EXPECT_TRUE(outcome->ranOnCallersThread);
        EXPECT_EQ(outcome->thrown, "thrown by the task");

        // The queue goes on: its turn was given back.
        std::promise<void> ran;
        queue->async([&] { ran.set_value(); });
        EXPECT_EQ(ran.get_future().wait_for(kSyncCallLimit), std::future_status::ready);
        bool syncRan = false;
        queue->sync([&] { syncRan = true; });
        EXPECT_TRUE(syncRan);
    }
}

}
}
