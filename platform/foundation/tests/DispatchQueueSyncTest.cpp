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

/// Where sync() is called from, and so which thread runs the task.
enum class SyncCaller {
    /// A plain thread, on an idle queue: the task runs inline on that thread.
    ThreadOnIdleQueue,
    /// Another queue's task, on an idle queue: inline, on a thread that carries the other queue's label.
    OtherQueueOnIdleQueue,
    /// A plain thread while the queue runs a task of its own: the task runs on the queue's thread.
    ThreadOnBusyQueue,
    /// One of the queue's own tasks: the task runs at once, nested.
    QueuesOwnTask,
};

struct SyncCallerCase {
    SyncCaller caller;
    const char* name;
    /// Whether the task runs on the thread that called sync().
    bool onCallersThread;
    /// The label of the caller's thread before and after the call ("" for none).
    const char* callerLabel;
};

constexpr const char* kSyncQueueLabel { "com.zorvik.tests.sync" };
constexpr const char* kOtherQueueLabel { "com.zorvik.tests.other" };

constexpr SyncCallerCase kSyncCallers[] {
    { SyncCaller::ThreadOnIdleQueue, "a thread, idle queue", true, "" },
    { SyncCaller::OtherQueueOnIdleQueue, "another queue's task, idle queue", true, kOtherQueueLabel },
    { SyncCaller::ThreadOnBusyQueue, "a thread, busy queue", false, "" },
    { SyncCaller::QueuesOwnTask, "the queue's own task", true, kSyncQueueLabel },
};

/// Only a call that hangs meets it.
constexpr std::chrono::seconds kSyncCallLimit { 30 };

struct SyncOutcome {
    bool ranOnCallersThread { false };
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
    std::shared_ptr<DispatchQueue> queue { std::make_shared<DispatchQueue>(kSyncQueueLabel) };
    std::unique_ptr<DispatchQueue> other;
    std::function<void(SyncScene&)> task;
    std::promise<SyncOutcome> outcome;
    std::atomic<bool> calling { false };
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

/// Calls sync() with `task` on a fresh queue from where `caller` says; nullopt when the call did not return.
/// A queue is made busy by a task of its own that holds it until the caller is about to call; should the
/// caller come too late, the call runs inline, and is made again on a fresh queue.
std::optional<SyncOutcome> callSyncFrom(SyncCaller caller, std::function<void(SyncScene&)> task)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        auto scene = std::make_shared<SyncScene>();
        scene->task = task;
        auto outcome = scene->outcome.get_future();
        auto postedRan = scene->posted->get_future().share();
        switch (caller) {
        case SyncCaller::ThreadOnIdleQueue:
            std::thread([scene] { callSyncHere(scene); }).detach();
            break;
        case SyncCaller::OtherQueueOnIdleQueue:
            scene->other = std::make_unique<DispatchQueue>(kOtherQueueLabel);
            scene->other->async([scene] { callSyncHere(scene); });
            break;
        case SyncCaller::ThreadOnBusyQueue:
            scene->queue->async([scene] {
                while (!scene->calling)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            });
            std::thread([scene] { callSyncHere(scene); }).detach();
            break;
        case SyncCaller::QueuesOwnTask:
            scene->queue->async([scene] { callSyncHere(scene); });
            break;
        }
        if (outcome.wait_for(kSyncCallLimit) != std::future_status::ready)
            return std::nullopt;
        auto result = outcome.get();
        result.postedRan = postedRan;
        scene->other.reset();
        if (caller != SyncCaller::ThreadOnBusyQueue || !result.ranOnCallersThread)
            return result;
    }
    ADD_FAILURE() << "the queue was never busy when sync() was called";
    return std::nullopt;
}

TEST(DispatchQueueSync, TheTaskCarriesTheQueuesLabelWhicheverThreadRunsIt)
{
    for (const auto& c : kSyncCallers) {
        SCOPED_TRACE(c.name);
        auto outcome = callSyncFrom(c.caller, [](SyncScene&) {});
        ASSERT_TRUE(outcome) << "sync() never returned";
        EXPECT_EQ(outcome->ranOnCallersThread, c.onCallersThread);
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
        EXPECT_EQ(outcome->ranOnCallersThread, c.onCallersThread);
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
