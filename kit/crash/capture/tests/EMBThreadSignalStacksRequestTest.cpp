/*
 * Tests how the kit's per-thread stack request, and its stop signal, get along with threads that
 * are already running and with the app's own signal handlers. Each scenario is registered under a
 * name with a body and, optionally, a set-up part that runs before capture, and it prints lines
 * with say. The parent tests start a capture child for a scenario, compare the lines it printed,
 * and check how it ended. Globals carry the threads and the outcomes from the set-up part to the
 * body, which joins the threads before printing.
 */
#include "kit/crash/capture/EMBThreadSignalStacks.h"

#include "kit/crash/capture/EMBException.h"
#include "kit/crash/capture/EMBSignal.h"
#include "kit/crash/capture/EMBThreadSuspension.h"
#include "kit/crash/capture/tests/CaptureChild.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <pthread.h>
#include <semaphore.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

// How the request for a stack meets the threads already running and the app's own handlers: the child's
// side, then the parent's.

namespace kit {
namespace {

using testing::CaptureScenarioRegistration;
using testing::say;

// The system call thread `tid` sits in now: the first field of its "syscall" file, -1 when it runs.
long systemCallOf(pid_t tid)
{
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    file >> number;
    return number;
}

// Waits until thread `tid` sits in system call `number`, as long as a crash child may take at most.
void waitUntilIn(pid_t tid, long number)
{
    // Polls once a millisecond. When the limit passes it returns quietly, and the scenario goes on
    // regardless.
    auto limit = std::chrono::steady_clock::now() + testing::kCaptureChildLimit;
    while (systemCallOf(tid) != number && std::chrono::steady_clock::now() < limit)
        usleep(1000);
}

// A thread still in its start, as the C library runs it: every signal blocked, the library's own too. It
// tells whether the fault handlers were in place at the moment the kit's request for a stack came (pending
// on it), then opens its mask, takes the request and tells what stack it has.
std::thread* g_startingThread = nullptr;
std::string g_handlersWhenAsked { "never asked" };
std::string g_startingThreadStack;

bool segvHandlerIsTheKits()
{
    struct sigaction action { };
    sigaction(SIGSEGV, nullptr, &action);
    // The handler counts as the kit's only when it is of the three-argument kind and its function
    // is EMBSignalHandler.
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == EMBSignalHandler;
}

const CaptureScenarioRegistration startingThread(
    "starting-thread",
    [] {
        // The join waits until the thread has stored both of its results, so reading them
        // afterwards sees final values.
        g_startingThread->join();
        say("fault handlers when the running threads were asked: " + g_handlersWhenAsked);
        say("its signal stack: " + g_startingThreadStack);
        std::exit(0);
    },
    [] {
        // Static so that the capture-less thread lambda can reach it, and so that it outlives this
        // set-up call.
        static std::atomic<bool> blocked { false };
        g_startingThread = new std::thread([] {
            // A raw system call with a full 64-bit mask also blocks the signals the C library
            // keeps for itself, which pthread_sigmask would leave open. sizeof all, which is 8, is
            // the size of the kernel's signal set.
            std::uint64_t all = ~std::uint64_t(0);
            std::uint64_t before = 0;
            syscall(SYS_rt_sigprocmask, SIG_SETMASK, &all, &before, sizeof all);
            // Set only after the mask is in place, so capture starts while this thread blocks
            // every signal.
            blocked = true;
            auto limit = std::chrono::steady_clock::now() + testing::kCaptureChildLimit;
            while (std::chrono::steady_clock::now() < limit) {
                sigset_t pending {};
                sigpending(&pending);
                // The blocked request stays pending. The first time it is seen, the SIGSEGV
                // handler is checked, which shows whether the fault handlers were installed before
                // the request was sent.
                if (sigismember(&pending, EMBThreadSignalStacksSignal()) == 1) {
                    g_handlersWhenAsked = segvHandlerIsTheKits() ? "in place" : "missing";
                    break;
                }
            }
            // Reopening the mask delivers the pending request, so the alternate stack read next is
            // the one that delivery left.
            syscall(SYS_rt_sigprocmask, SIG_SETMASK, &before, nullptr, sizeof before);
            stack_t current {};
            sigaltstack(nullptr, &current);
            g_startingThreadStack
                = (current.ss_flags & SS_DISABLE) != 0 ? "none" : std::to_string(current.ss_size);
        });
        while (!blocked)
            usleep(1000);
    });

// Threads parked in restartable calls when the request comes: a read of a pipe and a semaphore's wait.
int g_restartPipe[2] { -1, -1 };
sem_t g_restartSemaphore {};
std::thread* g_reader = nullptr;
std::thread* g_semaphoreWaiter = nullptr;
std::string g_readOutcome;
std::string g_semaphoreOutcome;

std::string outcomeOf(long result)
{
    // For example, a read that returned 1 gives "went on (1)", and a call that failed with EINTR
    // gives "failed: " followed by that error's text.
    return result >= 0 ? "went on (" + std::to_string(result) + ")"
                       : std::string("failed: ") + strerror(errno);
}

const CaptureScenarioRegistration restartableCalls(
    "restartable-calls",
    [] {
        char byte = 'x';
        // The byte wakes the reader, and the semaphore is posted only after the reader has been
        // joined.
        if (write(g_restartPipe[1], &byte, 1) != 1)
            std::_Exit(2);
        g_reader->join();
        sem_post(&g_restartSemaphore);
        g_semaphoreWaiter->join();
        say("read: " + g_readOutcome);
        say("sem_wait: " + g_semaphoreOutcome);
        std::exit(0);
    },
    [] {
        if (pipe(g_restartPipe) != 0 || sem_init(&g_restartSemaphore, 0, 0) != 0)
            std::_Exit(2);
        // The threads store their ids here and never touch these variables again. Set-up does not
        // return before both ids are stored.
        std::atomic<pid_t> reader { 0 };
        std::atomic<pid_t> waiter { 0 };
        g_reader = new std::thread([&reader] {
            reader = gettid();
            char byte = 0;
            g_readOutcome = outcomeOf(read(g_restartPipe[0], &byte, 1));
        });
        g_semaphoreWaiter = new std::thread([&waiter] {
            waiter = gettid();
            g_semaphoreOutcome = outcomeOf(sem_wait(&g_restartSemaphore));
        });
        while (reader == 0 || waiter == 0)
            usleep(1000);
        // Waits until the reader is blocked in read and the waiter in the futex wait behind
        // sem_wait. The kit's request then interrupts both calls, and the parent expects each one
        // to go on instead of failing with EINTR.
        waitUntilIn(reader, SYS_read);
        waitUntilIn(waiter, SYS_futex);
    });

// The app's own handler of the request's signal, installed before capture.
std::atomic<int> g_appRequestSignals { 0 };

void countAppRequestSignal(int, siginfo_t*, void*)
{
    ++g_appRequestSignals;
}

std::thread* g_parkedForRequest = nullptr;
std::atomic<bool> g_parkedMayEnd { false };
std::string g_parkedStack;

bool waitForAppSignals(int count)
{
    auto limit = std::chrono::steady_clock::now() + testing::kCaptureChildLimit;
    while (g_appRequestSignals.load() < count && std::chrono::steady_clock::now() < limit)
        usleep(1000);
    // True only for exactly count deliveries; more or fewer gives false.
    return g_appRequestSignals.load() == count;
}

const CaptureScenarioRegistration appRequestSignal(
    "app-request-signal",
    [] {
        int signal = EMBThreadSignalStacksSignal();
        // Must be 0: the kit's own requests at set-up are not passed on to the app's handler.
        say("the app's handler saw the kit's requests: " + std::to_string(g_appRequestSignals.load()));
        // Four ways of sending the signal: raise, pthread_kill to this thread, pthread_kill to the
        // parked thread, and sigqueue with a value to the process. All four must reach the app's
        // handler, which makes the expected count 4.
        raise(signal);
        pthread_kill(pthread_self(), signal);
        pthread_kill(g_parkedForRequest->native_handle(), signal);
        sigqueue(getpid(), signal, sigval { 7 });
        waitForAppSignals(4);
        say("the app's own reached it: " + std::to_string(g_appRequestSignals.load()));
        g_parkedMayEnd = true;
        g_parkedForRequest->join();
        say("the parked thread's stack: " + g_parkedStack);

        // Uninstalling must put the app's handler back in place.
        EMBThreadSignalStacksUninstall();
        struct sigaction action { };
        sigaction(signal, nullptr, &action);
        say(std::string("after uninstall the handler is ")
            + (action.sa_sigaction == countAppRequestSignal ? "the app's" : "another"));
        std::exit(0);
    },
    [] {
        struct sigaction action { };
        action.sa_sigaction = countAppRequestSignal;
        action.sa_flags = SA_SIGINFO;
        // Installed in the set-up part, before the kit puts its own handler of this signal in
        // place.
        sigaction(EMBThreadSignalStacksSignal(), &action, nullptr);
        // Started before capture, this thread must still end up with a stack of the kit's size.
        g_parkedForRequest = new std::thread([] {
            while (!g_parkedMayEnd)
                usleep(1000);
            stack_t current {};
            sigaltstack(nullptr, &current);
            g_parkedStack = (current.ss_flags & SS_DISABLE) != 0 ? "none" : std::to_string(current.ss_size);
        });
    });

// With no handler of the app's, the app's own signal meets the default action, as it would without the kit.
const CaptureScenarioRegistration appRequestSignalDefault("app-request-signal-default", [] {
    // With no handler of the app's, the default action ends the process, so "went on" never
    // prints, and the parent expects death by this signal.
    raise(EMBThreadSignalStacksSignal());
    say("went on");
    std::exit(0);
});

// An app that installs its own handler of the capture's stopping signal after set-up, without passing the
// signal on.
std::atomic<int> g_appStopSignals { 0 };

void countAppStopSignal(int)
{
    ++g_appStopSignals;
}

const CaptureScenarioRegistration appStopHandler("app-stop-handler", [] {
    std::vector<pthread_t> parked;
    // Four detached threads park in pause forever. Only their handles are kept, so that a signal
    // can be sent to one of them later.
    for (int index = 0; index < 4; ++index) {
        std::thread thread([] {
            for (;;)
                pause();
        });
        parked.push_back(thread.native_handle());
        thread.detach();
    }
    struct sigaction action { };
    action.sa_handler = countAppStopSignal;
    // Installed after capture's set-up, without SA_SIGINFO and without passing the signal on.
    sigaction(EMBThreadSuspensionSignal(), &action, nullptr);
    // Recording an exception makes the kit stop and walk every thread. The parent expects at least
    // five of them, each with a stack.
    EMBExceptionRecord(
        EMBExceptionType::Cpp, "std::runtime_error", "captured while the app's is in", {}, false);
    struct sigaction after { };
    sigaction(EMBThreadSuspensionSignal(), nullptr, &after);
    say(std::string("after the capture the handler is ")
        + (after.sa_handler == countAppStopSignal ? "the app's" : "another"));
    // Once the capture is over, a stop signal sent to a parked thread must reach the app's
    // handler, which makes the count 1. pause then returns, and the thread loops back into it.
    pthread_kill(parked.front(), EMBThreadSuspensionSignal());
    auto limit = std::chrono::steady_clock::now() + testing::kCaptureChildLimit;
    while (g_appStopSignals.load() == 0 && std::chrono::steady_clock::now() < limit)
        usleep(1000);
    say("the app's own signals that reached it: " + std::to_string(g_appStopSignals.load()));
    std::exit(0);
});

class EMBThreadSignalStacksRequestTest : public ::testing::Test {
protected:
    std::unique_ptr<::testing::ChildProcess> start(const std::string& scenario)
    {
        return testing::startCaptureChild(scenario, m_folder.path());
    }

