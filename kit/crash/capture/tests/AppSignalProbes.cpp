/*
 * Test helpers that install an app-style action for a signal, record what each call of it saw, and
 * describe actions and calls as text for expectations. recordAppCall stores each call's nesting
 * depth, the blocked state of its own signal and of SIGUSR2, and the si_code and queued value in a
 * fixed array. The started and finished counters let a waiter tell that no handler call is in
 * progress. BlockedCall parks a thread in read or poll on a pipe, signals it, waits for delivery
 * and any handler to finish, then writes a byte so the call can end, and reports how it ended.
 */
#include "kit/crash/capture/tests/AppSignalProbes.h"

#include "kit/crash/capture/tests/CaptureChild.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace kit::testing {
namespace {

// What one call of the app's handler saw.
struct AppCall {
    // Nesting depth at entry: 2 means this call ran inside another call of the handler.
    int depth { 0 };
    bool ownBlocked { false };
    bool maskBlocked { false };
    int code { 0 };
    int value { 0 };
};

// Only the first 16 calls are stored; later ones are still counted by the started and finished
// counters.
constexpr int kMostAppCalls { 16 };
AppCall g_appCalls[kMostAppCalls];
std::atomic<int> g_appCallsStarted { 0 };
std::atomic<int> g_appCallsFinished { 0 };
std::atomic<int> g_appDepth { 0 };
// A one-shot request: the first handler call that sees it raises the same signal once from inside
// itself.
std::atomic<bool> g_appRaiseInside { false };

void recordAppCall(int signal, const siginfo_t* info)
{
    int index = g_appCallsStarted.fetch_add(1);
    int depth = ++g_appDepth;
    if (index < kMostAppCalls) {
        sigset_t now;
        // SIG_BLOCK with a null set reads the thread's current mask without changing it.
        pthread_sigmask(SIG_BLOCK, nullptr, &now);
        AppCall& call = g_appCalls[index];
        call.depth = depth;
        call.ownBlocked = sigismember(&now, signal) == 1;
        call.maskBlocked = sigismember(&now, SIGUSR2) == 1;
        call.code = info != nullptr ? info->si_code : 0;
        call.value = info != nullptr && info->si_code == SI_QUEUE ? info->si_value.sival_int : 0;
    }
    // The exchange clears the flag before raising, so the nested call does not raise again.
    if (g_appRaiseInside.exchange(false))
        raise(signal);
    --g_appDepth;
    ++g_appCallsFinished;
}

void appHandler(int signal)
{
    recordAppCall(signal, nullptr);
}

void appInfoHandler(int signal, siginfo_t* info, void*)
{
    recordAppCall(signal, info);
}

// The system call thread `tid` sits in: the first field of its "syscall" file; -1 while it runs.
long probedSystemCallOf(pid_t tid)
{
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    file >> number;
    // A first field that is not a number, or a file that cannot be opened, leaves the stream
    // failed, and the result is -1.
    return file ? number : -1;
}

// Whether `signal` is pending for thread `tid` alone.
bool pendingFor(pid_t tid, int signal)
{
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigPnd:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
    }
    return false;
}

// A thread parked in one blocking call on a pipe.
class BlockedCall {
public:
    explicit BlockedCall(bool polls)
        : m_polls(polls)
    {
        if (pipe(m_pipe) != 0)
            std::_Exit(2);
        m_thread = std::thread([this] {
            // The thread publishes its tid first because inCall reads it; while it is 0, inCall
            // reports false.
            m_tid = gettid();
            char byte = 0;
            pollfd ready { m_pipe[0], POLLIN, 0 };
            long result = m_polls ? poll(&ready, 1, -1) : read(m_pipe[0], &byte, 1);
            // The outcome reads, for example, "went on (1)" when the read got the byte, or
            // "failed: EINTR" when the handler ended the call.
            m_outcome = result >= 0 ? "went on (" + std::to_string(result) + ")"
                                    : std::string("failed: ") + strerrorname_np(errno);
            m_done = true;
        });
        // The constructor returns only once the thread sits in the blocking call.
        waitUntil([this] { return inCall(); });
    }

    ~BlockedCall()
    {
        close(m_pipe[0]);
        close(m_pipe[1]);
    }

    BlockedCall(const BlockedCall&) = delete;
    BlockedCall& operator=(const BlockedCall&) = delete;

    std::string signalAndEnd(int signal)
    {
        pthread_kill(m_thread.native_handle(), signal);
        // Writing only counts once the signal is no longer pending, no handler call is under way,
        // and the thread has either left the call or is back in it (restarted).
        waitUntil([this, signal] {
            return !pendingFor(m_tid, signal) && g_appCallsStarted.load() == g_appCallsFinished.load()
                && (m_done.load() || inCall());
        });
        // The byte ends a call still blocked or restarted; when the call has already failed, the
        // byte is simply left unread.
        char byte = 'x';
        if (write(m_pipe[1], &byte, 1) != 1)
            std::_Exit(2);
        m_thread.join();
        return m_outcome;
    }

private:
    // Polls the condition every millisecond and ends the process with status 3 once
    // kCaptureChildLimit has passed.
    template<class Condition> static void waitUntil(Condition condition)
    {
        auto limit = std::chrono::steady_clock::now() + kCaptureChildLimit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > limit)
                std::_Exit(3);
            usleep(1000);
        }
    }

    bool inCall() const
    {
        long number = m_tid == 0 ? -1 : probedSystemCallOf(m_tid);
        return m_polls ? number == SYS_poll || number == SYS_ppoll : number == SYS_read;
    }

    bool m_polls;
    int m_pipe[2] { -1, -1 };
    std::atomic<pid_t> m_tid { 0 };
    std::atomic<bool> m_done { false };
    std::string m_outcome;
    std::thread m_thread;
};

}

