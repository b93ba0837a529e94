/*
 * Checks from the parent how the kit records a fatal signal. Each test starts a capture child that
 * runs a named scenario, waits for the signal it died by, and reads the records it wrote to
 * signal.embrecord in the fixture's temporary folder. The tests expect the first record to hold
 * the "signal" object and the second the threads, exactly one of them marked crashed, with the
 * remaining named records after them in a fixed order. Where a scenario prints an address or a
 * function's place, that output is compared with the recorded address. The last test calls
 * EMBSignalNameLookup directly, with no child.
 */
#include "kit/crash/capture/EMBSignal.h"

#include "kit/crash/capture/tests/CaptureChild.h"
#include "kit/crash/capture/tests/EMBSignalScenarios.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kit {
namespace {

using testing::dereference;
using testing::readRecords;
using testing::startCaptureChild;

/// Runs a scenario of EMBSignalScenarios.cpp in a capture child that writes its report into a folder of
/// the test's own.
class EMBSignalTest : public ::testing::Test {
protected:
    // The looping tests remove this file before each case, so a case that writes no report cannot
    // pass on the previous case's report.
    std::filesystem::path signalFile() const { return m_folder.path() / "signal.embrecord"; }

    /// Runs `scenario` in a child and answers the signal it died by (0 when it did not die by one).
    int run(const std::string& scenario)
    {
        // The child is kept in the fixture so that scenarioOutput can still read what it printed
        // after it has died.
        m_child = startCaptureChild(scenario, m_folder.path());
        // An empty answer becomes 0, which no expected signal equals, so the caller's comparison
        // fails instead of throwing.
        return m_child->deathSignal(testing::kCaptureChildLimit).value_or(0);
    }

    /// The "signal" object of the report, or null when there is none.
    nlohmann::json signalRecord() const
    {
        auto records = readRecords(signalFile());
        // Only the first record is looked at: if it is anything other than a signal record, the
        // answer is null, and is_object() fails in the caller.
        return !records.empty() && records.front().contains("signal") ? records.front()["signal"] : nullptr;
    }

