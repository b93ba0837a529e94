/*
 * Keeps the running background tasks in a map guarded by m_mutex, plus one main-queue timer that
 * fires kTimeLimit seconds after leaveForeground(). Both begin() and leaveForeground() call
 * armExpiry(), so the timer is armed once tasks run and the app is out of the foreground,
 * whichever comes second. When the timer fires, expire() calls the handlers outside the lock,
 * erases every task it saw, and sets m_expired so begin() refuses new tasks until
 * enterForeground(). runMainQueueUntilTasksEnd() sets m_draining and runs the main queue; the
 * end() or expire() that empties the map then stops it.
 */
#include "platform/ui/BackgroundTasks.h"

#include <algorithm>
#include <utility>

namespace platform::ui {

using foundation::mainQueue;

namespace {

double steadyNow()
{
    return mainQueue().clock().steadySeconds();
}

}

BackgroundTasks::~BackgroundTasks()
{
    reset();
}

BackgroundTasks::Identifier BackgroundTasks::begin(std::string name, std::function<void()> expirationHandler)
{
    std::lock_guard lock(m_mutex);
    if (m_expired)
        return kInvalid;
    // The first identifier is 1, so kInvalid (0) is not handed out.
    auto identifier = ++m_lastIdentifier;
    m_tasks.emplace(identifier, Task { std::move(name), std::move(expirationHandler) });
    armExpiry();
    return identifier;
}

void BackgroundTasks::end(Identifier identifier)
{
    std::lock_guard lock(m_mutex);
    // Returns when the identifier was unknown (kInvalid, or one that expire() already took) or
    // other tasks still run; only the end that empties the map cancels the timer.
    if (m_tasks.erase(identifier) == 0 || !m_tasks.empty())
        return;
    if (m_expiry)
        mainQueue().cancel(*m_expiry);
    m_expiry.reset();
    if (m_draining)
        mainQueue().stop();
}

double BackgroundTasks::timeRemaining() const
{
    std::lock_guard lock(m_mutex);
    if (m_expired)
        return 0;
    if (!m_leftForeground)
        return kUnlimited;
    // Example: left at 100 s, asked at 130 s: 180 − 30 = 150 seconds; after 280 s it reads 0 until
    // expire() sets m_expired.
    return std::max(0.0, kTimeLimit - (steadyNow() - *m_leftForeground));
}

std::size_t BackgroundTasks::count() const
{
    std::lock_guard lock(m_mutex);
    return m_tasks.size();
}

std::vector<std::string> BackgroundTasks::names() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    for (const auto& [identifier, task] : m_tasks)
        names.push_back(task.name);
    return names;
}

void BackgroundTasks::leaveForeground()
{
    std::lock_guard lock(m_mutex);
    // A repeated call keeps the first moment, so further notices do not push the limit back.
    if (m_leftForeground)
        return;
    m_leftForeground = steadyNow();
    armExpiry();
}

void BackgroundTasks::enterForeground()
{
    std::lock_guard lock(m_mutex);
    m_leftForeground.reset();
    m_expired = false;
    // Bumping the generation makes a timer already queued return early in expire(), even when
    // cancel() comes too late to stop it.
    ++m_generation;
    if (m_expiry)
        mainQueue().cancel(*m_expiry);
    m_expiry.reset();
}

void BackgroundTasks::armExpiry()
{
    if (!m_leftForeground || m_expiry || m_tasks.empty())
        return;
    // Counts from m_leftForeground, not from now: a task begun 50 s after leaving gets a 130 s
    // timer.
    double remaining = std::max(0.0, kTimeLimit - (steadyNow() - *m_leftForeground));
    m_expiry = mainQueue().after(remaining, [this, generation = m_generation] { expire(generation); });
}

void BackgroundTasks::expire(std::uint64_t generation)
{
    std::map<Identifier, Task> expiring;
    {
        std::lock_guard lock(m_mutex);
        // A timer armed before the last enterForeground() does nothing.
        if (generation != m_generation)
            return;
        m_expiry.reset();
        m_expired = true;
        // Copied so the handlers run without m_mutex held; they may call end(), which takes the
        // lock.
        expiring = m_tasks;
    }
    for (auto& [identifier, task] : expiring) {
        if (task.expirationHandler)
            task.expirationHandler();
    }
    // What a handler did not end, the platform takes.
    std::lock_guard lock(m_mutex);
    // Erasing an identifier that a handler already ended does nothing, so each task seen at expiry
    // is gone afterwards.
    for (const auto& [identifier, task] : expiring)
        m_tasks.erase(identifier);
    if (m_tasks.empty() && m_draining)
        mainQueue().stop();
}

void BackgroundTasks::runMainQueueUntilTasksEnd()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_tasks.empty())
            return;
        m_draining = true;
    }
    // Blocks until end() or expire() calls stop() on finding the map empty.
    mainQueue().run();
    std::lock_guard lock(m_mutex);
    m_draining = false;
}

void BackgroundTasks::reset()
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.clear();
        m_draining = false;
    }
    // With the tasks already cleared, enterForeground() cancels the timer and voids any queued
    // one, so no handler runs.
    enterForeground();
}

}
