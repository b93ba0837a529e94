#pragma once

#include "platform/ui/Application.h"

#include <atomic>
#include <memory>
#include <string>

namespace kit {

/// A background task of the application held by analytics work, so that an app that leaves the foreground or
/// ends lets the work finish. It ends when end() is called, when the time runs out, or when the last holder
/// lets it go, whichever comes first.
class EMBAnalyticsBackgroundTask {
public:
    /// Begins the task `name`; should the time run out first, `expiryMessage` is logged.
    static std::shared_ptr<EMBAnalyticsBackgroundTask> begin(
        const std::string& name, std::string expiryMessage);

    EMBAnalyticsBackgroundTask() = default;
    ~EMBAnalyticsBackgroundTask();
    EMBAnalyticsBackgroundTask(const EMBAnalyticsBackgroundTask&) = delete;
    EMBAnalyticsBackgroundTask& operator=(const EMBAnalyticsBackgroundTask&) = delete;

    void end();

private:
    std::atomic<platform::ui::Application::BackgroundTaskIdentifier> m_identifier {
        platform::ui::Application::kInvalidBackgroundTask
    };
};

}
