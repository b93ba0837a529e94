/*
 * Builds the controller in two stages, because initialize() needs shared_from_this and
 * weak_from_this, which work only once create() has wrapped the object in a shared_ptr.
 * Initialization opens the first fragment, swaps the stored previous-session record for this
 * launch's, subscribes to notifications and applies the cached settings. Settings are split into
 * adoptSettings, which puts them in force under m_mutex on the calling thread, and applySettings,
 * which does the file and maintenance work on the maintenance queue. A fragment switch publishes
 * the new directory under m_mutex, then hands each priority queue its file path and blocks until
 * all three have taken it or time runs out.
 */
#include "kit/analytics/EMBAnalyticsController.h"

#include "kit/analytics/EMBAnalyticsApplicationLifecycleEvent.h"
#include "kit/analytics/EMBAnalyticsBackgroundTask.h"
#include "kit/analytics/EMBAnalyticsEvent.h"
#include "kit/analytics/EMBAnalyticsEventFilter.h"
#include "kit/analytics/EMBAnalyticsIdentifierGenerator.h"
#include "kit/analytics/EMBAnalyticsLog.h"
#include "kit/analytics/EMBAnalyticsMetadataController.h"
#include "kit/analytics/EMBAnalyticsMetadataEvent.h"
#include "kit/analytics/EMBAnalyticsNetworkingClient.h"
#include "kit/analytics/EMBAnalyticsTimestampGenerator.h"
#include "kit/analytics/EMBAnalyticsViewControllerEvent.h"
#include "kit/analytics/EMBAnalyticsViewControllerTrackingController.h"
#include "kit/analytics/EMBEventLogEventFile.h"
#include "kit/analytics/EMBFileSystemError.h"
#include "kit/analytics/EMBTallyCustomEvent.h"
#include "kit/analytics/EMBTallyPredefinedEvent.h"
#include "kit/core/CRNNetworkClient.h"
#include "kit/core/CRNSettingsOnboardingManager.h"
#include "kit/core/Cairn.h"
#include "kit/core/EMBUserDefaults.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>

