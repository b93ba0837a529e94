#include "platform/ui/MemoryPressureWatcher.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string>

namespace platform::ui {

namespace {

constexpr short kPressureSourceGone = POLLERR | POLLHUP | POLLNVAL;

/// The trigger's definition as the kernel reads it.
std::string pressureTriggerText()
{
    return "some " + std::to_string(MemoryPressureWatcher::kTriggerStall) + " "
        + std::to_string(MemoryPressureWatcher::kTriggerWindow);
}

}

/// The main queue's side: the time of the last report and the count, and whom to warn. The watching thread
/// reaches it through a weak pointer, so that a report posted as the watcher goes is dropped.
struct MemoryPressureWatcher::Episodes {
    std::function<void()> warn;
    std::optional<std::int64_t> lastReport;
    std::atomic<std::size_t> reports { 0 };

    void report()
    {
        auto now = foundation::mainQueue().clock().steadyNanoseconds();
        bool quietBefore = !lastReport
            || now - *lastReport >= foundation::Clock::nanoseconds(MemoryPressureWatcher::kEpisodeQuiet);
        lastReport = now;
        ++reports;
        if (quietBefore && warn)
            warn();
    }
};

std::vector<std::filesystem::path> MemoryPressureWatcher::kernelTriggerFiles()
{
    std::vector<std::filesystem::path> files;
    // A unified control group is named on the line "0::<path>".
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        if (line.starts_with("0::/")) {
            files.push_back(std::filesystem::path("/sys/fs/cgroup") / line.substr(4) / "memory.pressure");
            break;
        }
    }
    files.emplace_back("/proc/pressure/memory");
    return files;
}

std::optional<MemoryPressureSource> MemoryPressureWatcher::openKernelTrigger(
    const std::vector<std::filesystem::path>& files)
{
    std::string trigger = pressureTriggerText();
    for (const auto& file : files) {
        int descriptor = ::open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        // The kernel reads the definition with its terminating zero.
        if (::write(descriptor, trigger.c_str(), trigger.size() + 1) >= 0)
            return MemoryPressureSource { descriptor, POLLPRI };
        ::close(descriptor);
    }
    static std::atomic<bool> pressureTriggerMissingLogged { false };
    if (!pressureTriggerMissingLogged.exchange(true))
        foundation::Log().write("Application: the kernel offers no memory pressure trigger (no pressure "
                                "stall information), so the app gets no memory warning");
    return std::nullopt;
}

MemoryPressureWatcher::MemoryPressureWatcher(
    std::optional<MemoryPressureSource> source, std::function<void()> warn)
    : m_episodes(std::make_shared<Episodes>())
    , m_stopDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    m_episodes->warn = std::move(warn);
    if (m_stopDescriptor < 0) {
        if (source)
            ::close(source->descriptor);
        return;
    }
    m_thread = std::thread([this, source] { watch(source); });
}

MemoryPressureWatcher::~MemoryPressureWatcher()
{
    if (!m_thread.joinable())
        return;
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(m_stopDescriptor, &one, sizeof one);
    m_thread.join();
    ::close(m_stopDescriptor);
}

std::size_t MemoryPressureWatcher::reportCount() const
{
    return m_episodes->reports.load();
}

void MemoryPressureWatcher::watch(std::optional<MemoryPressureSource> given)
{
    auto source = given ? given : openKernelTrigger();
    if (!source)
        return;
    // Whatever a report leaves to read is drained without waiting.
    ::fcntl(source->descriptor, F_SETFL, ::fcntl(source->descriptor, F_GETFL) | O_NONBLOCK);
    std::weak_ptr<Episodes> episodes = m_episodes;
    std::array<pollfd, 2> waited { pollfd { m_stopDescriptor, POLLIN, 0 },
        pollfd { source->descriptor, source->events, 0 } };
    for (;;) {
        if (::poll(waited.data(), waited.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (waited[0].revents)
            break;
        short ready = waited[1].revents;
        if (ready & POLLIN) {
            std::array<char, 64> drained;
            while (::read(source->descriptor, drained.data(), drained.size()) > 0) { }
        }
        if (ready & source->events) {
            foundation::mainQueue().async([episodes] {
                if (auto alive = episodes.lock())
                    alive->report();
            });
        }
        if (ready & kPressureSourceGone)
            break;
    }
    ::close(source->descriptor);
}

}
