#include "platform/ui/MemoryPressureWatcher.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "testing/TemporaryDirectory.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::ui {
namespace {

TEST(MemoryPressureWatcherTest, AWriteToAPipeIsOneReport)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::size_t warnings = 0;
    MemoryPressureWatcher watcher(MemoryPressureSource { ends[0], POLLIN }, [&] { ++warnings; });
    ASSERT_EQ(::write(ends[1], "pressure", 8), 8);
    ASSERT_TRUE(foundation::mainQueue().runUntil([&] { return watcher.reportCount() == 1; }));
    EXPECT_EQ(warnings, 1u);

    // With the writer gone the watch ends; the watcher still goes away at once.
    ::close(ends[1]);
}

TEST(MemoryPressureWatcherTest, WhereTheKernelOffersNoTriggerItIsSaidOnceAndNothingIsWatched)
{
    ::testing::TemporaryDirectory folder;
    std::vector<std::string> lines;
    foundation::Log::setCapture([&](const std::string& line) { lines.push_back(line); });
    std::vector<std::filesystem::path> missing { folder.path() / "memory.pressure",
        folder.path() / "memory" };
    EXPECT_FALSE(MemoryPressureWatcher::openKernelTrigger(missing));
    EXPECT_FALSE(MemoryPressureWatcher::openKernelTrigger(missing));
    foundation::Log::setCapture({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front(),
        "Application: the kernel offers no memory pressure trigger (no pressure stall information), so the "
        "app gets no memory warning");
    EXPECT_EQ(MemoryPressureWatcher::kernelTriggerFiles().back(), "/proc/pressure/memory");
}

}
}
