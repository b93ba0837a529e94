#include "platform/foundation/DispatchQueue.h"

#include "platform/foundation/QueueLabels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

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
    /// Set when the task of the sync() that another thread called while the task ran (SyncScene::waitingSync)
    /// has run: true when on that thread.
    std::shared_future<bool> waitingSyncRan;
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
    /// For a task that has another thread call sync() and wait for its turn.
    std::shared_ptr<std::promise<bool>> waitingSync { std::make_shared<std::promise<bool>>() };
};

/// Whether thread `tid` of this process sleeps in a futex wait: on a lock, a condition or a queue's turn.
bool sleepsInFutexWait(pid_t tid)
{
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    file >> number;
    return number == SYS_futex;
}

/// Waits until thread `tid` has gone to sleep for a wait that lasts (a queue's turn, a thread's end): asleep
/// in a futex wait at two looks in a row, as a lock on the way is held only for moments. False past the
/// limit.
bool waitUntilAsleepInAWait(pid_t tid)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int asleepLooks = 0;
    while (asleepLooks < 2) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        asleepLooks = sleepsInFutexWait(tid) ? asleepLooks + 1 : 0;
    }
    return true;
}

/// Has a thread of its own call sync() on `queue`, and returns once that call waits for its turn; its task
/// sets `ran`, true when it runs on that thread, and touches nothing else: the caller may destroy the queue.
/// Given `sleeper`, the task first waits until that thread sleeps in a wait.
bool startSyncThatWaits(DispatchQueue& queue, std::shared_ptr<std::promise<bool>> ran, pid_t sleeper = 0)
{
    std::promise<pid_t> started;
    auto tid = started.get_future();
    std::thread([&queue, started = std::move(started), ran, sleeper]() mutable {
        auto caller = std::this_thread::get_id();
        started.set_value(gettid());
        queue.sync([&] {
            if (sleeper != 0)
                waitUntilAsleepInAWait(sleeper);
            ran->set_value(std::this_thread::get_id() == caller);
        });
    }).detach();
    return waitUntilAsleepInAWait(tid.get());
}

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
        auto waitingSyncRan = scene->waitingSync->get_future().share();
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
        result.waitingSyncRan = waitingSyncRan;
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

// What waits while the task destroys its queue: a posted task and, on a serial queue (whose turn the task
// holds), another thread's sync().
TEST(DispatchQueueSync, ATaskMayDestroyItsQueueWhileAnotherTaskWaits)
{
    for (const auto& c : kSyncCallers) {
        SCOPED_TRACE(c.name);
        bool serial = c.caller != SyncCaller::ThreadOnIdleConcurrentQueue
            && c.caller != SyncCaller::ThreadOnBusyConcurrentQueue;
        auto outcome = callSyncFrom(c.caller, [serial](SyncScene& scene) {
            scene.queue->async([posted = scene.posted] { posted->set_value(); });
            if (serial) {
                EXPECT_TRUE(startSyncThatWaits(*scene.queue, scene.waitingSync)) << "the sync() never waited";
            }
            scene.queue.reset();
        });
        ASSERT_TRUE(outcome) << "sync() never returned: destroying the queue waited for the task itself";
        EXPECT_EQ(outcome->postedRan.wait_for(kSyncCallLimit), std::future_status::ready)
            << "the task posted before the queue went still ran";
        if (!serial)
            continue;
        ASSERT_EQ(outcome->waitingSyncRan.wait_for(kSyncCallLimit), std::future_status::ready)
            << "the waiting sync() never ran its task";
        EXPECT_TRUE(outcome->waitingSyncRan.get()) << "its task ran on its caller's thread";
    }
}

// The queue's owner destroys it while another thread's sync() waits for its turn behind the queue's own
// tasks: the call gets its turn, and the destruction returns once its task has run, as for a posted task.
TEST(DispatchQueueSync, DestroyingAQueueLetsTheSyncThatWaitsRunFirst)
{
    for (auto kind : { DispatchQueue::Kind::Serial, DispatchQueue::Kind::Concurrent }) {
        SCOPED_TRACE(kind == DispatchQueue::Kind::Serial ? "serial" : "concurrent");
        auto queue = std::make_unique<DispatchQueue>(kSyncQueueLabel, kind, kSyncConcurrentThreads);
        std::size_t width = kind == DispatchQueue::Kind::Serial ? 1 : kSyncConcurrentThreads;
        // Each of the queue's threads holds a task until the sync() waits and this thread is in the
        // destruction.
        std::promise<void> waiting;
        auto syncWaits = waiting.get_future().share();
        std::promise<pid_t> destroying;
        auto destroyer = destroying.get_future().share();
        std::atomic<std::size_t> started { 0 };
        for (std::size_t index = 0; index < width; ++index) {
            queue->async([&, syncWaits, destroyer] {
                ++started;
                syncWaits.wait();
                waitUntilAsleepInAWait(destroyer.get());
            });
        }
        while (started < width)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto syncRan = std::make_shared<std::promise<bool>>();
        auto syncTaskRan = syncRan->get_future();
        // Its task takes its time: it waits until this thread sleeps in the destruction.
        ASSERT_TRUE(startSyncThatWaits(*queue, syncRan, gettid())) << "the sync() never waited";
        waiting.set_value();
        destroying.set_value(gettid());
        queue.reset();
        ASSERT_EQ(syncTaskRan.wait_for(std::chrono::seconds(0)), std::future_status::ready)
            << "the queue was gone before the waiting sync() had run its task";
        EXPECT_TRUE(syncTaskRan.get());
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
