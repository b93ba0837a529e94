#include "platform/foundation/QueueLabels.h"

#include <atomic>
#include <cstddef>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::foundation {
namespace {

struct Entry {
    std::atomic<pid_t> tid { 0 };
    std::atomic<const char*> label { nullptr };
};

constexpr std::size_t kEntries { 512 };
Entry g_entries[kEntries];

/// The calling thread's own: its id, read once; the entry it holds while noted; the one it held last, which
/// it most likely finds free again (a thread noted and forgotten over and over claims its entry at once).
struct LabelledThread {
    pid_t tid { 0 };
    Entry* held { nullptr };
    Entry* last { g_entries };
};

thread_local LabelledThread t_labelledThread;

pid_t labelledThreadId(LabelledThread& self)
{
    if (self.tid == 0)
        self.tid = pid_t(syscall(SYS_gettid));
    return self.tid;
}

bool claimEntry(Entry& entry, pid_t self)
{
    pid_t free = 0;
    return entry.tid.load(std::memory_order_relaxed) == 0 && entry.tid.compare_exchange_strong(free, self);
}

/// In a forked child only the forking thread is left, under a new id: the other threads' entries would
/// name threads that the child does not have (and whose ids its own threads may take).
void keepOnlyTheForkingThread()
{
    LabelledThread& self = t_labelledThread;
    self.tid = 0;
    pid_t tid = labelledThreadId(self);
    for (auto& entry : g_entries) {
        if (&entry == self.held) {
            entry.tid.store(tid);
        } else {
            entry.label.store(nullptr);
            entry.tid.store(0);
        }
    }
}

[[maybe_unused]] const int g_forkHandlerRegistered
    = pthread_atfork(nullptr, nullptr, keepOnlyTheForkingThread);

}

const char* QueueLabels::enter(const char* label)
{
    LabelledThread& self = t_labelledThread;
    if (self.held != nullptr)
        return self.held->label.exchange(label);
    pid_t tid = labelledThreadId(self);
    Entry* claimed = claimEntry(*self.last, tid) ? self.last : nullptr;
    for (auto* entry = g_entries; claimed == nullptr && entry != g_entries + kEntries; ++entry) {
        if (claimEntry(*entry, tid))
            claimed = entry;
    }
    if (claimed == nullptr)
        return nullptr;
    // A free entry's label is none: a reader that finds the id before the label is stored sees none.
    claimed->label.store(label, std::memory_order_release);
    self.held = claimed;
    self.last = claimed;
    return nullptr;
}

void QueueLabels::leave()
{
    LabelledThread& self = t_labelledThread;
    if (self.held == nullptr)
        return;
    self.held->label.store(nullptr, std::memory_order_release);
    self.held->tid.store(0, std::memory_order_release);
    self.held = nullptr;
}

const char* QueueLabels::labelOfThread(pid_t tid)
{
    if (tid <= 0)
        return nullptr;
    for (auto& entry : g_entries) {
        if (entry.tid.load(std::memory_order_acquire) == tid)
            return entry.label.load(std::memory_order_acquire);
    }
    return nullptr;
}

}