    ::testing::TemporaryDirectory m_folder;
    std::unique_ptr<::testing::ChildProcess> m_child;
};

TEST_F(EMBSignalTest, EachFaultIsRecordedAndEndsTheProcessByItsSignal)
{
    struct Case {
        const char* scenario;
        int signal;
        const char* name;
        /// The expected code; for a stack overflow either of the two a bad access can give.
        int code;
    };
    // A marker that no case's real code equals, so the check below takes the either-of-two branch
    // for the overflow cases.
    constexpr int kAnyAccess = -1000;
    const Case cases[] {
        { "segv", SIGSEGV, "SIGSEGV", SEGV_MAPERR },
        { "abort", SIGABRT, "SIGABRT", SI_TKILL },
        { "bus", SIGBUS, "SIGBUS", BUS_ADRERR },
        { "fpe", SIGFPE, "SIGFPE", FPE_INTDIV },
        { "ill", SIGILL, "SIGILL", ILL_ILLOPN },
        { "trap", SIGTRAP, "SIGTRAP", SI_KERNEL },
        { "overflow-main", SIGSEGV, "SIGSEGV", kAnyAccess },
        { "overflow-queue", SIGSEGV, "SIGSEGV", kAnyAccess },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // Without this, a case whose child wrote nothing would read the report left by the
        // previous case.
        std::filesystem::remove(signalFile());
        EXPECT_EQ(run(c.scenario), c.signal);
        nlohmann::json record = signalRecord();
        ASSERT_TRUE(record.is_object()) << "no signal record";
        EXPECT_EQ(record["number"], c.signal);
        EXPECT_EQ(record["name"], c.name);
        if (c.code == kAnyAccess) {
            EXPECT_TRUE(record["code"] == SEGV_MAPERR || record["code"] == SEGV_ACCERR) << record["code"];
        } else {
            EXPECT_EQ(record["code"], c.code);
        }
        // Only SIGABRT carries a code name; every other signal must record JSON null, as the
        // lookup test at the end also expects.
        EXPECT_EQ(record["code_name"], c.signal == SIGABRT ? nlohmann::json("ABORT") : nlohmann::json());
        EXPECT_TRUE(record["time"].is_number_unsigned());
        auto records = readRecords(signalFile());
        ASSERT_GE(records.size(), 2u);
        EXPECT_TRUE(records[1].contains("threads")) << "the fault path's records follow";
        std::vector<std::string> names;
        // Each record is an object whose first key names it, so this list gives the order of the
        // records. The comparison also fixes their count at seven.
        for (const auto& each : records)
            names.push_back(each.begin().key());
        EXPECT_EQ(names,
            (std::vector<std::string> { "signal", "threads", "runtime", "dispatch_queue_names",
                "thread_names", "process_stats", "storage" }));
        std::size_t crashed = 0;
        // A thread without a "crashed" key counts as not crashed, and more than one crashed thread
        // fails the check.
        for (const auto& thread : records[1]["threads"])
            crashed += thread.value("crashed", false) ? 1 : 0;
        EXPECT_EQ(crashed, 1u);
        nlohmann::json thread = testing::crashedThread(records);
        ASSERT_TRUE(thread.is_object());
        ASSERT_FALSE(thread["stacktrace"].empty());
        EXPECT_TRUE(record["errno"].is_number());
        auto output = testing::scenarioOutput(*m_child);
        // For "segv" this must be 0, because dereference writes through a null pointer.
        std::uint64_t address = record["address"];
        if (std::string(c.scenario) == "segv") {
            EXPECT_EQ(address, 0u);
            // The five nested calls, found by their place in this same program.
            Dl_info here {};
            // dladdr gives the base address at which this function's image is loaded. Subtracting
            // it yields an offset that stays the same wherever the image is placed: with a base of
            // 0x555500000000 and the function at 0x555500001230, start is 0x1230.
            ASSERT_NE(dladdr(reinterpret_cast<const void*>(&dereference), &here), 0);
            auto start = reinterpret_cast<std::uint64_t>(&dereference)
                - reinterpret_cast<std::uint64_t>(here.dli_fbase);
            std::string program = std::filesystem::read_symlink("/proc/self/exe");
            int nested = 0;
            for (std::uint64_t pc : thread["stacktrace"]) {
                std::uint64_t offset = 0;
                std::string image = testing::imageHolding(m_folder.path(), pc, &offset);
                // A frame counts when it lies in this program, between the function's start and
                // 0x400 bytes past it. The five nested calls of dereference must give at least
                // five such frames.
                nested += image == program && offset >= start && offset < start + 0x400 ? 1 : 0;
            }
            EXPECT_GE(nested, 5) << thread["stacktrace"].dump();
            const auto& stack = thread["stacktrace"];
            ASSERT_GE(stack.size(), 5u);
            // Frame 0 is the faulting write. Frames 1 to 4 are the return addresses of the
            // recursive calls, and they are all the same instruction.
            for (std::size_t depth = 2; depth < 5; ++depth)
                EXPECT_EQ(stack[depth], stack[1]) << "each level returns into the same call";
        }
        if (std::string(c.scenario) == "abort") {
            std::vector<std::string> images;
            for (std::uint64_t pc : thread["stacktrace"])
                images.push_back(testing::imageHolding(m_folder.path(), pc, nullptr));
            ASSERT_FALSE(images.empty());
            // The top frame lies in the C library, where abort raised the signal, and some frame
            // further down must lie in the test program.
            EXPECT_NE(images.front().find("libc.so"), std::string::npos) << "it faulted in the C library";
            EXPECT_TRUE(std::any_of(images.begin(), images.end(), [](const std::string& image) {
                return image.find("kit_crash_capture_tests") != std::string::npos;
            })) << "and was called from the program";
        }
        if (std::string(c.scenario) == "bus") {
            // The bus scenario prints the address it touched, followed by a newline, and the
            // recorded fault address must be exactly that.
            EXPECT_EQ(output, "address " + std::to_string(address) + "\n");
        }
        if (std::string(c.scenario) == "fpe") {
            // The output is a word, a space and the function's address in decimal. The recorded
            // address must fall within 256 bytes after it.
            std::uint64_t function = std::stoull(output.substr(output.find(' ') + 1));
            EXPECT_GE(address, function);
            EXPECT_LT(address, function + 256) << "the address is the faulting instruction's";
        }
        if (std::string(c.scenario) == "trap") {
            EXPECT_EQ(output, "") << "a breakpoint does not recur on return: it is raised again";
        }
    }
}

TEST_F(EMBSignalTest, ASentSignalIsRecordedAndRaisedAgain)
{
    // Each signal is sent from outside rather than raised by a fault, so the recorded code must be
    // SI_USER.
    for (int number : { SIGSEGV, SIGBUS, SIGILL }) {
        SCOPED_TRACE(number);
        std::filesystem::remove(signalFile());
        m_child = startCaptureChild("sent", m_folder.path());
        // Waiting for "ready" makes the signal arrive only after the child has set capture up.
        ASSERT_EQ(testing::scenarioLine(*m_child), "ready");
        m_child->signal(number);
        EXPECT_EQ(m_child->deathSignal(testing::kCaptureChildLimit), number);
        nlohmann::json record = signalRecord();
        ASSERT_TRUE(record.is_object());
        EXPECT_EQ(record["number"], number);
        EXPECT_EQ(record["code"], SI_USER);
    }
}

TEST_F(EMBSignalTest, TwoThreadsFaultingAtOnceGiveOneWholeReport)
{
    // Two faults at the same moment depend on timing, so the race is repeated five times to make
    // an overlap more likely.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove(signalFile());
        EXPECT_EQ(run("two-threads"), SIGSEGV);
        auto records = readRecords(signalFile());
        ASSERT_FALSE(records.empty());
        std::size_t signals = 0;
        for (const auto& record : records)
            signals += record.contains("signal") ? 1 : 0;
        EXPECT_EQ(signals, 1u) << "the second fault waits for the first report";
    }
}

