/*
 * Checks that each of the kit's two real-time signals acts for the app as if the kit were absent.
 * For each kit signal, app disposition, flag and install time, a registered scenario runs in two
 * children: one with capture set up through CaptureChild.DISABLED_Run, and one through
 * EMBBorrowedSignalKitChild.DISABLED_RunWithoutCapture, which runs the same beforeSetUp and run
 * steps with no set-up. Each child prints what it sees with say(). The parent compares the lines
 * that are not the kit's and how each child ended, then checks the kit's lines and the exception
 * record's threads to show the kit's requests still worked. A second scenario floods the
 * stack-request signal at a thread with its own alternate stack during set-up and counts
 * deliveries that ran off that stack.
 */
#include "kit/crash/capture/EMBContext.h"
#include "kit/crash/capture/EMBException.h"
#include "kit/crash/capture/EMBThreadSignalStacks.h"
#include "kit/crash/capture/EMBThreadSuspension.h"
#include "kit/crash/capture/tests/AppSignalProbes.h"
#include "kit/crash/capture/tests/CaptureChild.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// The two real-time signals the kit uses (stack requests at set-up, thread stopping during a capture) are
// the app's own, flag for flag: a program with an action of its own for one of them, installed before or
// after set-up, behaves with capture set up as it does without, and the kit's requests still do their work.
// The child's side, then the parent's.

