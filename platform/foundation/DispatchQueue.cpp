#include "platform/foundation/DispatchQueue.h"

#include "platform/foundation/AlternateSignalStack.h"
#include "platform/foundation/QueueLabels.h"
#include "platform/foundation/TurnHandover.h"
#include "platform/foundation/WorkerThread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace platform::foundation {
namespace {

/// How long a sync() call that waits spins before it sleeps: longer than the turns of a busy queue take to
/// come round a few callers, also on a machine whose processors all have other threads to run; shorter than
/// the tasks that keep a queue busy for long.
constexpr std::chrono::microseconds kCallerSpin { 20 };

/// How long a thread of the queue spins before it sleeps while posted work waits for a turn that a sync()
/// call holds: the turn comes back as soon as the caller's task has run, and the work waits for this thread
/// to wake up when it sleeps.
constexpr std::chrono::microseconds kThreadSpin { 200 };

}

/// What the queue's threads and the callers of sync() share. Each turn is handed to the one thread that takes
/// it: the sync() call at the front of the work, or an idle thread of the queue for a posted task there.
struct DispatchQueue::State {
    /// A posted task, or the place of a sync() call that waits for its turn.
    struct Work {
        std::function<void()> task;
        /// Set for a sync() call: handed the turn when it comes.
        TurnHandover* caller { nullptr };
        /// Whether the call, found asleep when its turn came, has been woken to come and take it.
        bool nudged { false };
    };

    /// A thread of the queue waiting to be handed a task, or none when let go.
    struct IdleThread {
        TurnHandover turn;
        std::optional<std::function<void()>> task;
        IdleThread* next { nullptr };
    };

    std::mutex mutex;
    std::condition_variable idle;
    std::deque<Work> work;
    /// The posted tasks among the work.
    std::size_t postedTasks { 0 };
    /// The queue's threads that wait for a task, the last to come first.
    IdleThread* idleThreads { nullptr };
    /// Tasks under way: on the queue's threads, or run by sync() on the callers' threads.
    std::size_t running { 0 };
    /// How many tasks may be under way at once: one on a serial queue, its thread count on a concurrent one.
    std::size_t width { 1 };
    bool stopping { false };
    /// The queue's label, for crash reports: lives as long as the last of its threads and sync() calls.
    std::string label;

    bool hasFreeTurn() const { return running < width; }

    /// Under `mutex`: hands the free turns to the sync() calls at the front of the work, in order. A caller
    /// asleep when its turn comes is woken, the first time, to come and take it itself, and the turn stays
    /// free meanwhile rather than idle while a thread wakes up: a sync() call that comes with no posted task
    /// waiting may take it, and so may the posted task right behind the caller. Awake, the caller is handed
    /// the next turn; found asleep again, it is handed the turn outright. Answers whether a free turn is left
    /// for a posted task at the front.
    bool handTurnsToCallers()
    {
        while (hasFreeTurn() && !work.empty() && work.front().caller != nullptr) {
            Work& next = work.front();
            if (next.caller->waking())
                return false;
            if (!next.caller->awake() && !next.nudged) {
                next.nudged = true;
                next.caller->nudge();
                return false;
            }
            TurnHandover* caller = next.caller;
            work.pop_front();
            ++running;
            caller->hand();
        }
        return hasFreeTurn() && !work.empty();
    }

    /// Under `mutex`: the posted task that a thread of the queue may start now, if any: the first of the
    /// work, or the one right behind a sync() call that wakes up to take the free turn.
    std::deque<Work>::iterator startableTask()
    {
        if (handTurnsToCallers())
            return work.begin();
        bool behindWaking = hasFreeTurn() && work.size() > 1 && work.front().caller != nullptr
            && work.front().caller->waking() && work[1].caller == nullptr;
        return behindWaking ? work.begin() + 1 : work.end();
    }

    /// Under `mutex`: hands out the free turns in the order of the work: each sync() call at the front its
    /// own, and a posted task there to an idle thread. A posted task with no idle thread for it stays for a
    /// thread that is between tasks. Once a stopping queue has no work left, its idle threads are let go.
    void handOutTurns()
    {
        for (auto task = startableTask(); task != work.end() && idleThreads != nullptr;
             task = startableTask()) {
            IdleThread* thread = idleThreads;
            idleThreads = thread->next;
            thread->task = std::move(task->task);
            work.erase(task);
            --postedTasks;
            ++running;
            thread->turn.hand();
        }
        if (stopping && work.empty())
            letIdleThreadsGo();
    }

    /// Under `mutex`: gives back the turn of a task that has ended, and hands it on.
    void endTurn()
    {
        --running;
        if (work.empty() && running == 0)
            idle.notify_all();
        handOutTurns();
    }

    /// Returns once the calling thread holds a turn: at once when one is free and no posted task waits for
    /// it.
    void takeTurn()
    {
        std::unique_lock lock(mutex);
        if (hasFreeTurn() && postedTasks == 0) {
            ++running;
            return;
        }
        TurnHandover turn;
        work.push_back({ {}, &turn });
        for (;;) {
            lock.unlock();
            if (turn.wait(kCallerSpin) == TurnHandover::Outcome::Handed)
                return;
            // Woken to take the turn that was left free: another caller may have taken it meanwhile.
            lock.lock();
            if (hasFreeTurn()) {
                work.pop_front();
                ++running;
                handOutTurns();
                return;
            }
            turn.rearm();
        }
    }