TEST_F(EMBSignalTest, ACrashOnAWorkerRecordsEveryThreadOnce)
{
    EXPECT_EQ(run("worker"), SIGSEGV);
    std::istringstream said(testing::scenarioOutput(*m_child));
    std::string word;
    long crashing = 0;
    std::size_t tasks = 0;
    // The child prints "word number word number"; the second number is the count of the process's
    // threads. For example, "crashing 4711 tasks 24" gives tasks 24.
    said >> word >> crashing >> word >> tasks;
    ASSERT_GT(tasks, 21u) << "the main thread, twenty parked ones, the queue's and capture's own";

    auto records = readRecords(signalFile());
    ASSERT_GE(records.size(), 2u);
    const auto& threads = records[1]["threads"];
    EXPECT_EQ(threads.size(), tasks) << "each thread of the task once";
    std::size_t crashed = 0;
    std::size_t withStacks = 0;
    for (const auto& thread : threads) {
        crashed += thread.value("crashed", false) ? 1 : 0;
        withStacks += thread["stacktrace"].empty() ? 0 : 1;
    }
    EXPECT_EQ(crashed, 1u);
    EXPECT_EQ(withStacks, tasks) << "every parked thread answered and was walked";
    ASSERT_GE(records.size(), 5u);
    // Records 3 and 4 hold the queue names and the thread names, each indexed like the threads of
    // record 1.
    const auto& queues = records[3]["dispatch_queue_names"];
    const auto& names = records[4]["thread_names"];
    ASSERT_EQ(names.size(), tasks);
    ASSERT_EQ(queues.size(), tasks);
    // One thread's name contains quotes, and it must appear exactly once and unaltered among the
    // names.
    EXPECT_EQ(std::count(names.begin(), names.end(), "say \"cheese\""), 1) << names.dump();
    for (std::size_t index = 0; index < tasks; ++index) {
        if (threads[index].value("crashed", false)) {
            EXPECT_EQ(queues[index], "com.zorvik.faulting");
        }
    }
}

TEST_F(EMBSignalTest, TheHandlerInstalledBeforeRunsAfterTheReport)
{
    EXPECT_EQ(run("chained"), SIGSEGV);
    // The child prints this only if the handler it installed before the kit still ran, after the
    // report had been written.
    EXPECT_EQ(testing::scenarioOutput(*m_child), "earlier handler ran\n");
    EXPECT_TRUE(signalRecord().is_object());
}

TEST(EMBSignal, NamesAreTheLinuxSignalsOwn)
{
    struct Case {
        int number;
        const char* name;
    };
    for (auto [number, name] : { Case { SIGILL, "SIGILL" }, Case { SIGTRAP, "SIGTRAP" },
             Case { SIGABRT, "SIGABRT" }, Case { SIGFPE, "SIGFPE" }, Case { SIGBUS, "SIGBUS" },
             Case { SIGSEGV, "SIGSEGV" }, Case { SIGSYS, "SIGSYS" }, Case { SIGUSR1, "UNKNOWN" } }) {
        const char* found = nullptr;
        // codeName starts as a non-null marker, so a lookup that left it untouched fails the check
        // against nullptr.
        const char* codeName = "unset";
        EMBSignalNameLookup(number, 0, &found, &codeName);
        EXPECT_STREQ(found, name);
        EXPECT_STREQ(codeName, number == SIGABRT ? "ABORT" : nullptr);
    }
    // Linux uses 7 for SIGBUS, while some other systems use 10, so this pins the numbering the
    // names above assume.
    EXPECT_EQ(SIGBUS, 7) << "numbers are Linux's";
}

}
}