namespace kit {
namespace {

using testing::AppDisposition;
using testing::say;

// Which kit signal a case takes over; numberOf maps it to the number the kit reports.
enum class KitSignal { StackRequests, Stopping };
// BeforeSetUp installs the app's action in beforeSetUp, before EMBContextInitialize; AfterSetUp
// installs it at the start of run.
enum class AppInstalled { BeforeSetUp, AfterSetUp };

// One scenario. Both children rebuild the same case from its name, so kitCaseName must differ for
// every case.
struct KitSignalCase {
    KitSignal kit;
    AppDisposition disposition;
    unsigned flag;
    AppInstalled installed;
};

std::string kitSignalName(KitSignal kit)
{
    return kit == KitSignal::StackRequests ? "stacks" : "stopping";
}

std::string kitCaseName(const KitSignalCase& tried)
{
    // Example: { Stopping, Ignore, SA_RESTART, AfterSetUp } gives
    // "kit-signal-stopping-ignore-SA_RESTART-after".
    return "kit-signal-" + kitSignalName(tried.kit) + "-" + testing::appDispositionName(tried.disposition)
        + "-" + testing::appFlagName(tried.flag)
        + (tried.installed == AppInstalled::BeforeSetUp ? "-before" : "-after");
}

std::vector<KitSignalCase> kitCasesOf(KitSignal kit, AppDisposition disposition)
{
    // Five flags times two install times gives ten cases per signal and disposition. Registration
    // and the parent's runs build them in the same order.
    std::vector<KitSignalCase> cases;
    for (unsigned flag : testing::kAppSignalFlags) {
        for (AppInstalled installed : { AppInstalled::BeforeSetUp, AppInstalled::AfterSetUp })
            cases.push_back({ kit, disposition, flag, installed });
    }
    return cases;
}

int numberOf(KitSignal kit)
{
    // The numbers come from the kit itself, so the test follows whatever signals it picks.
    return kit == KitSignal::StackRequests ? EMBThreadSignalStacksSignal() : EMBThreadSuspensionSignal();
}

// The child's side.

// A thread started before set-up, parked until asked what signal stack it has.
std::atomic<bool> g_earlyMayEnd { false };
// Written by the early thread and read only after join, so no atomic is needed.
std::string g_earlyStack;
std::thread* g_earlyThread = nullptr;

void startEarlyThread()
{
    // Started in beforeSetUp, so the thread exists before the kit sets up. It reads its alternate
    // stack only after set-up, which shows whether the kit's stack request reached a thread that
    // was already running.
    g_earlyThread = new std::thread([] {
        while (!g_earlyMayEnd)
            usleep(1000);
        stack_t current {};
        sigaltstack(nullptr, &current);
        // SS_DISABLE means no alternate stack; otherwise the size, which the parent expects to
        // equal kEMBThreadSignalStackSize.
        g_earlyStack = (current.ss_flags & SS_DISABLE) != 0 ? "none" : std::to_string(current.ss_size);
    });
}

void runKitSignalCase(const KitSignalCase& tried)
{
    int signal = numberOf(tried.kit);
    if (tried.installed == AppInstalled::AfterSetUp)
        testing::installAppAction(signal, tried.disposition, tried.flag);
    // Only the child with capture runs this. Its lines carry the "kit: " prefix so that
    // splitKitLines can take them out before the two outputs are compared.
    if (EMBContextIsInitialized()) {
        g_earlyMayEnd = true;
        g_earlyThread->join();
        say("kit: the early thread's signal stack: " + g_earlyStack);
        // The parent reads the exception this records from exception.embrecord and expects a stack
        // trace for every thread in it.
        EMBExceptionRecord(
            EMBExceptionType::Cpp, "std::runtime_error", "captured beside the app's", {}, false);
        say("kit: captured");
    }
    say("action: " + testing::describeAction(signal));
    // The same probe for a read, then a poll. Each line also lists the app handler calls that
    // began during it, counted from the appCallsSoFar taken just before.
    for (bool polls : { false, true }) {
        int calls = testing::appCallsSoFar();
        std::string outcome = testing::signalBlockedCall(signal, polls);
        say(std::string(polls ? "poll: " : "read: ") + outcome + testing::describeAppCalls(calls));
    }
    int calls = testing::appCallsSoFar();
    testing::queueNestedSignal(signal);
    say("queued:" + testing::describeAppCalls(calls));
    say("action at the end: " + testing::describeAction(signal));
    // Exits with status 0, so the parent compares how the two children ended as well as what they
    // said.
    std::exit(0);
}

struct KitSignalRegistrations {
    // Runs at static initialization, before main, so both child entry points find every case by
    // name: 2 signals × 3 dispositions × 10 cases gives 60 scenarios.
    KitSignalRegistrations()
    {
        for (KitSignal kit : { KitSignal::StackRequests, KitSignal::Stopping }) {
            for (AppDisposition disposition :
                { AppDisposition::Default, AppDisposition::Ignore, AppDisposition::Handler }) {
                for (const KitSignalCase& tried : kitCasesOf(kit, disposition)) {
                    testing::CaptureScenarioRegistration(
                        kitCaseName(tried), [tried] { runKitSignalCase(tried); },
                        [tried] {
                            startEarlyThread();
                            if (tried.installed == AppInstalled::BeforeSetUp)
                                testing::installAppAction(numberOf(tried.kit), tried.disposition, tried.flag);
                        });
                }
            }
        }
    }
};

const KitSignalRegistrations g_kitSignalRegistrations;

// A thread of the app's with an alternate stack of its own takes the stack-request signal, which the app
// handles on that stack (SA_ONSTACK), again and again while the kit sets up: each delivery, also those that
// come while the kit holds the signal, runs on the stack the app asked for.

std::atomic<bool> g_stormEnds { false };
// Handled deliveries, and those whose handler frame lay outside g_stormStack.
std::atomic<int> g_stormDeliveries { 0 };
std::atomic<int> g_stormOffStack { 0 };
stack_t g_stormStack {};
std::thread* g_stormTaker = nullptr;
std::thread* g_stormSender = nullptr;

void onStormSignal(int, siginfo_t*, void*)
{
    // The address of a local marks where the handler is running. Outside [ss_sp, ss_sp + ss_size)
    // means it ran off the stack the app asked for. Only atomics are updated.
    volatile char here = 0;
    auto* address = const_cast<char*>(&here);
    auto* bottom = static_cast<char*>(g_stormStack.ss_sp);
    if (address < bottom || address >= bottom + g_stormStack.ss_size)
        g_stormOffStack.fetch_add(1);
    g_stormDeliveries.fetch_add(1);
}

void startStorm()
{
    // This is the scenario's beforeSetUp, so the app's SA_ONSTACK handler is in place before the
    // kit sets up and meets it.
    struct sigaction action { };
    action.sa_sigaction = onStormSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(EMBThreadSignalStacksSignal(), &action, nullptr);
    // taking lives on this function's stack and is captured by reference. The wait below holds the
    // function until the taker has set it.
    std::atomic<bool> taking { false };
    g_stormTaker = new std::thread([&taking] {
        // Set on the taker thread itself, since an alternate signal stack belongs to the thread
        // that calls sigaltstack.
        g_stormStack.ss_size = 64 * 1024;
        g_stormStack.ss_sp = new char[g_stormStack.ss_size];
        sigaltstack(&g_stormStack, nullptr);
        taking = true;
        while (!g_stormEnds)
            usleep(100);
    });
    while (!taking)
        usleep(100);
    // One delivery at a time, each sent once the one before has been handled.
    g_stormSender = new std::thread([taker = g_stormTaker->native_handle()] {
        while (!g_stormEnds) {
            int before = g_stormDeliveries;
            // pthread_sigqueue sends to the taker alone. Waiting for the count to move before the
            // next send keeps at most one delivery pending.
            pthread_sigqueue(taker, EMBThreadSignalStacksSignal(), sigval {});
            // Checking g_stormEnds as well lets the sender leave even when its last delivery has
            // not been handled.
            while (g_stormDeliveries == before && !g_stormEnds)
                sched_yield();
        }
    });
}

const testing::CaptureScenarioRegistration g_stormScenario(
    "kit-signal-stacks-storm",
    [] {
        // Deliveries began in beforeSetUp and so ran while the kit set up. run waits for 100
        // handled deliveries, then stops both threads.
        while (g_stormDeliveries < 100)
            usleep(100);
        g_stormEnds = true;
        g_stormSender->join();
        g_stormTaker->join();
        say("off the app's stack: " + std::to_string(g_stormOffStack.load()));
        std::exit(0);
    },
    startStorm);

constexpr const char* kKitSignalCaseVariable { "ZORVIK_KIT_SIGNAL_CASE" };

// The same program without capture: the scenario's own steps, set-up left out.
TEST(EMBBorrowedSignalKitChild, DISABLED_RunWithoutCapture)
{
    // Looks the case up in the same registry. beforeSetUp is called without a check, and every
    // registration in this file gives one.
    const char* name = std::getenv(kKitSignalCaseVariable);
    ASSERT_NE(name, nullptr);
    auto scenario = testing::captureScenarios().find(name);
    ASSERT_NE(scenario, testing::captureScenarios().end()) << name;
    scenario->second.beforeSetUp();
    scenario->second.run();
}

// The parent's side.

using KitSignalParam = std::pair<KitSignal, AppDisposition>;

class EMBBorrowedSignalKitTest : public ::testing::TestWithParam<KitSignalParam> { };

TEST_P(EMBBorrowedSignalKitTest, TheAppsActionBehavesAsWithoutTheKitAndTheKitsRequestsStillWork)
{
    auto [kit, disposition] = GetParam();
    struct Run {
        std::string name;
        std::unique_ptr<::testing::TemporaryDirectory> folder;
        std::unique_ptr<::testing::ChildProcess> withKit;
        std::unique_ptr<::testing::ChildProcess> without;
    };
    // Every child starts before any is read, so the ten cases' twenty children run side by side
    // rather than one after another.
    std::vector<Run> runs;
    for (const KitSignalCase& tried : kitCasesOf(kit, disposition)) {
        // Each case gets its own report directory, kept alive in its Run until its records have
        // been read.
        Run run { kitCaseName(tried), std::make_unique<::testing::TemporaryDirectory>(), nullptr, nullptr };
        run.withKit = testing::startCaptureChild(run.name, run.folder->path());
        run.without = std::make_unique<::testing::ChildProcess>(
            testing::crashChildCommand("EMBBorrowedSignalKitChild.DISABLED_RunWithoutCapture",
                { std::string(kKitSignalCaseVariable) + "=" + run.name }));
        runs.push_back(std::move(run));
    }
    for (Run& run : runs) {
        SCOPED_TRACE(run.name);
        // Only the child with capture says the "kit: " lines. Once splitKitLines takes them out,
        // the rest must match the other child's output line for line.
        auto [kitLines, withKit] = testing::splitKitLines(testing::scenarioOutput(*run.withKit));
        std::string without = testing::scenarioOutput(*run.without);
        // If both children failed early with no output, the equality below would still pass; this
        // catches that.
        EXPECT_FALSE(without.empty());
        EXPECT_EQ(withKit, without);
        // Compares "exit N" or "signal N". A default action that ends the process must end both
        // children the same way.
        EXPECT_EQ(testing::childEnd(*run.withKit), testing::childEnd(*run.without));

        // The kit's own requests met the app's action and still did their work.
        EXPECT_EQ(kitLines,
            "kit: the early thread's signal stack: " + std::to_string(kEMBThreadSignalStackSize)
                + "\nkit: captured\n");
        // The second record must hold the threads. thread_names may appear in any record; the last
        // one found is kept, and its entry at an index names the thread at that index in the
        // failure message.
        auto records = testing::readRecords(run.folder->path() / "exception.embrecord");
        ASSERT_GE(records.size(), 2u);
        ASSERT_TRUE(records[1].contains("threads"));
        const auto& threads = records[1]["threads"];
        nlohmann::json names;
        for (const auto& record : records)
            names = record.contains("thread_names") ? record["thread_names"] : names;
        for (std::size_t index = 0; index < threads.size(); ++index) {
            EXPECT_FALSE(threads[index]["stacktrace"].empty())
                << "every thread stopped and was walked; not " << names[index] << ", "
                << threads[index]["registers"].size() << " registers";
        }
    }
}

TEST(EMBBorrowedSignalKit, TheAppsHandlerRunsOnTheStackItAskedForWhileTheKitSetsUp)
{
    const std::string name = "kit-signal-stacks-storm";
    // Three rounds, because whether deliveries land while the kit sets up depends on timing.
    for (int round = 0; round < 3; ++round) {
        ::testing::TemporaryDirectory folder;
        auto withKit = testing::startCaptureChild(name, folder.path());
        auto without = std::make_unique<::testing::ChildProcess>(testing::crashChildCommand(
            "EMBBorrowedSignalKitChild.DISABLED_RunWithoutCapture",
            { std::string(kKitSignalCaseVariable) + "=" + name }));
        // Zero is expected from both children. The one without the kit shows that the probe itself
        // finds the app's stack.
        std::string expected = "off the app's stack: 0\n";
        EXPECT_EQ(testing::scenarioOutput(*without), expected);
        EXPECT_EQ(testing::scenarioOutput(*withKit), expected);
        EXPECT_EQ(testing::childEnd(*withKit), "exit 0");
    }
}

std::string kitSignalParamName(const ::testing::TestParamInfo<KitSignalParam>& info)
{
    // gtest allows only letters, digits and underscores in parameter names; this gives, for
    // example, "stacks_handler".
    return kitSignalName(info.param.first) + "_" + testing::appDispositionName(info.param.second);
}

// Lets gtest print a parameter readably in failure messages instead of dumping its bytes.
void PrintTo(const KitSignalParam& param, std::ostream* out)
{
    *out << kitSignalName(param.first) << " " << testing::appDispositionName(param.second);
}

INSTANTIATE_TEST_SUITE_P(SignalsAndDispositions, EMBBorrowedSignalKitTest,
    ::testing::Values(KitSignalParam { KitSignal::StackRequests, AppDisposition::Default },
        KitSignalParam { KitSignal::StackRequests, AppDisposition::Ignore },
        KitSignalParam { KitSignal::StackRequests, AppDisposition::Handler },
        KitSignalParam { KitSignal::Stopping, AppDisposition::Default },
        KitSignalParam { KitSignal::Stopping, AppDisposition::Ignore },
        KitSignalParam { KitSignal::Stopping, AppDisposition::Handler }),
    kitSignalParamName);

}
}
