#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace hopping {

/// The dispatch queue as it was while a sync() that had to wait ran its task on the queue's own thread:
/// posted as a task, with the caller waiting for it on a condition of its own. Kept for the contended sync()
/// benchmark, which measures the queue of the platform against it in the same run. Only an idle serial queue
/// ran a sync() task on the caller's thread.
class DispatchQueue {
public:
    enum class Kind { Serial, Concurrent };

    /// Threads of a concurrent queue unless told otherwise.
    static constexpr std::size_t kDefaultConcurrency { 4 };

    /// A queue named `label` (for logs and crash reports) of the given kind;
    /// `threadCount` matters for a concurrent queue only.
    explicit DispatchQueue(
        std::string label, Kind kind = Kind::Serial, std::size_t threadCount = kDefaultConcurrency);
    /// Lets posted work finish, then joins the threads; from one of its own tasks, lets them go.
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    /// Posts `task` to run on one of the queue's threads. Thread-safe.
    void async(std::function<void()> task);

    /// Runs `task` on the queue and waits for it to finish. Called from one of
    /// the queue's own tasks it runs `task` at once (waiting would never end).
    /// On an idle serial queue `task` runs on the calling thread, in the
    /// queue's turn: no task of the queue starts until it has finished, and
    /// isCurrent() is true inside it; the thread carries the queue's label
    /// meanwhile (a crash report names the queue). Whichever thread runs it,
    /// an exception that escapes `task` reaches the caller of sync().
    void sync(const std::function<void()>& task);

    /// Waits until every task posted so far has finished and no task is running.
    void waitUntilIdle();

    /// True on one of the queue's own threads.
    bool isCurrent() const;

private:
    struct State;

    std::string m_label;
    std::shared_ptr<State> m_state;
    std::vector<std::thread> m_threads;
};

}
