/*
 * Runs the exception capture in child processes and checks what it writes. Each
 * CaptureScenarioRegistration names a child-side scenario, optionally with a setup function that
 * runs before capture starts. The parent-side tests start that scenario with startCaptureChild and
 * read the records it writes into the temporary folder. Uncaught C++ and Objective-C exceptions
 * must produce exception.embrecord with the event followed by the whole fault path, and their
 * abort must also write signal.embrecord. Other tests cover two captures racing, a terminate that
 * finds the handler restored, custom exceptions rotating between two files, frame writing,
 * demangling and the call stack that NamedException keeps.
 */
#include "kit/crash/capture/EMBException.h"

#include "kit/crash/capture/EMBCaptureTurn.h"
#include "kit/crash/capture/EMBDemangle.h"
#include "kit/crash/capture/tests/CaptureChild.h"
#include "platform/foundation/Exception.h"
#include "testing/AllocationTrap.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kit {
namespace {

using namespace std::chrono_literals;
using testing::CaptureScenarioRegistration;
using testing::readRecords;
using testing::startCaptureChild;
using testing::textFromHex;

// The child's side. The program's own terminate handler, installed before capture, runs after the exception
// is recorded: from its abort on, the allocation trap is armed, so the SIGABRT record is written heap-free.
[[noreturn]] void armAndAbort()
{
    ::testing::AllocationTrap::arm();
    std::abort();
}

void installArmingHandler()
{
    // Given as the setup function of the throwing scenarios, so armAndAbort is the handler in
    // place before capture starts.
    std::set_terminate(armAndAbort);
}

// A frame of its own for the throw; the deduced type is what the record names, so 42 is thrown as
// int.
template<typename Thrown>
__attribute__((noinline)) void throwUncaught(Thrown thrown)
{
    throw thrown;
}

const CaptureScenarioRegistration throwInt("throw-int", [] { throwUncaught(42); }, installArmingHandler);
const CaptureScenarioRegistration throwError(
    "throw-runtime-error", [] { throwUncaught(std::runtime_error("ledger out of balance")); },
    installArmingHandler);
const CaptureScenarioRegistration throwText(
    "throw-c-string", [] { throwUncaught<const char*>("no \"invoice\" here\n"); }, installArmingHandler);
const CaptureScenarioRegistration throwString(
    "throw-string", [] { throwUncaught(std::string("a standard string")); }, installArmingHandler);
const CaptureScenarioRegistration throwNamed(
    "throw-named", [] { EMBExceptionRaiseTestObjCException(); }, installArmingHandler);

// Twenty custom exceptions and then a Javascript one with no reason; none of them stops the
// process, which prints and exits 0.
const CaptureScenarioRegistration customExceptions("custom-exceptions", [] {
    for (int index = 1; index <= 20; ++index) {
        std::string reason = "custom " + std::to_string(index);
        EMBExceptionRecord(EMBExceptionType::Custom, "exception", reason.c_str(), {}, false);
    }
    EMBExceptionRecord(EMBExceptionType::Javascript, "exception", nullptr, {}, false);
    testing::say("went on");
    std::exit(0);
});

// Two captures at once: threads parked in a blocking call whose frames each report must keep, and two
// threads that throw together, or one that throws while another aborts as soon as the exception's record has
// begun.
void parkThreads()
{
    // Each is parked before anything throws: a thread still starting has its signals blocked, and its walk
    // would end in its start.
    static std::latch parked(5);
    // The latch counts these four threads plus the caller's own arrival, hence 5.
    for (int index = 0; index < 4; ++index) {
        std::thread([] {
            parked.count_down();
            for (;;)
                pause();
        }).detach();
    }
    parked.arrive_and_wait();
}

const CaptureScenarioRegistration twoThrows("two-throws", [] {
    parkThreads();
    // With two arrivals needed, both throwers are released together.
    static std::barrier start(2);
    auto thrower = [] {
        start.arrive_and_wait();
        throwUncaught(std::runtime_error("two at once"));
    };
    std::thread(thrower).detach();
    std::thread(thrower).detach();
    for (;;)
        pause();
});

const CaptureScenarioRegistration abortWhileRecording("abort-while-recording", [] {
    parkThreads();
    std::string exceptionFile
        = testing::captureParameters().reportDirectory + std::string("/exception.embrecord");
    std::thread([exceptionFile] {
        // Spins until the exception capture has created its file, so the abort lands while that
        // record is being written.
        while (access(exceptionFile.c_str(), F_OK) != 0) { }
        std::abort();
    }).detach();
    std::thread([] { throwUncaught(std::runtime_error("recorded while aborting")); }).detach();
    for (;;)
        pause();
});

// A thread that terminates after another thread's terminate has put the handler before back (and so
// records nothing and aborts): its abort is held here, in the program's own SIGABRT handler, and the main
// thread then takes the capture turn, as the capture of another thread's fault would.
int g_aborted[2] { -1, -1 };

// Tells the main thread through the pipe that the abort reached this handler, then keeps this
// thread parked forever.
void holdAbort(int)
{
    char byte = 1;
    [[maybe_unused]] auto written = write(g_aborted[1], &byte, 1);
    for (;;)
        pause();
}

const CaptureScenarioRegistration terminateAfterRestored(
    "terminate-after-restored",
    [] {
        // Replacing the terminate handler here means EMBTerminateHandler, called below, finds the
        // handler already restored; the parent expects that log line.
        std::set_terminate(armAndAbort);
        // The pipe must exist before the handler that writes to it can run.
        if (pipe(g_aborted) != 0)
            std::_Exit(2);
        struct sigaction hold { };
        hold.sa_handler = holdAbort;
        sigaction(SIGABRT, &hold, nullptr);
        std::thread([] { EMBTerminateHandler(); }).detach();
        char byte = 0;
        // Blocks until the other thread's abort is being held.
        if (read(g_aborted[0], &byte, 1) != 1)
            std::_Exit(2);
        {
            // Taking and dropping the turn only succeeds promptly if the aborting thread did not
            // keep it; the parent checks the log has no timeout message.
            EMBCaptureTurn turn;
        }
        testing::say("took the turn");
        // _Exit ends the process while the held thread is still parked, without running exit-time
        // cleanup.
        std::_Exit(0);
    },
    installArmingHandler);

// The parent's side.

class EMBExceptionTest : public ::testing::Test {
protected:
    std::filesystem::path file(const char* name) const { return m_folder.path() / name; }

