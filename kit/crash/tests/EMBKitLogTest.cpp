#include "kit/crash/EMBKitLog.h"

#include "kit/crash/capture/tests/CaptureChild.h"
#include "platform/foundation/Log.h"
#include "testing/ChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace kit {
namespace {

constexpr int kLoggingThreads { 4 };

// Threads log through the report logs without a pause while the process exits under them, as a work queue's
// operations and an upload's completion can.
TEST(EMBKitLogChild, DISABLED_ExitsWhileThreadsLog)
{
    // What the sanitizers find goes to the parent with the rest.
    dup2(STDOUT_FILENO, STDERR_FILENO);
    platform::foundation::Log::setCapture([](const std::string&) {});
    // Registered before the logs are first used, so it runs after whatever their first use registers: the
    // threads go on logging for a while after that, as they would on a slower machine.
    std::atexit([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
    static std::atomic<int> logging { 0 };
    for (int index = 0; index < kLoggingThreads; ++index) {
        std::thread([index] {
            const EMBKitLog& log = index % 2 == 0 ? EMBKitLog::reports() : EMBKitLog::symbolication();
            log.write("first");
            ++logging;
            for (;;)
                log.write("still working");
        }).detach();
    }
    while (logging < kLoggingThreads)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::exit(0);
}

TEST(EMBKitLog, TheReportLogsOutliveTheExitOfAProcessStillLoggingThroughThem)
{
    for (int run = 0; run < 5; ++run) {
        ::testing::ChildProcess child(
            testing::crashChildCommand("EMBKitLogChild.DISABLED_ExitsWhileThreadsLog", {}));
        std::string output = child.readAll(testing::kCaptureChildLimit);
        EXPECT_EQ(child.wait(testing::kCaptureChildLimit), 0) << "run " << run << ": " << output;
        EXPECT_EQ(output.find("ERROR: AddressSanitizer"), std::string::npos)
            << "run " << run << ": " << output;
    }
}

}
}