    ::testing::TemporaryDirectory m_folder;
};

TEST_F(EMBThreadSignalStacksRequestTest, TheFaultHandlersAreInBeforeRunningThreadsAreAskedForStacks)
{
    auto child = start("starting-thread");
    EXPECT_EQ(testing::scenarioOutput(*child),
        "fault handlers when the running threads were asked: in place\nits signal stack: "
            + std::to_string(kEMBThreadSignalStackSize) + "\n");
    EXPECT_EQ(child->wait(testing::kCaptureChildLimit), 0);
}

TEST_F(EMBThreadSignalStacksRequestTest, RestartableCallsTheRequestInterruptsGoOn)
{
    auto child = start("restartable-calls");
    EXPECT_EQ(testing::scenarioOutput(*child), "read: went on (1)\nsem_wait: went on (0)\n");
    EXPECT_EQ(child->wait(testing::kCaptureChildLimit), 0);
}

TEST_F(EMBThreadSignalStacksRequestTest, TheAppsOwnSignalsReachItsHandlerAndUninstallPutsItBack)
{
    auto child = start("app-request-signal");
    EXPECT_EQ(testing::scenarioOutput(*child),
        "the app's handler saw the kit's requests: 0\n"
        "the app's own reached it: 4\n"
        "the parked thread's stack: "
            + std::to_string(kEMBThreadSignalStackSize)
            + "\n"
              "after uninstall the handler is the app's\n");
    EXPECT_EQ(child->wait(testing::kCaptureChildLimit), 0);

    auto unhandled = start("app-request-signal-default");
    EXPECT_EQ(unhandled->deathSignal(testing::kCaptureChildLimit), EMBThreadSignalStacksSignal())
        << "the default action, as without the kit";
}

TEST_F(EMBThreadSignalStacksRequestTest, ACaptureStopsThreadsWithItsOwnHandlerAndPutsBackTheAppsOwn)
{
    auto child = start("app-stop-handler");
    EXPECT_EQ(testing::scenarioOutput(*child),
        "after the capture the handler is the app's\nthe app's own signals that reached it: 1\n");
    EXPECT_EQ(child->wait(testing::kCaptureChildLimit), 0);

    // The exception recorded in the child is written to its own file, whose second record must
    // hold the threads.
    auto records = testing::readRecords(m_folder.path() / "exception.embrecord");
    ASSERT_GE(records.size(), 2u);
    ASSERT_TRUE(records[1].contains("threads"));
    const auto& threads = records[1]["threads"];
    EXPECT_GE(threads.size(), 5u);
    for (std::size_t index = 0; index < threads.size(); ++index)
        EXPECT_FALSE(threads[index]["stacktrace"].empty()) << "thread " << index << " stopped and was walked";
}

}
}
