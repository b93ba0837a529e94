#include "kit/crash/capture/tests/EMBSignalScenarios.h"

#include "kit/crash/capture/tests/CaptureChild.h"
#include "platform/foundation/DispatchQueue.h"
#include "testing/AllocationTrap.h"

#include <barrier>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The child's side of the signal tests: the scenarios EMBSignalTest and EMBSignalKillTest run in a capture
// child. Each scenario arms the allocation trap on the thread that faults, right before the fault: from
// there on the handler may not touch the heap.

namespace kit::testing {

// The undefined-behaviour checks stay out of the way of this function, of divide and of overflow: the
// hardware is meant to see these faults. The tests find the faults and the frames by these functions'
// addresses: no optimiser makes copies of them for their constant arguments to run instead.
__attribute__((noipa, no_sanitize_undefined)) void dereference(volatile int* pointer, int depth)
{
    if (depth > 1) {
        dereference(pointer, depth - 1);
        asm volatile("" ::: "memory");
        return;
    }
    ::testing::AllocationTrap::arm();
    *pointer = 1;
}

// The depth never reaches its bound.
__attribute__((noinline, no_sanitize_undefined)) int overflow(int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    if (depth == 64)
        ::testing::AllocationTrap::arm();
    if (depth == INT32_MAX)
        return 0;
    return overflow(depth + 1) + frame[0];
}

}

namespace kit {
namespace {

using testing::CaptureScenarioRegistration;
using testing::dereference;
using testing::overflow;

void sayAddress(const char* what, const void* address)
{
    testing::say(std::string(what) + " " + std::to_string(reinterpret_cast<std::uintptr_t>(address)));
}

__attribute__((noipa, no_sanitize_undefined)) int divide(int by)
{
    volatile int divisor = by;
    ::testing::AllocationTrap::arm();
    return 100 / divisor;
}

const CaptureScenarioRegistration segv("segv", [] { dereference(nullptr, 5); });
const CaptureScenarioRegistration abortion("abort", [] {
    ::testing::AllocationTrap::arm();
    std::abort();
});
const CaptureScenarioRegistration bus("bus", [] {
    // A file mapped past its end: the page beyond the file's last byte has nothing behind it.
    char path[] = "/tmp/zorvik-bus-XXXXXX";
    int fd = mkstemp(path);
    unlink(path);
    long page = sysconf(_SC_PAGESIZE);
    if (fd < 0 || ftruncate(fd, page) != 0)
        std::exit(2);
    auto* mapping = static_cast<volatile char*>(mmap(nullptr, 2 * page, PROT_READ, MAP_SHARED, fd, 0));
    sayAddress("address", const_cast<char*>(mapping) + page);
    ::testing::AllocationTrap::arm();
    std::exit(mapping[page]);
});
const CaptureScenarioRegistration fpe("fpe", [] {
    sayAddress("function", reinterpret_cast<const void*>(&divide));
    std::exit(divide(0));
});
const CaptureScenarioRegistration ill("ill", [] {
    ::testing::AllocationTrap::arm();
    __builtin_trap();
});
const CaptureScenarioRegistration trap("trap", [] {
    ::testing::AllocationTrap::arm();
    asm volatile("int3");
    testing::say("went on after the breakpoint");
    std::exit(0);
});
const CaptureScenarioRegistration overflowMain("overflow-main", [] { std::exit(overflow(0)); });
const CaptureScenarioRegistration overflowQueue("overflow-queue", [] {
    platform::foundation::DispatchQueue queue("com.zorvik.overflowing");
    queue.async([] { std::exit(overflow(0)); });
    pause();
});
const CaptureScenarioRegistration twoThreads("two-threads", [] {
    std::barrier start(2);
    auto fault = [&start] {
        start.arrive_and_wait();
        dereference(nullptr, 3);
    };
    std::thread other(fault);
    fault();
    other.join();
});
// Twenty threads parked in a blocking call, one of them named with a quote, and a queue thread that faults.
const CaptureScenarioRegistration worker("worker", [] {
    static std::barrier parked(21);
    static std::vector<std::thread> threads;
    for (int index = 0; index < 20; ++index) {
        threads.emplace_back([index] {
            if (index == 7)
                pthread_setname_np(pthread_self(), "say \"cheese\"");
            parked.arrive_and_wait();
            for (;;)
                pause();
        });
    }
    parked.arrive_and_wait();
    static platform::foundation::DispatchQueue queue("com.zorvik.faulting");
    queue.async([] {
        testing::say("crashing " + std::to_string(gettid()));
        std::size_t tasks = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
            ++tasks;
        testing::say("threads " + std::to_string(tasks));
        dereference(nullptr, 2);
    });
    for (;;)
        pause();
});

const CaptureScenarioRegistration sent("sent", [] {
    testing::say("ready");
    ::testing::AllocationTrap::arm();
    for (;;)
        pause();
});

const CaptureScenarioRegistration faultOnGo("fault-on-go", [] {
    testing::say("ready");
    char go = 0;
    (void)!read(STDIN_FILENO, &go, 1);
    dereference(nullptr, 4);
});

// A handler the program had before capture: it says so and lets the fault take its default course.
void earlierHandler(int)
{
    const char line[] = "scenario: earlier handler ran\n";
    (void)!write(STDOUT_FILENO, line, sizeof line - 1);
    signal(SIGSEGV, SIG_DFL);
}

const CaptureScenarioRegistration chained(
    "chained", [] { dereference(nullptr, 2); }, [] { signal(SIGSEGV, earlierHandler); });

}
}
