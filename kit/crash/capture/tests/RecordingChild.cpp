/*
 * Runs inside a crash-time child process: installRecordingHandler arms a SIGSEGV handler that
 * records every thread of the process into the file named by EMB_TEST_RECORD_PATH, and faultLevel
 * then faults on purpose some calls deep. The handler suspends the other threads, records them,
 * resumes them, prints "recorded" and one "tid N" line per thread to stdout for the parent, and
 * ends the process by the default SIGSEGV action. ParkedThread keeps a thread blocked three calls
 * deep after noting its own callers with libunwind, so a test can compare them with the recorded
 * walk. The parked thread and the handler must be in place before the fault.
 */
#include "kit/crash/capture/tests/RecordingChild.h"

#include "kit/crash/capture/EMBBinaryImage.h"
#include "kit/crash/capture/EMBFile.h"
#include "kit/crash/capture/EMBProcess.h"
#include "kit/crash/capture/tests/CrashTimeChild.h"
#include "testing/AllocationTrap.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <csignal>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kit::testing {
namespace {

// Set once by installRecordingHandler; points into a static string so it stays valid when the
// handler reads it.
const char* g_recordPath { nullptr };
// A page mapped with no access, so the store in faultLevel raises SIGSEGV.
volatile int* g_fault { nullptr };

void recordInHandler(int, siginfo_t*, void* context)
{
    ::testing::AllocationTrap::arm();
    EMBProcess process;
    EMBFile file;
    // Recording runs only if both the process state from the signal context and the record file
    // could be set up; otherwise the handler goes straight to the default crash.
    if (EMBProcessInit(&process, pid_t(syscall(SYS_gettid)), static_cast<ucontext_t*>(context))
        && EMBFileInitWithPath(&file, g_recordPath, false)) {
        EMBProcessSuspendAllOtherThreads(&process);
        if (EMBProcessRecordAllThreads(&process, &file))
            (void)!write(STDOUT_FILENO, "recorded\n", 9);
        EMBProcessResumeAllOtherThreads(&process);
        // The threads in record order, for the parent: "tid 1234" lines.
        for (std::uint32_t i = 0; i < process.threadCount; ++i) {
            // The line is built by hand and written with write, which POSIX lists as
            // async-signal-safe, unlike the printf family.
            char line[32] = "tid ";
            std::size_t length = 4;
            char digits[16];
            std::size_t count = 0;
            // The count == 0 test makes a tid of 0 still print one digit. For tid 1234 the digits
            // come out as 4, 3, 2, 1 and are copied back reversed as "1234".
            for (auto value = std::uint32_t(process.threads[i]); count == 0 || value != 0; value /= 10)
                digits[count++] = char('0' + value % 10);
            while (count > 0)
                line[length++] = digits[--count];
            line[length++] = '\n';
            (void)!write(STDOUT_FILENO, line, length);
        }
        EMBFileClose(&file);
    }
    ::testing::AllocationTrap::disarm();
    // The default action must be restored first, or raise would re-enter this handler; the parent
    // then sees a death by SIGSEGV.
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
}

}

ParkedThread::ParkedThread()
{
    if (pipe(m_pipe) != 0)
        return;
    m_thread = std::thread([this] { level1(); });
    // Spins until level3 has stored m_callers and m_tid, so both are set when the constructor
    // returns.
    while (!m_ready.load())
        std::this_thread::yield();
}

ParkedThread::~ParkedThread()
{
    (void)!write(m_pipe[1], "x", 1);
    m_thread.join();
    close(m_pipe[0]);
    close(m_pipe[1]);
}

__attribute__((noinline)) void ParkedThread::level1()
{
    level2();
    // An empty asm after the call keeps it from becoming a tail call, so this frame and its return
    // address stay on the stack.
    asm volatile("");
}

__attribute__((noinline)) void ParkedThread::level2()
{
    level3();
    asm volatile("");
}

__attribute__((noinline)) void ParkedThread::level3()
{
    void* addresses[64];
    int count = unw_backtrace(addresses, 64);
    // Index 0 is the address inside level3 itself; only its callers are kept.
    for (int i = 1; i < count; ++i)
        m_callers.push_back(reinterpret_cast<std::uint64_t>(addresses[i]));
    m_tid = pid_t(syscall(SYS_gettid));
    m_ready = true;
    char byte = 0;
    (void)!read(m_pipe[0], &byte, 1);
    asm volatile("");
}

std::vector<std::uint64_t> addresses(const platform::foundation::ArrayRef& array)
{
    std::vector<std::uint64_t> values;
    // A null array yields an empty vector.
    for (std::size_t i = 0; array && i < array->size(); ++i)
        values.push_back(std::uint64_t(array->at(i).integerValue()));
    return values;
}

std::unique_ptr<::testing::ChildProcess> runRecordingChild(
    const std::string& test, const std::filesystem::path& recordPath)
{
    return runCrashTimeChild(test, { "EMB_TEST_RECORD_PATH=" + recordPath.string() });
}

void installRecordingHandler()
{
    // Kept static so the c_str handed to the signal handler outlives this call.
    static std::string path = getenv("EMB_TEST_RECORD_PATH");
    g_recordPath = path.c_str();
    // The binary image record is kept next to the thread record file.
    EMBBinaryImageInit((std::filesystem::path(path).parent_path() / "binary_images.embrecord").c_str());
    // The registry's queue thread is up before the fault, so that no thread is still starting (its walk
    // then ends in the thread's start) when the threads are recorded.
    EMBBinaryImageWaitForRecords();
    handleSegvOnAlternateStack(recordInHandler);
    g_fault = static_cast<int*>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
}

__attribute__((noinline)) void faultLevel(int level)
{
    // With level N, N + 1 nested faultLevel frames are live when the store faults.
    if (level == 0)
        *g_fault = 1;
    else
        faultLevel(level - 1);
    asm volatile("");
}

}
