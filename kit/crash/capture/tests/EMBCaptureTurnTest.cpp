#include "kit/crash/capture/EMBCaptureTurn.h"

#include "kit/crash/capture/tests/CaptureChild.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Captures another fault cannot cut: an app's own signal handler that faults while a capture runs on its
// thread, a capture that faults itself, and an exception and an abort of two threads in either order.

namespace kit {
namespace {

using testing::CaptureScenarioRegistration;
using testing::readRecords;
using testing::startCaptureChild;

// The child's side.

// Paths of the two fatal record files of the child's report folder, set before anything can fault.
char g_turnSignalRecord[4096];
char g_turnExceptionRecord[4096];

void rememberRecordPaths()
{
    std::string folder = testing::captureParameters().reportDirectory;
    std::snprintf(g_turnSignalRecord, sizeof g_turnSignalRecord, "%s/signal.embrecord", folder.c_str());
    std::snprintf(
        g_turnExceptionRecord, sizeof g_turnExceptionRecord, "%s/exception.embrecord", folder.c_str());
}

bool captureBegun()
{
    return access(g_turnSignalRecord, F_OK) == 0 || access(g_turnExceptionRecord, F_OK) == 0;
}

// Null, read at the write: no compiler turns the write into a trap of its own.
volatile int* volatile g_turnNowhere { nullptr };

// The undefined-behaviour checks stay away: the hardware is meant to see this write.
__attribute__((noipa, no_sanitize_undefined)) void writeThroughNull()
{
    *g_turnNowhere = 1;
}

template<typename Thrown> __attribute__((noinline)) void throwFromTurnTest(Thrown thrown)
{
    throw thrown;
}

// An app's own handler of an ordinary signal that faults once a capture has begun.
void faultOnceCapturing(int)
{
    if (captureBegun())
        writeThroughNull();
}

// The app's handler gets the signal on the calling thread every 100 µs from now on, by a timer: it comes
// wherever the thread then is, also inside a capture.
void interruptThisThreadOften()
{
    struct sigaction action { };
    action.sa_handler = faultOnceCapturing;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    sigevent event {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGUSR1;
    event._sigev_un._tid = gettid();
    timer_t timer {};
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
        std::_Exit(2);
    itimerspec often { { 0, 100'000 }, { 0, 100'000 } };
    timer_settime(timer, 0, &often, nullptr);
}

const CaptureScenarioRegistration handlerFaultsInSignalCapture("app-handler-faults-in-signal-capture", [] {
    rememberRecordPaths();
    interruptThisThreadOften();
    writeThroughNull();
});

const CaptureScenarioRegistration handlerFaultsInExceptionCapture(
    "app-handler-faults-in-exception-capture", [] {
        rememberRecordPaths();
        interruptThisThreadOften();
        throwFromTurnTest(std::runtime_error("interrupted while recorded"));
    });

// An app's crash callback that faults: the capturing thread faults inside its own capture.
class FaultingCallback : public EMBCrashCallbackTarget {
public:
    void deliverCrashDelegateCallback() override { writeThroughNull(); }
};

FaultingCallback g_faultingCallback;

void installFaultingCallback()
{
    testing::captureParameters().crashCallbackTarget = &g_faultingCallback;
}

const CaptureScenarioRegistration signalCaptureFaults(
    "signal-capture-faults", [] { writeThroughNull(); }, installFaultingCallback);
const CaptureScenarioRegistration exceptionCaptureFaults(
    "exception-capture-faults", [] { throwFromTurnTest(std::runtime_error("recorded, then faulted")); },
    installFaultingCallback);

// One thread aborts or faults; another throws once that capture has begun, and so waits for its turn. The
// first capture holds on a moment at its end (the app's crash callback), so that the exception's capture
// surely waits for the turn by then, and leaves a signal of the app's own pending: once the fault handler
// returns, and before a fault recurs, the app's handler of it keeps the process alive a while longer, time
// enough for a capture let in by a turn given up to begin.
std::atomic<bool> g_throwing { false };

void lingerAfterCapture(int)
{
    timespec linger { 0, 50'000'000 };
    nanosleep(&linger, nullptr);
}

class LingeringCallback : public EMBCrashCallbackTarget {
public:
    void deliverCrashDelegateCallback() override
    {
        timespec pause { 0, 1'000'000 };
        for (int waited = 0; waited < 1000 && !g_throwing.load(); ++waited)
            nanosleep(&pause, nullptr);
        timespec linger { 0, 20'000'000 };
        nanosleep(&linger, nullptr);
        syscall(SYS_tgkill, getpid(), gettid(), SIGUSR1);
    }
};

LingeringCallback g_lingeringCallback;

void installLingering()
{
    testing::captureParameters().crashCallbackTarget = &g_lingeringCallback;
    signal(SIGUSR1, lingerAfterCapture);
}

void throwOnceCaptureBegun()
{
    rememberRecordPaths();
    std::thread([] {
        while (!captureBegun()) { }
        g_throwing = true;
        throwFromTurnTest(std::runtime_error("thrown while another capture runs"));
    }).detach();
}

const CaptureScenarioRegistration throwWhileAborting(
    "throw-while-aborting",
    [] {
        throwOnceCaptureBegun();
        std::abort();
    },
    installLingering);
const CaptureScenarioRegistration throwWhileFaulting(
    "throw-while-faulting",
    [] {
        throwOnceCaptureBegun();
        writeThroughNull();
    },
    installLingering);

// The parent's side.

const std::vector<std::string> kWholeFaultPath { "threads", "runtime", "dispatch_queue_names", "thread_names",
    "process_stats", "storage" };

// The sections of a record file, in order, each as the first key of its line; a line that does not parse
// (a record cut short) reads as "(cut)".
std::vector<std::string> sectionsOf(const std::filesystem::path& file)
{
    std::vector<std::string> sections;
    std::ifstream input(file);
    std::string line;
    while (std::getline(input, line)) {
        auto record = nlohmann::json::parse(line, nullptr, false);
        sections.push_back(record.is_object() && !record.empty() ? record.begin().key() : "(cut)");
    }
    return sections;
}

std::vector<std::string> wholeRecord(const char* event)
{
    std::vector<std::string> whole { event };
    whole.insert(whole.end(), kWholeFaultPath.begin(), kWholeFaultPath.end());
    return whole;
}

std::string sdkLog(const std::filesystem::path& folder)
{
    std::ifstream log(folder / "sdk.log");
    return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
}

// One child of a scenario, in a folder of its own.
struct TurnRun {
    std::unique_ptr<::testing::TemporaryDirectory> folder {
        std::make_unique<::testing::TemporaryDirectory>()
    };
    std::unique_ptr<::testing::ChildProcess> child;
};

// Runs `scenario` `runs` times, a few children at once, and calls `check` with each run's folder and the
// signal its child died by.
template<typename Check> void runEach(const char* scenario, int runs, Check check)
{
    constexpr int kAtOnce = 4;
    for (int first = 0; first < runs; first += kAtOnce) {
        std::vector<TurnRun> batch(std::size_t(std::min(kAtOnce, runs - first)));
        for (TurnRun& run : batch)
            run.child = startCaptureChild(scenario, run.folder->path());
        for (std::size_t index = 0; index < batch.size(); ++index) {
            SCOPED_TRACE(std::string(scenario) + " run " + std::to_string(first + int(index)));
            int death = batch[index].child->deathSignal(testing::kCaptureChildLimit).value_or(0);
            check(batch[index].folder->path(), death);
        }
    }
}

TEST(EMBCaptureTurnTest, AnAppHandlerThatFaultsWhileACaptureRunsLeavesEveryRecordWhole)
{
    struct Case {
        const char* scenario;
        // The records the report holds: the capture the app's fault came during, and the one of that fault.
        std::vector<std::string> files;
    };
    const Case cases[] {
        { "app-handler-faults-in-signal-capture", { "signal.embrecord" } },
        { "app-handler-faults-in-exception-capture", { "exception.embrecord", "signal.embrecord" } },
    };
    for (const Case& c : cases) {
        runEach(c.scenario, 12, [&c](const std::filesystem::path& folder, int death) {
            EXPECT_EQ(death, SIGSEGV)
                << "the app handler's fault ends the process once the report is written";
            for (const std::string& name : c.files) {
                std::string event = name.substr(0, name.find('.'));
                EXPECT_EQ(sectionsOf(folder / name), wholeRecord(event.c_str())) << name;
            }
        });
    }
}

TEST(EMBCaptureTurnTest, ACaptureThatFaultsEndsTheProcessAtOnceWithWhatItWrote)
{
    struct Case {
        const char* scenario;
        const char* file;
    };
    for (const Case& c : { Case { "signal-capture-faults", "signal.embrecord" },
             Case { "exception-capture-faults", "exception.embrecord" } }) {
        runEach(c.scenario, 4, [&c](const std::filesystem::path& folder, int death) {
            EXPECT_EQ(death, SIGSEGV);
            std::string event = std::string(c.file).substr(0, std::string(c.file).find('.'));
            EXPECT_EQ(sectionsOf(folder / c.file), wholeRecord(event.c_str()));
            std::string log = sdkLog(folder);
            EXPECT_NE(
                log.find("aborting signal handler because crash has already occurred"), std::string::npos)
                << log;
            EXPECT_EQ(log.find("waiting for it"), std::string::npos)
                << "the capturing thread waited for itself";
            if (std::string(c.file) == "exception.embrecord") {
                EXPECT_FALSE(std::filesystem::exists(folder / "signal.embrecord"))
                    << "the fault inside the exception's capture begins no report of its own";
            }
        });
    }
}

TEST(EMBCaptureTurnTest, AnExceptionAndAnAbortInEitherOrderLeaveOnlyWholeRecords)
{
    runEach("abort-while-recording", 12, [](const std::filesystem::path& folder, int death) {
        EXPECT_EQ(death, SIGABRT);
        EXPECT_EQ(sectionsOf(folder / "exception.embrecord"), wholeRecord("exception"));
        EXPECT_EQ(sectionsOf(folder / "signal.embrecord"), wholeRecord("signal"));
    });
    struct Case {
        const char* scenario;
        int death;
    };
    for (const Case& c :
        { Case { "throw-while-aborting", SIGABRT }, Case { "throw-while-faulting", SIGSEGV } }) {
        runEach(c.scenario, 12, [&c](const std::filesystem::path& folder, int death) {
            EXPECT_EQ(death, c.death);
            EXPECT_EQ(sectionsOf(folder / "signal.embrecord"), wholeRecord("signal"));
            EXPECT_FALSE(std::filesystem::exists(folder / "exception.embrecord"))
                << "the first capture ends the process holding its turn: the exception's never begins";
        });
    }
}

}
}
