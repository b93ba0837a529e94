/*
 * Begins a platform background task, keeps its identifier in an atomic, and ends it through end(),
 * the expiry handler or the destructor; the exchange in end() lets only the first of these call
 * endBackgroundTask.
 */
#include "kit/analytics/EMBAnalyticsBackgroundTask.h"

#include "kit/analytics/EMBAnalyticsLog.h"

namespace kit {

std::shared_ptr<EMBAnalyticsBackgroundTask> EMBAnalyticsBackgroundTask::begin(
    const std::string& name, std::string expiryMessage)
{
    auto task = std::make_shared<EMBAnalyticsBackgroundTask>();
    // The handler holds only a weak reference, so it never keeps the task alive; once the last
    // holder has let go, the destructor has already ended the task and lock() finds nothing.
    task->m_identifier = platform::ui::Application::shared().beginBackgroundTask(
        name, [weak = std::weak_ptr(task), expiryMessage = std::move(expiryMessage)] {
            EMBAnalyticsLog::write(expiryMessage);
            if (auto expiring = weak.lock())
                expiring->end();
        });
    return task;
}

EMBAnalyticsBackgroundTask::~EMBAnalyticsBackgroundTask()
{
    end();
}

void EMBAnalyticsBackgroundTask::end()
{
    auto identifier = m_identifier.exchange(platform::ui::Application::kInvalidBackgroundTask);
    if (identifier != platform::ui::Application::kInvalidBackgroundTask)
        platform::ui::Application::shared().endBackgroundTask(identifier);
}

}