std::string appFlagName(unsigned flag)
{
    switch (flag) {
    case SA_RESTART:
        return "SA_RESTART";
    case SA_RESETHAND:
        return "SA_RESETHAND";
    case SA_NODEFER:
        return "SA_NODEFER";
    case SA_SIGINFO:
        return "SA_SIGINFO";
    default:
        return "none";
    }
}

std::string appDispositionName(AppDisposition disposition)
{
    switch (disposition) {
    case AppDisposition::Default:
        return "default";
    case AppDisposition::Ignore:
        return "ignore";
    case AppDisposition::Handler:
        break;
    }
    return "handler";
}

// Every action blocks SIGUSR2 in its mask, so a recorded call shows whether that mask applied;
// SA_SIGINFO in `flag` picks the three-argument handler.
void installAppAction(int signal, AppDisposition disposition, unsigned flag)
{
    struct sigaction action { };
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGUSR2);
    action.sa_flags = int(flag);
    if (disposition == AppDisposition::Default)
        action.sa_handler = SIG_DFL;
    else if (disposition == AppDisposition::Ignore)
        action.sa_handler = SIG_IGN;
    else if ((flag & SA_SIGINFO) != 0)
        action.sa_sigaction = appInfoHandler;
    else
        action.sa_handler = appHandler;
    sigaction(signal, &action, nullptr);
}

std::string describeAction(int signal)
{
    struct sigaction action { };
    sigaction(signal, nullptr, &action);
    // Both union members are compared, so either of the app's handlers is recognized whichever way
    // it was installed.
    bool apps = action.sa_handler == appHandler || action.sa_sigaction == appInfoHandler;
    std::string text = action.sa_handler == SIG_DFL ? "default"
        : action.sa_handler == SIG_IGN              ? "ignored"
        : apps                                      ? "the app's handler"
                                                    : "another handler";
    for (unsigned flag : kAppSignalFlags) {
        if ((unsigned(action.sa_flags) & flag) != 0)
            text += ", " + appFlagName(flag);
    }
    if ((action.sa_flags & SA_ONSTACK) != 0)
        text += ", SA_ONSTACK";
    if (sigismember(&action.sa_mask, SIGUSR2) == 1)
        text += ", blocks SIGUSR2";
    return text;
}

int appCallsSoFar()
{
    return g_appCallsStarted.load();
}

// Describes the stored calls from index `from` on, for example " [depth 2, own open, SIGUSR2
// blocked, SI_QUEUE 42]".
std::string describeAppCalls(int from)
{
    std::string text;
    for (int index = from; index < g_appCallsStarted.load() && index < kMostAppCalls; ++index) {
        const AppCall& call = g_appCalls[index];
        text += " [depth " + std::to_string(call.depth) + (call.ownBlocked ? ", own blocked" : ", own open")
            + (call.maskBlocked ? ", SIGUSR2 blocked" : ", SIGUSR2 open");
        if (call.code == SI_TKILL)
            text += ", SI_TKILL";
        else if (call.code == SI_QUEUE)
            text += ", SI_QUEUE " + std::to_string(call.value);
        text += "]";
    }
    return text;
}

std::string signalBlockedCall(int signal, bool polls)
{
    return BlockedCall(polls).signalAndEnd(signal);
}

// Queues the signal to this thread with value 42, having armed the one-shot raise. Clearing the
// flag afterwards means a call that never reached the handler leaves no raise for later tests.
void queueNestedSignal(int signal)
{
    g_appRaiseInside = true;
    pthread_sigqueue(pthread_self(), signal, sigval { 42 });
    g_appRaiseInside = false;
}

std::string childEnd(::testing::ChildProcess& child)
{
    // Within the limit a normal exit gives "exit N"; otherwise the death signal is checked without
    // further waiting.
    if (auto status = child.wait(kCaptureChildLimit))
        return "exit " + std::to_string(*status);
    if (auto signal = child.deathSignal(std::chrono::milliseconds(0)))
        return "signal " + std::to_string(*signal);
    return "no end";
}

// Splits text into lines, each kept with its newline, and sends those starting with "kit: " to the
// first string and all others to the second. A last line without a newline is kept as it is, so
// "kit: a\nb" gives {"kit: a\n", "b"}.
std::pair<std::string, std::string> splitKitLines(const std::string& said)
{
    std::string kit;
    std::string app;
    std::size_t start = 0;
    while (start < said.size()) {
        std::size_t end = said.find('\n', start);
        std::string line = said.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        (line.starts_with("kit: ") ? kit : app) += line;
        start = end == std::string::npos ? said.size() : end + 1;
    }
    return { kit, app };
}

}