    /// Under `lock`: waits to be handed a task; none when let go. Spins first while work waits for a turn
    /// that a sync() call holds, which comes back soon.
    std::optional<std::function<void()>> waitForTask(std::unique_lock<std::mutex>& lock)
    {
        IdleThread self;
        self.next = idleThreads;
        idleThreads = &self;
        bool comesSoon = !work.empty();
        lock.unlock();
        self.turn.wait(comesSoon ? kThreadSpin : std::chrono::microseconds::zero());
        return std::move(self.task);
    }

    /// Under `mutex`: lets every idle thread go.
    void letIdleThreadsGo()
    {
        while (idleThreads != nullptr) {
            IdleThread* thread = idleThreads;
            idleThreads = thread->next;
            thread->turn.hand();
        }
    }

    /// The body of each of the queue's threads.
    void runTasks()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            std::function<void()> task;
            // The sync() calls that come next take their turns; a posted task after them is this thread's.
            if (auto next = startableTask(); next != work.end()) {
                task = std::move(next->task);
                work.erase(next);
                --postedTasks;
                ++running;
                lock.unlock();
            } else if (stopping && work.empty()) {
                letIdleThreadsGo();
                return;
            } else if (auto handed = waitForTask(lock)) {
                task = std::move(*handed);
            } else {
                lock.lock();
                continue;
            }
            task();
            task = nullptr;
            lock.lock();
            --running;
            if (work.empty() && running == 0)
                idle.notify_all();
        }
    }
};

namespace {

/// A queue whose turn the current thread holds: its own worker's queue, or one it runs a sync() task for.
struct HeldQueue {
    const void* state;
    const HeldQueue* outer;
};

/// The innermost queue turn the current thread holds, the others through `outer`.
thread_local const HeldQueue* t_heldQueue { nullptr };

bool holdsQueue(const void* state)
{
    for (const HeldQueue* held = t_heldQueue; held != nullptr; held = held->outer) {
        if (held->state == state)
            return true;
    }
    return false;
}

}

DispatchQueue::DispatchQueue(std::string label, Kind kind, std::size_t threadCount)
    : m_label(std::move(label))
    , m_state(std::make_shared<State>())
{
    m_state->label = m_label;
    m_state->width = kind == Kind::Serial ? 1 : std::max<std::size_t>(threadCount, 1);
    for (std::size_t index = 0; index < m_state->width; ++index) {
        m_threads.push_back(WorkerThread::start([state = m_state] {
            // A fault on the queue is still reported when it overflowed the thread's stack.
            AlternateSignalStack signalStack;
            HeldQueue own { state.get(), nullptr };
            t_heldQueue = &own;
            QueueLabels::Scope label { state->label.c_str() };
            state->runTasks();
        }));
    }
}

DispatchQueue::~DispatchQueue()
{
    // From one of the queue's tasks (on its own thread or by sync() on another), that task is under way: the
    // queue's threads finish what is left once it has returned. From anywhere else, what is left finishes
    // first, sync() calls that wait for their turn among it.
    bool fromTask = holdsQueue(m_state.get());
    {
        std::unique_lock lock(m_state->mutex);
        if (!fromTask)
            m_state->idle.wait(lock, [&] { return m_state->work.empty() && m_state->running == 0; });
        m_state->stopping = true;
        m_state->letIdleThreadsGo();
    }
    bool onOwnThread = std::any_of(m_threads.begin(), m_threads.end(),
        [](const std::thread& thread) { return thread.get_id() == std::this_thread::get_id(); });
    for (auto& thread : m_threads) {
        if ((fromTask && !onOwnThread) || thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
}

DispatchQueue& DispatchQueue::global()
{
    // Never destroyed: work still under way at exit must not outlive its queue.
    static auto* queue = new DispatchQueue("global", Kind::Concurrent);
    return *queue;
}

void DispatchQueue::async(std::function<void()> task)
{
    std::lock_guard lock(m_state->mutex);
    m_state->work.push_back({ std::move(task) });
    ++m_state->postedTasks;
    m_state->handOutTurns();
}

void DispatchQueue::sync(const std::function<void()>& task)
{
    if (isCurrent()) {
        task();
        return;
    }
    // The task runs here, on the caller's thread, as the queue's task: the thread holds the queue and carries
    // its label meanwhile, so that a crash inside (an exception that nothing catches among them) is reported
    // where it happened, on the queue. An exception that is caught passes to the caller as from any call.
    // From here on the call holds the queue's state of its own and touches `this` no more: the queue may be
    // destroyed while the call waits for its turn, and by the task.
    struct Turn {
        std::shared_ptr<State> state;
        /// False when the thread held the queue already, further out: that call gives the turn back.
        bool taken;
        HeldQueue held { state.get(), t_heldQueue };
        QueueLabels::Scope label { state->label.c_str() };
        ~Turn()
        {
            t_heldQueue = held.outer;
            if (!taken)
                return;
            std::lock_guard lock(state->mutex);
            state->endTurn();
        }
    };
    std::shared_ptr<State> state = m_state;
    bool reentered = holdsQueue(state.get());
    if (!reentered)
        state->takeTurn();
    Turn turn { std::move(state), !reentered };
    t_heldQueue = &turn.held;
    task();
}

void DispatchQueue::waitUntilIdle()
{
    if (holdsQueue(m_state.get()))
        throw std::logic_error("DispatchQueue::waitUntilIdle from the queue's own task");
    std::unique_lock lock(m_state->mutex);
    m_state->idle.wait(lock, [&] { return m_state->work.empty() && m_state->running == 0; });
}

const std::string& DispatchQueue::label() const
{
    return m_label;
}

bool DispatchQueue::isCurrent() const
{
    return t_heldQueue != nullptr && t_heldQueue->state == m_state.get();
}

}
