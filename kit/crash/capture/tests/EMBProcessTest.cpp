#include "kit/crash/capture/EMBProcess.h"
#include "kit/crash/capture/EMBBinaryImage.h"
#include "kit/crash/capture/EMBFile.h"
#include "kit/crash/capture/EMBFileReader.h"
#include "kit/crash/capture/EMBProcessRecords.h"
#include "kit/crash/capture/EMBThreadSuspension.h"
#include "kit/crash/capture/tests/RecordingChild.h"
#include "platform/foundation/Dictionary.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace kit {
namespace {

namespace fs = std::filesystem;
using testing::addresses;
using testing::faultLevel;
using testing::installRecordingHandler;
using testing::ParkedThread;

std::size_t taskThreadCount(pid_t pid = getpid())
{
    std::size_t count = 0;
    for (auto& entry : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task")) {
        (void)entry;
        ++count;
    }
    return count;
}

class EMBProcessTest : public ::testing::Test {
protected:
    void SetUp() override { EMBBinaryImageInit((m_folder.path() / "images.embrecord").c_str()); }
    void TearDown() override { EMBBinaryImageDeinit(); }

    // Captures every thread of this process as the fault path does, from the test's own thread.
    platform::foundation::ArrayRef captureThreads(EMBProcess* process)
    {
        fs::path path = m_folder.path() / "threads.embrecord";
        fs::remove(path);
        EMBFile file;
        if (!EMBProcessInit(process, pid_t(syscall(SYS_gettid)), nullptr)
            || !EMBFileInitWithPath(&file, path.c_str(), false))
            return nullptr;
        m_allStopped = EMBProcessSuspendAllOtherThreads(process);
        m_written = EMBProcessRecordAllThreads(process, &file);
        EMBProcessResumeAllOtherThreads(process);
        EMBFileClose(&file);
        auto sections = EMBFileReadSections(path.string(), false);
        if (!sections || sections->partial() || sections->records.size() != 1)
            return nullptr;
        return sections->records[0]->get("threads").array();
    }

    ::testing::TemporaryDirectory m_folder;
    bool m_allStopped { false };
    bool m_written { false };
};

TEST_F(EMBProcessTest, RecordsEveryThreadOnceWithTheCallersOfEachParkedThread)
{
    std::vector<std::unique_ptr<ParkedThread>> parked;
    for (int i = 0; i < 4; ++i)
        parked.push_back(std::make_unique<ParkedThread>());
    EMBProcess process;
    auto threads = captureThreads(&process);
    ASSERT_TRUE(threads);
    EXPECT_TRUE(m_allStopped);
    EXPECT_TRUE(m_written);
    ASSERT_EQ(threads->size(), process.threadCount);
    EXPECT_EQ(process.threadCount, taskThreadCount());
    std::vector<pid_t> listed(process.threads, process.threads + process.threadCount);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end()) << "a thread listed twice";

    for (auto& thread : parked) {
        auto at = std::find(process.threads, process.threads + process.threadCount, thread->tid());
        ASSERT_NE(at, process.threads + process.threadCount);
        auto record = threads->at(std::size_t(at - process.threads)).dictionary();
        ASSERT_TRUE(record);
        EXPECT_FALSE(record->get("crashed").boolValue());
        auto registers = record->get("registers").dictionary();
        ASSERT_TRUE(registers);
        EXPECT_EQ(registers->size(), std::size_t(kEMBThreadRegisterCount));
        auto stack = addresses(record->get("stacktrace").array());
        const auto& callers = thread->callers();
        ASSERT_FALSE(callers.empty());
        auto first = std::find(stack.begin(), stack.end(), callers.front());
        ASSERT_NE(first, stack.end()) << "the walk never reached the parked function's caller";
        EXPECT_EQ(std::vector<std::uint64_t>(first, stack.end()), callers);
        EXPECT_EQ(std::uint64_t(registers->get("rip").integerValue()), stack.front());
    }
}

TEST_F(EMBProcessTest, TheCurrentThreadIsRecordedFromWhereTheRecordIsWritten)
{
    EMBProcess process;
    auto threads = captureThreads(&process);
    ASSERT_TRUE(threads);
    auto at = std::find(process.threads, process.threads + process.threadCount, process.currentThread);
    ASSERT_NE(at, process.threads + process.threadCount);
    auto record = threads->at(std::size_t(at - process.threads)).dictionary();
    EXPECT_TRUE(record->get("crashed").boolValue()) << "the crashed thread is the current one here";
    auto stack = addresses(record->get("stacktrace").array());
    void* here[64];
    int count = unw_backtrace(here, 64);
    ASSERT_GE(count, 3);
    // This test's caller is in both walks.
    EXPECT_NE(std::find(stack.begin(), stack.end(), reinterpret_cast<std::uint64_t>(here[1])), stack.end());
}

