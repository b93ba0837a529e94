#include "kit/crash/capture/EMBBinaryImage.h"
#include "kit/crash/capture/EMBContext.h"
#include "kit/crash/capture/tests/CaptureChild.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

// An app's own handler of a fatal signal, installed before the kit, runs as it would without the kit: with
// the same mask, on the same stack, with the same siginfo and flags, and leaves the same mask behind when it
// recovers by siglongjmp. Each case runs in two children, one with the kit started and one without.

namespace kit {
namespace {

enum class HandOnRaise {
    /// The hardware raises it: a write through a null pointer, an int3 or a division by zero.
    Fault,
    Abort,
    Raise,
    /// The parent process sends it with kill().
    Kill,
};

enum class HandOnAfter {
    /// The handler returns: the program goes on, or the fault recurs.
    Return,
    /// siglongjmp to a sigsetjmp that saved the mask.
    JumpToSavedMask,
    /// siglongjmp to a sigsetjmp that did not: the handler's mask stays.
    JumpKeepingMask,
};

struct HandOnCase {
    const char* name;
    int signal;
    HandOnRaise raise;
    /// The handler's flags besides SA_SIGINFO; kHandOnPlain installs an sa_handler without SA_SIGINFO.
    unsigned flags;
    /// Signals of the handler's sa_mask.
    std::vector<int> handlerMask;
    /// Signals the thread blocks before the signal comes.
    std::vector<int> threadMask;
    HandOnAfter after;
    /// Whether it happens on a thread of the app's rather than the main one.
    bool onThread { false };
};

constexpr unsigned kHandOnPlain { ~0u };
/// As flags: the app installs no handler, and the signal takes its default course.
constexpr unsigned kHandOnNone { ~1u };

const std::vector<HandOnCase>& handOnCases()
{
    using enum HandOnRaise;
    using enum HandOnAfter;
    static const std::vector<HandOnCase> cases {
        { "abort, returns", SIGABRT, Abort, 0, {}, {}, Return },
        { "abort, jumps keeping the mask", SIGABRT, Abort, 0, { SIGUSR1, SIGTERM }, {}, JumpKeepingMask },
        { "abort, plain handler jumps to the saved mask", SIGABRT, Abort, kHandOnPlain, {}, { SIGUSR2 },
            JumpToSavedMask },
        { "abort on a thread, jumps keeping the mask", SIGABRT, Abort, 0, {}, { SIGHUP }, JumpKeepingMask,
            true },
        { "raise SIGABRT, no defer, returns", SIGABRT, Raise, SA_NODEFER, {}, {}, Return },
        { "raise SIGSEGV, reset, returns", SIGSEGV, Raise, SA_RESETHAND, { SIGINT }, {}, Return },
        { "raise SIGSEGV, thread mask, jumps keeping the mask", SIGSEGV, Raise, 0, {}, { SIGUSR2, SIGCHLD },
            JumpKeepingMask },
        { "kill SIGABRT, jumps keeping the mask", SIGABRT, Kill, 0, {}, {}, JumpKeepingMask },
        { "kill SIGSEGV, no defer, returns", SIGSEGV, Kill, SA_NODEFER, { SIGALRM }, {}, Return },
        { "kill SIGSEGV, plain handler returns", SIGSEGV, Kill, kHandOnPlain, {}, { SIGUSR1 }, Return },
        { "null write, jumps keeping the mask", SIGSEGV, Fault, 0, {}, {}, JumpKeepingMask },
        { "null write, returns until it gives up", SIGSEGV, Fault, 0, { SIGTERM }, {}, Return },
        { "null write, no defer, thread mask, jumps keeping the mask", SIGSEGV, Fault, SA_NODEFER, {},
            { SIGUSR2 }, JumpKeepingMask },
        { "null write, reset, returns", SIGSEGV, Fault, SA_RESETHAND, {}, {}, Return },
        { "null write on a thread, jumps to the saved mask", SIGSEGV, Fault, 0, { SIGINT }, { SIGUSR1 },
            JumpToSavedMask, true },
        { "breakpoint, returns", SIGTRAP, Fault, 0, { SIGPIPE }, {}, Return },
        { "division by zero, jumps keeping the mask", SIGFPE, Fault, SA_NODEFER, {}, {}, JumpKeepingMask },
        { "abort, no handler", SIGABRT, Abort, kHandOnNone, {}, { SIGUSR1 }, Return },
        { "kill SIGSEGV, no handler", SIGSEGV, Kill, kHandOnNone, {}, {}, Return },
        { "null write on a thread, no handler", SIGSEGV, Fault, kHandOnNone, {}, {}, Return, true },
        { "breakpoint, no handler", SIGTRAP, Fault, kHandOnNone, {}, {}, Return },
    };
    return cases;
}

const HandOnCase* handOnCaseNamed(std::string_view name)
{
    for (const HandOnCase& each : handOnCases()) {
        if (name == each.name)
            return &each;
    }
    return nullptr;
}

// The child's side. What the child says goes out through write(): the handler may do no more.

constexpr const char* kHandOnCaseVariable { "ZORVIK_HAND_ON_CASE" };
constexpr const char* kHandOnKitVariable { "ZORVIK_HAND_ON_KIT" };
constexpr const char* kHandOnDirectoryVariable { "ZORVIK_HAND_ON_DIRECTORY" };

const HandOnCase* g_handOnCase { nullptr };
sigjmp_buf g_handOnJump;
volatile sig_atomic_t g_handOnRuns { 0 };

// A line built without the heap.
class HandOnLine {
public:
    explicit HandOnLine(const char* start) { add("scenario: ").add(start); }

