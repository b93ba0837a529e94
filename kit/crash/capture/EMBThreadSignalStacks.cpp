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
// How long, in all, it waits past that while an answer is on its way: a thread that has taken its request
// and not answered yet, or one that takes it as soon as it runs (one a busy machine has not run since it was
// asked, or one still in its start).
constexpr std::int64_t kStackLateAnswerLimitNanoseconds { 1'000'000'000 };
// How often it looks again whether there is such a thread.
constexpr std::int64_t kStackAnswerCheckNanoseconds { 2'000'000 };

EMBBorrowedSignal g_stackRequests;

// A running thread asked to take a stack, and whether it has answered.
struct AskedThread {
    std::atomic<pid_t> tid { 0 };
    std::atomic<bool> answered { false };
};

AskedThread g_askedThreads[kEMBThreadSignalStacksMostAsked];
std::atomic<std::uint32_t> g_askedCount { 0 };

// The threads asked and not answered yet: set-up sleeps on it until the last answer.
std::atomic<std::uint32_t> g_stacksUnanswered { 0 };

void answered(AskedThread& asked)
{
    if (asked.answered.exchange(true, std::memory_order_acq_rel))
        return;
    if (g_stacksUnanswered.fetch_sub(1, std::memory_order_acq_rel) == 1)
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
    auto self = pid_t(syscall(SYS_gettid));
    std::uint32_t count = g_askedCount.load(std::memory_order_acquire);
    for (std::uint32_t index = 0; index < count; ++index) {
        if (g_askedThreads[index].tid.load(std::memory_order_acquire) == self)
            answered(g_askedThreads[index]);
    }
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

// Asks each running thread that takes the signal as it runs. One that blocks it (not in its start) is not
// asked: a request would stay pending on it, and could only be discarded with the app's own deliveries.
void askRunningThreads(int signal)
{
    g_askedCount.store(0, std::memory_order_release);
    g_stacksUnanswered.store(0, std::memory_order_release);
    for (pid_t tid : otherThreads()) {
        std::uint32_t index = g_askedCount.load(std::memory_order_relaxed);
        if (index == kEMBThreadSignalStacksMostAsked)
            break;
        EMBThreadStatus status;
        if (!EMBThreadStatusRead(tid, &status) || !EMBThreadStatusTakes(status, signal))
            continue;
        // Listed and counted before it is sent, so that its answer finds it and the count never runs below
        // the answers.
        AskedThread& asked = g_askedThreads[index];
        asked.answered.store(false, std::memory_order_release);
        asked.tid.store(tid, std::memory_order_release);
        g_stacksUnanswered.fetch_add(1, std::memory_order_acq_rel);
        g_askedCount.store(index + 1, std::memory_order_release);
        if (!EMBBorrowedSignal::send(signal, tid))
            answered(asked);
    }
}

// Where the answer of a thread asked stands.
enum class AnswerState {
    /// Answered, or the thread has ended: nothing more comes, and no request of its is pending.
    Settled,
    /// On its way: the thread has taken its request (it is no longer pending) and not answered yet, held up
    /// by a busy machine or by the mapping of its stack. It takes its stack whenever it runs again.
    Answering,
    /// The request is pending on a thread that takes it as soon as it runs: one a busy machine has not run
    /// since it was asked, or one still in its start.
    Waiting,
    /// The request is pending on a thread that blocks it now.
    Held,
};

AnswerState answerStateOf(const AskedThread& asked, int signal)
{
    if (asked.answered.load(std::memory_order_acquire))
        return AnswerState::Settled;
    EMBThreadStatus status;
    if (!EMBThreadStatusRead(asked.tid.load(std::memory_order_acquire), &status))
        return AnswerState::Settled;
    if (!EMBThreadStatusHas(status.pending, signal))
        return AnswerState::Answering;
    return EMBThreadStatusTakes(status, signal) ? AnswerState::Waiting : AnswerState::Held;
}

struct Answers {
    std::uint32_t coming { 0 };
    std::uint32_t pending { 0 };
};

Answers countAnswers(int signal)
{
    Answers answers;
    std::uint32_t count = g_askedCount.load(std::memory_order_acquire);
    for (std::uint32_t index = 0; index < count; ++index) {
        AnswerState state = answerStateOf(g_askedThreads[index], signal);
        answers.coming += state == AnswerState::Answering || state == AnswerState::Waiting ? 1 : 0;
        answers.pending += state == AnswerState::Waiting || state == AnswerState::Held ? 1 : 0;
    }
    return answers;
}

// Answers whether a request of the kit's may still be pending: one held by a thread that blocks it, or one
// on a thread that has not run since it was asked when the wait ends. Such a request must never reach the
// app's action; the thread it waits on does not take a stack.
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
        Answers answers = countAnswers(signal);
        if (now >= lateDeadline || answers.coming == 0) {
            if (answers.pending > 0)
                EMBSDKFileLog("%s: %u threads did not take a signal stack\n", "EMBThreadSignalStacksInstall",
                    answers.pending);
            return answers.pending > 0;
        }
        EMBFutexWaitUntil(
            g_stacksUnanswered, left, std::min(now + kStackAnswerCheckNanoseconds, lateDeadline));
    }
    return false;
}

}

int EMBThreadSignalStacksSignal()
{
    return SIGRTMAX - 4;
}

void EMBThreadSignalStacksInstall()
{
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
    bool requestHeld = waitForAnswers(signal);
    // A request left pending must not reach the app's action later. Only then is the signal discarded: a
    // delivery of the app's own that is pending otherwise stays for the app's action.
    g_stackRequests.giveBack(requestHeld);
}

void EMBThreadSignalStacksUninstall()
{
    EMBThreadStacksSetEnabled(false);
}

}
