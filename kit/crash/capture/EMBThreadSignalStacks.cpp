#include "kit/crash/capture/EMBThreadSignalStacks.h"

#include "kit/crash/capture/EMBHost.h"
#include "kit/crash/capture/EMBSDKLog.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <filesystem>
#include <linux/futex.h>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <unistd.h>

namespace kit {
namespace {

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// How long set-up waits, in all, for the running threads to take their stacks.
constexpr std::int64_t kAnswerLimitNanoseconds { 1'000'000'000 };

std::atomic<bool> g_enabled { false };
std::atomic<bool> g_handlerInstalled { false };
struct sigaction g_previousAction { };
std::size_t g_stackPageSize { 4096 };

// The running threads asked and not answered yet: set-up sleeps on it until the last answer.
std::atomic<std::uint32_t> g_stacksUnanswered { 0 };

std::size_t mappingSize()
{
    return g_stackPageSize + kEMBThreadSignalStackSize;
}

// Maps a stack with a guard page below it; null when it cannot be. Async-signal-safe.
void* mapStack()
{
    void* mapping = mmap(nullptr, mappingSize(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    if (mprotect(mapping, g_stackPageSize, PROT_NONE) != 0) {
        munmap(mapping, mappingSize());
        return nullptr;
    }
    return mapping;
}

stack_t stackOf(void* mapping)
{
    stack_t stack {};
    stack.ss_sp = static_cast<char*>(mapping) + g_stackPageSize;
    stack.ss_size = kEMBThreadSignalStackSize;
    return stack;
}

// Makes a new stack the calling thread's alternate signal stack; null when the thread has one already or
// none could be made.
void* giveStack()
{
    stack_t current {};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0)
        return nullptr;
    void* mapping = mapStack();
    if (mapping == nullptr)
        return nullptr;
    stack_t stack = stackOf(mapping);
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(mapping, mappingSize());
        return nullptr;
    }
    return mapping;
}

// Takes the calling thread's stack away, unless the thread has put another in its place, and frees it.
void takeStack(void* mapping)
{
    stack_t current {};
    if (sigaltstack(nullptr, &current) == 0
        && current.ss_sp == static_cast<char*>(mapping) + g_stackPageSize) {
        stack_t off {};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
    munmap(mapping, mappingSize());
}

void answered()
{
    std::uint32_t left = g_stacksUnanswered.load(std::memory_order_acquire);
    while (left > 0 && !g_stacksUnanswered.compare_exchange_weak(left, left - 1, std::memory_order_acq_rel)) {
    }
    if (left == 1)
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&g_stacksUnanswered), FUTEX_WAKE_PRIVATE, INT_MAX,
            nullptr, nullptr, 0);
}

void onAsked(int signal, siginfo_t* info, void* context)
{
    int savedErrno = errno;
    if (info->si_code != SI_TKILL || info->si_pid != getpid()) {
        if ((g_previousAction.sa_flags & SA_SIGINFO) != 0 && g_previousAction.sa_sigaction != nullptr)
            g_previousAction.sa_sigaction(signal, info, context);
        else if (g_previousAction.sa_handler != SIG_DFL && g_previousAction.sa_handler != SIG_IGN)
            g_previousAction.sa_handler(signal);
    } else {
        // The kernel puts back the alternate stack of the signal's frame as the handler returns: the new
        // stack goes into the frame.
        auto* frame = static_cast<ucontext_t*>(context);
        if (g_enabled.load(std::memory_order_acquire) && (frame->uc_stack.ss_flags & SS_DISABLE) != 0) {
            // Kept for the life of the process: the thread may be one still starting, whose runtime (a
            // sanitizer's) then takes this stack for its own and unmaps it as the thread ends, so freeing it
            // here too could unmap memory put to other use since.
            if (void* mapping = mapStack())
                frame->uc_stack = stackOf(mapping);
        }
        answered();
    }
    errno = savedErrno;
}

// The handler stays for the life of the process: a late answer must never meet the default action, which
// ends the process.
bool installAskHandler()
{
    if (g_handlerInstalled.exchange(true))
        return true;
    struct sigaction action { };
    action.sa_sigaction = onAsked;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigfillset(&action.sa_mask);
    if (sigaction(EMBThreadSignalStacksSignal(), &action, &g_previousAction) != 0) {
        g_handlerInstalled = false;
        return false;
    }
    return true;
}

void waitForAnswers()
{
    std::int64_t deadline = EMBHostMonotonicNanoseconds() + kAnswerLimitNanoseconds;
    for (std::uint32_t left = g_stacksUnanswered.load(std::memory_order_acquire); left != 0;
         left = g_stacksUnanswered.load(std::memory_order_acquire)) {
        std::int64_t remaining = deadline - EMBHostMonotonicNanoseconds();
        if (remaining <= 0) {
            EMBSDKFileLog(
                "%s: %u threads did not take a signal stack\n", "EMBThreadSignalStacksInstall", left);
            return;
        }
        timespec timeout { time_t(remaining / 1'000'000'000), long(remaining % 1'000'000'000) };
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&g_stacksUnanswered), FUTEX_WAIT_PRIVATE, left,
            &timeout, nullptr, 0);
    }
}

