#pragma once

#include "platform/foundation/MainQueue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

/// The application's background tasks: work that asks for time to finish once the app has left the
/// foreground or is ending. The time is limited: kTimeLimit seconds of the main queue's clock from the moment
/// the app left the foreground. At the limit every task still running has its expiration handler called on
/// the main queue and is then taken from the app; no task can begin until the app is back in the foreground.
///
/// The program ends only when every task has ended or the limit has passed (runMainQueueUntilTasksEnd()).
/// Thread-safe: tasks begin and end on any thread.
class BackgroundTasks {
public:
    using Identifier = std::uint64_t;

    /// The identifier that names no task (what begin() answers when no time can be had).
    static constexpr Identifier kInvalid { 0 };
    /// Seconds a task may run after the app has left the foreground.
    static constexpr double kTimeLimit { 180 };
    /// The remaining time while the app is in the foreground: as good as unlimited.
    static constexpr double kUnlimited { std::numeric_limits<double>::max() };

    BackgroundTasks() = default;
    ~BackgroundTasks();
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    /// Begins the task `name`; `expirationHandler` (may be empty) runs on the main queue should the time run
    /// out first, and should end the task. Answers kInvalid once the time has run out.
    Identifier begin(std::string name, std::function<void()> expirationHandler);
    /// Ends the task `identifier`; kInvalid or a task ended already is ignored.
    void end(Identifier identifier);
    /// Seconds left before the tasks expire: kUnlimited in the foreground, 0 once the time ran out.
    double timeRemaining() const;
    /// The number of tasks running.
    std::size_t count() const;
    /// The names of the tasks running, oldest first.
    std::vector<std::string> names() const;

    /// The app left the foreground (or is ending): the time limit counts from now unless it counts already.
    void leaveForeground();
    /// The app is back in the foreground: the time is unlimited again.
    void enterForeground();

    /// Runs the main queue until every task has ended, the expiration handlers at the limit included;
    /// returns at once when none runs. Call on the main thread, with the main queue not running.
    void runMainQueueUntilTasksEnd();

    /// Forgets every task and the time limit without calling a handler: for tests.
    void reset();

private:
    struct Task {
        std::string name;
        std::function<void()> expirationHandler;
    };

    /// On the main queue: the limit passed while the app stayed out of the foreground (`generation`).
    void expire(std::uint64_t generation);
    /// With m_mutex held: arms the expiry timer for the current generation when tasks run and none is armed.
    void armExpiry();

    mutable std::mutex m_mutex;
    std::map<Identifier, Task> m_tasks;
    Identifier m_lastIdentifier { kInvalid };
    /// When the app left the foreground, in steady seconds of the main queue's clock.
    std::optional<double> m_leftForeground;
    bool m_expired { false };
    /// Counts foreground changes, so that a timer armed before one does nothing.
    std::uint64_t m_generation { 0 };
    std::optional<foundation::MainQueue::TaskId> m_expiry;
    /// runMainQueueUntilTasksEnd() waits: the last task's end stops the main queue.
    bool m_draining { false };
};

}
