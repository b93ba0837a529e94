#include "kit/crash/capture/EMBCaptureTurn.h"

#include "kit/crash/capture/EMBContext.h"
#include "kit/crash/capture/EMBFutex.h"
#include "kit/crash/capture/EMBHost.h"
#include "kit/crash/capture/EMBSDKLog.h"
#include "kit/crash/capture/EMBThreadSuspension.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <sys/syscall.h>
#include <unistd.h>

namespace kit {
namespace {

// The thread whose capture is under way, 0 when none: the futex word waiting captures sleep on.
std::atomic<pid_t> g_holder { 0 };

pid_t currentThread()
{
    return pid_t(syscall(SYS_gettid));
}

}

EMBCaptureTurn::EMBCaptureTurn()
{
    int savedErrno = errno;
    auto self = currentThread();
    std::int64_t deadline
        = EMBHostMonotonicNanoseconds() + std::int64_t(kEMBCaptureTurnWaitMilliseconds) * 1'000'000;
    m_outermost = true;
    for (;;) {
        pid_t holder = 0;
        if (g_holder.compare_exchange_strong(holder, self, std::memory_order_seq_cst)) {
            m_held = true;
            break;
        }
        if (holder == self) {
            m_outermost = false;
            break;
        }
        // Waits with the thread's own mask: the capture under way stops this thread and walks it.
        if (!EMBFutexWaitUntil(g_holder, holder, deadline)) {
            EMBSDKFileLog("%s: Error: the capture under way did not finish in time\n", "EMBCaptureTurn");
            break;
        }
    }
    if (m_outermost) {
        sigset_t capturing;
        capturingMask(&capturing);
        pthread_sigmask(SIG_SETMASK, &capturing, &m_savedMask);
    }
    errno = savedErrno;
}

EMBCaptureTurn::~EMBCaptureTurn()
{
    if (m_kept)
        return;
    int savedErrno = errno;
    if (m_held) {
        g_holder.store(0, std::memory_order_seq_cst);
        EMBFutexWakeAll(g_holder);
    }
    // After the turn is let go: a signal held back meanwhile whose handler faults starts a capture of its
    // own.
    if (m_outermost)
        pthread_sigmask(SIG_SETMASK, &m_savedMask, nullptr);
    errno = savedErrno;
}

void EMBCaptureTurn::keepUntilTheProcessEnds()
{
    m_kept = true;
}

bool EMBCaptureTurn::heldByCurrentThread()
{
    return g_holder.load(std::memory_order_seq_cst) == currentThread();
}

void EMBCaptureTurn::capturingMask(sigset_t* mask)
{
    sigfillset(mask);
    for (int number : kEMBFatalSignals)
        sigdelset(mask, number);
    sigdelset(mask, EMBThreadSuspensionSignal());
}

}
