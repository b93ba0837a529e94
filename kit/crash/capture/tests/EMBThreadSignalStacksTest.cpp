/*
 * Checks the alternate signal stack the kit gives each thread: its size, the guard page below it,
 * that it is freed when the thread ends, and that a thread's own stack is left in place. Also
 * checks reports of stack overflows on a standard thread, on threads the C library starts for
 * timer and message-queue notifications, and on one of fifty parked threads. Scenarios register a
 * body and, optionally, a set-up part that runs before capture. The parent tests either compare
 * the lines printed or read signal.embrecord from a child that died by SIGSEGV.
 */
#include "kit/crash/capture/EMBThreadSignalStacks.h"

#include "kit/crash/capture/tests/CaptureChild.h"
#include "kit/crash/capture/tests/EMBSignalScenarios.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mqueue.h>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace kit {
namespace {

using testing::CaptureScenarioRegistration;
using testing::readRecords;
using testing::say;

// The child's side.

// What a thread's alternate signal stack is: "none", or its size and whether the page below it is a guard.
std::string describeStack()
{
    stack_t current {};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) != 0)
        return "none";
    // The page just below the stack: with ss_sp 0x7f0000011000 and 4096-byte pages, below is
    // 0x7f0000010000.
    auto below = reinterpret_cast<std::uintptr_t>(current.ss_sp) - std::uintptr_t(sysconf(_SC_PAGESIZE));
    std::ifstream maps("/proc/self/maps");
    bool guarded = false;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::string permissions;
        // Each maps line begins "start-end perms", with start and end in hexadecimal. The dash is
        // read into a char and dropped.
        fields >> std::hex >> start >> dash >> end >> permissions;
        // The page is a guard when it lies inside a mapping whose permissions start with "---",
        // meaning no read, write or execute.
        guarded = guarded || (below >= start && below < end && permissions.starts_with("---"));
    }
    return std::to_string(current.ss_size) + (guarded ? " guarded" : " unguarded");
}

bool mapped(const void* address)
{
    auto page = reinterpret_cast<std::uintptr_t>(address) & ~std::uintptr_t(sysconf(_SC_PAGESIZE) - 1);
    // Rounds the address down to its page. msync fails on a page that is not mapped, so failure
    // means the stack was unmapped.
    return msync(reinterpret_cast<void*>(page), 1, MS_ASYNC) == 0;
}

void* stackOfThisThread()
{
    stack_t current {};
    sigaltstack(nullptr, &current);
    // ss_sp is answered even when the stack is disabled, so the caller can test that address after
    // the thread has ended.
    return current.ss_sp;
}

// A thread started before capture, parked until told to describe its stack and end.
struct EarlyThread {
    std::atomic<bool> go { false };
    // go is declared before thread, so it is initialised before the thread starts and reads it.
    std::thread thread { [this] {
        while (!go.load())
            usleep(1000);
        say("running before capture: " + describeStack());
    } };
};
EarlyThread* g_early = nullptr;

const CaptureScenarioRegistration stacks(
    "thread-stacks",
    [] {
        g_early->go = true;
        g_early->thread.join();
        void* ownStack = nullptr;
        std::thread([&] {
            say("started after capture: " + describeStack());
            // The address is read after the join, once this thread's stack should already be
            // freed.
            ownStack = stackOfThisThread();
        }).join();
        say(std::string("a new thread's stack at its end: ") + (mapped(ownStack) ? "kept" : "freed"));

        // A thread that puts its own stack in place keeps it to its very end (a key's destructor runs last).
        static std::vector<char> chosen(64 * 1024);
        // Static so the capture-less destructor lambda can reach it. The destructor sees whether
        // the stack the thread set is still in place at exit.
        static std::atomic<bool> keptToTheEnd { false };
        pthread_key_t key {};
        pthread_key_create(&key, [](void*) {
            stack_t current {};
            sigaltstack(nullptr, &current);
            keptToTheEnd = current.ss_sp == chosen.data() && (current.ss_flags & SS_DISABLE) == 0;
        });
        std::thread([key] {
            stack_t own {};
            own.ss_sp = chosen.data();
            own.ss_size = chosen.size();
            sigaltstack(&own, nullptr);
            // A non-null value is needed, because the key's destructor runs at thread exit only
            // for threads that set one.
            pthread_setspecific(key, &chosen);
        }).join();
        say(std::string("a thread's own stack: ") + (keptToTheEnd ? "kept" : "taken"));
        std::exit(0);
    },
    [] { g_early = new EarlyThread; });

