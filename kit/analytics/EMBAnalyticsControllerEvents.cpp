// Event logging of the analytics controller: the events the kit and the app log, each written on its
// priority's queue into the open fragment's log file of that priority.

#include "kit/analytics/EMBAnalyticsController.h"

#include "kit/analytics/EMBAnalyticsApplicationLifecycleEvent.h"
#include "kit/analytics/EMBAnalyticsEvent.h"
#include "kit/analytics/EMBAnalyticsEventFilter.h"
#include "kit/analytics/EMBAnalyticsIdentifierGenerator.h"
#include "kit/analytics/EMBAnalyticsLog.h"
#include "kit/analytics/EMBAnalyticsMetadataController.h"
#include "kit/analytics/EMBAnalyticsMetadataEvent.h"
#include "kit/analytics/EMBAnalyticsTimestampGenerator.h"
#include "kit/analytics/EMBAnalyticsViewControllerEvent.h"
#include "kit/analytics/EMBEventLogEventFile.h"
#include "kit/analytics/EMBFileSystemError.h"
#include "kit/analytics/EMBTallyCustomEvent.h"
#include "kit/analytics/EMBTallyPredefinedEvent.h"
#include "kit/core/Cairn.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"

#include <cerrno>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace kit {

using platform::foundation::Date;
using platform::foundation::Error;

namespace {

// The date as the log shows dates: "2015-01-14 12:00:00 +0000".
std::string logDate(Date date)
{
    // The cast drops any fraction of a second, and gmtime_r splits the value in UTC, which is what
    // the fixed "+0000" suffix claims. For example, 0.9 seconds prints as "1970-01-01 00:00:00
    // +0000".
    auto seconds = static_cast<std::time_t>(date.secondsSince1970);
    std::tm parts {};
    gmtime_r(&seconds, &parts);
    char text[32];
    // The result is always 25 characters, so the 32-byte buffer leaves room for the terminator.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts);
    return text;
}

}

void EMBAnalyticsController::logAppInstalled()
{
    // An install event is logged only on a first install; every other launch logs nothing here.
    if (Cairn::sharedSDK().isFirstInstall())
        logEvent(EMBAnalyticsApplicationLifecycleEvent::applicationInstalledEvent(
            newTimestamp(), newEventIdentifier()));
}

void EMBAnalyticsController::logAppLaunched()
{
    logEvent(EMBAnalyticsApplicationLifecycleEvent::applicationLaunchedEvent(
        newTimestamp(), newEventIdentifier()));
}

void EMBAnalyticsController::logPreviousSessionCrashedOnDate(Date date)
{
    EMBAnalyticsLog::progress("Logging previous session crashed event {date: " + logDate(date) + "}");
    // The write runs on the session maintenance queue, the same queue that opens and packages
    // fragments, so it never interleaves with them. The captured shared pointer keeps the
    // controller alive until the write has run.
    m_sessionMaintenanceQueue->async(
        [self = shared_from_this(), date] { self->writePreviousSessionCrash(date); });
}

void EMBAnalyticsController::writePreviousSessionCrash(Date date)
{
    // Without the previous session's identifier, its metadata and a nonzero start timestamp, there
    // is no session to file the crash under, so nothing is written.
    if (!m_lastSessionIdentifier || !m_lastSessionMetadata || m_lastSessionTimestamp == 0
        || !analyticsFeatureSwitchEnabled())
        return;
    // This converts the crash date to whole milliseconds and clamps negative dates to zero. For
    // example, 1421236800.7 seconds becomes 1421236800000.
    auto timestamp = static_cast<std::uint64_t>(std::max(0.0, std::floor(date.secondsSince1970))) * 1000;
    auto crash
        = EMBAnalyticsApplicationLifecycleEvent::applicationCrashedEvent(timestamp, newEventIdentifier());
    // The metadata event carries the previous session's metadata, not the current one, at the
    // crash's priority and timestamp, so the fragment describes the session that crashed.
    EMBAnalyticsMetadataEvent metadata(crash->priority(), timestamp, *m_lastSessionMetadata);

    std::optional<Error> error;
    // The crash goes into a fresh active fragment of the previous session, under a new fragment
    // identifier, stamped at the crash time.
    auto url = m_logSessionRepository.eventLogFileURLForStateName(
        EMBEventLogSessionRepository::kActiveStateName, *m_lastSessionIdentifier, m_lastSessionTimestamp,
        m_identifierGenerator->generateSessionFragmentIdentifier(), timestamp, crash->priority(), &error);
    if (!url) {
        EMBAnalyticsLog::progress("Unable to create a new session fragment to contain crash event {error: "
            + EMBAnalyticsLog::describe(error) + "}");
        return;
    }
    auto file = EMBEventLogEventFile::create(*url);
    const char* failure = nullptr;
    // The metadata event must land before the crash event; if the metadata append fails, the crash
    // is not attempted.
    if (!file || !file->appendEvent(metadata, &error))
        failure = "Unable to log metadata event {error: ";
    else if (!file->appendEvent(*crash, &error))
        failure = "Unable to log crash event {error: ";
    // On either failure the whole file is removed, so no fragment is left holding metadata without
    // its crash.
    if (failure) {
        EMBAnalyticsLog::progress(failure + EMBAnalyticsLog::describe(error) + "}");
        // The file object is released before its file is removed from the repository.
        file = nullptr;
        m_logSessionRepository.removeLogFile(*url);
    }
}

