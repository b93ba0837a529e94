#include "kit/crash/capture/EMBThreadStacks.h"

#include "kit/crash/capture/EMBSignal.h"
#include "kit/crash/capture/EMBThreadSignalStacks.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <dlfcn.h>
#include <mqueue.h>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace kit {
namespace {

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
using TimerCreateFunction = int (*)(clockid_t, sigevent*, timer_t*);
using NotifyFunction = int (*)(mqd_t, const sigevent*);
using NotifyRoutine = void (*)(sigval);

std::atomic<bool> g_threadStacksEnabled { false };
std::size_t g_threadStackPageSize { 4096 };

void readPageSize()
{
    long page = sysconf(_SC_PAGESIZE);
    g_threadStackPageSize = page > 0 ? std::size_t(page) : 4096;
}

std::size_t threadStackMappingSize()
{
    return g_threadStackPageSize + kEMBThreadSignalStackSize;
}

// Makes a new stack the calling thread's alternate signal stack; null when the thread has one already or
// none could be made.
void* giveThreadStack()
{
    stack_t current {};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0)
        return nullptr;
    void* mapping = EMBThreadStackMap();
    if (mapping == nullptr)
        return nullptr;
    stack_t stack = EMBThreadStackOf(mapping);
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(mapping, threadStackMappingSize());
        return nullptr;
    }
    return mapping;
}

