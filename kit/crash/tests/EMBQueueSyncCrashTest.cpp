/*
 * Crashes a child process by throwing an uncaught exception from a task run synchronously on a
 * dispatch queue whose worker threads are all occupied, then checks the report the child left. On
 * the child's side, each scenario fills every worker with a task that holds it, says "busy" or
 * "idle", and calls sync with a task that throws. The parent retries until the child said "busy".
 * It then finds the crashed thread's index in the exception record, matches it against the
 * recorded queue names, and runs report processing so the symbolicated frames of that same thread
 * can be searched for the thrower.
 */
#include "kit/crash/EMBInternalReport.h"
#include "kit/crash/EMBProcessReportOperation.h"
#include "kit/crash/capture/tests/CaptureChild.h"
#include "platform/foundation/DispatchQueue.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace kit {
namespace {

using platform::foundation::DispatchQueue;

// Queue labels, expected back verbatim as the crashed thread's entry in the record's
// dispatch_queue_names.
constexpr const char* kBusySerialQueue { "com.zorvik.sync-crash.serial" };
constexpr const char* kConcurrentQueue { "com.zorvik.sync-crash.concurrent" };
// The record stores the reason hex-encoded; the parent decodes it with textFromHex before
// comparing.
constexpr const char* kThrownReason { "thrown by the sync task" };

// The child's side: the main thread syncs onto a queue whose threads are all busy, and the task throws what
// nothing catches. The child says whether the queue was still busy when the call came.

constexpr std::size_t kConcurrentThreads { 2 };

// Kept out of line so that it stays a frame of its own, whose symbol the parent looks for.
__attribute__((noinline)) void throwFromSyncTask()
{
    throw std::runtime_error(kThrownReason);
}

// `threads` must match the queue's worker count so that no worker is free. Each task waits for
// `calling` and then holds its worker 200 ms more before counting itself released. So `released`
// still at 0 when checked means every worker was still held when sync was called.
[[noreturn]] void throwInSyncOnBusyQueue(DispatchQueue& queue, std::size_t threads)
{
    // Static, so that the capture-less lambdas given to async reach the same flags.
    static std::atomic<bool> calling { false };
    static std::atomic<std::size_t> released { 0 };
    for (std::size_t index = 0; index < threads; ++index) {
        queue.async([] {
            while (!calling)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ++released;
        });
    }
    // The tasks are released only now, so their 200 ms hold starts just before the sync call.
    calling = true;
    testing::say(released == 0 ? "busy" : "idle");
    // The throw is expected to end the process by SIGABRT; the abort below runs only if sync
    // returns.
    queue.sync([] { throwFromSyncTask(); });
    std::abort();
}

const testing::CaptureScenarioRegistration throwInSyncOnBusySerialQueue(
    "throw-in-sync-on-busy-serial-queue", [] {
        static DispatchQueue queue(kBusySerialQueue);
        throwInSyncOnBusyQueue(queue, 1);
    });

const testing::CaptureScenarioRegistration throwInSyncOnBusyConcurrentQueue(
    "throw-in-sync-on-busy-concurrent-queue", [] {
        // The same worker count is passed here and as the number of holding tasks, so every worker
        // is taken.
        static DispatchQueue queue(kConcurrentQueue, DispatchQueue::Kind::Concurrent, kConcurrentThreads);
        throwInSyncOnBusyQueue(queue, kConcurrentThreads);
    });

// The parent's side.

class EMBQueueSyncCrashTest : public ::testing::Test {
protected:
    std::filesystem::path file(const char* name) const { return m_folder.path() / name; }

    ::testing::TemporaryDirectory m_folder;
};

// The report of an exception that escapes a sync() task is made where it was thrown: its crashed thread runs
// the queue's task (the queue names it) and its frames hold the function that threw.
TEST_F(EMBQueueSyncCrashTest, AnExceptionEscapingASyncTaskIsReportedOnTheQueueWhereItWasThrown)
{
    struct Case {
        const char* scenario;
        const char* queue;
    };
    for (const Case& c : { Case { "throw-in-sync-on-busy-serial-queue", kBusySerialQueue },
             Case { "throw-in-sync-on-busy-concurrent-queue", kConcurrentQueue } }) {
        SCOPED_TRACE(c.scenario);
        std::string said;
        // The queue is busy when the call comes unless the child was held up for long: then again.
        for (int attempt = 0; attempt < 5 && said != "busy\n"; ++attempt) {
            // Each attempt starts from an empty folder, so records left by an earlier attempt are
            // never read.
            std::filesystem::remove_all(m_folder.path());
            std::filesystem::create_directories(m_folder.path());
            auto child = testing::startCaptureChild(c.scenario, m_folder.path());
            ASSERT_TRUE(child);
            said = testing::scenarioOutput(*child);
            // An exception nothing catches ends the child by SIGABRT, also on attempts that said
            // "idle".
            EXPECT_EQ(child->deathSignal(testing::kCaptureChildLimit), SIGABRT);
        }
        ASSERT_EQ(said, "busy\n");

        auto records = testing::readRecords(file("exception.embrecord"));
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(testing::textFromHex(records.front()["exception"].value("reason", "")), kThrownReason);
        // Stays SIZE_MAX when no thread is marked crashed, which fails the bound check below.
        std::size_t crashed = SIZE_MAX;
        nlohmann::json queues;
        for (const auto& record : records) {
            if (record.contains("threads")) {
                for (std::size_t index = 0; index < record["threads"].size(); ++index) {
                    if (record["threads"][index].value("crashed", false))
                        crashed = index;
                }
            }
            if (record.contains("dispatch_queue_names"))
                queues = record["dispatch_queue_names"];
        }
        // The crashed index must fall inside the queue names, one per recorded thread.
        ASSERT_TRUE(queues.is_array() && crashed < queues.size()) << records.size() << " records";
        EXPECT_EQ(queues[crashed], std::string(c.queue)) << queues.dump();

        auto report = EMBInternalReport::reportWithPath(m_folder.path().string());
        ASSERT_TRUE(report);
        EMBProcessReportOperation(report).start();
        auto symbolicated = testing::readRecords(file("exception.embrecord.symbolicated"));
        ASSERT_EQ(symbolicated.size(), 1u);
        // The same crashed index is used on the companion, whose threads the test takes to be in
        // the recorded order.
        const auto& frames = symbolicated[0]["threads"][crashed];
        bool thrower = false;
        for (const auto& frame : frames)
            thrower = thrower || frame.value("symbol", "").find("throwFromSyncTask") != std::string::npos;
        EXPECT_TRUE(thrower) << "the crashed thread's frames hold the function that threw: " << frames.dump();
    }
}

}
}
