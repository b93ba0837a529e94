/*
 * Tests MemoryPressureWatcher, which watches a pollable descriptor and turns each readiness into
 * one report passed to a callback, with the count observed by running the main queue. The tests
 * check that its single background thread blocks the signals sent to the process but not faults,
 * and that a kernel with no pressure trigger is logged only once. They also check how the
 * process's control-group memory.pressure file is found from the text of /proc/self/mountinfo and
 * /proc/self/cgroup, across many mount layouts. The last test compares that lookup with the
 * running machine and skips where the machine can't show it.
 */
#include "platform/ui/MemoryPressureWatcher.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "testing/TemporaryDirectory.h"

#include <csignal>
#include <cstdint>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace platform::ui {
namespace {

TEST(MemoryPressureWatcherTest, AWriteToAPipeIsOneReport)
{
    int ends[2];
    // ends[0] is the read end the watcher polls for POLLIN; ends[1] is the write end the test
    // keeps.
    ASSERT_EQ(::pipe(ends), 0);
    std::size_t warnings = 0;
    MemoryPressureWatcher watcher(MemoryPressureSource { ends[0], POLLIN }, [&] { ++warnings; });
    // One 8-byte write makes the read end readable once, so it must count as a single report, not
    // one per byte.
    ASSERT_EQ(::write(ends[1], "pressure", 8), 8);
    // The report reaches the callback through the main queue, so the queue runs until the watcher
    // has counted one.
    ASSERT_TRUE(foundation::mainQueue().runUntil([&] { return watcher.reportCount() == 1; }));
    EXPECT_EQ(warnings, 1u);

    // With the writer gone the watch ends; the watcher still goes away at once.
    ::close(ends[1]);
}

// Each entry under /proc/self/task is one thread of this process, named by its id. Comparing two
// sets shows which threads appeared in between.
std::set<std::string> threadsOfThisProcess()
{
    std::set<std::string> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        threads.insert(entry.path().filename().string());
    return threads;
}

// The watcher's thread leaves the signals sent to the process (SIGTERM among them) to the app's own threads,
// and still takes the faults it raises.
TEST(MemoryPressureWatcherTest, ItsThreadLeavesTheProcesssSignalsToTheAppsThreads)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    auto before = threadsOfThisProcess();
    MemoryPressureWatcher watcher(MemoryPressureSource { ends[0], POLLIN }, [] {});
    std::vector<std::string> started;
    for (const auto& thread : threadsOfThisProcess()) {
        if (before.count(thread) == 0)
            started.push_back(thread);
    }
    // Constructing the watcher starts exactly one new thread.
    ASSERT_EQ(started.size(), 1u);
    std::uint64_t blocked = 0;
    // SigBlk is a hexadecimal mask in which signal n is bit n - 1; for example, SIGTERM (15) is
    // bit 14.
    auto blocks = [&](int signal) { return (blocked >> (signal - 1) & 1) != 0; };
    // A thread in its start blocks everything, also the C library's own signals (from the kernel's first
    // real-time signal on), which a program never can: the thread's mask is the one it runs with once those
    // are open.
    do {
        std::ifstream status("/proc/self/task/" + started.front() + "/status");
        std::string line;
        while (std::getline(status, line)) {
            // The "SigBlk:" prefix is 7 characters, and std::stoull skips the whitespace after it
            // before parsing the hexadecimal value.
            if (line.rfind("SigBlk:", 0) == 0)
                blocked = std::stoull(line.substr(7), nullptr, 16);
        }
    } while (blocks(__SIGRTMIN));
    EXPECT_TRUE(blocks(SIGTERM));
    EXPECT_TRUE(blocks(SIGINT));
    EXPECT_TRUE(blocks(SIGUSR1));
    // A synchronous fault such as SIGSEGV stays unblocked, so a fault on the watcher's thread is
    // delivered to that thread.
    EXPECT_FALSE(blocks(SIGSEGV));
    ::close(ends[1]);
}

// Neither candidate exists in the empty temporary folder, so each call fails, yet only one log
// line results from the two calls.
TEST(MemoryPressureWatcherTest, WhereTheKernelOffersNoTriggerItIsSaidOnceAndNothingIsWatched)
{
    ::testing::TemporaryDirectory folder;
    std::vector<std::string> lines;
    // Log lines are captured so they can be counted; the capture is cleared before the asserts so
    // that later logging is unaffected.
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
    // The trigger list ends with the system-wide file; when the group's file is found, it comes
    // first (see the last test).
    EXPECT_EQ(MemoryPressureWatcher::kernelTriggerFiles().back(), "/proc/pressure/memory");
}

