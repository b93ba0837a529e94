/*
 * Checks that pings queued by a process killed before its main queue ever turns are delivered
 * exactly once by the next run. The test reruns its own executable as a child that runs only the
 * disabled ConversionKillChild test, passing the home directory and service URL through the
 * environment. The child reports two non-repeatable conversions, prints "queued" and sleeps until
 * it is sent SIGKILL. The parent then switches to the child's home directory, restarts, and
 * expects both pings and both flags; a further run sends neither again.
 */
#include "conversion/ACTApplication.h"
#include "conversion/ACTPingRetryScheduler.h"
#include "conversion/ACTReporter.h"
#include "conversion/tests/ConversionFixture.h"

#include "platform/foundation/AdvertisingIdentifierManager.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "testing/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace conversion::test {
namespace {

using namespace std::chrono_literals;
using platform::foundation::Defaults;
using platform::foundation::mainQueue;

// Read by the child to find the home directory the parent chose for it.
constexpr const char* kHomeVariable { "ZORVIK_CONVERSION_KILL_HOME" };

// The child's side: two non-repeatable conversions reported, one from a thread of its own, then nothing
// more; the main queue never turns, so neither ping is sent before the parent kills the child.
TEST(ConversionKillChild, DISABLED_Run)
{
    const char* home = std::getenv(kHomeVariable);
    ASSERT_NE(home, nullptr);
    platform::foundation::Files::setHomeDirectory(home);
    platform::foundation::Log::setCapture([](const std::string&) {});
    platform::foundation::AdvertisingIdentifierManager::setAvailable(true);
    // Joining the thread ensures both reports were made before "queued" is printed.
    std::thread([] { ACTConversionReporter::reportWithConversionID("K1", "buy", "1", false); }).join();
    ACTConversionReporter::reportWithConversionID("K9", "buy", "2", false);
    std::cout << "queued" << std::endl;
    std::this_thread::sleep_for(60s);
}

class ConversionKillTest : public ConversionFixture { };

TEST_F(ConversionKillTest, APingQueuedBeforeAKillIsDeliveredOnceByTheNextRunAndSetsItsFlag)
{
    char self[PATH_MAX] {};
    // readlink does not add a terminator, so the buffer is zero-filled and one byte is kept free.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    ::testing::TemporaryDirectory home;
    ::testing::ChildProcess child({ "/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0",
        std::string(kHomeVariable) + "=" + home.path().string(), "ZORVIK_CONVERSION_URL=" + backend.baseUrl(),
        self, "--gtest_also_run_disabled_tests", "--gtest_filter=ConversionKillChild.DISABLED_Run" });
    std::optional<std::string> line;
    // Skips any other output and stops at "queued", or when readLine gives nothing within 30
    // seconds.
    while ((line = child.readLine(30s)) && *line != "queued") { }
    ASSERT_EQ(line, "queued");
    child.signal(SIGKILL);
    ASSERT_EQ(child.deathSignal(30s), SIGKILL);
    // The child was killed before anything was sent.
    ASSERT_TRUE(backend.requests().empty());

    // The next run, on the phone the child ran on.
    platform::foundation::Files::setHomeDirectory(home.path());
    restart();
    ACTApplication::sharedApplication();
    ASSERT_TRUE(waitForPings(2));
    ASSERT_TRUE(mainQueue().runUntil([] { return storedRequests().empty(); }));
    for (const char* key : { "marquee_conversion_id_ping:K1:buy", "marquee_conversion_id_ping:K9:buy" })
        EXPECT_TRUE(Defaults::standard()->boolean(key)) << key;

    // And the run after it sends neither again.
    restart();
    ACTApplication::sharedApplication();
    // Advancing by the batch interval lets any queued retry go out before the check, so a second
    // send would show up in the count.
    mainQueue().advance(ACTPingRetryScheduler::kTimeBetweenBatches);
    mainQueue().runUntilIdle();
    EXPECT_FALSE(ACTConversionReporter::make("K1", "buy", "1", false)->report());
    EXPECT_EQ(backend.conversionPings().pings().size(), 2u);
}

}
}
