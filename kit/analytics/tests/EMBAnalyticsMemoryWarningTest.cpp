/*
 * Checks that a memory warning logs one "app_memory_warning" event in the open fragment's
 * medium-priority log, whether it comes from the screen driver's "memory-warning" command or from
 * an eventfd watched as a memory pressure source. With the eventfd, reports that follow each other
 * closely count as one episode. Each check counts the event key in "0.log", "1.log" and "2.log" in
 * that order, so { 0, 1, 0 } means exactly one warning, at priority 1.
 */
#include "kit/analytics/tests/EMBAnalyticsControllerFixture.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/MemoryPressureWatcher.h"
#include "platform/ui/ScreenDriver.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {
namespace {

using platform::foundation::mainQueue;
using platform::ui::Application;
using platform::ui::MemoryPressureWatcher;
using test::EMBAnalyticsControllerTest;

/// The memory warnings in each priority's file of the open fragment, high to low.
std::vector<std::size_t> memoryWarningsByPriority(const std::filesystem::path& fragment)
{
    // One count per priority file, index 0 for "0.log" (the highest) through index 2 for "2.log".
    std::vector<std::size_t> counts;
    for (const char* file : { "0.log", "1.log", "2.log" }) {
        auto keys = test::keys(test::eventLogLines(fragment / file));
        counts.push_back(
            static_cast<std::size_t>(std::count(keys.begin(), keys.end(), "app_memory_warning")));
    }
    return counts;
}

TEST_F(EMBAnalyticsControllerTest, TheDriversMemoryWarningLogsOneMediumPriorityEvent)
{
    auto& controller = launch();
    platform::ui::ScreenDriver driver;
    EXPECT_EQ(driver.execute("memory-warning"), "");
    controller.waitUntilIdle();
    EXPECT_EQ(memoryWarningsByPriority(openFragment()), (std::vector<std::size_t> { 0, 1, 0 }));
}

TEST_F(EMBAnalyticsControllerTest, MemoryPressureLogsOneMemoryWarningPerEpisode)
{
    auto& controller = launch();
    int pressure = ::eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(pressure, 0);
    auto& application = Application::shared();
    application.watchMemoryPressure(platform::ui::MemoryPressureSource { pressure, POLLIN });
    std::size_t reported = 0;
    auto report = [&] {
        std::uint64_t one = 1;
        // Writing an 8-byte counter value makes the eventfd readable, which is the POLLIN
        // condition the watcher was given.
        ASSERT_EQ(::write(pressure, &one, sizeof one), static_cast<ssize_t>(sizeof one));
        ++reported;
        // Waits until the watcher has counted this very report, so that the controller's idle wait
        // below also covers the event it logs.
        ASSERT_TRUE(settle([&] { return application.memoryPressureWatcher()->reportCount() == reported; }));
        controller.waitUntilIdle();
    };

    report();
    EXPECT_EQ(memoryWarningsByPriority(openFragment()), (std::vector<std::size_t> { 0, 1, 0 }));
    // The gaps here are half of kEpisodeQuiet and then half a second under it, so every report
    // still falls inside the first episode.
    mainQueue().advance(MemoryPressureWatcher::kEpisodeQuiet / 2);
    report();
    mainQueue().advance(MemoryPressureWatcher::kEpisodeQuiet - 0.5);
    report();
    EXPECT_EQ(memoryWarningsByPriority(openFragment()), (std::vector<std::size_t> { 0, 1, 0 }))
        << "reports that follow each other closely are one episode";

    // A full kEpisodeQuiet of silence ends the episode, so the next report logs a second warning.
    mainQueue().advance(MemoryPressureWatcher::kEpisodeQuiet);
    report();
    EXPECT_EQ(memoryWarningsByPriority(openFragment()), (std::vector<std::size_t> { 0, 2, 0 }))
        << "a report after a quiet spell starts a new episode";
    // The application is shared by every test, so it is reset before the next one.
    application.reset();
}

}
}