    HandOnLine& add(const char* text)
    {
        for (; *text != '\0' && m_size < sizeof m_text - 1; ++text)
            m_text[m_size++] = *text;
        return *this;
    }

    HandOnLine& add(long number)
    {
        char digits[24];
        std::size_t count = 0;
        unsigned long magnitude = number < 0 ? 0ul - static_cast<unsigned long>(number) : number;
        do {
            digits[count++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (number < 0)
            add("-");
        while (count > 0 && m_size < sizeof m_text - 1)
            m_text[m_size++] = digits[--count];
        return *this;
    }

    /// " mask 2,6,10": the signals the calling thread blocks.
    HandOnLine& addMask()
    {
        sigset_t blocked;
        pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
        add(" mask");
        const char* separator = " ";
        for (int number = 1; number < NSIG; ++number) {
            if (sigismember(&blocked, number) == 1) {
                add(separator).add(long(number));
                separator = ",";
            }
        }
        return *this;
    }

    void say()
    {
        m_text[m_size++] = '\n';
        (void)!write(STDOUT_FILENO, m_text, m_size);
    }

private:
    char m_text[512] {};
    std::size_t m_size { 0 };
};

void handOnReport(int number, const siginfo_t* info)
{
    int found = errno;
    HandOnLine line("handler");
    line.add(" signal ").add(long(number)).add(" errno ").add(long(found)).addMask();
    stack_t stack {};
    sigaltstack(nullptr, &stack);
    line.add((stack.ss_flags & SS_ONSTACK) != 0 ? " alternate stack" : " own stack");
    struct sigaction now { };
    sigaction(number, nullptr, &now);
    line.add(now.sa_handler == SIG_DFL ? " action default" : " action kept");
    if (info != nullptr) {
        line.add(" code ").add(long(info->si_code));
        if (info->si_code <= 0)
            line.add(info->si_pid == getpid()   ? " from self"
                    : info->si_pid == getppid() ? " from parent"
                                                : " from another process");
        else
            line.add(info->si_addr == nullptr ? " at null" : " at an address");
    }
    line.say();
}

void handOnFinish(int number)
{
    g_handOnRuns = g_handOnRuns + 1;
    if (g_handOnCase->after != HandOnAfter::Return)
        siglongjmp(g_handOnJump, 1);
    // A fault that recurs on every return: the second time the handler gives up and lets it end the process.
    if (g_handOnRuns >= 2)
        signal(number, SIG_DFL);
}

void handOnHandler(int number, siginfo_t* info, void*)
{
    handOnReport(number, info);
    handOnFinish(number);
}

void handOnPlainHandler(int number)
{
    handOnReport(number, nullptr);
    handOnFinish(number);
}

__attribute__((noipa, no_sanitize_undefined)) void handOnNullWrite(volatile int* pointer)
{
    *pointer = 1;
}

__attribute__((noipa, no_sanitize_undefined)) int handOnDivide(int by)
{
    volatile int divisor = by;
    return 100 / divisor;
}

void handOnBlock(const std::vector<int>& numbers)
{
    sigset_t set;
    sigemptyset(&set);
    for (int number : numbers)
        sigaddset(&set, number);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Blocks the case's signals, raises the signal as the case says and tells what the thread's mask is after
// the handler.
void handOnRaise()
{
    const HandOnCase& which = *g_handOnCase;
    handOnBlock(which.threadMask);
    if (sigsetjmp(g_handOnJump, which.after == HandOnAfter::JumpToSavedMask ? 1 : 0) != 0) {
        HandOnLine("recovered").addMask().say();
        return;
    }
    // What the code the signal interrupts left in errno, for the handler to find.
    errno = EDOM;
    switch (which.raise) {
    case HandOnRaise::Fault:
        if (which.signal == SIGSEGV)
            handOnNullWrite(nullptr);
        else if (which.signal == SIGTRAP)
            asm volatile("int3");
        else
            handOnDivide(0);
        break;
    case HandOnRaise::Abort:
        std::abort();
    case HandOnRaise::Raise:
        raise(which.signal);
        break;
    case HandOnRaise::Kill:
        HandOnLine("ready").say();
        errno = EDOM;
        while (g_handOnRuns == 0)
            pause();
        break;
    }
    HandOnLine("went on").addMask().say();
}

void* handOnThreadBody(void*)
{
    handOnRaise();
    return nullptr;
}

TEST(EMBSignalHandOnChild, DISABLED_Run)
{
    const char* name = std::getenv(kHandOnCaseVariable);
    const char* kit = std::getenv(kHandOnKitVariable);
    const char* directory = std::getenv(kHandOnDirectoryVariable);
    ASSERT_TRUE(name != nullptr && kit != nullptr && directory != nullptr);
    g_handOnCase = handOnCaseNamed(name);
    ASSERT_NE(g_handOnCase, nullptr) << name;

    struct sigaction action { };
    if (g_handOnCase->flags == kHandOnNone) {
        action.sa_handler = SIG_DFL;
    } else if (g_handOnCase->flags == kHandOnPlain) {
        action.sa_handler = handOnPlainHandler;
    } else {
        action.sa_sigaction = handOnHandler;
        action.sa_flags = int(SA_SIGINFO | g_handOnCase->flags);
    }
    sigemptyset(&action.sa_mask);
    for (int number : g_handOnCase->handlerMask)
        sigaddset(&action.sa_mask, number);
    ASSERT_EQ(sigaction(g_handOnCase->signal, &action, nullptr), 0);

    if (std::string_view(kit) == "1") {
        EMBContextInitParameters& params = testing::captureParameters();
        params.apiKey = "0123456789abcdef0123456789abcdef01234567";
        params.reportDirectory = directory;
        params.reportIdentifier = "7d3c2a10b1e44c5f9c8e2f6a5b4d3c21";
        params.installIdentifier = "0C4F5C8E-6B1D-4F7A-9E2B-3A1D5C7E9F00";
        EMBContextInitialize(&params);
        testing::waitForCaptureSetUp();
        EMBBinaryImageWaitForRecords();
    }
    if (g_handOnCase->onThread) {
        pthread_t thread;
        ASSERT_EQ(pthread_create(&thread, nullptr, handOnThreadBody, nullptr), 0);
        pthread_join(thread, nullptr);
    } else {
        handOnRaise();
    }
    HandOnLine("main").addMask().say();
    _exit(0);
}

// The parent's side.

struct HandOnRun {
    std::string said;
    /// "exit 0", "signal 11".
    std::string ending;
};

std::unique_ptr<::testing::ChildProcess> startHandOnChild(
    const HandOnCase& which, bool withKit, const std::filesystem::path& directory)
{
    auto arguments = testing::crashChildCommand("EMBSignalHandOnChild.DISABLED_Run",
        { std::string(kHandOnCaseVariable) + "=" + which.name,
            std::string(kHandOnKitVariable) + "=" + (withKit ? "1" : "0"),
            std::string(kHandOnDirectoryVariable) + "=" + directory.string() });
    return std::make_unique<::testing::ChildProcess>(arguments);
}

HandOnRun finishHandOnChild(const HandOnCase& which, ::testing::ChildProcess& child)
{
    if (which.raise == HandOnRaise::Kill) {
        EXPECT_EQ(testing::scenarioLine(child), "ready");
        child.signal(which.signal);
    }
    HandOnRun run { testing::scenarioOutput(child), "still running" };
    if (auto death = child.deathSignal(testing::kCaptureChildLimit))
        run.ending = "signal " + std::to_string(*death);
    else if (auto status = child.wait(std::chrono::milliseconds(0)))
        run.ending = "exit " + std::to_string(*status);
    return run;
}

// The mask a handler runs with where nothing stands between it and the signal.
std::string expectedHandlerMask(const HandOnCase& which)
{
    sigset_t mask;
    sigemptyset(&mask);
    for (int number : which.threadMask)
        sigaddset(&mask, number);
    for (int number : which.handlerMask)
        sigaddset(&mask, number);
    if (which.flags == kHandOnPlain || (which.flags & SA_NODEFER) == 0)
        sigaddset(&mask, which.signal);
    std::string text = " mask";
    const char* separator = " ";
    for (int number = 1; number < NSIG; ++number) {
        if (sigismember(&mask, number) == 1) {
            text += separator + std::to_string(number);
            separator = ",";
        }
    }
    return text;
}

TEST(EMBSignalHandOn, TheAppsEarlierHandlerRunsAsWithoutTheKit)
{
    for (const HandOnCase& which : handOnCases()) {
        SCOPED_TRACE(which.name);
        ::testing::TemporaryDirectory withoutFolder;
        ::testing::TemporaryDirectory withFolder;
        auto without = startHandOnChild(which, false, withoutFolder.path());
        auto with = startHandOnChild(which, true, withFolder.path());
        HandOnRun plain = finishHandOnChild(which, *without);
        HandOnRun kit = finishHandOnChild(which, *with);

        // The child without the kit shows the case does what it means to.
        if (which.flags == kHandOnNone) {
            EXPECT_EQ(plain.said, "");
            EXPECT_EQ(plain.ending, "signal " + std::to_string(which.signal));
        } else {
            std::string handlerLine = "handler signal " + std::to_string(which.signal) + " errno "
                + std::to_string(EDOM) + expectedHandlerMask(which);
            EXPECT_TRUE(plain.said.starts_with(handlerLine)) << plain.said;
            EXPECT_NE(plain.said.find("own stack"), std::string::npos) << plain.said;
        }

        EXPECT_EQ(kit.said, plain.said);
        EXPECT_EQ(kit.ending, plain.ending);
        auto records = testing::readRecords(withFolder.path() / "signal.embrecord");
        ASSERT_FALSE(records.empty()) << "the kit recorded the signal first";
        EXPECT_EQ(records.front()["signal"]["number"], which.signal);
    }
}

}
}
