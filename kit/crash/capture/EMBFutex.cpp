/*
 * Sleeps and wakes threads through the Linux futex system call on the storage of a 32-bit atomic.
 * The static_asserts check that each atomic is exactly the size of the word the kernel compares.
 * The private operations limit waits and wakes to this process.
 */
#include "kit/crash/capture/EMBFutex.h"

#include "kit/crash/capture/EMBHost.h"

#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kit {
namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
static_assert(sizeof(std::atomic<std::int32_t>) == sizeof(std::int32_t));

bool waitUntil(const void* word, std::uint32_t expected, std::int64_t deadline)
{
    // The kernel takes a relative timeout, so the remaining time is computed from the absolute
    // deadline.
    std::int64_t left = deadline - EMBHostMonotonicNanoseconds();
    if (left <= 0)
        return false;
    // 1'500'000'000 ns left becomes { 1, 500000000 }.
    timespec timeout { time_t(left / 1'000'000'000), long(left % 1'000'000'000) };
    // The result is ignored: a wake, a timeout, a signal or a word that no longer matches all
    // return true, and the caller rechecks the word.
    syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, &timeout, nullptr, 0);
    return true;
}

void wakeAll(const void* word)
{
    // INT_MAX as the count wakes every waiter.
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}

bool EMBFutexWaitUntil(const std::atomic<std::uint32_t>& word, std::uint32_t expected, std::int64_t deadline)
{
    return waitUntil(&word, expected, deadline);
}

bool EMBFutexWaitUntil(const std::atomic<std::int32_t>& word, std::int32_t expected, std::int64_t deadline)
{
    // The kernel compares bit patterns, so -1 is passed as 0xffffffff.
    return waitUntil(&word, std::uint32_t(expected), deadline);
}

void EMBFutexWakeAll(const std::atomic<std::uint32_t>& word)
{
    wakeAll(&word);
}

void EMBFutexWakeAll(const std::atomic<std::int32_t>& word)
{
    wakeAll(&word);
}

}