    ::testing::TemporaryDirectory m_folder;
};

TEST_F(EMBExceptionTest, AnUncaughtExceptionIsRecordedThenItsAbort)
{
    struct Case {
        const char* scenario;
        const char* type;
        const char* name;
        const char* reason;
    };
    // Names are the demangled thrown types; the std::string one is libstdc++'s full name, and an
    // int carries an empty reason.
    const Case cases[] {
        { "throw-int", "c++", "int", "" },
        { "throw-runtime-error", "c++", "std::runtime_error", "ledger out of balance" },
        { "throw-c-string", "c++", "char const*", "no \"invoice\" here\n" },
        { "throw-string", "c++", "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >",
            "a standard string" },
        { "throw-named", "objective-c", "EmberTestException",
            "This is an Objective-C exception using for testing." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // Files from the previous case are removed so their records cannot be read as this case's.
        std::filesystem::remove(file("exception.embrecord"));
        std::filesystem::remove(file("signal.embrecord"));
        auto child = startCaptureChild(c.scenario, m_folder.path());
        EXPECT_EQ(child->deathSignal(10s), SIGABRT);

        auto exceptions = readRecords(file("exception.embrecord"));
        ASSERT_FALSE(exceptions.empty());
        ASSERT_TRUE(exceptions.front().contains("exception"));
        const auto& exception = exceptions.front()["exception"];
        EXPECT_EQ(exception["type"], c.type);
        EXPECT_EQ(textFromHex(exception["name"]), c.name);
        EXPECT_EQ(textFromHex(exception["reason"]), c.reason);
        EXPECT_TRUE(exception["time"].is_number_unsigned());
        // Only the Objective-C exception carries the frames of the stack it was made on; they are
        // unsymbolicated: a pc above the first page, offset 0 and no symbol.
        if (std::string(c.type) == "objective-c") {
            ASSERT_TRUE(exception.contains("frames"));
            ASSERT_FALSE(exception["frames"].empty()) << "the call stack the exception was made on";
            for (const auto& frame : exception["frames"]) {
                EXPECT_GT(frame["pc"].get<std::uint64_t>(), 4096u);
                EXPECT_EQ(frame["offset"], 0);
                EXPECT_FALSE(frame.contains("symbol"));
            }
        } else {
            EXPECT_FALSE(exception.contains("frames"));
        }

        // The first record is the event; the fault path's records, beginning with the threads,
        // follow it in the same file.
        ASSERT_GE(exceptions.size(), 2u);
        EXPECT_TRUE(exceptions[1].contains("threads")) << "the fault path's records follow";
        EXPECT_TRUE(testing::crashedThread(exceptions).is_object()) << "the thread that threw is marked";

        auto signals = readRecords(file("signal.embrecord"));
        ASSERT_FALSE(signals.empty()) << "the abort after the exception is recorded too";
        EXPECT_EQ(signals.front()["signal"]["number"], SIGABRT);
        EXPECT_EQ(signals.front()["signal"]["code_name"], "ABORT");
    }
}

TEST_F(EMBExceptionTest, CapturesAtOnceTakeTurnsAndEachKeepsEveryThreadsFrames)
{
    const std::vector<std::string> wholeReport { "threads", "runtime", "dispatch_queue_names", "thread_names",
        "process_stats", "storage" };
    for (const char* scenario : { "two-throws", "abort-while-recording" }) {
        // Runs repeat because the two captures race, and a single run may not show a bad ordering.
        for (int run = 0; run < 10; ++run) {
            SCOPED_TRACE(std::string(scenario) + " run " + std::to_string(run));
            std::filesystem::remove(file("exception.embrecord"));
            std::filesystem::remove(file("signal.embrecord"));
            auto child = startCaptureChild(scenario, m_folder.path());
            EXPECT_EQ(child->deathSignal(testing::kCaptureChildLimit), SIGABRT);
            // Both files, for an exception and for the abort, must hold their event and then all
            // six fault-path records.
            for (auto [name, event] : { std::pair { "exception.embrecord", "exception" },
                     std::pair { "signal.embrecord", "signal" } }) {
                auto records = readRecords(file(name));
                std::vector<std::string> keys;
                // Each record's first key names it, so this lists the records in file order.
                for (const auto& record : records)
                    keys.push_back(record.begin().key());
                std::vector<std::string> expected { event };
                expected.insert(expected.end(), wholeReport.begin(), wholeReport.end());
                EXPECT_EQ(keys, expected) << name << ": the event and the whole fault path, uncut";
                // The thread checks index records[1] and records[4], which only holds for the
                // expected layout.
                if (keys != expected)
                    continue;
                const auto& threads = records[1]["threads"];
                for (std::size_t index = 0; index < threads.size(); ++index) {
                    // records[4] is the thread_names record, so the failure message names the
                    // thread whose frames are missing.
                    EXPECT_FALSE(threads[index]["stacktrace"].empty())
                        << name << ": every thread's frames; none of " << records[4]["thread_names"][index];
                }
            }
        }
    }
}

TEST_F(EMBExceptionTest, ATerminateThatFindsTheHandlerRestoredAbortsWithoutKeepingTheTurn)
{
    auto child = startCaptureChild("terminate-after-restored", m_folder.path());
    EXPECT_EQ(testing::scenarioOutput(*child), "took the turn\n");
    // Exit status 0 comes from the scenario's _Exit(0), reached only after it took the turn.
    EXPECT_EQ(child->wait(testing::kCaptureChildLimit), 0);
    std::ifstream log(file("sdk.log"));
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("handler has already been restored, aborting"), std::string::npos) << text;
    EXPECT_EQ(text.find("did not finish in time"), std::string::npos)
        << "the next capture waited for a turn the aborting thread kept: " << text;
}

TEST_F(EMBExceptionTest, CustomExceptionsRotateThroughTwoFilesAndTheProcessGoesOn)
{
    ::testing::ChildProcess* child = nullptr;
    // Eight custom exceptions are allowed per file, which sets the rotation the checks below
    // expect.
    auto started = startCaptureChild("custom-exceptions", m_folder.path(), { .maximumCustomExceptions = 8 });
    child = started.get();
    EXPECT_EQ(testing::scenarioOutput(*child), "went on\n");
    EXPECT_EQ(child->wait(10s), 0);

    // Every record must be the exception alone; a missing reason reads as "(none)" and must belong
    // to the Javascript exception, all others being custom.
    auto reasons = [&](const char* name) {
        std::vector<std::string> found;
        for (const auto& record : readRecords(file(name))) {
            EXPECT_EQ(record.size(), 1u);
            EXPECT_TRUE(record.contains("exception")) << "no thread capture: " << record.dump();
            const auto& exception = record["exception"];
            found.push_back(exception["reason"].is_null() ? "(none)" : textFromHex(exception["reason"]));
            EXPECT_EQ(exception["type"], found.back() == "(none)" ? "javascript" : "custom");
        }
        return found;
    };
    // With 8 a file, the 8th fills A, 9 to 16 go to a fresh B, 17 on to a fresh A.
    EXPECT_EQ(reasons("custom_exception_b.embrecord"),
        (std::vector<std::string> { "custom 9", "custom 10", "custom 11", "custom 12", "custom 13", "custom 14",
            "custom 15", "custom 16" }));
    EXPECT_EQ(reasons("custom_exception_a.embrecord"),
        (std::vector<std::string> { "custom 17", "custom 18", "custom 19", "custom 20", "(none)" }));
    // Custom exceptions write neither the uncaught-exception file nor a signal record.
    EXPECT_FALSE(std::filesystem::exists(file("exception.embrecord")));
    EXPECT_FALSE(std::filesystem::exists(file("signal.embrecord")));
}

TEST_F(EMBExceptionTest, CustomExceptionsAreNotKeptWhenSwitchedOff)
{
    // Started with default parameters, under which custom exceptions are not kept; the child still
    // runs to exit 0.
    auto child = startCaptureChild("custom-exceptions", m_folder.path());
    EXPECT_EQ(child->wait(10s), 0);
    EXPECT_FALSE(std::filesystem::exists(file("custom_exception_a.embrecord")));
    EXPECT_FALSE(std::filesystem::exists(file("custom_exception_b.embrecord")));
}

TEST(EMBException, NotRecordedBeforeCaptureIsSetUp)
{
    ::testing::TemporaryDirectory folder;
    // Capture has not been set up in this test process, so the call must return without writing
    // anything.
    EMBExceptionRecord(EMBExceptionType::Custom, "exception", "too early", {}, false);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(EMBException, WritesTheFramesItIsGiven)
{
    ::testing::TemporaryDirectory folder;
    auto path = folder.path() / "exception.embrecord";
    EMBFile file;
    ASSERT_TRUE(EMBFileInitWithPath(&file, path.c_str(), false));
    EMBStackFrame symbolicated = EMBStackFrame::stackFrameWithAddress(0x401000);
    symbolicated.symbol = "main";
    symbolicated.offset = 16;
    symbolicated.library = "/usr/bin/zorvik";
    symbolicated.fileName = "main.cpp";
    // Bit 32 is set on top of 7; the expected record has "line":7, so only the low 32 bits are
    // written.
    symbolicated.lineNumber = (std::uint64_t(1) << 32) + 7;
    // 9 is not one of the named types, so it is written as "unknown", and a null reason becomes
    // JSON null.
    EMBExceptionWrite(&file, EMBExceptionType(9), "n", nullptr,
        { symbolicated, EMBStackFrame::stackFrameWithAddress(0x402000) });
    EMBFileClose(&file);
    auto records = readRecords(path);
    ASSERT_EQ(records.size(), 1u);
    const auto& exception = records[0]["exception"];
    EXPECT_EQ(exception["type"], "unknown");
    EXPECT_TRUE(exception["reason"].is_null());
    // Text fields are written as hexadecimal bytes and pc as a decimal number, so 0x401000 appears
    // as 4198400.
    EXPECT_EQ(exception["frames"][0],
        nlohmann::json::parse(R"({"pc":4198400,"symbol":"6d61696e","offset":16,"library":"2f7573722f62696e2f7a6f72)"
                              R"(76696b","file":"6d61696e2e637070","line":7})"));
    EXPECT_EQ(exception["frames"][1], nlohmann::json::parse(R"({"pc":4202496,"offset":0,"line":0})"));
}

TEST(EMBDemangle, ReadableNamesOfSymbolsAndTypes)
{
    // Mangled symbols become readable names; plain names and names that fail to demangle come back
    // unchanged, and null gives an empty string.
    EXPECT_EQ(EMBDemangle("_ZN3kit5Ember5startEv"), "kit::Ember::start()");
    EXPECT_EQ(EMBDemangle("_ZN3kit11EMBDemangleEPKc"), "kit::EMBDemangle(char const*)");
    EXPECT_EQ(EMBDemangle("main"), "main");
    EXPECT_EQ(EMBDemangle("f"), "f") << "a C name is not a type";
    EXPECT_EQ(EMBDemangle("_Zbroken"), "_Zbroken");
    EXPECT_EQ(EMBDemangle(nullptr), "");
    // Type names from typeid are mangled without the _Z prefix, which EMBDemangleTypeName handles.
    EXPECT_EQ(EMBDemangleTypeName(typeid(int).name()), "int");
    EXPECT_EQ(EMBDemangleTypeName(typeid(std::runtime_error).name()), "std::runtime_error");
    EXPECT_EQ(EMBDemangleTypeName(typeid(platform::foundation::NamedException*).name()),
        "platform::foundation::NamedException*");
}

// noinline and the empty asm with a memory clobber keep this and stackMadeBelowHere as real
// frames, so the stack the exception keeps has a return into its caller.
__attribute__((noinline)) platform::foundation::NamedException madeHere()
{
    platform::foundation::NamedException exception("Singleton", "made twice");
    asm volatile("" ::: "memory");
    return exception;
}

__attribute__((noinline)) std::vector<std::uintptr_t> stackMadeBelowHere()
{
    auto stack = madeHere().callStackReturnAddresses();
    asm volatile("" ::: "memory");
    return stack;
}

TEST(NamedException, KeepsTheCallStackItWasMadeOn)
{
    auto stack = stackMadeBelowHere();
    // The function's entry address; a return address into it must lie just after, and the test
    // takes its body to be under 1024 bytes.
    auto caller = reinterpret_cast<std::uintptr_t>(&stackMadeBelowHere);
    ASSERT_GE(stack.size(), 3u);
    EXPECT_TRUE(std::any_of(stack.begin(), stack.begin() + 3,
        [caller](std::uintptr_t address) { return address > caller && address < caller + 1024; }))
        << "the return into the function that made it is among the first frames";
}

}
}
