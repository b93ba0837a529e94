#include "kit/crash/capture/EMBBinaryImage.h"
#include "kit/crash/capture/EMBContext.h"
#include "kit/crash/capture/tests/CaptureChild.h"
#include "kit/crash/capture/tests/EMBSignalScenarios.h"
#include "testing/AllocationTrap.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

// A fault on a thread whose app gave it an alternate stack of its own, small as runtimes make them or not:
// the kit writes a whole report, the app's own handler of the fault (SA_ONSTACK) then runs on that stack, and
// the thread's alternate stack afterwards is still the app's, as without the kit. Each case runs in two
// children, one with the kit started and one without.

namespace kit {
namespace {

enum class AppStackFault {
    NullWrite,
    Overflow,
};

struct AppStackCase {
    std::string name;
    std::size_t kilobytes;
    AppStackFault fault;
    /// The app handles SIGSEGV (SA_ONSTACK), installed before the kit, and recovers by siglongjmp.
    bool appHandler;
    /// The fault comes on a thread of the app's that sets its stack as it starts, after the kit; otherwise on
    /// the main thread, which set its stack before starting the kit.
    bool onThread;
};

const std::vector<AppStackCase>& appStackCases()
{
    static const std::vector<AppStackCase> cases = [] {
        std::vector<AppStackCase> all;
        for (bool onThread : { false, true }) {
            for (std::size_t kilobytes : { 8, 16, 32, 64 }) {
                for (AppStackFault fault : { AppStackFault::NullWrite, AppStackFault::Overflow }) {
                    for (bool appHandler : { true, false }) {
                        std::string name = std::to_string(kilobytes) + " KB, "
                            + (fault == AppStackFault::NullWrite ? "null write" : "overflow") + ", "
                            + (appHandler ? "app handler" : "no handler") + ", "
                            + (onThread ? "thread" : "main");
                        all.push_back({ name, kilobytes, fault, appHandler, onThread });
                    }
                }
            }
        }
        return all;
    }();
    return cases;
}

const AppStackCase* appStackCaseNamed(std::string_view name)
{
    for (const AppStackCase& each : appStackCases()) {
        if (name == each.name)
            return &each;
    }
    return nullptr;
}

// The child's side. The handler and what follows the fault say what they see through write(): the handler
// may do no more, and the fault leaves the allocation trap armed.

constexpr const char* kAppStackCaseVariable { "ZORVIK_APP_STACK_CASE" };
constexpr const char* kAppStackKitVariable { "ZORVIK_APP_STACK_KIT" };
constexpr const char* kAppStackDirectoryVariable { "ZORVIK_APP_STACK_DIRECTORY" };
constexpr const char* kBystanderName { "app bystander" };

const AppStackCase* g_appStackCase { nullptr };
// The alternate stack the app gave the faulting thread.
stack_t g_faultingStack {};
sigjmp_buf g_appStackJump;

void sayRaw(const char* text)
{
    char line[256] = "scenario: ";
    std::size_t size = std::strlen(line);
    for (; *text != '\0' && size < sizeof line - 1; ++text)
        line[size++] = *text;
    line[size++] = '\n';
    (void)!write(STDOUT_FILENO, line, size);
}

// An alternate stack of the case's size with a guard page below it, as runtimes map them, made the calling
// thread's.
stack_t giveAppStack()
{
    std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    std::size_t size = g_appStackCase->kilobytes * 1024;
    void* mapping = mmap(nullptr, page + size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(mapping, MAP_FAILED);
    EXPECT_EQ(mprotect(mapping, page, PROT_NONE), 0);
    stack_t stack {};
    stack.ss_sp = static_cast<char*>(mapping) + page;
    stack.ss_size = size;
    EXPECT_EQ(sigaltstack(&stack, nullptr), 0);
    return stack;
}

bool isFaultingStack(const stack_t& stack)
{
    return stack.ss_sp == g_faultingStack.ss_sp && stack.ss_size == g_faultingStack.ss_size
        && (stack.ss_flags & SS_DISABLE) == 0;
}

const char* alternateStackNow()
{
    stack_t now {};
    sigaltstack(nullptr, &now);
    return isFaultingStack(now) ? "the app's" : "another";
}

void onAppStackFault(int, siginfo_t*, void*)
{
    volatile char here = 0;
    auto* address = const_cast<char*>(&here);
    auto* bottom = static_cast<char*>(g_faultingStack.ss_sp);
    bool onAppStack = address >= bottom && address < bottom + g_faultingStack.ss_size;
    char line[128] = "handler on ";
    std::strcat(line, onAppStack ? "the app's stack" : "another stack");
    std::strcat(line, ", alternate stack ");
    std::strcat(line, alternateStackNow());
    sayRaw(line);
    // The sanitizer's siglongjmp reads the thread's stack bounds, which allocates.
    ::testing::AllocationTrap::disarm();
    siglongjmp(g_appStackJump, 1);
}

void faultOnAppStack()
{
    if (sigsetjmp(g_appStackJump, 1) != 0) {
        char line[128] = "recovered, alternate stack ";
        std::strcat(line, alternateStackNow());
        sayRaw(line);
        return;
    }
    if (g_appStackCase->fault == AppStackFault::NullWrite)
        testing::dereference(nullptr, 5);
    else
        testing::overflow(0);
}

void* faultingThread(void*)
{
    g_faultingStack = giveAppStack();
    faultOnAppStack();
    return nullptr;
}

std::atomic<bool> g_bystanderReady { false };
int g_bystanderPipe[2] { -1, -1 };

// A thread of the app's with a stack of the same size, parked: the report shows it with its frames.
void* bystander(void*)
{
    pthread_setname_np(pthread_self(), kBystanderName);
    giveAppStack();
    g_bystanderReady.store(true);
    char byte = 0;
    (void)!read(g_bystanderPipe[0], &byte, 1);
    return nullptr;
}

TEST(EMBSignalAppStackChild, DISABLED_Run)
{
    const char* name = std::getenv(kAppStackCaseVariable);
    const char* kit = std::getenv(kAppStackKitVariable);
    const char* directory = std::getenv(kAppStackDirectoryVariable);
    ASSERT_TRUE(name != nullptr && kit != nullptr && directory != nullptr);
    g_appStackCase = appStackCaseNamed(name);
    ASSERT_NE(g_appStackCase, nullptr) << name;

    if (!g_appStackCase->onThread)
        g_faultingStack = giveAppStack();
    if (g_appStackCase->appHandler) {
        struct sigaction action { };
        action.sa_sigaction = onAppStackFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ASSERT_EQ(sigaction(SIGSEGV, &action, nullptr), 0);
    }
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
    if (!g_appStackCase->onThread)
        sayRaw((std::string("alternate stack after set-up ") + alternateStackNow()).c_str());

    ASSERT_EQ(pipe(g_bystanderPipe), 0);
    pthread_t parked;
    ASSERT_EQ(pthread_create(&parked, nullptr, bystander, nullptr), 0);
    while (!g_bystanderReady.load())
        sched_yield();
    if (g_appStackCase->onThread) {
        pthread_t thread;
        ASSERT_EQ(pthread_create(&thread, nullptr, faultingThread, nullptr), 0);
        pthread_join(thread, nullptr);
    } else {
        faultOnAppStack();
    }
    sayRaw("went on");
    _exit(0);
}

// The parent's side.

struct AppStackRun {
    std::string said;
    /// "exit 0", "signal 11".
    std::string ending;
};

std::unique_ptr<::testing::ChildProcess> startAppStackChild(
    const AppStackCase& which, bool withKit, const std::filesystem::path& directory)
{
    auto arguments = testing::crashChildCommand("EMBSignalAppStackChild.DISABLED_Run",
        { std::string(kAppStackCaseVariable) + "=" + which.name,
            std::string(kAppStackKitVariable) + "=" + (withKit ? "1" : "0"),
            std::string(kAppStackDirectoryVariable) + "=" + directory.string() });
    return std::make_unique<::testing::ChildProcess>(arguments);
}

AppStackRun finishAppStackChild(::testing::ChildProcess& child)
{
    AppStackRun run { testing::scenarioOutput(child), "still running" };
    if (auto death = child.deathSignal(testing::kCaptureChildLimit))
        run.ending = "signal " + std::to_string(*death);
    else if (auto status = child.wait(std::chrono::milliseconds(0)))
        run.ending = "exit " + std::to_string(*status);
    return run;
}

// What the app sees without the kit: its handler on its own stack, which stays the thread's.
std::string expectedSaid(const AppStackCase& which)
{
    std::string said = which.onThread ? "" : "alternate stack after set-up the app's\n";
    if (which.appHandler)
        said += "handler on the app's stack, alternate stack the app's\n"
                "recovered, alternate stack the app's\n"
                "went on\n";
    return said;
}

// The report is whole: the fault path's records follow the signal, the crashed thread and the parked thread
// of the app's with their frames.
void expectWholeReport(const std::filesystem::path& folder)
{
    auto records = testing::readRecords(folder / "signal.embrecord");
    ASSERT_GE(records.size(), 5u) << "the report stops after " << records.size() << " records";
    EXPECT_EQ(records[0]["signal"]["number"], SIGSEGV);
    ASSERT_TRUE(records[1].contains("threads"));
    ASSERT_TRUE(records[4].contains("thread_names"));
    nlohmann::json crashed = testing::crashedThread(records);
    ASSERT_TRUE(crashed.is_object());
    EXPECT_FALSE(crashed["stacktrace"].empty());
    const auto& threads = records[1]["threads"];
    const auto& names = records[4]["thread_names"];
    ASSERT_EQ(names.size(), threads.size());
    bool bystanderWalked = false;
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (names[index] == kBystanderName)
            bystanderWalked = !threads[index]["stacktrace"].empty();
    }
    EXPECT_TRUE(bystanderWalked) << names.dump();
}

TEST(EMBSignalAppStack, AFaultOnTheAppsAlternateStackIsReportedAndHandedBackAsWithoutTheKit)
{
    for (const AppStackCase& which : appStackCases()) {
        SCOPED_TRACE(which.name);
        ::testing::TemporaryDirectory withoutFolder;
        ::testing::TemporaryDirectory withFolder;
        auto without = startAppStackChild(which, false, withoutFolder.path());
        auto with = startAppStackChild(which, true, withFolder.path());
        AppStackRun plain = finishAppStackChild(*without);
        AppStackRun kit = finishAppStackChild(*with);

        EXPECT_EQ(plain.said, expectedSaid(which));
        EXPECT_EQ(plain.ending, which.appHandler ? "exit 0" : "signal 11");
        EXPECT_EQ(kit.said, plain.said);
        EXPECT_EQ(kit.ending, plain.ending);
        expectWholeReport(withFolder.path());
    }
}

}
}