// Takes the calling thread's stack away, unless the thread has put another in its place, and frees it.
void takeThreadStack(void* mapping)
{
    stack_t current {};
    if (sigaltstack(nullptr, &current) == 0
        && current.ss_sp == static_cast<char*>(mapping) + g_threadStackPageSize) {
        stack_t off {};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
    munmap(mapping, threadStackMappingSize());
}

// Owns a stack given to the calling thread for as long as it lives (also through pthread_exit and
// cancellation, which unwind).
class OwnStack {
public:
    OwnStack()
        : m_mapping(giveThreadStack())
    {
    }
    ~OwnStack()
    {
        if (m_mapping != nullptr)
            takeThreadStack(m_mapping);
    }
    OwnStack(const OwnStack&) = delete;
    OwnStack& operator=(const OwnStack&) = delete;

private:
    void* m_mapping;
};

// Keeps the fault signals unblocked for as long as it lives. The C library starts its timer threads with
// every signal blocked, and a fault on a thread that blocks the fault's signal ends the process at once,
// without the handlers.
class FaultSignalsOpen {
public:
    FaultSignalsOpen()
    {
        sigset_t faults {};
        sigemptyset(&faults);
        EMBSignalEnumerateHandledSignals([&faults](std::size_t, int number) { sigaddset(&faults, number); });
        m_restore = pthread_sigmask(SIG_UNBLOCK, &faults, &m_previous) == 0;
    }
    ~FaultSignalsOpen()
    {
        if (m_restore)
            pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    FaultSignalsOpen(const FaultSignalsOpen&) = delete;
    FaultSignalsOpen& operator=(const FaultSignalsOpen&) = delete;

private:
    sigset_t m_previous {};
    bool m_restore { false };
};

struct Start {
    void* (*routine)(void*);
    void* argument;
};

void* startWithStack(void* raw)
{
    Start start = *static_cast<Start*>(raw);
    delete static_cast<Start*>(raw);
    OwnStack stack;
    return start.routine(start.argument);
}

// The callbacks of SIGEV_THREAD registrations, one slot for each distinct function, taken for the life of
// the process: the C library may start a registration's thread after the registration is gone, so a slot
// is never given back, and a program has only so many such functions.
constexpr std::size_t kNotifyRoutineSlots { 32 };
std::atomic<NotifyRoutine> g_notifyRoutines[kNotifyRoutineSlots] {};

template<std::size_t Slot> void notifyWithStack(sigval value)
{
    NotifyRoutine routine = g_notifyRoutines[Slot].load(std::memory_order_acquire);
    if (!EMBThreadStacksEnabled()) {
        routine(value);
        return;
    }
    OwnStack stack;
    FaultSignalsOpen open;
    routine(value);
}

template<std::size_t... Slots>
constexpr std::array<NotifyRoutine, sizeof...(Slots)> notifyTrampolines(std::index_sequence<Slots...>)
{
    return { notifyWithStack<Slots>... };
}

constexpr auto kNotifyTrampolines = notifyTrampolines(std::make_index_sequence<kNotifyRoutineSlots>());

// The function that runs `routine` with a stack of its own; `routine` itself once every slot is taken.
NotifyRoutine notifyRoutineWithStack(NotifyRoutine routine)
{
    for (std::size_t slot = 0; slot < kNotifyRoutineSlots; ++slot) {
        NotifyRoutine found = nullptr;
        if (g_notifyRoutines[slot].compare_exchange_strong(found, routine, std::memory_order_acq_rel)
            || found == routine)
            return kNotifyTrampolines[slot];
    }
    return routine;
}

// A copy of `event` whose callback runs with a stack of its own, when it is one that runs on a thread.
sigevent notifiedWithStack(const sigevent& event)
{
    sigevent wrapped = event;
    if (event.sigev_notify == SIGEV_THREAD && event.sigev_notify_function != nullptr
        && EMBThreadStacksEnabled())
        wrapped.sigev_notify_function = notifyRoutineWithStack(event.sigev_notify_function);
    return wrapped;
}

CreateFunction systemCreate()
{
    static const auto create = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
    return create;
}

// The C library's own versions of the calls (their first version of today's interface).
TimerCreateFunction systemTimerCreate()
{
    static const auto create
        = reinterpret_cast<TimerCreateFunction>(dlvsym(RTLD_NEXT, "timer_create", "GLIBC_2.3.3"));
    return create;
}

NotifyFunction systemNotify()
{
    static const auto notify
        = reinterpret_cast<NotifyFunction>(dlvsym(RTLD_NEXT, "mq_notify", "GLIBC_2.3.4"));
    return notify;
}

}

void EMBThreadStacksSetEnabled(bool enabled)
{
    if (enabled)
        readPageSize();
    g_threadStacksEnabled.store(enabled, std::memory_order_release);
}

void EMBThreadStacksGiveCallingThread()
{
    readPageSize();
    giveThreadStack();
}

bool EMBThreadStacksEnabled()
{
    return g_threadStacksEnabled.load(std::memory_order_acquire);
}

void* EMBThreadStackMap()
{
    void* mapping
        = mmap(nullptr, threadStackMappingSize(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    if (mprotect(mapping, g_threadStackPageSize, PROT_NONE) != 0) {
        munmap(mapping, threadStackMappingSize());
        return nullptr;
    }
    return mapping;
}

stack_t EMBThreadStackOf(void* mapping)
{
    stack_t stack {};
    stack.ss_sp = static_cast<char*>(mapping) + g_threadStackPageSize;
    stack.ss_size = kEMBThreadSignalStackSize;
    return stack;
}

}

// Every thread of the program is created here, also by other libraries (the program's own definition comes
// before the C library's): while enabled, each starts with a signal stack of its own.
extern "C" int pthread_create(
    pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument) noexcept
{
    kit::CreateFunction create = kit::systemCreate();
    if (create == nullptr)
        return EAGAIN;
    if (!kit::EMBThreadStacksEnabled())
        return create(thread, attributes, routine, argument);
    auto* start = new (std::nothrow) kit::Start { routine, argument };
    if (start == nullptr)
        return EAGAIN;
    int result = create(thread, attributes, kit::startWithStack, start);
    if (result != 0)
        delete start;
    return result;
}

// The C library runs a SIGEV_THREAD callback on a thread it starts itself, past pthread_create: the
// callback brings its own stack instead.
extern "C" int timer_create(clockid_t clock, sigevent* event, timer_t* timer) noexcept
{
    kit::TimerCreateFunction create = kit::systemTimerCreate();
    if (create == nullptr) {
        errno = EAGAIN;
        return -1;
    }
    if (event == nullptr)
        return create(clock, event, timer);
    sigevent wrapped = kit::notifiedWithStack(*event);
    return create(clock, &wrapped, timer);
}

extern "C" int mq_notify(mqd_t queue, const sigevent* event) noexcept
{
    kit::NotifyFunction notify = kit::systemNotify();
    if (notify == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    if (event == nullptr)
        return notify(queue, event);
    sigevent wrapped = kit::notifiedWithStack(*event);
    return notify(queue, &wrapped);
}
