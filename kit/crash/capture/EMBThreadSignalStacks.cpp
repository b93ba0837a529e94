#include "kit/crash/capture/EMBThreadSignalStacks.h"

#include "kit/crash/capture/EMBBorrowedSignal.h"
#include "kit/crash/capture/EMBFutex.h"
#include "kit/crash/capture/EMBHost.h"
#include "kit/crash/capture/EMBProcFiles.h"
#include "kit/crash/capture/EMBSDKLog.h"
#include "kit/crash/capture/EMBThreadStacks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <unistd.h>
#include <vector>

namespace kit {
namespace {

// How long set-up waits, in all, for the running threads to take their stacks.
constexpr std::int64_t kStackAnswerLimitNanoseconds { 5'000'000 };
// How long, in all, it waits past that while a thread that has not answered yet is runnable and takes the
// signal as it runs (one a busy machine has not run since it was asked, or one still in its start).
constexpr std::int64_t kStackLateAnswerLimitNanoseconds { 1'000'000'000 };
// How often it looks again whether there is such a thread.
constexpr std::int64_t kStackAnswerCheckNanoseconds { 2'000'000 };

EMBBorrowedSignal g_stackRequests;

// The running threads asked and not answered yet: set-up sleeps on it until the last answer.
std::atomic<std::uint32_t> g_stacksUnanswered { 0 };

void answered()
{
    std::uint32_t left = g_stacksUnanswered.load(std::memory_order_acquire);
    while (left > 0 && !g_stacksUnanswered.compare_exchange_weak(left, left - 1, std::memory_order_acq_rel)) {
    }
    if (left == 1)
        EMBFutexWakeAll(g_stacksUnanswered);
}

void onAsked(int signal, siginfo_t* info, void* context)
{
    if (!EMBBorrowedSignal::isRequest(info)) {
        g_stackRequests.passOn(signal, info, context);
        return;
    }
    int savedErrno = errno;
    // The kernel puts back the alternate stack of the signal's frame as the handler returns: the new stack
    // goes into the frame.
    auto* frame = static_cast<ucontext_t*>(context);
    if (EMBThreadStacksEnabled() && (frame->uc_stack.ss_flags & SS_DISABLE) != 0) {
        // Kept for the life of the process: the thread may be one still starting, whose runtime (a
        // sanitizer's) then takes this stack for its own and unmaps it as the thread ends, so freeing it here
        // too could unmap memory put to other use since.
        if (void* mapping = EMBThreadStackMap())
            frame->uc_stack = EMBThreadStackOf(mapping);
    }
    answered();
    errno = savedErrno;
}

std::vector<pid_t> otherThreads()
{
    auto self = pid_t(syscall(SYS_gettid));
    std::vector<pid_t> threads;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        auto tid = pid_t(std::atol(entry.path().filename().c_str()));
        if (tid > 0 && tid != self)
            threads.push_back(tid);
    }
    return threads;
}

// Asks each running thread but those asleep with the signal blocked (not in their start), which would not
// answer.
void askRunningThreads(int signal)
{
    for (pid_t tid : otherThreads()) {
        EMBThreadStatus status;
        if (!EMBThreadStatusRead(tid, &status) || !EMBThreadStatusMayTake(status, signal))
            continue;
        // Counted before it is sent, so that the count never runs below the answers.
        g_stacksUnanswered.fetch_add(1, std::memory_order_acq_rel);
        if (!EMBBorrowedSignal::send(signal, tid))
            answered();
    }
}

// Whether a thread has its request still pending and takes it as soon as it runs.
bool anAnswerIsComing(int signal)
{
    return std::ranges::any_of(otherThreads(), [signal](pid_t tid) {
        EMBThreadStatus status;
        return EMBThreadStatusRead(tid, &status) && EMBThreadStatusHas(status.pending, signal)
            && status.runnable && EMBThreadStatusTakes(status, signal);
    });
}

// Answers whether every thread asked has answered.
bool waitForAnswers(int signal)
{
    std::int64_t start = EMBHostMonotonicNanoseconds();
    std::int64_t deadline = start + kStackAnswerLimitNanoseconds;
    std::int64_t lateDeadline = start + kStackLateAnswerLimitNanoseconds;
    for (std::uint32_t left = g_stacksUnanswered.load(std::memory_order_acquire); left != 0;
         left = g_stacksUnanswered.load(std::memory_order_acquire)) {
        if (EMBFutexWaitUntil(g_stacksUnanswered, left, deadline))
            continue;
        std::int64_t now = EMBHostMonotonicNanoseconds();
        if (now >= lateDeadline || !anAnswerIsComing(signal)) {
            EMBSDKFileLog(
                "%s: %u threads did not take a signal stack\n", "EMBThreadSignalStacksInstall", left);
            return false;
        }
        EMBFutexWaitUntil(
            g_stacksUnanswered, left, std::min(now + kStackAnswerCheckNanoseconds, lateDeadline));
    }
    return true;
}

}

int EMBThreadSignalStacksSignal()
{
    return SIGRTMAX - 4;
}

void EMBThreadSignalStacksInstall()
{
    g_stacksUnanswered.store(0, std::memory_order_release);
    EMBThreadStacksSetEnabled(true);
    // The calling thread's, kept for the life of the process as the others' are.
    EMBThreadStacksGiveCallingThread();
    int signal = EMBThreadSignalStacksSignal();
    sigset_t none;
    sigemptyset(&none);
    // On the stack the app's action asks for: a delivery of the app's own meanwhile reaches its handler there.
    struct sigaction app { };
    sigaction(signal, nullptr, &app);
    if (!g_stackRequests.take(signal, onAsked, app.sa_flags & SA_ONSTACK, none)) {
        EMBSDKFileLog("%s: Unable to install the handler for %d\n", __func__, signal);
        return;
    }
    askRunningThreads(signal);
    bool allAnswered = waitForAnswers(signal);
    // A request left unanswered must not reach the app's action later.
    g_stackRequests.giveBack(!allAnswered);
}

void EMBThreadSignalStacksUninstall()
{
    EMBThreadStacksSetEnabled(false);
}

}
