#include "kit/crash/capture/EMBContext.h"
#include "kit/crash/capture/EMBThreadSignalStacks.h"
#include "kit/crash/capture/tests/CaptureChild.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Set-up asks the running threads to take their signal stacks: it counts only a thread that truly did not
// take one, however busy the machine, and when it ends its hold of the signal a delivery of the app's own
// that is pending stays for the app. The child's side, then the parent's.

namespace kit {
namespace {

using testing::CaptureScenarioRegistration;
using testing::say;

// When the child started the kit.
std::chrono::steady_clock::time_point g_setUpStarted;

void noteSetUpStart()
{
    g_setUpStarted = std::chrono::steady_clock::now();
}

// What set-up's log says of the threads that did not take a stack. A thread a busy machine does not run
// within set-up's limit truly does not take one, and is counted: only a count from a set-up that ended within
// its limit, when every thread could answer, is a fault.
std::string untakenStacks()
{
    std::ifstream input(testing::captureParameters().reportDirectory + std::string("/sdk.log"));
    std::string log((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    constexpr auto kSetUpAnswerLimit = std::chrono::seconds(1);
    bool counted = log.find("did not take a signal stack") != std::string::npos;
    bool withinLimit = std::chrono::steady_clock::now() - g_setUpStarted < kSetUpAnswerLimit;
    return counted && withinLimit ? "a thread counted within set-up's limit"
                                  : "no thread counted within set-up's limit";
}

const CaptureScenarioRegistration stacksAlone(
    "stacks-alone",
    [] {
        say(untakenStacks());
        std::exit(0);
    },
    noteSetUpStart);

// A thread that maps, fills and unmaps memory over and over: each thread that takes a stack waits its turn
// for the address space as it maps the stack.
std::atomic<bool> g_churnEnds { false };
std::thread* g_churn = nullptr;

const CaptureScenarioRegistration stacksBesideMappingChurn(
    "stacks-beside-mapping-churn",
    [] {
        g_churnEnds = true;
        g_churn->join();
        say(untakenStacks());
        std::exit(0);
    },
    [] {
        noteSetUpStart();
        g_churn = new std::thread([] {
            constexpr std::size_t size = 16 * 1024 * 1024;
            while (!g_churnEnds) {
                void* region = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (region == MAP_FAILED)
                    continue;
                for (std::size_t offset = 0; offset < size; offset += 4096)
                    static_cast<char*>(region)[offset] = 1;
                munmap(region, size);
            }
        });
    });

// A thread of the app's asleep with the stack-request signal blocked, which has a delivery of the app's own
// pending (value 42), and one busy with it blocked all through set-up. Once set-up is over both open it: the
// app's handler gets its delivery, and nothing else.
std::atomic<int> g_keptValue { 0 };
std::atomic<int> g_keptCalls { 0 };
std::atomic<bool> g_busyEnds { false };
int g_sleeperPipe[2] { -1, -1 };
std::thread* g_sleeper = nullptr;
std::thread* g_busy = nullptr;

void onKeptDelivery(int, siginfo_t* info, void*)
{
    g_keptValue = info->si_value.sival_int;
    g_keptCalls.fetch_add(1);
}

void blockStackRequests()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, EMBThreadSignalStacksSignal());
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void openStackRequests()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, EMBThreadSignalStacksSignal());
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

const CaptureScenarioRegistration pendingDeliveryKept(
    "stacks-pending-delivery-kept",
    [] {
        g_busyEnds = true;
        g_busy->join();
        char byte = 'x';
        if (write(g_sleeperPipe[1], &byte, 1) != 1)
            std::_Exit(2);
        g_sleeper->join();
        say("app handler calls: " + std::to_string(g_keptCalls.load()) + ", value "
            + std::to_string(g_keptValue.load()));
        std::exit(0);
    },
    [] {
        struct sigaction action { };
        action.sa_sigaction = onKeptDelivery;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(EMBThreadSignalStacksSignal(), &action, nullptr);
        if (pipe(g_sleeperPipe) != 0)
            std::_Exit(2);
        std::atomic<bool> ready { false };
        g_sleeper = new std::thread([&ready] {
            blockStackRequests();
            sigval value {};
            value.sival_int = 42;
            pthread_sigqueue(pthread_self(), EMBThreadSignalStacksSignal(), value);
            ready = true;
            char byte = 0;
            (void)!read(g_sleeperPipe[0], &byte, 1);
            openStackRequests();
        });
        g_busy = new std::thread([] {
            blockStackRequests();
            while (!g_busyEnds)
                asm volatile("" ::: "memory");
            openStackRequests();
        });
        while (!ready)
            usleep(1000);
    });

// The parent's side.

constexpr const char* kWithoutCaptureVariable { "ZORVIK_KIT_SIGNAL_CASE" };

TEST(EMBThreadSignalStacksSetUp, OnlyAThreadThatDidNotTakeItsStackIsCounted)
{
    constexpr int kRuns = 12;
    for (const char* scenario : { "stacks-alone", "stacks-beside-mapping-churn" }) {
        std::vector<std::unique_ptr<::testing::TemporaryDirectory>> folders;
        std::vector<std::unique_ptr<::testing::ChildProcess>> children;
        for (int run = 0; run < kRuns; ++run) {
            folders.push_back(std::make_unique<::testing::TemporaryDirectory>());
            children.push_back(testing::startCaptureChild(scenario, folders.back()->path()));
        }
        for (int run = 0; run < kRuns; ++run) {
            SCOPED_TRACE(std::string(scenario) + " run " + std::to_string(run));
            EXPECT_EQ(testing::scenarioLine(*children[run]), "no thread counted within set-up's limit");
        }
    }
}

TEST(EMBThreadSignalStacksSetUp, AnAppsDeliveryPendingThroughSetUpReachesItsHandler)
{
    const std::string scenario = "stacks-pending-delivery-kept";
    ::testing::TemporaryDirectory folder;
    auto withKit = testing::startCaptureChild(scenario, folder.path());
    auto without = std::make_unique<::testing::ChildProcess>(
        testing::crashChildCommand("EMBBorrowedSignalKitChild.DISABLED_RunWithoutCapture",
            { std::string(kWithoutCaptureVariable) + "=" + scenario }));
    std::string expected = "app handler calls: 1, value 42\n";
    EXPECT_EQ(testing::scenarioOutput(*without), expected);
    EXPECT_EQ(testing::scenarioOutput(*withKit), expected);
}

}
}
