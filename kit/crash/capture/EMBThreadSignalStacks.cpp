#include "kit/crash/capture/EMBThreadSignalStacks.h"

#include "kit/crash/capture/EMBHost.h"
#include "kit/crash/capture/EMBSDKLog.h"
#include "kit/crash/capture/EMBThreadStacks.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <unistd.h>

namespace kit {
namespace {

// How long set-up waits, in all, for the running threads to take their stacks: a thread that has not
// answered by then takes its stack as it next runs, before it runs any code of its own.
constexpr std::int64_t kAnswerLimitNanoseconds { 5'000'000 };

std::atomic<bool> g_askHandlerInstalled { false };
struct sigaction g_askPreviousAction { };

// The value every request of the kit carries: this byte's address, which nobody else sends.
const char g_requestMark { 0 };

// The running threads asked and not answered yet: set-up sleeps on it until the last answer.
std::atomic<std::uint32_t> g_stacksUnanswered { 0 };

void answered()
{
    std::uint32_t left = g_stacksUnanswered.load(std::memory_order_acquire);
    while (left > 0 && !g_stacksUnanswered.compare_exchange_weak(left, left - 1, std::memory_order_acq_rel)) {
    }
    if (left == 1)
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&g_stacksUnanswered), FUTEX_WAKE_PRIVATE, INT_MAX,
            nullptr, nullptr, 0);
}

bool isRequest(const siginfo_t* info)
{
    return info->si_code == SI_QUEUE && info->si_pid == getpid()
        && info->si_value.sival_ptr == static_cast<const void*>(&g_requestMark);
}

// A delivery the kit did not send goes where it would have gone without the kit.
void passOnToPrevious(int signal, siginfo_t* info, void* context)
{
    const struct sigaction& previous = g_askPreviousAction;
    bool withInfo = (previous.sa_flags & SA_SIGINFO) != 0;
    if (!withInfo && previous.sa_handler == SIG_IGN)
        return;
    if ((withInfo && previous.sa_sigaction == nullptr) || (!withInfo && previous.sa_handler == SIG_DFL)) {
        // The default action, which ends the process: it comes as this handler returns and unblocks it.
        struct sigaction fallback { };
        fallback.sa_handler = SIG_DFL;
        sigaction(signal, &fallback, nullptr);
        syscall(SYS_tgkill, getpid(), gettid(), signal);
        return;
    }
    // The handler before runs with the signals blocked that it asked for.
    pthread_sigmask(SIG_BLOCK, &previous.sa_mask, nullptr);
    if (withInfo)
        previous.sa_sigaction(signal, info, context);
    else
        previous.sa_handler(signal);
}

void onAsked(int signal, siginfo_t* info, void* context)
{
    int savedErrno = errno;
    if (!isRequest(info)) {
        passOnToPrevious(signal, info, context);
    } else {
        // The kernel puts back the alternate stack of the signal's frame as the handler returns: the new
        // stack goes into the frame.
        auto* frame = static_cast<ucontext_t*>(context);
        if (EMBThreadStacksEnabled() && (frame->uc_stack.ss_flags & SS_DISABLE) != 0) {
            // Kept for the life of the process: the thread may be one still starting, whose runtime (a
            // sanitizer's) then takes this stack for its own and unmaps it as the thread ends, so freeing it
            // here too could unmap memory put to other use since.
            if (void* mapping = EMBThreadStackMap())
                frame->uc_stack = EMBThreadStackOf(mapping);
        }
        answered();
    }
    errno = savedErrno;
}

bool installAskHandler()
{
    if (g_askHandlerInstalled.exchange(true))
        return true;
    struct sigaction action { };
    action.sa_sigaction = onAsked;
    // Restartable calls a request interrupts go on as if nothing had come.
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(EMBThreadSignalStacksSignal(), &action, &g_askPreviousAction) != 0) {
        g_askHandlerInstalled = false;
        return false;
    }
    return true;
}

// Sends a request, marked as the kit's, to thread `tid`.
bool ask(pid_t process, pid_t tid)
{
    siginfo_t info {};
    info.si_signo = EMBThreadSignalStacksSignal();
    info.si_code = SI_QUEUE;
    info.si_pid = process;
    info.si_uid = getuid();
    info.si_value.sival_ptr = const_cast<char*>(&g_requestMark);
    return syscall(SYS_rt_tgsigqueueinfo, process, tid, EMBThreadSignalStacksSignal(), &info) == 0;
}

void askRunningThreads()
{
    auto self = pid_t(syscall(SYS_gettid));
    pid_t process = getpid();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        pid_t tid = pid_t(std::atol(entry.path().filename().c_str()));
        if (tid <= 0 || tid == self)
            continue;
        // Counted before it is sent, so that the count never runs below the answers.
        g_stacksUnanswered.fetch_add(1, std::memory_order_acq_rel);
        if (!ask(process, tid))
            answered();
    }
}

void waitForAnswers()
{
    std::int64_t deadline = EMBHostMonotonicNanoseconds() + kAnswerLimitNanoseconds;
    for (std::uint32_t left = g_stacksUnanswered.load(std::memory_order_acquire); left != 0;
         left = g_stacksUnanswered.load(std::memory_order_acquire)) {
        std::int64_t remaining = deadline - EMBHostMonotonicNanoseconds();
        if (remaining <= 0) {
            EMBSDKFileLog(
                "%s: %u threads have not taken a signal stack yet\n", "EMBThreadSignalStacksInstall", left);
            return;
        }
        timespec timeout { time_t(remaining / 1'000'000'000), long(remaining % 1'000'000'000) };
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&g_stacksUnanswered), FUTEX_WAIT_PRIVATE, left,
            &timeout, nullptr, 0);
    }
}

}

int EMBThreadSignalStacksSignal()
{
    return SIGRTMAX - 4;
}

void EMBThreadSignalStacksInstall()
{
    g_stacksUnanswered.store(0, std::memory_order_release);
    if (!installAskHandler()) {
        EMBSDKFileLog("%s: Unable to install the handler for %d\n", __func__, EMBThreadSignalStacksSignal());
        return;
    }
    EMBThreadStacksSetEnabled(true);
    // The calling thread's, kept for the life of the process as the others' are.
    stack_t current {};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
        if (void* mapping = EMBThreadStackMap()) {
            stack_t stack = EMBThreadStackOf(mapping);
            sigaltstack(&stack, nullptr);
        }
    }
    askRunningThreads();
    waitForAnswers();
}

void EMBThreadSignalStacksUninstall()
{
    EMBThreadStacksSetEnabled(false);
    if (!g_askHandlerInstalled.load())
        return;
    int signal = EMBThreadSignalStacksSignal();
    struct sigaction current { };
    if (sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) != 0
        && current.sa_sigaction == onAsked) {
        // A request still pending (on a thread that blocks the signal) must not meet the handler put back:
        // ignoring the signal discards it.
        if (g_stacksUnanswered.load(std::memory_order_acquire) != 0) {
            struct sigaction ignore { };
            ignore.sa_handler = SIG_IGN;
            sigaction(signal, &ignore, nullptr);
        }
        sigaction(signal, &g_askPreviousAction, nullptr);
    }
    g_stacksUnanswered.store(0, std::memory_order_release);
    g_askHandlerInstalled.store(false);
}

}
