#include "bench/HoppingDispatchQueue.h"

#include "platform/foundation/AlternateSignalStack.h"
#include "platform/foundation/QueueLabels.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace hopping {

using platform::foundation::AlternateSignalStack;
using platform::foundation::QueueLabels;

struct DispatchQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> tasks;
    /// Tasks under way: on the queue's threads, or run inline by sync() on the caller's thread.
    std::size_t running { 0 };
    bool stopping { false };
    bool serial { true };
    /// The queue's label, for crash reports: lives as long as the last of its threads.
    std::string label;
};

namespace {

/// The queue whose task the current thread runs, if any.
thread_local const void* t_currentQueue { nullptr };

}

DispatchQueue::DispatchQueue(std::string label, Kind kind, std::size_t threadCount)
    : m_label(std::move(label))
    , m_state(std::make_shared<State>())
{
    m_state->label = m_label;
    m_state->serial = kind == Kind::Serial;
    std::size_t count = kind == Kind::Serial ? 1 : std::max<std::size_t>(threadCount, 1);
    for (std::size_t index = 0; index < count; ++index) {
        m_threads.emplace_back([state = m_state] {
            // A fault on the queue is still reported when it overflowed the thread's stack.
            AlternateSignalStack signalStack;
            t_currentQueue = state.get();
            QueueLabels::enter(state->label.c_str());
            struct Leave {
                ~Leave() { QueueLabels::leave(); }
            } leave;
            for (;;) {
                std::function<void()> task;
                {
                    std::unique_lock lock(state->mutex);
                    // A serial queue starts no task while another runs (one sync() runs inline).
                    auto ready
                        = [&] { return !state->tasks.empty() && (!state->serial || state->running == 0); };
                    state->wake.wait(
                        lock, [&] { return ready() || (state->stopping && state->tasks.empty()); });
                    if (!ready())
                        return;
                    task = std::move(state->tasks.front());
                    state->tasks.pop_front();
                    ++state->running;
                }
                task();
                task = nullptr;
                std::lock_guard lock(state->mutex);
                --state->running;
                if (state->tasks.empty() && state->running == 0)
                    state->idle.notify_all();
            }
        });
    }
}

DispatchQueue::~DispatchQueue()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    // From a task that sync() runs inline on another thread, the queue's threads cannot start what is left
    // until that task has returned: they are all let go, and finish the work after it.
    bool inlineTurn = isCurrent()
        && std::none_of(m_threads.begin(), m_threads.end(),
            [](const std::thread& thread) { return thread.get_id() == std::this_thread::get_id(); });
    for (auto& thread : m_threads) {
        if (inlineTurn || thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
}

void DispatchQueue::async(std::function<void()> task)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->tasks.push_back(std::move(task));
    }
    m_state->wake.notify_one();
}

void DispatchQueue::sync(const std::function<void()>& task)
{
    if (isCurrent()) {
        task();
        return;
    }
    // An idle serial queue lends its turn to the caller: the task runs here, with no thread hop, while the
    // queue's own thread waits for it like for any task of the queue. The thread carries the queue's label
    // for the turn, so that a crash inside names the queue. `this` is not touched once the task has begun:
    // the task may destroy the queue.
    std::unique_lock held(m_state->mutex);
    if (m_state->serial && m_state->tasks.empty() && m_state->running == 0) {
        ++m_state->running;
        held.unlock();
        struct Turn {
            std::shared_ptr<State> state;
            const void* outer { t_currentQueue };
            const char* outerLabel { QueueLabels::enter(state->label.c_str()) };
            ~Turn()
            {
                t_currentQueue = outer;
                if (outerLabel != nullptr)
                    QueueLabels::enter(outerLabel);
                else
                    QueueLabels::leave();
                std::lock_guard lock(state->mutex);
                --state->running;
                if (state->tasks.empty())
                    state->idle.notify_all();
                else
                    state->wake.notify_all();
            }
        } turn { m_state };
        t_currentQueue = m_state.get();
        task();
        return;
    }
    held.unlock();
    // On the queue's thread: whatever the task throws comes back to the caller, as when it runs inline.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr thrown;
    async([&] {
        try {
            task();
        } catch (...) {
            thrown = std::current_exception();
        }
        std::lock_guard lock(mutex);
        done = true;
        finished.notify_all();
    });
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done; });
    if (thrown)
        std::rethrow_exception(thrown);
}

void DispatchQueue::waitUntilIdle()
{
    if (isCurrent())
        throw std::logic_error("DispatchQueue::waitUntilIdle from the queue's own task");
    std::unique_lock lock(m_state->mutex);
    m_state->idle.wait(lock, [&] { return m_state->tasks.empty() && m_state->running == 0; });
}

bool DispatchQueue::isCurrent() const
{
    return t_currentQueue == m_state.get();
}

}