namespace kit {

namespace fs = std::filesystem;
using platform::foundation::Bytes;
using platform::foundation::Date;
using platform::foundation::DictionaryRef;
using platform::foundation::DispatchQueue;
using platform::foundation::Error;
using platform::foundation::Value;

namespace {

std::shared_ptr<EMBUserDefaults> defaults()
{
    return EMBUserDefaults::standardUserDefaults();
}

}

bool EMBAnalyticsController::deviceMeetsMinimumRequirements()
{
    // Always true here, so supported() turns only on the extension check.
    return true;
}

bool EMBAnalyticsController::supported()
{
    if (!deviceMeetsMinimumRequirements())
        return false;
    auto extension = platform::foundation::Bundle::main()->objectForInfoDictionaryKey("NSExtension");
    if (extension.isNull())
        return true;
    auto dictionary = extension.dictionary();
    if (!dictionary) {
        EMBAnalyticsLog::progress("Error: NSExtension Info.plist entry is mal-formed\n");
        return true;
    }
    if (!dictionary->get("NSExtensionPointIdentifier").string()) {
        EMBAnalyticsLog::progress("Error: NSExtensionPointIdentifier Info.plist entry is mal-formed\n");
        return true;
    }
    // Reached only with a dictionary holding a string point identifier, that is, inside an app
    // extension.
    return false;
}

// The metadata reads betaToken before the next statement moves it into the controller; swapping
// the two would hand the metadata a moved-from token. The metadata's timestamp is generated before
// the constructor generates the session timestamp, so the two may differ.
std::shared_ptr<EMBAnalyticsController> EMBAnalyticsController::create(
    std::string sessionIdentifier, Path analyticsRootDirectoryURL, std::optional<std::string> betaToken)
{
    auto timestampGenerator = std::make_shared<EMBAnalyticsTimestampGenerator>();
    auto metadata = std::make_shared<const EMBAnalyticsMetadataController>(
        timestampGenerator->generateAnalyticsTimestamp(), betaToken);
    return create(std::move(sessionIdentifier), std::move(analyticsRootDirectoryURL), std::move(betaToken),
        std::make_shared<EMBAnalyticsIdentifierGenerator>(), std::move(timestampGenerator),
        std::move(metadata), std::make_shared<EMBAnalyticsNetworkingClient>());
}

std::shared_ptr<EMBAnalyticsController> EMBAnalyticsController::create(std::string sessionIdentifier,
    Path analyticsRootDirectoryURL, std::optional<std::string> betaToken,
    std::shared_ptr<EMBAnalyticsIdentifierGenerator> identifierGenerator,
    std::shared_ptr<EMBAnalyticsTimestampGenerator> timestampGenerator,
    std::shared_ptr<const EMBAnalyticsMetadataController> metadataController,
    std::shared_ptr<EMBAnalyticsNetworkingClient> networkingClient)
{
    // Plain new because the constructor is private. A controller whose initialize() fails is
    // released here, and create returns null.
    std::shared_ptr<EMBAnalyticsController> controller(
        new EMBAnalyticsController(std::move(sessionIdentifier), std::move(analyticsRootDirectoryURL),
            std::move(betaToken), std::move(identifierGenerator), std::move(timestampGenerator),
            std::move(metadataController), std::move(networkingClient)));
    return controller->initialize() ? controller : nullptr;
}

EMBAnalyticsController::EMBAnalyticsController(std::string sessionIdentifier, Path analyticsRootDirectoryURL,
    std::optional<std::string> betaToken,
    std::shared_ptr<EMBAnalyticsIdentifierGenerator> identifierGenerator,
    std::shared_ptr<EMBAnalyticsTimestampGenerator> timestampGenerator,
    std::shared_ptr<const EMBAnalyticsMetadataController> metadataController,
    std::shared_ptr<EMBAnalyticsNetworkingClient> networkingClient)
    : m_analyticsRootDirectoryURL(std::move(analyticsRootDirectoryURL))
    , m_sessionIdentifier(std::move(sessionIdentifier))
    , m_betaToken(std::move(betaToken))
    , m_identifierGenerator(std::move(identifierGenerator))
    , m_timestampGenerator(std::move(timestampGenerator))
    , m_metadataController(std::move(metadataController))
    , m_networkingClient(std::move(networkingClient))
    , m_sessionTimestamp(m_timestampGenerator->generateAnalyticsTimestamp())
    , m_logSessionRepository(m_analyticsRootDirectoryURL)
{
    // Queue index equals priority, so queue 0 serves high-priority events.
    for (std::size_t priority = 0; priority < m_priorityEventLoggingQueues.size(); ++priority)
        m_priorityEventLoggingQueues[priority]
            = std::make_unique<DispatchQueue>(kPriorityQueueLabels[priority]);
    m_sessionMaintenanceQueue = std::make_unique<DispatchQueue>(kMaintenanceQueueLabel);
}

EMBAnalyticsController::~EMBAnalyticsController()
{
    cancelTimer();
    // An upload under way ends now rather than keeping its network client alive for good.
    m_networkingClient->networkClient()->invalidateAndCancel();
}

bool EMBAnalyticsController::initialize()
{
    auto tracker = EMBAnalyticsViewControllerTrackingController::sharedInstance();
    // The tracker gets only a weak reference and does not keep the controller alive.
    tracker->setDelegate(weak_from_this());
    // Reads the flag the previous launch's applySettings saved, so screen tracking can start
    // before this launch's settings are applied.
    if (defaults()->boolForKey(kEnableViewControllerTrackingKey))
        tracker->startTracking();

    std::optional<Error> error;
    // The first fragment takes the session timestamp as its own; failing to prepare it fails
    // creation.
    if (!prepareNewSessionFragment(
            m_identifierGenerator->generateSessionFragmentIdentifier(), m_sessionTimestamp, &error)) {
        EMBAnalyticsLog::progress(
            "Unable to prepare new session fragment {error: " + EMBAnalyticsLog::describe(error) + "}");
        return false;
    }
    // Must come before saving, which overwrites the same three keys with this launch's values.
    readLastSessionInformation();
    saveCurrentSessionInformation();
    observeNotifications();
    // The cached settings decide from the first event on: applied before the controller logs anything.
    auto settings = Cairn::sharedSDK().settings();
    auto read = adoptSettings(settings);
    // sync rather than async keeps create() from returning before the store is purged or
    // maintenance scheduled for these settings.
    m_sessionMaintenanceQueue->sync([&] { applySettings(settings, read); });
    return true;
}

bool EMBAnalyticsController::prepareNewSessionFragment(
    const std::string& identifier, std::uint64_t timestamp, std::optional<Error>* error)
{
    // A null directory returns with the repository's error and leaves the open fragment as it was.
    auto directory = m_logSessionRepository.sessionFragmentDirectoryURLForStateName(
        EMBEventLogSessionRepository::kActiveStateName, m_sessionIdentifier, m_sessionTimestamp, identifier,
        timestamp, error);
    if (!directory)
        return false;
    std::array<Path, 3> files;
    // All three paths are resolved before anything is published, so a failure at any priority
    // leaves the old fragment fully in force.
    for (std::uint64_t priority = 0; priority < files.size(); ++priority) {
        auto file = m_logSessionRepository.eventLogFileURLForStateName(
            EMBEventLogSessionRepository::kActiveStateName, m_sessionIdentifier, m_sessionTimestamp,
            identifier, timestamp, priority, error);
        if (!file)
            return false;
        files[priority] = *file;
    }
    {
        std::lock_guard lock(m_mutex);
        m_currentSessionFragmentIdentifier = identifier;
        m_currentSessionFragmentTimestamp = timestamp;
        m_currentSessionFragmentDirectoryURL = *directory;
    }

    // Counts down from 3, one per priority queue. It lives in a shared_ptr because a queue block
    // may run after the wait below has timed out and this frame is gone.
    struct Switch {
        std::mutex mutex;
        std::condition_variable done;
        std::size_t remaining { 3 };
    };
    auto pending = std::make_shared<Switch>();
    for (std::size_t priority = 0; priority < files.size(); ++priority) {
        // Each block also resets sizeMaintenanceStarted, so the new file can start size
        // maintenance once again.
        m_priorityEventLoggingQueues[priority]->async(
            [self = shared_from_this(), pending, priority, file = files[priority]] {
                // Releasing the file object closes the old fragment's file.
                self->m_priorityLogs[priority] = PriorityLog { file, nullptr, false };
                std::lock_guard lock(pending->mutex);
                --pending->remaining;
                pending->done.notify_all();
            });
    }
    std::unique_lock lock(pending->mutex);
    // wait_for with a predicate returns false only when 5 seconds pass with queues still
    // outstanding; those late queues still take their file when they get to it.
    if (!pending->done.wait_for(lock, std::chrono::duration<double>(kFragmentSwitchTimeout),
            [&] { return pending->remaining == 0; }))
        return EMBFail(error,
            Error::withDescription(kErrorDomain, kFragmentSwitchTimeoutCode,
                "The event queues did not take the new session fragment in time"));
    return true;
}

void EMBAnalyticsController::readLastSessionInformation()
{
    // Cleared first so a missing or mistyped key leaves no previous session at all rather than a
    // mix of old and new.
    m_lastSessionIdentifier.reset();
    m_lastSessionTimestamp = 0;
    m_lastSessionMetadata.reset();
    auto store = defaults();
    auto identifier = store->objectForKey(kLastSessionIdentifierKey);
    auto timestamp = store->objectForKey(kLastSessionTimestampKey);
    auto metadata = store->objectForKey(kLastSessionMetadataKey);
    // The previous session counts only when all three keys hold the expected kinds.
    if (!identifier.string() || !timestamp.number() || !metadata.bytes())
        return;
    m_lastSessionIdentifier = *identifier.string();
    m_lastSessionTimestamp = static_cast<std::uint64_t>(timestamp.integerValue());
    m_lastSessionMetadata = *metadata.bytes();
}

void EMBAnalyticsController::saveCurrentSessionInformation()
{
    auto store = defaults();
    store->setString(kLastSessionIdentifierKey, m_sessionIdentifier);
    // Stored as a signed integer and read back above as unsigned; millisecond timestamps fit in
    // either.
    store->setObject(kLastSessionTimestampKey, Value(static_cast<std::int64_t>(m_sessionTimestamp)));
    store->setObject(kLastSessionMetadataKey, Value(m_metadataController->metadataJSONData()));
    store->synchronize();
}

void EMBAnalyticsController::observeNotifications()
{
    using platform::ui::Application;
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    center.addObserver(weak_from_this(), CRNSettingsOnboardingManager::kSettingsAvailableNotification,
        nullptr, [this](const platform::foundation::Notification&) { cairnSettingsDownloaded(); });
    // All six lifecycle notifications go to one handler, which works out the event from the
    // notification itself.
    for (const char* name :
        { Application::willTerminateNotification, Application::didReceiveMemoryWarningNotification,
            Application::didEnterBackgroundNotification, Application::willEnterForegroundNotification,
            Application::willResignActiveNotification, Application::didBecomeActiveNotification }) {
        center.addObserver(
            weak_from_this(), name, nullptr, [this](const platform::foundation::Notification& notification) {
                applicationLifecycleEvent(notification);
            });
    }
}

std::optional<EMBAnalyticsController::Path> EMBAnalyticsController::currentSessionFragmentDirectoryURL() const
{
    // Returns a copy taken under the lock, since fragment switches replace the value from other
    // threads.
    std::lock_guard lock(m_mutex);
    return m_currentSessionFragmentDirectoryURL;
}

EMBAnalyticsSettings EMBAnalyticsController::settings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

std::string EMBAnalyticsController::newEventIdentifier()
{
    return m_identifierGenerator->generateEventIdentifier();
}

std::uint64_t EMBAnalyticsController::newTimestamp()
{
    return m_timestampGenerator->generateAnalyticsTimestamp();
}

void EMBAnalyticsController::cairnSettingsDownloaded()
{
    setSettings(Cairn::sharedSDK().settings());
}

void EMBAnalyticsController::setSettings(const DictionaryRef& settings)
{
    // Adopted on the calling thread, so events logged after this returns already follow the new
    // settings, before the maintenance queue gets to apply them.
    auto read = adoptSettings(settings);
    // The settings run holds the app until its announcement has been heard, no longer. Where the maintenance
    // a high-priority event left for these settings will hold the app (flush on background), a task holds it
    // from here until that maintenance does. Elsewhere nothing waits for the maintenance queue, which may be
    // busy a long while: an app that ends then ends at once, and its next launch sends what is left.
    bool maintenanceHolds = false;
    {
        std::lock_guard lock(m_mutex);
        // Mirrors the test applySettings makes before running maintenance, with the two settings
        // flags added.
        maintenanceHolds = read.shouldCollectAnalytics && read.shouldFlushOnBackground
            && m_performSessionMaintenanceAfterSettingsArrive;
    }
    std::shared_ptr<EMBAnalyticsBackgroundTask> task;
    if (maintenanceHolds)
        task = EMBAnalyticsBackgroundTask::begin(
            "com.ember.analytics.settings", "Application terminated before applying settings");
    // The block holds the task and ends it once applySettings returns; should the time run out
    // first, the task's own expiry handler ends it.
    m_sessionMaintenanceQueue->async([self = shared_from_this(), settings, read, task] {
        self->applySettings(settings, read);
        if (task)
            task->end();
    });
}

EMBAnalyticsSettings EMBAnalyticsController::adoptSettings(const DictionaryRef& settings)
{
    std::vector<std::string> problems;
    auto read = EMBAnalyticsSettings::fromSettingsDictionary(settings, &problems);
    std::vector<std::string> unheard;
    {
        std::lock_guard lock(m_mutex);
        // The new settings replace the old even when reading them raised problems.
        m_settings = read;
        for (auto& problem : problems) {
            // insert reports a problem only the first time per launch; logging happens after the
            // lock is released so log writes never hold m_mutex.
            if (m_loggedSettingsProblems.insert(problem).second)
                unheard.push_back(std::move(problem));
        }
    }
    for (const auto& problem : unheard)
        EMBAnalyticsLog::write(problem);
    return read;
}

void EMBAnalyticsController::applySettings(const DictionaryRef& settings, const EMBAnalyticsSettings& read)
{
    if (read.shouldCollectAnalytics)
        EMBAnalyticsLog::progress(
            "Tally enabled with settings: " + platform::foundation::toJson(settings->get("analytics")));
    auto store = defaults();
    // Saved for the next launch, whose initialize() reads it before any settings are applied.
    store->setBool(kEnableViewControllerTrackingKey, read.shouldTrackViewControllers);
    store->synchronize();
    // Runs even when analytics is off, so the timer is cancelled rather than left armed.
    scheduleSessionMaintenance();
    // Purging follows the feature switch, while the early return below follows collection; they
    // are separate checks here.
    if (!read.analyticsFeatureSwitchEnabled())
        purgeAnalyticsDirectory();
    if (!read.shouldCollectAnalytics)
        return;

    // Set by a purge; a failed preparation leaves it set, so the next application of settings
    // tries again.
    if (m_analyticsDirectoryPurged) {
        // The open fragment went with the store: events from now on need one again.
        std::optional<Error> error;
        if (prepareNewSessionFragment(
                m_identifierGenerator->generateSessionFragmentIdentifier(), newTimestamp(), &error))
            m_analyticsDirectoryPurged = false;
        else
            EMBAnalyticsLog::progress(
                "Unable to prepare new session fragment {error: " + EMBAnalyticsLog::describe(error) + "}");
    }
    // Logged once per launch, and only once the session directory resolves.
    if (!m_loggedAnalyticsEnabled) {
        auto session = m_logSessionRepository.sessionDirectoryURLForStateName(
            EMBEventLogSessionRepository::kActiveStateName, m_sessionIdentifier, m_sessionTimestamp);
        if (session) {
            EMBAnalyticsLog::progress("Logging events to session directory " + session->string());
            m_loggedAnalyticsEnabled = true;
        }
    }
    bool maintain = false;
    {
        std::lock_guard lock(m_mutex);
        maintain = m_performSessionMaintenanceAfterSettingsArrive;
    }
    // The flag is set when a high-priority event arrived before settings; a purge clears it.
    if (maintain)
        maintainSessionFragmentsIgnoringError();
}

void EMBAnalyticsController::purgeAnalyticsDirectory()
{
    EMBAnalyticsLog::progress("Tally is disabled. Cleaning up session directory");
    std::error_code code;
    // A missing root, or an error checking it, means nothing to purge.
    if (!fs::exists(m_analyticsRootDirectoryURL, code))
        return;
    for (std::size_t priority = 0; priority < m_priorityEventLoggingQueues.size(); ++priority)
        m_priorityEventLoggingQueues[priority]->sync([&] { m_priorityLogs[priority] = PriorityLog {}; });
    fs::remove_all(m_analyticsRootDirectoryURL, code);
    if (code)
        EMBAnalyticsLog::progress("Unable to purge analytics directory {error = " + code.message() + "}");
    // Set even when removal failed, so the next settings that collect analytics prepare a fresh
    // fragment.
    m_analyticsDirectoryPurged = true;
    std::lock_guard lock(m_mutex);
    // Maintenance a high-priority event was waiting for is dropped along with the store.
    m_performSessionMaintenanceAfterSettingsArrive = false;
}

void EMBAnalyticsController::waitUntilIdle()
{
    // Priority queues first, since their events can post maintenance; maintenance in turn posts
    // fragment switches to the priority queues, hence the second pass over them.
    for (auto& queue : m_priorityEventLoggingQueues)
        queue->waitUntilIdle();
    m_sessionMaintenanceQueue->waitUntilIdle();
    for (auto& queue : m_priorityEventLoggingQueues)
        queue->waitUntilIdle();
}

}
