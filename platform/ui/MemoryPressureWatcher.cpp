#include "platform/ui/MemoryPressureWatcher.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/WorkerThread.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

namespace {

constexpr short kPressureSourceGone = POLLERR | POLLHUP | POLLNVAL;

/// The trigger's definition as the kernel reads it.
std::string pressureTriggerText()
{
    return "some " + std::to_string(MemoryPressureWatcher::kTriggerStall) + " "
        + std::to_string(MemoryPressureWatcher::kTriggerWindow);
}

std::string readProcFile(const char* path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string_view> textLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

std::vector<std::string_view> mountInfoFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        auto end = line.find(' ');
        if (end != 0)
            fields.push_back(line.substr(0, end));
        line.remove_prefix(end == std::string_view::npos ? line.size() : end + 1);
    }
    return fields;
}

/// A path of mountinfo as it is: the kernel writes a space, tab, newline or backslash in it as a backslash
/// and three octal digits ("\040" for a space).
std::string unescapeMountInfoField(std::string_view field)
{
    auto octal = [](char digit) { return digit >= '0' && digit <= '7'; };
    std::string text;
    for (std::size_t at = 0; at < field.size(); ++at) {
        if (field[at] == '\\' && at + 3 < field.size() && octal(field[at + 1]) && octal(field[at + 2])
            && octal(field[at + 3])) {
            text.push_back(static_cast<char>(
                ((field[at + 1] - '0') << 6) | ((field[at + 2] - '0') << 3) | (field[at + 3] - '0')));
            at += 3;
        } else {
            text.push_back(field[at]);
        }
    }
    return text;
}

/// What a mount of mountinfo tells: the folder of its file system it shows, where, and whether it is the
/// unified control-group hierarchy.
struct MountEntry {
    std::filesystem::path root;
    std::filesystem::path point;
    bool unified { false };
};

/// The mounts of mountinfo in its order, the order they were made in.
std::vector<MountEntry> mountInfoMounts(std::string_view mountInfo)
{
    std::vector<MountEntry> mounts;
    // A line of mountinfo: ID, parent ID, device, the mount's root within its file system, the mount point,
    // its options, optional fields ended by "-", then the file system's type.
    for (auto line : textLines(mountInfo)) {
        auto fields = mountInfoFields(line);
        if (fields.size() < 6)
            continue;
        auto separator = std::find(fields.begin() + 6, fields.end(), "-");
        if (separator == fields.end() || separator + 1 == fields.end())
            continue;
        mounts.push_back({ std::filesystem::path(unescapeMountInfoField(fields[3])).lexically_normal(),
            std::filesystem::path(unescapeMountInfoField(fields[4])).lexically_normal(),
            *(separator + 1) == "cgroup2" });
    }
    return mounts;
}

/// Whether `path` is `folder` or lies below it.
bool isAtOrBelow(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    auto below = path.lexically_relative(folder);
    return !below.empty() && *below.begin() != "..";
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
    if (auto group
        = controlGroupPressureFile(readProcFile("/proc/self/mountinfo"), readProcFile("/proc/self/cgroup")))
        files.push_back(*group);
    files.emplace_back("/proc/pressure/memory");
    return files;
}

std::optional<std::filesystem::path> MemoryPressureWatcher::controlGroupPressureFile(
    std::string_view mountInfo, std::string_view controlGroups)
{
    std::optional<std::filesystem::path> group;
    for (auto line : textLines(controlGroups)) {
        if (line.starts_with("0::/")) {
            group = std::filesystem::path(line.substr(3));
            break;
        }
    }
    // A group outside the process's control-group namespace ("/../...") shows in no mount the process sees.
    if (!group || std::ranges::find(*group, std::filesystem::path("..")) != group->end())
        return std::nullopt;
    auto mounts = mountInfoMounts(mountInfo);
    for (auto mount = mounts.begin(); mount != mounts.end(); ++mount) {
        if (!mount->unified || !isAtOrBelow(*group, mount->root))
            continue;
        // The groups a mount shows are its root and those below it.
        auto file
            = (mount->point / group->lexically_relative(mount->root) / "memory.pressure").lexically_normal();
        // A path lies in the last mount made on it or on a folder above it: a later one on the same mount
        // point, or above it, or on the way down to the group, hides this one there.
        bool hidden = std::any_of(
            mount + 1, mounts.end(), [&](const MountEntry& later) { return isAtOrBelow(file, later.point); });
        if (!hidden)
            return file;
    }
    return std::nullopt;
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
    m_thread = foundation::WorkerThread::start([this, source] { watch(source); });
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