/// A control-group layout: what /proc/self/mountinfo and /proc/self/cgroup say, and the group's pressure
/// file.
struct ControlGroupLayout {
    // Shown by SCOPED_TRACE, so a failure names its case.
    const char* name;
    std::string mountInfo;
    std::string controlGroups;
    // Empty when the layout gives the process no usable unified group file.
    std::optional<std::filesystem::path> pressureFile;
};

TEST(MemoryPressureWatcherTest, TheGroupsPressureFileIsFoundWhereTheUnifiedHierarchyIsMounted)
{
    // A legacy layout: tmpfs at /sys/fs/cgroup with one cgroup mount per controller and no cgroup2
    // mount, so on its own it yields no file.
    const std::string legacyMounts
        = "25 30 0:22 / /sys rw,nosuid,nodev,noexec,relatime shared:7 - sysfs sysfs rw\n"
          "32 25 0:29 / /sys/fs/cgroup rw,relatime shared:8 - tmpfs tmpfs rw,mode=755\n"
          "33 32 0:30 / /sys/fs/cgroup/memory rw,relatime shared:9 - cgroup cgroup rw,memory\n"
          "34 32 0:31 / /sys/fs/cgroup/systemd rw,relatime shared:10 - cgroup cgroup rw,name=systemd\n";
    // Legacy lines name a controller in their second field; only a "0::" line names the unified
    // group.
    const std::string legacyGroups = "4:memory:/user.slice/app.scope\n1:name=systemd:/user.slice/app.scope\n";
    const std::string hybridUnifiedMount
        = "35 32 0:32 / /sys/fs/cgroup/unified rw,nosuid,nodev,noexec,relatime shared:11 - cgroup2 cgroup2 "
          "rw,nsdelegate\n";
    // cgroup2 mounted at /sys/fs/cgroup with mount root "/" and mount id 31, which the stacked
    // cases below name as a parent.
    const std::string unifiedMount = "31 25 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw\n";
    // In mountinfo, field 4 is the part of the hierarchy seen at the mount, field 5 is the mount
    // point with octal escapes (\040 for space, \011 for tab), and after " - " come the file
    // system type and then the source. The expected file is the mount point, plus the group path
    // less the mount root, plus "/memory.pressure". For example, root /user.slice at
    // /sys/fs/cgroup with group /user.slice/app.scope gives
    // /sys/fs/cgroup/app.scope/memory.pressure. A group outside every visible cgroup2 mount root,
    // or one reachable only through a mount hidden by a later mount on or above it, gives no file.
    const std::vector<ControlGroupLayout> layouts {
        { "unified at /sys/fs/cgroup",
            "25 30 0:22 / /sys rw,nosuid,nodev,noexec,relatime shared:7 - sysfs sysfs rw\n"
            "31 25 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 "
            "rw,nsdelegate,memory_recursiveprot\n",
            "0::/user.slice/user-1000.slice/session-2.scope\n",
            "/sys/fs/cgroup/user.slice/user-1000.slice/session-2.scope/memory.pressure" },
        { "hybrid, unified at /sys/fs/cgroup/unified", legacyMounts + hybridUnifiedMount,
            legacyGroups + "0::/user.slice/app.scope\n",
            "/sys/fs/cgroup/unified/user.slice/app.scope/memory.pressure" },
        { "legacy only, no unified mount", legacyMounts, legacyGroups, std::nullopt },
        { "unified mounted, the process in no unified group", legacyMounts + hybridUnifiedMount, legacyGroups,
            std::nullopt },
        { "the root group", "31 25 0:26 / /sys/fs/cgroup rw shared:4 - cgroup2 cgroup2 rw\n", "0::/\n",
            "/sys/fs/cgroup/memory.pressure" },
        { "a mount point with escaped spaces",
            "40 25 0:26 / /run/control\\040groups/v\\0112 rw - cgroup2 none rw\n", "0::/app.scope\n",
            "/run/control groups/v\t2/app.scope/memory.pressure" },
        { "a nested mount root",
            "31 25 0:26 /user.slice /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw\n",
            "0::/user.slice/app.scope\n", "/sys/fs/cgroup/app.scope/memory.pressure" },
        { "a nested mount root that is the group itself",
            "31 25 0:26 /user.slice/app.scope /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
            "0::/user.slice/app.scope\n", "/sys/fs/cgroup/memory.pressure" },
        { "a nested mount root beside the group, the whole hierarchy mounted too",
            "31 25 0:26 /user.slice/user-1000.slice /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
            "41 25 0:26 / /mnt/all\\040groups rw - cgroup2 cgroup2 rw\n",
            "0::/user.slice/user-10001.slice/app.scope\n",
            "/mnt/all groups/user.slice/user-10001.slice/app.scope/memory.pressure" },
        { "a group outside the process's namespace", "31 25 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
            "0::/../../system.slice\n", std::nullopt },
        { "a mount whose source, not its type, is cgroup2", "50 25 0:40 / /cgroup2 rw - tmpfs cgroup2 rw\n",
            "0::/app.scope\n", std::nullopt },
        // A container's own mount over the host's: what the process sees at a mount point is what was
        // mounted there last.
        { "unified mounted again on the same point, with the group as its root",
            unifiedMount + "52 31 0:26 /user.slice/app.scope /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
            "0::/user.slice/app.scope\n", "/sys/fs/cgroup/memory.pressure" },
        { "unified mounted again on the same point, without the group",
            unifiedMount + "52 31 0:26 /system.slice /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
            "0::/user.slice/app.scope\n", std::nullopt },
        { "another file system mounted on the same point",
            unifiedMount + "52 31 0:40 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n", "0::/user.slice/app.scope\n",
            std::nullopt },
        { "a file system mounted on a folder above the mount point",
            unifiedMount + "60 1 0:50 / /sys rw - sysfs sysfs rw\n", "0::/user.slice/app.scope\n",
            std::nullopt },
        { "unified mounted again below a file system mounted above the first",
            unifiedMount
                + "60 1 0:50 / /sys rw - sysfs sysfs rw\n"
                  "61 60 0:26 /user.slice /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
            "0::/user.slice/app.scope\n", "/sys/fs/cgroup/app.scope/memory.pressure" },
        { "a file system mounted on the way down to the group, the whole hierarchy mounted elsewhere too",
            unifiedMount
                + "70 31 0:40 / /sys/fs/cgroup/user.slice rw - tmpfs tmpfs rw\n"
                  "71 25 0:26 / /mnt/groups rw - cgroup2 cgroup2 rw\n",
            "0::/user.slice/app.scope\n", "/mnt/groups/user.slice/app.scope/memory.pressure" },
        { "mounts made later beside the mount point, with names it begins",
            unifiedMount
                + "80 25 0:40 / /sys/fs/cgroup2 rw - tmpfs tmpfs rw\n"
                  "81 31 0:41 / /sys/fs/cgroup/user.slice2 rw - tmpfs tmpfs rw\n",
            "0::/user.slice/app.scope\n", "/sys/fs/cgroup/user.slice/app.scope/memory.pressure" },
        { "an earlier mount on the same point, hidden by the unified one",
            "30 25 0:40 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n" + unifiedMount, "0::/user.slice/app.scope\n",
            "/sys/fs/cgroup/user.slice/app.scope/memory.pressure" },
    };
    // Each layout is checked on its own, and a failure is labelled with that layout's name.
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        EXPECT_EQ(MemoryPressureWatcher::controlGroupPressureFile(layout.mountInfo, layout.controlGroups),
            layout.pressureFile);
    }
}

TEST(MemoryPressureWatcherTest, OnThisMachineTheGroupsPressureFileIsOneTheKernelOffers)
{
    // Reads the whole of a /proc file into a string.
    auto text = [](const char* path) {
        std::ifstream file(path);
        std::ostringstream read;
        read << file.rdbuf();
        return read.str();
    };
    auto group = MemoryPressureWatcher::controlGroupPressureFile(
        text("/proc/self/mountinfo"), text("/proc/self/cgroup"));
    // Machines with only the legacy hierarchy, or whose process is in no unified group, are
    // skipped rather than failed, as are kernels without pressure figures.
    if (!group)
        GTEST_SKIP() << "this machine shows the process no unified control group";
    if (!std::filesystem::exists("/proc/pressure/memory"))
        GTEST_SKIP() << "this kernel keeps no pressure figures";
    EXPECT_TRUE(std::filesystem::exists(*group)) << *group;
    // When the group's file is found, it is the first trigger the watcher tries.
    EXPECT_EQ(MemoryPressureWatcher::kernelTriggerFiles().front(), *group);
}

}
}
