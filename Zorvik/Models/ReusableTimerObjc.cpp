/*
 * Each start wraps the block in a shared, immutable ReusableTimerEventWrapper that the timer's
 * callback captures, so the block stays alive as long as that callback is kept. cancel()
 * invalidates the timer.
 */
#include "Zorvik/Models/ReusableTimerObjc.h"

#include "Zorvik/Models/ReusableTimerEventWrapper.h"

#include <memory>

namespace zorvik {

void ReusableTimerObjc::start(double interval, std::function<void()> event)
{
    auto wrapper = std::make_shared<const ReusableTimerEventWrapper>(std::move(event));
    m_timer.start(interval, [wrapper] { wrapper->doEvent(); });
}

void ReusableTimerObjc::startWithRepeat(double interval, std::function<void()> event)
{
    auto wrapper = std::make_shared<const ReusableTimerEventWrapper>(std::move(event));
    m_timer.startRepeating(interval, [wrapper] { wrapper->doEvent(); });
}

void ReusableTimerObjc::cancel()
{
    m_timer.invalidate();
}

}