// A plain thread of the standard library that overflows its stack.
const CaptureScenarioRegistration overflowThread("overflow-thread", [] {
    std::thread([] {
        // The name lets the parent find this thread in the report's thread names. overflow never
        // returns, so exit is never reached.
        pthread_setname_np(pthread_self(), "overflowing");
        std::exit(testing::overflow(0));
    }).join();
});

// A callback the C library runs on a thread of its own (SIGEV_THREAD), past pthread_create, that overflows.
void overflowInCallback(sigval)
{
    pthread_setname_np(pthread_self(), "notified");
    std::exit(testing::overflow(0));
}

sigevent overflowingNotification()
{
    sigevent event {};
    // With SIGEV_THREAD, the C library calls the function on a thread of its own, which the
    // program did not start through pthread_create itself.
    event.sigev_notify = SIGEV_THREAD;
    event.sigev_notify_function = overflowInCallback;
    return event;
}

const CaptureScenarioRegistration timerOverflow("timer-overflow", [] {
    sigevent event = overflowingNotification();
    timer_t timer {};
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
        std::_Exit(2);
    itimerspec once {};
    // A one-shot of 1 ms: the interval stays zero, so the timer fires once.
    once.it_value.tv_nsec = 1'000'000;
    timer_settime(timer, 0, &once, nullptr);
    for (;;)
        pause();
});

const CaptureScenarioRegistration queueOverflow("queue-overflow", [] {
    // The process id in the name keeps children that run at the same time from sharing a queue.
    std::string name = "/zorvik-stacks-" + std::to_string(getpid());
    mqd_t queue = mq_open(name.c_str(), O_CREAT | O_RDWR, 0600, nullptr);
    // Unlinked at once, the queue lives on through its descriptor and leaves no name behind.
    mq_unlink(name.c_str());
    sigevent event = overflowingNotification();
    // The notification fires when a message arrives in the empty queue, starting the overflowing
    // callback on a library thread.
    if (queue == mqd_t(-1) || mq_notify(queue, &event) != 0 || mq_send(queue, "!", 1, 0) != 0)
        std::_Exit(2);
    for (;;)
        pause();
});

// Fifty threads, half started before capture and half after, all parked; the one named by the scenario
// ("many-threads-early": the tenth, started before; "many-threads-late": the fortieth) overflows.
constexpr int kManyThreads { 50 };
// -1 names no thread, so every thread stays parked until one index is set.
std::atomic<int> g_overflowing { -1 };
std::vector<std::thread>* g_many = nullptr;

void startManyThreads(int from, int to)
{
    for (int index = from; index < to; ++index) {
        g_many->emplace_back([index] {
            pthread_setname_np(pthread_self(), ("t" + std::to_string(index)).c_str());
            // Each thread polls until its own index is chosen, then overflows, so exactly one
            // thread faults.
            while (g_overflowing.load() != index)
                usleep(1000);
            std::exit(testing::overflow(0));
        });
    }
}

void overflowOneOfMany(int which)
{
    // The second half, indices 25 to 49, starts in the scenario's body, after capture was set up.
    startManyThreads(kManyThreads / 2, kManyThreads);
    g_overflowing = which;
    for (;;)
        pause();
}

void startEarlyHalf()
{
    g_many = new std::vector<std::thread>;
    // Indices 0 to 24 start in the set-up part, before capture.
    startManyThreads(0, kManyThreads / 2);
}

const CaptureScenarioRegistration manyEarly(
    "many-threads-early", [] { overflowOneOfMany(10); }, startEarlyHalf);
const CaptureScenarioRegistration manyLate(
    "many-threads-late", [] { overflowOneOfMany(40); }, startEarlyHalf);

// The parent's side.

class EMBThreadSignalStacksTest : public ::testing::Test {
protected:
    std::vector<nlohmann::json> crash(const std::string& scenario)
    {
        auto child = testing::startCaptureChild(scenario, m_folder.path());
        EXPECT_EQ(child->deathSignal(testing::kCaptureChildLimit), SIGSEGV) << scenario;
        return readRecords(m_folder.path() / "signal.embrecord");
    }

    // The name of the crashed thread in the report's thread names, and its frames.
    static std::pair<std::string, nlohmann::json> crashedThread(const std::vector<nlohmann::json>& records)
    {
        // The crashed thread's index in "threads" also indexes "thread_names". With no crashed
        // thread, or no names, an empty name and null frames come back.
        for (const auto& record : records) {
            if (!record.contains("threads"))
                continue;
            const auto& threads = record["threads"];
            for (std::size_t index = 0; index < threads.size(); ++index) {
                if (!threads[index].value("crashed", false))
                    continue;
                for (const auto& names : records) {
                    if (names.contains("thread_names"))
                        return { names["thread_names"][index], threads[index]["stacktrace"] };
                }
            }
        }
        return {};
    }

