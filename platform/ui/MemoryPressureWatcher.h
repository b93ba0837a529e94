#pragma once

#include <poll.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace platform::ui {

/// Where memory pressure is reported: a descriptor that becomes ready for `events` at each report. The
/// kernel's pressure-stall trigger reports with POLLPRI; a pipe or an eventfd that a test writes to, with
/// POLLIN (what is read from it is dropped).
struct MemoryPressureSource {
    int descriptor { -1 };
    short events { POLLPRI };
};

/// Watches a memory-pressure source on a thread of its own and runs `warn` on the main queue once per
/// episode: at the first report, and again only at a report that comes kEpisodeQuiet seconds or more (on
/// the main queue's clock) after the one before it. The main thread does nothing until a report comes.
class MemoryPressureWatcher {
public:
    /// The quiet, in seconds, that ends an episode: the kernel's trigger reports at most once per
    /// kTriggerWindow while the pressure lasts.
    static constexpr double kEpisodeQuiet = 10;
    /// The kernel's trigger: reported when tasks stalled on memory for kTriggerStall microseconds in a
    /// window of kTriggerWindow microseconds (a window that an unprivileged process may ask for too).
    static constexpr long kTriggerStall = 150000;
    static constexpr long kTriggerWindow = 2000000;

    /// The places the kernel offers its trigger, the most particular first: the process's own control
    /// group's memory.pressure (a group limits what the process may use), then the whole system's
    /// /proc/pressure/memory.
    static std::vector<std::filesystem::path> kernelTriggerFiles();
    /// The memory.pressure file of the unified control group that `controlGroups` (the text of
    /// /proc/self/cgroup) names on its line "0::<group>", below the mount that `mountInfo` (the text of
    /// /proc/self/mountinfo) shows holding that group in the unified hierarchy (file system "cgroup2"),
    /// wherever it is mounted and whichever group is its root; nullopt without such a group or mount. Only a
    /// mount the process sees counts: one that a later mount hides (on the same mount point, on a folder
    /// above it, or on the way down to the group) is passed over.
    static std::optional<std::filesystem::path> controlGroupPressureFile(
        std::string_view mountInfo, std::string_view controlGroups);
    /// Opens the trigger in the first of `files` that takes one; nullopt where none does, which is logged
    /// once per process.
    static std::optional<MemoryPressureSource> openKernelTrigger(
        const std::vector<std::filesystem::path>& files = kernelTriggerFiles());

    /// Watches `source`, taking over its descriptor; nullopt watches the kernel's trigger, opened on the
    /// watching thread so that starting costs the caller nothing more.
    MemoryPressureWatcher(std::optional<MemoryPressureSource> source, std::function<void()> warn);
    /// Stops the thread and closes the source; no `warn` runs after this returns.
    ~MemoryPressureWatcher();
    MemoryPressureWatcher(const MemoryPressureWatcher&) = delete;
    MemoryPressureWatcher& operator=(const MemoryPressureWatcher&) = delete;

    /// The reports that reached the main queue, warned of or not.
    std::size_t reportCount() const;

private:
    struct Episodes;

    void watch(std::optional<MemoryPressureSource> source);

    std::shared_ptr<Episodes> m_episodes;
    int m_stopDescriptor { -1 };
    std::thread m_thread;
};

}
