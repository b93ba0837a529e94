#include "kit/crash/capture/EMBCaptureTurn.h"

#include "kit/crash/capture/EMBHost.h"
#include "kit/crash/capture/EMBSDKLog.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kit {
namespace {

// The thread whose capture is under way, 0 when none: the futex word waiting captures sleep on.
std::atomic<pid_t> g_holder { 0 };

static_assert(sizeof(std::atomic<pid_t>) == sizeof(int));

int* word()
{
    return reinterpret_cast<int*>(&g_holder);
}

}

EMBCaptureTurn::EMBCaptureTurn()
{
    int savedErrno = errno;
    auto self = pid_t(syscall(SYS_gettid));
    std::int64_t deadline
        = EMBHostMonotonicNanoseconds() + std::int64_t(kEMBCaptureTurnWaitMilliseconds) * 1'000'000;
    for (;;) {
        pid_t holder = 0;
        if (g_holder.compare_exchange_strong(holder, self, std::memory_order_seq_cst)) {
            m_held = true;
            break;
        }
        if (holder == self)
            break;
        std::int64_t left = deadline - EMBHostMonotonicNanoseconds();
        if (left <= 0) {
            EMBSDKFileLog("%s: Error: the capture under way did not finish in time\n", "EMBCaptureTurn");
            break;
        }
        timespec timeout { time_t(left / 1'000'000'000), long(left % 1'000'000'000) };
        syscall(SYS_futex, word(), FUTEX_WAIT_PRIVATE, holder, &timeout, nullptr, 0);
    }
    errno = savedErrno;
}

EMBCaptureTurn::~EMBCaptureTurn()
{
    if (!m_held)
        return;
    int savedErrno = errno;
    g_holder.store(0, std::memory_order_seq_cst);
    syscall(SYS_futex, word(), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    errno = savedErrno;
}

}