    ::testing::TemporaryDirectory m_folder;
};

TEST_F(EMBThreadSignalStacksTest, EveryThreadHasAGuardedStackForItsLifeAndKeepsItsOwn)
{
    auto child = testing::startCaptureChild("thread-stacks", m_folder.path());
    std::string size = std::to_string(kEMBThreadSignalStackSize);
    EXPECT_EQ(testing::scenarioOutput(*child),
        "running before capture: " + size + " guarded\n" + "started after capture: " + size + " guarded\n"
            + "a new thread's stack at its end: freed\n" + "a thread's own stack: kept\n");
    EXPECT_EQ(child->wait(testing::kCaptureChildLimit), 0);
}

TEST_F(EMBThreadSignalStacksTest, AStandardThreadThatOverflowsIsReportedWithTheFramesGdbNames)
{
    auto records = crash("overflow-thread");
    ASSERT_FALSE(records.empty());
    ASSERT_TRUE(records.front().contains("signal")) << "no signal record";
    EXPECT_EQ(records.front()["signal"]["number"], SIGSEGV);
    auto [name, stack] = crashedThread(records);
    EXPECT_EQ(name, "overflowing");
    ASSERT_TRUE(stack.is_array());

    // gdb names the top frames in the program (a return address looked up inside its call).
    std::string program = std::filesystem::read_symlink("/proc/self/exe");
    // -batch runs the -ex commands and exits, and -nx skips any init file, so the output holds
    // only the symbol answers.
    std::vector<std::string> arguments { "/usr/bin/gdb", "-batch", "-nx", program };
    for (std::size_t index = 0; index < stack.size() && index < 8; ++index) {
        std::uint64_t offset = 0;
        ASSERT_EQ(testing::imageHolding(m_folder.path(), stack[index], &offset), program) << index;
        std::ostringstream command;
        // Frames after the first are return addresses that point just past a call, so one is taken
        // away to land inside the calling function. Frame 0 is the faulting instruction itself.
        command << "info symbol 0x" << std::hex << offset - (index > 0 ? 1 : 0);
        arguments.insert(arguments.end(), { "-ex", command.str() });
    }
    // Checked after the loop, which stops early on a shorter stack, so fewer than eight frames
    // fail here.
    ASSERT_GE(stack.size(), 8u);
    std::istringstream lines(::testing::ChildProcess(arguments).readAll(std::chrono::seconds(60)));
    int named = 0;
    for (std::string line; std::getline(lines, line);) {
        // Every frame among the top eight lies in the recursion of overflow. gdb prints one line
        // per query.
        EXPECT_TRUE(line.starts_with("kit::testing::overflow(int) + ")) << line;
        ++named;
    }
    EXPECT_EQ(named, 8);
}

TEST_F(EMBThreadSignalStacksTest, AnOverflowInACallbackOnAThreadOfTheCLibrarysIsReported)
{
    for (const char* scenario : { "timer-overflow", "queue-overflow" }) {
        SCOPED_TRACE(scenario);
        std::filesystem::remove(m_folder.path() / "signal.embrecord");
        auto records = crash(scenario);
        ASSERT_FALSE(records.empty()) << "no report";
        EXPECT_EQ(records.front()["signal"]["number"], SIGSEGV);
        auto [name, stack] = crashedThread(records);
        EXPECT_EQ(name, "notified");
        EXPECT_FALSE(stack.empty());
    }
}

TEST_F(EMBThreadSignalStacksTest, AnOverflowAmongFiftyThreadsStartedBeforeAndAfterCaptureIsReported)
{
    struct Case {
        const char* scenario;
        const char* crashed;
    };
    for (auto [scenario, crashed] :
        { Case { "many-threads-early", "t10" }, Case { "many-threads-late", "t40" } }) {
        SCOPED_TRACE(scenario);
        std::filesystem::remove(m_folder.path() / "signal.embrecord");
        auto records = crash(scenario);
        ASSERT_GE(records.size(), 2u);
        EXPECT_TRUE(records.front().contains("signal"));
        auto [name, stack] = crashedThread(records);
        EXPECT_EQ(name, crashed);
        const auto& threads = records[1]["threads"];
        // More than fifty, because the fifty parked threads are joined by the main thread and
        // others.
        EXPECT_GT(threads.size(), std::size_t(kManyThreads));
        for (const auto& thread : threads)
            EXPECT_FALSE(thread["stacktrace"].empty()) << "every thread answered and was walked";
    }
}

}
}