// A thread that will not answer the stopping signal: one that blocks it and sleeps, or keeps busy, or one
// busy with the mask of a timer's callback (the C library starts that thread with every signal blocked, and
// capture opens the fault signals; a real timer would leave the library's timer thread behind for the tests
// that follow, asleep with every signal blocked).
enum class Deaf { Asleep, Busy, BusyAsATimerCallback };

// Whether thread `tid` blocks the stopping signal, as /proc tells (a hexadecimal set, bit n - 1 for n).
bool blocksStopping(pid_t tid)
{
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigBlk:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (EMBThreadSuspensionSignal() - 1) & 1) != 0;
    }
    return false;
}

void blockAsDeaf(Deaf deaf)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, EMBThreadSuspensionSignal());
    if (deaf == Deaf::BusyAsATimerCallback) {
        sigfillset(&set);
        for (int number : { SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS, SIGTRAP })
            sigdelset(&set, number);
    }
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TEST_F(EMBProcessTest, AThreadThatCannotAnswerIsListedWithoutRegistersAndTheCaptureDoesNotWaitForIt)
{
    for (Deaf deaf : { Deaf::Asleep, Deaf::Busy, Deaf::BusyAsATimerCallback }) {
        SCOPED_TRACE(int(deaf));
        std::atomic<bool> mayEnd { false };
        std::atomic<pid_t> tid { 0 };
        std::thread thread([&] {
            sigset_t before;
            pthread_sigmask(SIG_SETMASK, nullptr, &before);
            blockAsDeaf(deaf);
            tid = pid_t(syscall(SYS_gettid));
            while (!mayEnd) {
                if (deaf == Deaf::Asleep)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // The signal still pending from the capture, if any, arrives here and must be harmless.
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
        });
        while (tid == 0)
            std::this_thread::yield();
        EMBProcess process;
        auto started = std::chrono::steady_clock::now();
        auto threads = captureThreads(&process);
        auto took = std::chrono::steady_clock::now() - started;
        mayEnd = true;
        thread.join();
        ASSERT_TRUE(threads);
        EXPECT_FALSE(m_allStopped);
        // Waiting for it as for a thread still in its start would take the whole later limit.
        EXPECT_LT(took, std::chrono::nanoseconds(kEMBSuspensionRunnableAnswerTimeoutNanoseconds));
        std::size_t deafListed = 0;
        for (std::size_t i = 0; i < threads->size(); ++i) {
            auto record = threads->at(i).dictionary();
            bool withoutRegisters = record->get("registers").dictionary()->size() == 0;
            EXPECT_EQ(withoutRegisters, record->get("stacktrace").array()->size() == 0) << i;
            if (process.threads[i] == tid.load()) {
                ++deafListed;
                EXPECT_TRUE(withoutRegisters);
            } else if (withoutRegisters) {
                EXPECT_TRUE(blocksStopping(process.threads[i])) << "only a thread that blocks the signal";
            }
        }
        EXPECT_EQ(deafListed, 1u);
    }
}

// Whether thread `tid` of this process sleeps, as /proc tells.
bool sleeps(pid_t tid)
{
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("State:"))
            return line.find("S (sleeping)") != std::string::npos;
    }
    return false;
}

// Whether the calling thread has been sent the stopping signal and not taken it yet.
bool askedToStop()
{
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, EMBThreadSuspensionSignal()) == 1;
}

