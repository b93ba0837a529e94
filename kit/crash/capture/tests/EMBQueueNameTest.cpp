/*
 * Makes a child process fault inside a task that the main thread runs synchronously on a serial
 * queue, then checks that the report names that queue for the crashed thread. The scenario is
 * registered under a name that the child runs. The parent reads the threads and queue-name records
 * from the child's signal record file and expects exactly one crashed thread.
 */
#include "kit/crash/capture/tests/CaptureChild.h"
#include "kit/crash/capture/tests/EMBSignalScenarios.h"
#include "platform/foundation/DispatchQueue.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace kit {
namespace {

constexpr const char* kInlineSyncQueue { "com.zorvik.inline-sync" };

// The main thread syncs onto an idle serial queue, so the task runs on the main thread, and faults there.
const testing::CaptureScenarioRegistration faultInInlineSync("fault-in-inline-sync", [] {
    static platform::foundation::DispatchQueue queue(kInlineSyncQueue);
    queue.sync([] { testing::dereference(nullptr, 3); });
});

TEST(EMBQueueName, ACrashInATaskRunInlineBySyncNamesItsQueue)
{
    ::testing::TemporaryDirectory folder;
    auto child = testing::startCaptureChild("fault-in-inline-sync", folder.path());
    EXPECT_EQ(child->deathSignal(testing::kCaptureChildLimit), SIGSEGV);

    nlohmann::json threads;
    nlohmann::json queues;
    for (const auto& record : testing::readRecords(folder.path() / "signal.embrecord")) {
        if (record.contains("threads"))
            threads = record["threads"];
        if (record.contains("dispatch_queue_names"))
            queues = record["dispatch_queue_names"];
    }
    ASSERT_TRUE(threads.is_array() && queues.is_array());
    // Entry i of the queue names belongs to thread i, so the two arrays must have the same length.
    ASSERT_EQ(threads.size(), queues.size());
    int crashed = 0;
    for (std::size_t index = 0; index < threads.size(); ++index) {
        if (threads[index].value("crashed", false)) {
            ++crashed;
            EXPECT_EQ(queues[index], kInlineSyncQueue) << queues.dump();
        }
    }
    EXPECT_EQ(crashed, 1);
}

}
}