void EMBAnalyticsController::logPredefinedEvent(const std::shared_ptr<const EMBTallyPredefinedEvent>& event)
{
    // The description is built before any check, so a null event is still named, as "(null)", in
    // the disabled message.
    auto description = event ? event->description() : std::string("(null)");
    if (!predefinedEventsFeatureSwitchEnabled()) {
        EMBAnalyticsLog::write(
            "Tally Event tracking is disabled for this application. Ignoring " + description);
        return;
    }
    logTallyEvent(event, description);
}

void EMBAnalyticsController::logCustomEvent(const std::shared_ptr<const EMBTallyCustomEvent>& event)
{
    auto description = event ? event->description() : std::string("(null)");
    if (!customEventsFeatureSwitchEnabled()) {
        EMBAnalyticsLog::write(
            "Tally Event tracking is disabled for this application. Ignoring " + description);
        return;
    }
    logTallyEvent(event, description);
}

void EMBAnalyticsController::logTallyEvent(
    const std::shared_ptr<const EMBTallyEvent>& event, const std::string& description)
{
    if (!analyticsFeatureSwitchEnabled()) {
        EMBAnalyticsLog::write(
            "Tally is disabled for this application. Please enable Tally on your dashboard.");
        return;
    }
    EMBAnalyticsLog::progress("Logging event: " + description);
    // A null event passes the checks and is reported as logged, but no event is created for it.
    if (event)
        logEvent(std::make_shared<EMBAnalyticsEvent>(*event, newTimestamp(), newEventIdentifier()));
}

void EMBAnalyticsController::logEvent(const std::shared_ptr<const EMBEventLogEvent>& event)
{
    if (!event)
        return;
    auto settings = this->settings();
    // A launch that cannot read the installation identifier has none: none is sampled by it.
    auto installID = Cairn::sharedSDK().installID();
    // The sampling filter runs before the feature switch. An empty install identifier is passed as
    // no identifier at all.
    if (EMBAnalyticsEventFilter::shouldDiscardEvent(event.get(), m_betaToken,
            installID.empty() ? std::nullopt : std::optional(installID), settings.samplingRate)) {
        EMBAnalyticsLog::progress("Application is enabled for sampling, skipping " + event->description());
        return;
    }
    if (!settings.analyticsFeatureSwitchEnabled())
        return;
    auto priority = event->priority();
    // A priority with no queue of its own is dropped silently.
    if (priority >= m_priorityEventLoggingQueues.size())
        return;
    auto& queue = *m_priorityEventLoggingQueues[priority];
    auto work = [self = shared_from_this(), event] { self->appendEvent(*event); };
    // Low-priority events are queued without waiting. Any other priority blocks the caller until
    // the append has finished, so the event is on disk when logEvent returns.
    if (priority == EMBEventLogEvent::kLowPriority)
        queue.async(std::move(work));
    else
        queue.sync(work);
}

