#include "kit/crash/capture/EMBThreadSuspension.h"

#include "kit/crash/capture/EMBBorrowedSignal.h"
#include "kit/crash/capture/EMBFutex.h"
#include "kit/crash/capture/EMBHost.h"
#include "kit/crash/capture/EMBProcFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kit {
namespace {

// A slot's life: a capture asks (Requested), the thread answers with its registers (Stopped) and waits;
// the capture lets it go (Resumed) and the thread frees the slot as it leaves (Free). A capture that gives
// up on a thread takes its request back (Requested → Free), so a late signal finds nothing to answer.
enum SlotState : std::uint32_t { kFree, kRequested, kStopped, kResumed };

struct Slot {
    std::atomic<pid_t> tid { 0 };
    /// The futex word both sides wait on.
    std::atomic<std::uint32_t> state { kFree };
    EMBThreadState registers;
    /// The thread's own time slice, which it takes back as it leaves; 0 when the capture left it as it was.
    std::uint64_t slice { 0 };
};

// The kernel's scheduling attributes (struct sched_attr, its first version): for a thread of the normal
// policy, `runtime` is the time slice it asks for.
struct SchedulingAttributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
};

// The shortest slice the kernel grants. A thread woken with a slice shorter than the running one's is run
// at once instead of after it; on a busy machine that turns a wait of several slices into none.
constexpr std::uint64_t kAnswerSliceNanoseconds { 100'000 };

// How long a stopped thread waits for its capture before it goes on by itself: the capture has gone wrong.
constexpr std::int64_t kStoppedLimitNanoseconds { 10'000'000'000 };

Slot g_slots[kEMBSuspensionMaxThreads];
std::uint32_t g_slotCount { 0 };
std::atomic<bool> g_slotsReady { false };

// The stopping signal, the kit's only while a capture runs (from the request to the resume).
EMBBorrowedSignal g_stopRequests;

// Waits while the slot's state is `expected`, until `deadline` at most.
void waitWhile(Slot& slot, std::uint32_t expected, std::int64_t deadline)
{
    while (slot.state.load(std::memory_order_acquire) == expected
        && EMBFutexWaitUntil(slot.state, expected, deadline)) { }
}

// Gives thread `tid` (0: the calling one) the answering slice and answers the slice it had, or 0 when it
// keeps its own (another policy, or a kernel without slices per thread).
std::uint64_t shortenSlice(pid_t tid)
{
    SchedulingAttributes attributes {};
    if (syscall(SYS_sched_getattr, tid, &attributes, sizeof attributes, 0) != 0
        || attributes.policy != SCHED_OTHER || attributes.runtime <= kAnswerSliceNanoseconds)
        return 0;
    std::uint64_t previous = attributes.runtime;
    attributes.size = sizeof attributes;
    attributes.runtime = kAnswerSliceNanoseconds;
    return syscall(SYS_sched_setattr, tid, &attributes, 0) == 0 ? previous : 0;
}

// Gives thread `tid` (0: the calling one) back the `slice` shortenSlice answered.
void restoreSlice(pid_t tid, std::uint64_t slice)
{
    SchedulingAttributes attributes {};
    if (slice == 0 || syscall(SYS_sched_getattr, tid, &attributes, sizeof attributes, 0) != 0)
        return;
    attributes.size = sizeof attributes;
    attributes.runtime = slice;
    syscall(SYS_sched_setattr, tid, &attributes, 0);
}

// The requests of the running capture not yet answered. EMBThreadSuspensionStop sleeps on it once for all
// of them, and only the answer that brings it to 0 wakes it: one round trip in all, not one per thread.
std::atomic<std::uint32_t> g_unanswered { 0 };

// The slot whose answer the capture sleeps on (EMBThreadSuspensionGetState), kNoSlot when none: only that
// answer wakes it, the others go by without a system call.
constexpr std::uint32_t kNoSlot { UINT32_MAX };
std::atomic<std::uint32_t> g_awaited { kNoSlot };

// Whether the running capture took back a request, whose signal may still be pending.
bool g_withdrawn { false };

// The one time limit of the running capture's requests, the later one for threads still runnable, and the
// capture's own slice to take back at resume.
std::int64_t g_deadline { 0 };
std::int64_t g_runnableDeadline { 0 };
std::uint64_t g_captureSlice { 0 };

// Takes back the request of a thread that has not answered in time (its slice too), so that a late signal
// finds nothing to answer. Nothing for a slot in any other state.
void withdrawUnanswered(Slot& slot)
{
    std::uint32_t requested = kRequested;
    if (slot.state.compare_exchange_strong(requested, kFree, std::memory_order_acq_rel)) {
        restoreSlice(slot.tid.load(std::memory_order_relaxed), slot.slice);
        g_withdrawn = true;
    }
}

// How often a capture looks again whether a thread it waits for past the first limit still answers soon.
constexpr std::int64_t kRunnableCheckNanoseconds { 10'000'000 };

// Whether thread `tid`, asked and not answered yet, answers as soon as it runs: runnable, and either able to
// take the signal (open, or the thread still in its start) or taking it now: no longer pending, the thread is
// in the handler, which runs with the signal blocked and may be held up (a busy machine) before it answers.
// One asleep, or one that has blocked the signal since it was asked, does not.
bool answersSoon(pid_t tid)
{
    EMBThreadStatus status;
    int signal = EMBThreadSuspensionSignal();
    return EMBThreadStatusRead(tid, &status) && status.runnable
        && (EMBThreadStatusTakes(status, signal) || !EMBThreadStatusHas(status.pending, signal));
}

// Waits for the answer of `slot` until the request's limit, then on for as long as its thread answers soon,
// until the later limit at most.
void awaitAnswer(Slot& slot)
{
    while (slot.state.load(std::memory_order_seq_cst) == kRequested
        && EMBFutexWaitUntil(slot.state, kRequested, g_deadline)) { }
    for (;;) {
        std::int64_t now = EMBHostMonotonicNanoseconds();
        if (slot.state.load(std::memory_order_seq_cst) != kRequested || now >= g_runnableDeadline
            || !answersSoon(slot.tid.load(std::memory_order_relaxed)))
            return;
        EMBFutexWaitUntil(
            slot.state, kRequested, std::min(now + kRunnableCheckNanoseconds, g_runnableDeadline));
    }
}

void onStopSignal(int signal, siginfo_t* info, void* context)
{
    if (!EMBBorrowedSignal::isRequest(info)) {
        g_stopRequests.passOn(signal, info, context);
        return;
    }
    int savedErrno = errno;
    auto self = pid_t(syscall(SYS_gettid));
    Slot* mine = nullptr;
    for (std::uint32_t i = 0; i < kEMBSuspensionMaxThreads && mine == nullptr; ++i) {
        if (g_slots[i].tid.load(std::memory_order_acquire) == self
            && g_slots[i].state.load(std::memory_order_acquire) == kRequested)
            mine = &g_slots[i];
    }
    // A request the capture has taken back since.
    if (mine == nullptr) {
        errno = savedErrno;
        return;
    }
    EMBThreadStateFromUContext(static_cast<const ucontext_t*>(context), &mine->registers);
    // Read while the slot is surely this thread's: once let go, the next capture may hand it to another.
    std::uint64_t slice = mine->slice;
    std::uint32_t requested = kRequested;
    if (mine->state.compare_exchange_strong(requested, kStopped, std::memory_order_seq_cst)) {
        if (g_unanswered.fetch_sub(1, std::memory_order_seq_cst) == 1)
            EMBFutexWakeAll(g_unanswered);
        if (g_awaited.load(std::memory_order_seq_cst) == std::uint32_t(mine - g_slots))
            EMBFutexWakeAll(mine->state);
        waitWhile(*mine, kStopped, EMBHostMonotonicNanoseconds() + kStoppedLimitNanoseconds);
        restoreSlice(0, slice);
        // Freed only from the state this thread left it in: a thread slow to leave (a busy machine) may
        // find its slot already asked again by the next capture, for itself or another thread, and that
        // request must stand. This thread's own then comes as soon as the handler returns.
        std::uint32_t left = kResumed;
        if (!mine->state.compare_exchange_strong(left, kFree, std::memory_order_acq_rel) && left == kStopped)
            mine->state.compare_exchange_strong(left, kFree, std::memory_order_acq_rel);
        EMBFutexWakeAll(mine->state);
    }
    errno = savedErrno;
}

}

int EMBThreadSuspensionSignal()
{
    return SIGRTMAX - 3;
}

void EMBThreadSuspensionInstall()
{
    // The slots' pages become the process's own now rather than at a capture's first write to each.
    if (g_slotsReady.exchange(true))
        return;
    for (Slot& slot : g_slots)
        slot.state.fetch_add(0, std::memory_order_relaxed);
}

void EMBThreadSuspensionRequest(const pid_t* threads, std::uint32_t count, pid_t skip)
{
    EMBThreadSuspensionInstall();
    int signal = EMBThreadSuspensionSignal();
    sigset_t all;
    sigfillset(&all);
    g_withdrawn = false;
    // A stopped thread waits with every signal blocked: nothing of the app's runs there while it is walked.
    if (!g_stopRequests.take(signal, onStopSignal, SA_ONSTACK, all))
        return;
    g_slotCount = count < kEMBSuspensionMaxThreads ? count : kEMBSuspensionMaxThreads;
    // Threads of an earlier capture still leaving their slots (and counting their answers): a moment for
    // all of them together. One slower than that leaves its slot as this capture sets it.
    std::int64_t leaving = EMBHostMonotonicNanoseconds() + kEMBSuspensionAnswerTimeoutNanoseconds;
    for (Slot& slot : g_slots)
        waitWhile(slot, kResumed, leaving);
    g_unanswered.store(0, std::memory_order_release);
    g_awaited.store(kNoSlot, std::memory_order_release);
    // A short slice for this thread first: on a busy machine it then keeps its turns while it asks (the
    // threads it wakes have short slices too), and each answer that wakes it finds it ready to go on.
    g_captureSlice = shortenSlice(0);
    for (std::uint32_t i = 0; i < g_slotCount; ++i) {
        Slot& slot = g_slots[i];
        slot.state.store(kFree, std::memory_order_release);
        slot.tid.store(threads[i], std::memory_order_release);
        slot.slice = 0;
        // A thread asleep with the signal blocked (not in its start) would not answer: not asked, it is
        // listed without registers.
        EMBThreadStatus status;
        if (threads[i] == skip || threads[i] <= 0 || !EMBThreadStatusRead(threads[i], &status)
            || !EMBThreadStatusMayTake(status, signal))
            continue;
        slot.slice = shortenSlice(threads[i]);
        // Counted before it is sent, so that the count never runs below the answers.
        g_unanswered.fetch_add(1, std::memory_order_acq_rel);
        slot.state.store(kRequested, std::memory_order_release);
        if (!EMBBorrowedSignal::send(signal, threads[i])) {
            slot.state.store(kFree, std::memory_order_release);
            g_unanswered.fetch_sub(1, std::memory_order_acq_rel);
            restoreSlice(threads[i], slot.slice);
        }
    }
    // One limit for all the threads together, however many there are.
    std::int64_t now = EMBHostMonotonicNanoseconds();
    g_deadline = now + kEMBSuspensionAnswerTimeoutNanoseconds;
    g_runnableDeadline = now + kEMBSuspensionRunnableAnswerTimeoutNanoseconds;
}

std::uint32_t EMBThreadSuspensionAwaitAll()
{
    for (std::uint32_t left = g_unanswered.load(std::memory_order_acquire);
         left != 0 && EMBFutexWaitUntil(g_unanswered, left, g_deadline);
         left = g_unanswered.load(std::memory_order_acquire)) { }
    std::uint32_t stopped = 0;
    for (std::uint32_t i = 0; i < g_slotCount; ++i) {
        if (g_slots[i].state.load(std::memory_order_seq_cst) == kRequested) {
            g_awaited.store(i, std::memory_order_seq_cst);
            awaitAnswer(g_slots[i]);
            g_awaited.store(kNoSlot, std::memory_order_seq_cst);
        }
        withdrawUnanswered(g_slots[i]);
        stopped += g_slots[i].state.load(std::memory_order_acquire) == kStopped ? 1 : 0;
    }
    return stopped;
}

std::uint32_t EMBThreadSuspensionStop(const pid_t* threads, std::uint32_t count, pid_t skip)
{
    EMBThreadSuspensionRequest(threads, count, skip);
    return EMBThreadSuspensionAwaitAll();
}

bool EMBThreadSuspensionGetState(std::uint32_t index, EMBThreadState* state)
{
    if (index >= g_slotCount)
        return false;
    Slot& slot = g_slots[index];
    if (slot.state.load(std::memory_order_seq_cst) == kRequested) {
        // Published before the state is looked at again (in the kernel's futex check): either this thread
        // sees the answer, or the answering thread sees whom to wake.
        g_awaited.store(index, std::memory_order_seq_cst);
        awaitAnswer(slot);
        g_awaited.store(kNoSlot, std::memory_order_seq_cst);
        withdrawUnanswered(slot);
    }
    if (slot.state.load(std::memory_order_acquire) != kStopped)
        return false;
    *state = slot.registers;
    return true;
}

void EMBThreadSuspensionResume()
{
    // No waiting for the threads to leave: the fault path ends sooner, and the next capture waits for any
    // slot still being left before it reuses it. A request nobody waited for (its thread's registers came
    // from elsewhere) is taken back, so that a late answer does not stop its thread again.
    for (std::uint32_t i = 0; i < g_slotCount; ++i) {
        withdrawUnanswered(g_slots[i]);
        std::uint32_t stopped = kStopped;
        if (g_slots[i].state.compare_exchange_strong(stopped, kResumed, std::memory_order_acq_rel))
            EMBFutexWakeAll(g_slots[i].state);
    }
    g_slotCount = 0;
    // A request taken back may still be pending: discarded, it never reaches the app's action.
    g_stopRequests.giveBack(g_withdrawn);
    restoreSlice(0, g_captureSlice);
    g_captureSlice = 0;
}

}
