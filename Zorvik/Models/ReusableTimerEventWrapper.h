#pragma once

#include <functional>

namespace zorvik {

/// The target of a ReusableTimerObjc's schedule: a copy of the block to run, owned by the schedule.
class ReusableTimerEventWrapper {
public:
    explicit ReusableTimerEventWrapper(std::function<void()> event)
        : m_event(std::move(event))
    {
    }

    /// Runs the block, when there is one.
    void doEvent() const
    {
        if (m_event)
            m_event();
    }

    const std::function<void()>& event() const { return m_event; }

private:
    std::function<void()> m_event;
};

}