void EMBAnalyticsController::appendEvent(const EMBEventLogEvent& event)
{
    auto priority = event.priority();
    // Each priority keeps its own open file, and the file is created lazily on the first append.
    auto file = eventFileForPriority(priority);
    if (!file)
        return;
    // A failed append leaves the file as it was; the next one, once the disk has room, goes on from there.
    std::optional<Error> failure;
    if (!file->appendEvent(event, &failure)) {
        EMBAnalyticsLog::failure(
            "Unable to append to the log file of priority " + std::to_string(priority), failure);
        return;
    }
    auto& log = m_priorityLogs[priority];
    bool maintain = false;
    {
        std::lock_guard lock(m_mutex);
        // A maxByteSizePerFile of zero means there is no size limit. For example, with a limit of
        // 1000, an append that takes the file to 1200 bytes starts maintenance, and later appends
        // to that same file do not.
        if (m_settings.maxByteSizePerFile != 0 && file->fileSize() > m_settings.maxByteSizePerFile) {
            // Once per file: the events queued behind this one would otherwise each start a chain that opens
            // (and uploads) an empty fragment.
            maintain = !log.sizeMaintenanceStarted;
            log.sizeMaintenanceStarted = true;
        } else if (priority == EMBEventLogEvent::kHighPriority) {
            // Each high-priority append starts maintenance once settings are known. Before that,
            // the flag records that maintenance should run when settings arrive.
            maintain = m_settings.haveSettings;
            if (!maintain)
                m_performSessionMaintenanceAfterSettingsArrive = true;
        }
    }
    // Maintenance is started outside the lock.
    if (maintain)
        maintainSessionFragmentsIgnoringError();
}

std::shared_ptr<EMBEventLogEventFile> EMBAnalyticsController::eventFileForPriority(std::uint64_t priority)
{
    auto& log = m_priorityLogs[priority];
    // Once a file is open it is reused, until something resets log.file.
    if (log.file)
        return log.file;
    std::uint64_t fragmentTimestamp = 0;
    {
        std::lock_guard lock(m_mutex);
        // The fragment timestamp is read under the lock because another thread can change it; only
        // a copy is used after that.
        fragmentTimestamp = m_currentSessionFragmentTimestamp;
    }
    std::optional<Error> error;
    auto file = log.url ? EMBEventLogEventFile::create(*log.url) : nullptr;
    // A file is kept only after its leading metadata event has been written, so every kept file
    // begins with the metadata of its fragment and priority.
    if (file
        && file->appendEvent(
            EMBAnalyticsMetadataEvent(priority, fragmentTimestamp, m_metadataController->metadataJSONData()),
            &error)) {
        log.file = file;
        return file;
    }
    // If there is no error but also no file, then creating the file failed. Opening the path
    // directly recovers errno for the log message; if that open succeeds, the failure is reported
    // as a generic I/O error.
    if (!error && log.url) {
        // The file could not be made or opened: ask the system why, for the log.
        int descriptor = ::open(log.url->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        auto reason = descriptor < 0 ? std::error_code(errno, std::system_category())
                                     : std::make_error_code(std::errc::io_error);
        if (descriptor >= 0)
            ::close(descriptor);
        error = EMBFileSystemError(reason, *log.url);
    }
    EMBAnalyticsLog::failure(
        "Unable to create a new log file for priority " + std::to_string(priority), error);
    // Returning null makes appendEvent drop this event. The next event retries creation, because
    // log.file is still empty.
    return nullptr;
}

void EMBAnalyticsController::applicationLifecycleEvent(const platform::foundation::Notification& notification)
{
    // Whether to flush on background is read from the current settings at the moment the
    // notification arrives.
    logEvent(EMBAnalyticsApplicationLifecycleEvent::eventWithApplicationNotificationName(
        notification.name, newTimestamp(), newEventIdentifier(), settings().shouldFlushOnBackground));
}

void EMBAnalyticsController::didDetectAppearanceOfViewController(
    EMBAnalyticsViewControllerTrackingController&,
    const std::shared_ptr<platform::ui::ViewController>& controller)
{
    // View controller events are dropped when there is no controller or when view tracking is off
    // in the settings.
    if (controller && settings().shouldTrackViewControllers)
        logEvent(EMBAnalyticsViewControllerEvent::appearedEventForViewController(
            *controller, newTimestamp(), newEventIdentifier()));
}

void EMBAnalyticsController::didDetectDisappearanceOfViewController(
    EMBAnalyticsViewControllerTrackingController&,
    const std::shared_ptr<platform::ui::ViewController>& controller)
{
    // Disappearance events are filtered the same way as appearance events.
    if (controller && settings().shouldTrackViewControllers)
        logEvent(EMBAnalyticsViewControllerEvent::disappearedEventForViewController(
            *controller, newTimestamp(), newEventIdentifier()));
}

}