TEST_F(EMBProcessTest, AThreadStillInItsStartIsAskedWaitedForAndWalked)
{
    // A thread in its start runs with every signal blocked, the C library's own too, which only the library
    // (or a sanitizer's runtime) blocks. This one stays so until the capture has asked it: then it stays
    // busy, well past the first limit, or, asleep when asked (as on a lock of its start), it wakes; then it
    // opens them. It goes by the request, not by the clock: a busy machine may run the capture late, and a
    // thread that had ended by then could not be walked.
    for (bool busy : { true, false }) {
        SCOPED_TRACE(busy ? "busy" : "asleep");
        std::atomic<bool> blocked { false };
        std::atomic<pid_t> tid { 0 };
        // Written once the capture is over, so that the thread ends even when it was never asked.
        int over = eventfd(0, EFD_CLOEXEC);
        ASSERT_GE(over, 0);
        std::thread late([&] {
            std::uint64_t all = ~std::uint64_t(0);
            std::uint64_t before = 0;
            syscall(SYS_rt_sigprocmask, SIG_SETMASK, &all, &before, sizeof all);
            // Readable while the stopping signal is pending; only looked at, so the signal stays pending.
            sigset_t stopping;
            sigemptyset(&stopping);
            sigaddset(&stopping, EMBThreadSuspensionSignal());
            int asked = signalfd(-1, &stopping, SFD_CLOEXEC);
            tid = pid_t(syscall(SYS_gettid));
            blocked = true;
            if (busy) {
                pollfd ended { over, POLLIN, 0 };
                while (!askedToStop() && poll(&ended, 1, 0) == 0) { }
                auto until = std::chrono::steady_clock::now()
                    + 2 * std::chrono::nanoseconds(kEMBSuspensionAnswerTimeoutNanoseconds);
                while (std::chrono::steady_clock::now() < until) { }
            } else {
                pollfd either[] { { asked, POLLIN, 0 }, { over, POLLIN, 0 } };
                poll(either, 2, -1);
            }
            close(asked);
            syscall(SYS_rt_sigprocmask, SIG_SETMASK, &before, nullptr, sizeof before);
        });
        while (!blocked || (!busy && !sleeps(tid)))
            std::this_thread::yield();
        EMBProcess process;
        auto threads = captureThreads(&process);
        std::uint64_t one = 1;
        EXPECT_EQ(write(over, &one, sizeof one), ssize_t(sizeof one));
        late.join();
        close(over);
        ASSERT_TRUE(threads);
        EXPECT_TRUE(m_allStopped);
        auto at = std::find(process.threads, process.threads + process.threadCount, tid.load());
        ASSERT_NE(at, process.threads + process.threadCount);
        auto record = threads->at(std::size_t(at - process.threads)).dictionary();
        EXPECT_EQ(record->get("registers").dictionary()->size(), std::size_t(kEMBThreadRegisterCount));
        EXPECT_FALSE(record->get("stacktrace").array()->empty());
    }
}

TEST_F(EMBProcessTest, CapturesOneAfterTheOther)
{
    ParkedThread parked;
    for (int round = 0; round < 20; ++round) {
        EMBProcess process;
        ASSERT_TRUE(captureThreads(&process)) << round;
        EXPECT_TRUE(m_allStopped) << round;
    }
}

// In a child: threads parked, a fault five calls deep, and the signal handler records every thread under
// the allocation trap, then dies by the signal.
TEST(EMBProcessChild, DISABLED_RecordsEveryThreadFromTheFaultingThreadsSignalHandler)
{
    std::vector<std::unique_ptr<ParkedThread>> parked;
    for (int i = 0; i < 5; ++i)
        parked.push_back(std::make_unique<ParkedThread>());
    installRecordingHandler();
    faultLevel(5);
}

TEST_F(EMBProcessTest, RecordsEveryThreadFromAFaultWithoutAllocating)
{
    fs::path path = m_folder.path() / "signal.embrecord";
    auto child = testing::runRecordingChild(
        "EMBProcessChild.DISABLED_RecordsEveryThreadFromTheFaultingThreadsSignalHandler", path);
    std::string output = child->readAll(std::chrono::seconds(20));
    EXPECT_EQ(child->deathSignal(std::chrono::seconds(20)), SIGSEGV) << output;
    EXPECT_NE(output.find("recorded"), std::string::npos) << output;

    auto sections = EMBFileReadSections(path.string(), false);
    ASSERT_TRUE(sections);
    EXPECT_FALSE(sections->partial());
    ASSERT_EQ(sections->records.size(), 1u);
    auto threads = sections->records[0]->get("threads").array();
    ASSERT_TRUE(threads);
    EXPECT_GE(threads->size(), 6u);
    int crashed = 0;
    for (std::size_t i = 0; i < threads->size(); ++i) {
        auto record = threads->at(i).dictionary();
        auto stack = addresses(record->get("stacktrace").array());
        EXPECT_GE(stack.size(), 4u) << "thread " << i;
        if (!record->get("crashed").boolValue())
            continue;
        ++crashed;
        // Six calls of faultLevel, the last one faulting: five return into faultLevel itself.
        ASSERT_GE(stack.size(), 7u);
        EXPECT_EQ(std::uint64_t(record->get("registers").dictionary()->get("rip").integerValue()), stack[0]);
        EXPECT_EQ(std::count(stack.begin(), stack.end(), stack[1]), 5) << "the recursion's return address";
    }
    EXPECT_EQ(crashed, 1);
}

}
}
