#include "platform/foundation/WorkerThread.h"

#include "platform/foundation/DispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace platform::foundation {
namespace {

sigset_t signalMaskOfThisThread()
{
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return mask;
}

/// The signals sent to a process that an app may take on a thread of its own.
constexpr int kProcessSignals[] { SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGABRT, SIGALRM,
    SIGCHLD, SIGPIPE };

// A queue's threads, and a thread one of its tasks starts, block the signals sent to the process and leave
// open the faults and the two signals crash capture sends to single threads; the thread that starts them
// keeps its own mask.
TEST(WorkerThread, AQueuesThreadsLeaveTheProcesssSignalsToTheAppsThreads)
{
    sigset_t before = signalMaskOfThisThread();
    DispatchQueue queue("com.zorvik.tests.worker-signals");
    sigset_t onQueue {};
    sigset_t onThreadStartedThere {};
    queue.sync([] {});
    queue.async([&] {
        onQueue = signalMaskOfThisThread();
        std::thread([&] { onThreadStartedThere = signalMaskOfThisThread(); }).join();
    });
    queue.waitUntilIdle();

    for (const sigset_t* mask : { &onQueue, &onThreadStartedThere }) {
        for (int signal : kProcessSignals)
            EXPECT_EQ(sigismember(mask, signal), 1) << strsignal(signal);
        for (int signal : { SIGRTMIN, SIGRTMAX - 5, SIGRTMAX - 2, SIGRTMAX })
            EXPECT_EQ(sigismember(mask, signal), 1) << "real-time signal " << signal;
        for (int signal : { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS })
            EXPECT_EQ(sigismember(mask, signal), 0) << strsignal(signal) << ": a fault is still caught";
        for (int signal : { SIGRTMAX - 3, SIGRTMAX - 4 })
            EXPECT_EQ(sigismember(mask, signal), 0) << "crash capture's signal " << signal;
    }
    sigset_t after = signalMaskOfThisThread();
    for (int signal = 1; signal <= SIGRTMAX; ++signal)
        EXPECT_EQ(sigismember(&before, signal), sigismember(&after, signal))
            << "the caller's mask, " << signal;
}

/// How the app in a child process takes a signal sent to the process.
enum class AppTakes {
    /// SIGTERM, blocked on every thread of the app's, by sigwait() on a thread of its own.
    TerminationBySigwait,
    /// SIGABRT by kill(), and by sigqueue(): a handler of the app's, on the one thread of the app's that
    /// leaves it open.
    AbortByKill,
    AbortBySigqueue,
};

struct AppTakesCase {
    AppTakes takes;
    const char* name;
};

constexpr AppTakesCase kAppTakesCases[] {
    { AppTakes::TerminationBySigwait, "SIGTERM by sigwait" },
    { AppTakes::AbortByKill, "SIGABRT by kill, to a handler" },
    { AppTakes::AbortBySigqueue, "SIGABRT by sigqueue, to a handler" },
};

/// What the child tells by its exit status.
enum AppTakesOutcome { TakenOnTheAppsThread = 0, TakenOnAnotherThread = 1, NeverTaken = 2 };

std::atomic<pid_t> g_appTakesThread { 0 };
std::atomic<pid_t> g_appTakesTakenOn { 0 };

void appTakesHandler(int)
{
    g_appTakesTakenOn = gettid();
}

/// The app's side, in a forked child: with `queues`, the platform's queues (a serial and a concurrent one)
/// start first, then the app blocks the signal on its main thread and takes it on a thread of its own. Writes
/// a byte to `ready` once the signal may come, then ends with an AppTakesOutcome.
[[noreturn]] void runAppTakingSignals(AppTakes takes, bool queues, int ready)
{
    std::optional<DispatchQueue> serial;
    std::optional<DispatchQueue> concurrent;
    if (queues) {
        serial.emplace("com.zorvik.tests.app-signals.serial");
        concurrent.emplace("com.zorvik.tests.app-signals.concurrent", DispatchQueue::Kind::Concurrent);
        serial->sync([] {});
        concurrent->sync([] {});
    }
    int signal = takes == AppTakes::TerminationBySigwait ? SIGTERM : SIGABRT;
    struct sigaction action { };
    action.sa_handler = appTakesHandler;
    sigemptyset(&action.sa_mask);
    if (takes != AppTakes::TerminationBySigwait)
        sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_BLOCK, &only, nullptr);
    std::thread appThread([&] {
        g_appTakesThread = gettid();
        if (takes == AppTakes::TerminationBySigwait) {
            int taken = 0;
            if (sigwait(&only, &taken) == 0 && taken == signal)
                g_appTakesTakenOn = gettid();
            return;
        }
        pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        while (g_appTakesTakenOn == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (g_appTakesThread == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    [[maybe_unused]] auto written = write(ready, "r", 1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (g_appTakesTakenOn == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pid_t takenOn = g_appTakesTakenOn;
    _exit(takenOn == 0                    ? NeverTaken
            : takenOn == g_appTakesThread ? TakenOnTheAppsThread
                                          : TakenOnAnotherThread);
}

/// Runs the app's side in a child, sends it the case's signal as another process would, and answers the
/// child's exit status.
int sendSignalToApp(AppTakes takes, bool queues)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        runAppTakingSignals(takes, queues, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    char byte = 0;
    bool ready = child > 0 && read(pipeEnds[0], &byte, 1) == 1;
    close(pipeEnds[0]);
    if (ready) {
        if (takes == AppTakes::AbortBySigqueue)
            sigqueue(child, SIGABRT, sigval { 7 });
        else
            kill(child, takes == AppTakes::TerminationBySigwait ? SIGTERM : SIGABRT);
    }
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child)
        return -1;
    return status;
}

// An app that takes a signal sent to the process on a thread of its own gets it there, as without the
// platform's threads; sent to a queue's thread, SIGTERM would end the process and the app's handler would run
// on a thread the app does not know.
TEST(WorkerThread, ASignalSentToTheProcessReachesTheAppsOwnThread)
{
    for (const auto& c : kAppTakesCases) {
        for (bool queues : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (queues ? ", with the platform's queues" : ", no queues"));
            int status = sendSignalToApp(c.takes, queues);
            if (!WIFEXITED(status)) {
                const char* signal = WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "none";
                ADD_FAILURE() << "ended by signal " << signal;
                continue;
            }
            EXPECT_EQ(WEXITSTATUS(status), TakenOnTheAppsThread)
                << (WEXITSTATUS(status) == TakenOnAnotherThread ? "taken on another thread" : "never taken");
        }
    }
}

}
}