struct Start {
    void* (*routine)(void*);
    void* argument;
};

// Owns the stack of a thread created while capture is installed, for the thread's life (also through
// pthread_exit and cancellation, which unwind).
class OwnStack {
public:
    OwnStack()
        : m_mapping(giveStack())
    {
    }
    ~OwnStack()
    {
        if (m_mapping != nullptr)
            takeStack(m_mapping);
    }
    OwnStack(const OwnStack&) = delete;
    OwnStack& operator=(const OwnStack&) = delete;

private:
    void* m_mapping;
};

void* startWithStack(void* raw)
{
    Start start = *static_cast<Start*>(raw);
    delete static_cast<Start*>(raw);
    OwnStack stack;
    return start.routine(start.argument);
}

CreateFunction systemCreate()
{
    static const auto create = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
    return create;
}

}

int EMBThreadSignalStacksSignal()
{
    return SIGRTMAX - 4;
}

void EMBThreadSignalStacksInstall()
{
    long page = sysconf(_SC_PAGESIZE);
    g_stackPageSize = page > 0 ? std::size_t(page) : 4096;
    if (!installAskHandler()) {
        EMBSDKFileLog("%s: Unable to install the handler for %d\n", __func__, EMBThreadSignalStacksSignal());
        return;
    }
    g_enabled.store(true, std::memory_order_release);
    auto self = pid_t(syscall(SYS_gettid));
    giveStack();
    pid_t process = getpid();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        pid_t tid = pid_t(std::atol(entry.path().filename().c_str()));
        if (tid <= 0 || tid == self)
            continue;
        // Counted before it is sent, so that the count never runs below the answers.
        g_stacksUnanswered.fetch_add(1, std::memory_order_acq_rel);
        if (syscall(SYS_tgkill, process, tid, EMBThreadSignalStacksSignal()) != 0)
            answered();
    }
    waitForAnswers();
}

void EMBThreadSignalStacksUninstall()
{
    g_enabled.store(false, std::memory_order_release);
}

}

// Every thread of the program is created here, also by other libraries (the program's own definition comes
// before the C library's): while capture is installed, each starts with a signal stack of its own.
extern "C" int pthread_create(
    pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument) noexcept
{
    kit::CreateFunction create = kit::systemCreate();
    if (create == nullptr)
        return EAGAIN;
    if (!kit::g_enabled.load(std::memory_order_acquire))
        return create(thread, attributes, routine, argument);
    auto* start = new (std::nothrow) kit::Start { routine, argument };
    if (start == nullptr)
        return EAGAIN;
    int result = create(thread, attributes, kit::startWithStack, start);
    if (result != 0)
        delete start;
    return result;
}
