#include "platform/foundation/DispatchQueue.h"

#include "platform/foundation/AlternateSignalStack.h"
#include "platform/foundation/QueueLabels.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>

namespace platform::foundation {

struct DispatchQueue::State {
    /// A posted task, or the place of a sync() call that waits for its turn.
    struct Work {
        std::function<void()> task;
        /// Set for a sync() call: the queue's thread sets it true once the call's turn has come.
        bool* turnGiven { nullptr };
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    /// Wakes the sync() calls whose turn has come.
    std::condition_variable turns;
    std::deque<Work> work;
    /// Tasks under way: on the queue's threads, or run by sync() on the callers' threads.
    std::size_t running { 0 };
    /// How many tasks may be under way at once: one on a serial queue, its thread count on a concurrent one.
    std::size_t width { 1 };
    bool stopping { false };
    /// The queue's label, for crash reports: lives as long as the last of its threads and sync() calls.
    std::string label;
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
        m_threads.emplace_back([state = m_state] {
            // A fault on the queue is still reported when it overflowed the thread's stack.
            AlternateSignalStack signalStack;
            HeldQueue own { state.get(), nullptr };
            t_heldQueue = &own;
            QueueLabels::enter(state->label.c_str());
            struct Leave {
                ~Leave() { QueueLabels::leave(); }
            } leave;
            for (;;) {
                std::function<void()> task;
                {
                    std::unique_lock lock(state->mutex);
                    auto ready = [&] { return !state->work.empty() && state->running < state->width; };
                    state->wake.wait(
                        lock, [&] { return ready() || (state->stopping && state->work.empty()); });
                    if (!ready())
                        return;
                    State::Work next = std::move(state->work.front());
                    state->work.pop_front();
                    ++state->running;
                    if (next.turnGiven != nullptr) {
                        // The caller runs its task itself, and gives the turn back when done.
                        *next.turnGiven = true;
                        state->turns.notify_all();
                        continue;
                    }
                    task = std::move(next.task);
                }
                task();
                task = nullptr;
                std::lock_guard lock(state->mutex);
                --state->running;
                if (state->work.empty() && state->running == 0)
                    state->idle.notify_all();
            }
        });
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
    }
    m_state->wake.notify_all();
    // From a task that sync() runs on another thread, the queue's threads cannot start what is left until
    // that task has returned: they are all let go, and finish the work after it.
    bool callersTurn = fromTask
        && std::none_of(m_threads.begin(), m_threads.end(),
            [](const std::thread& thread) { return thread.get_id() == std::this_thread::get_id(); });
    for (auto& thread : m_threads) {
        if (callersTurn || thread.get_id() == std::this_thread::get_id())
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
    {
        std::lock_guard lock(m_state->mutex);
        m_state->work.push_back({ std::move(task) });
    }
    m_state->wake.notify_one();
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
    std::shared_ptr<State> state = m_state;
    bool reentered = holdsQueue(state.get());
    if (!reentered) {
        std::unique_lock lock(state->mutex);
        if (state->work.empty() && state->running < state->width) {
            ++state->running;
        } else {
            // Behind the work posted before: a queue's thread gives the turn when it comes.
            bool turnGiven = false;
            state->work.push_back({ {}, &turnGiven });
            state->wake.notify_one();
            state->turns.wait(lock, [&] { return turnGiven; });
        }
    }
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
            --state->running;
            if (state->work.empty() && state->running == 0)
                state->idle.notify_all();
            else
                state->wake.notify_all();
        }
    } turn { std::move(state), !reentered };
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
