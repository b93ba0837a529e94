#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform::foundation {

/// A queue of background work on threads of its own: serial (one thread,
/// tasks run one at a time in posting order) or concurrent (several threads,
/// tasks start in posting order and may overlap). Results go back to the app
/// with mainQueue().async(...).
///
/// Destroying the queue lets every task already posted finish (including
/// tasks those tasks post, and the tasks of sync() calls that wait for their
/// turn or run), then joins its threads. A queue may be destroyed from one of
/// its own tasks: that thread is then let go rather than joined; from a task
/// that sync() runs on another thread, all its threads are let go, and finish
/// the posted work once that task has returned. Either way a sync() call that
/// waits for its turn still gets it.
class DispatchQueue {
public:
    enum class Kind { Serial, Concurrent };

    /// Threads of a concurrent queue unless told otherwise.
    static constexpr std::size_t kDefaultConcurrency { 4 };

    /// A queue named `label` (for logs and crash reports) of the given kind;
    /// `threadCount` matters for a concurrent queue only.
    explicit DispatchQueue(
        std::string label, Kind kind = Kind::Serial, std::size_t threadCount = kDefaultConcurrency);
    /// Lets posted work finish, then joins the threads (see above).
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    /// A shared concurrent queue for work that needs no queue of its own.
    static DispatchQueue& global();

    /// Posts `task` to run on one of the queue's threads. Thread-safe.
    void async(std::function<void()> task);

    /// Runs `task` as the queue's task on the calling thread, once the queue's turn has come: after the
    /// tasks posted before it have started (on a serial queue, finished), and with as many tasks under way
    /// as the queue allows. Meanwhile isCurrent() is true, the thread carries the queue's label (a crash
    /// report names the queue) and no task of a serial queue starts. Called while the thread runs a task of
    /// the queue (also from deeper within sync() calls on other queues), it runs `task` at once (waiting
    /// would never end). An exception that escapes `task` passes to the caller as from any call.
    /// Calls that wait get their turns in order, each handed to its caller alone. A caller found asleep when
    /// its turn comes is woken to take it, and meanwhile (once for each call) the turn goes to the posted
    /// task right behind it or to a sync() call that comes with no posted task waiting.
    void sync(const std::function<void()>& task);

    /// Waits until every task posted so far has finished and no task is running. Throws std::logic_error
    /// while the thread runs a task of the queue (the wait would never end).
    void waitUntilIdle();

    /// The queue's name.
    const std::string& label() const;

    /// True while the thread runs one of the queue's tasks, innermost: on the queue's own threads, or by
    /// sync().
    bool isCurrent() const;

private:
    struct State;

    std::string m_label;
    std::shared_ptr<State> m_state;
    std::vector<std::thread> m_threads;
};

}
