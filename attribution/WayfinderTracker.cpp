/*
 * Keeps the process's attribution settings and reports launches, events and moves to the
 * background to the attribution service. Every setting sits in one Configuration guarded by
 * m_mutex; readers take a copy through configuration(), so a request is built from one consistent
 * snapshot. Launches and text events are deferred on the main queue, valued events are serialized
 * on the tracker's own queue, and the background statistic runs on the global queue inside a
 * background task. The launch time, deep link and source application are also shared under m_mutex
 * and are cleared, with the settings, by reset().
 */
#include "attribution/WayfinderTracker.h"

#include "attribution/WayfinderUtils.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/http/DataTaskSession.h"
#include "platform/http/Url.h"
#include "platform/ui/Application.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>

#ifndef ZORVIK_DEFAULT_WAYFINDER_URL
#error "ZORVIK_DEFAULT_WAYFINDER_URL must name the build's attribution service"
#endif

namespace attribution {

using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;
using platform::foundation::mainQueue;

namespace {

// Seconds trackEvent() with a text value waits on the main queue before it sends: 1 ms.
constexpr double kEventDelay { 0.001 };

// Drops every trailing '/', so appending a route such as "/stats" gives one slash: "host/api//"
// becomes "host/api".
std::string withoutTrailingSlashes(std::string url)
{
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

}

// The tracker is owned by a heap-allocated shared_ptr, so shared_from_this() works on it and no
// destructor runs at exit.
WayfinderTracker& WayfinderTracker::sharedTracker()
{
    // Never destroyed: requests and the background observer may still use it while the process ends.
    static auto* tracker = new std::shared_ptr<WayfinderTracker>(std::make_shared<WayfinderTracker>());
    return **tracker;
}

std::string WayfinderTracker::serviceURL()
{
    // An empty variable counts as unset, falling back to the build's address.
    const char* set = std::getenv("ZORVIK_WAYFINDER_URL");
    return withoutTrailingSlashes(set && *set ? set : ZORVIK_DEFAULT_WAYFINDER_URL);
}

WayfinderTracker::WayfinderTracker()
    : m_platfromDevName(WayfinderUtils::develomentPlatformName())
{
    platform::foundation::Log().write(std::string("Wayfinder SDK version 3.") + kSDKVersion + " started");
    // The observer captures the raw pointer; the shared tracker is never destroyed, so the pointer
    // stays valid while the observer can fire.
    m_backgroundObserver = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        platform::ui::Application::didEnterBackgroundNotification, nullptr,
        [this](const platform::foundation::Notification&) { handleEnteredBackground(); });
}

// Returns a copy taken under the lock, so callers read the settings without holding m_mutex.
WayfinderTracker::Configuration WayfinderTracker::configuration() const
{
    std::lock_guard lock(m_mutex);
    return m_configuration;
}

// Reads isDebug through configuration(), which locks m_mutex; as that mutex is not recursive, this
// must never be called while m_mutex is held.
void WayfinderTracker::debugLog(const char* function, const std::string& text) const
{
    if (configuration().isDebug)
        platform::foundation::Log().write(std::string("Wayfinder: ") + function + " " + text);
}

std::string WayfinderTracker::wayfinderDevKey() const
{
    return configuration().devKey;
}

void WayfinderTracker::setWayfinderDevKey(std::string devKey)
{
    std::lock_guard lock(m_mutex);
    m_configuration.devKey = std::move(devKey);
}

std::string WayfinderTracker::appleAppID() const
{
    return configuration().appleAppID;
}

void WayfinderTracker::setAppleAppID(std::string appleAppID)
{
    std::lock_guard lock(m_mutex);
    m_configuration.appleAppID = std::move(appleAppID);
}

std::string WayfinderTracker::customerUserID() const
{
    return configuration().customerUserID;
}

void WayfinderTracker::setCustomerUserID(std::string customerUserID)
{
    std::lock_guard lock(m_mutex);
    m_configuration.customerUserID = std::move(customerUserID);
}

std::string WayfinderTracker::currencyCode() const
{
    return configuration().currencyCode;
}

void WayfinderTracker::setCurrencyCode(std::string currencyCode)
{
    std::lock_guard lock(m_mutex);
    m_configuration.currencyCode = std::move(currencyCode);
}

bool WayfinderTracker::isDebug() const
{
    return configuration().isDebug;
}

void WayfinderTracker::setIsDebug(bool isDebug)
{
    {
        std::lock_guard lock(m_mutex);
        m_configuration.isDebug = isDebug;
    }
    // The warning is written after the lock is released and only when debug mode is turned on.
    if (!isDebug)
        return;
    platform::foundation::Log().write("* * * Wayfinder is set to debug mode. This should only be used in "
                                      "development enviornment!!!! * * *");
}

bool WayfinderTracker::shouldCollectDeviceName() const
{
    return configuration().shouldCollectDeviceName;
}

void WayfinderTracker::setShouldCollectDeviceName(bool collect)
{
    // Logged before the lock is taken, because debugLog() locks m_mutex itself.
    debugLog(
        __func__, std::string("setShouldCollectDeviceName is called with flag: ") + (collect ? "YES" : "NO"));
    std::lock_guard lock(m_mutex);
    m_configuration.shouldCollectDeviceName = collect;
}

bool WayfinderTracker::deviceTrackingDisabled() const
{
    return configuration().deviceTrackingDisabled;
}

void WayfinderTracker::setDeviceTrackingDisabled(bool disabled)
{
    std::lock_guard lock(m_mutex);
    m_configuration.deviceTrackingDisabled = disabled;
}

bool WayfinderTracker::disableAppleAdSupportTracking() const
{
    return configuration().disableAppleAdSupportTracking;
}

void WayfinderTracker::setDisableAppleAdSupportTracking(bool disabled)
{
    std::lock_guard lock(m_mutex);
    m_configuration.disableAppleAdSupportTracking = disabled;
}

bool WayfinderTracker::useReceiptValidationSandbox() const
{
    return configuration().useReceiptValidationSandbox;
}

void WayfinderTracker::setUseReceiptValidationSandbox(bool sandbox)
{
    {
        std::lock_guard lock(m_mutex);
        m_configuration.useReceiptValidationSandbox = sandbox;
    }
    // Unlike setIsDebug(), the warning is written whether the sandbox is turned on or off.
    platform::foundation::Log().write(
        "* * * Wayfinder is set to verify in app purchases on Apple sandbox. This "
        "should only be used in development enviornment!!!! * * *");
}

bool WayfinderTracker::isAFNightVisionMode() const
{
    return configuration().nightVision;
}

void WayfinderTracker::setIsAFNightVisionMode(bool on)
{
    std::lock_guard lock(m_mutex);
    m_configuration.nightVision = on;
}

// Both are replaced under one lock, so a snapshot never pairs the new addresses with the old crypt
// type.
void WayfinderTracker::setUserEmails(platform::foundation::ArrayRef emails, std::int32_t cryptType)
{
    std::lock_guard lock(m_mutex);
    m_configuration.userEmails = std::move(emails);
    m_configuration.emailCryptType = cryptType;
}

std::shared_ptr<WayfinderTrackerDelegate> WayfinderTracker::delegate() const
{
    std::lock_guard lock(m_mutex);
    // Null once the delegate has been destroyed, since only a weak reference is kept.
    return m_delegate.lock();
}

void WayfinderTracker::setDelegate(const std::shared_ptr<WayfinderTrackerDelegate>& delegate)
{
    {
        std::lock_guard lock(m_mutex);
        m_delegate = delegate;
    }
    // The lock is released before delivery, so the delegate runs without m_mutex held.
    handleConversionDataWithDelegate(delegate);
}

void WayfinderTracker::loadConversionDataWithDelegate(
    const std::shared_ptr<WayfinderTrackerDelegate>& delegate)
{
    handleConversionDataWithDelegate(delegate);
}

void WayfinderTracker::trackAppLaunch()
{
    debugLog(__func__, "Launch");
    // Defers the send by kLaunchDelay; the launch interval check happens when it runs, not here.
    mainQueue().after(kLaunchDelay, [this] { sendLaunchToServer(); });
}

void WayfinderTracker::sendLaunchToServer()
{
    double now = platform::foundation::now().secondsSince1970;
    double passed = 0;
    {
        std::lock_guard lock(m_mutex);
        // Test and update happen under one lock, so two launches at once cannot both pass. With
        // last 99 and now 100, passed is 1.0, which is not above 1.5, so nothing is sent. On the
        // first launch the last time is 0, so passed is the whole epoch time and the launch goes
        // out.
        passed = now - m_lastLaunchTime;
        if (passed > kMinimumLaunchInterval)
            m_lastLaunchTime = now;
    }
    if (passed > kMinimumLaunchInterval) {
        callServerWithEventName(kLaunchedEvent);
        return;
    }
    // A skipped launch is only logged in debug mode, e.g. "Time from launch 1.000000".
    if (!isDebug())
        return;
    char text[64];
    std::snprintf(text, sizeof text, "Time from launch %f", passed);
    platform::foundation::Log().write(text);
}

void WayfinderTracker::trackEvent(const std::string& name, const std::string& value)
{
    // Only digits, '-' and '.' count as numeric: "9.99" gets the revenue warning; "1e3" and "" do
    // not.
    if (isDebug() && !value.empty() && value.find_first_not_of("0123456789-.") == std::string::npos)
        platform::foundation::Log().write("Wayfinder: numeric value '" + value + "' for event '" + name
            + "' will be categorized as a revenue event.");
    // The name and value are copied into the closure, as the caller's strings may be gone after 1
    // ms.
    mainQueue().after(kEventDelay, [this, name, value] { callServerWithEventName(name, value); });
}

void WayfinderTracker::trackEvent(const std::string& name, const DictionaryRef& values)
{
    sendValuesEvent(name, values, nullptr);
}

void WayfinderTracker::sendValuesEvent(const std::string& name, const DictionaryRef& values, Settled settled)
{
    // Copied before leaving the caller's thread, so later changes to the caller's dictionary do
    // not reach the request.
    auto copy = values ? values->deepCopy() : nullptr;
    m_dispatchQueue.async([this, name, copy, settled = std::move(settled)] {
        // Without values the event's text is the literal "null".
        std::optional<std::string> text = "null";
        if (copy)
            text = platform::foundation::toJson(platform::foundation::Value(copy));
        std::string escaped;
        // Any comma left by percentEncodeQuery is rewritten as "%2C", so the JSON carries no raw
        // comma.
        for (char c : platform::http::percentEncodeQuery(*text)) {
            if (c == ',')
                escaped += "%2C";
            else
                escaped += c;
        }
        // Sent to the event route (newAPI true); settled, if any, learns whether the request was
        // accounted for.
        sendEvent(name, escaped, nullptr, true, settled);
    });
}

void WayfinderTracker::trackLocation(double longitude, double latitude)
{
    // Goes through the dictionary overload, so the coordinates are sent as escaped JSON on the
    // tracker's queue.
    trackEvent("wf_location_coordinates",
        Dictionary::make({ { "longitude", longitude }, { "latitude", latitude } }));
}

void WayfinderTracker::handleOpenURL(const std::string& url, const std::string& sourceApplication)
{
    handleOpenURL(url, sourceApplication, nullptr);
}

void WayfinderTracker::handleOpenURL(
    const std::string& url, const std::string& sourceApplication, const DictionaryRef&)
{
    {
        std::lock_guard lock(m_mutex);
        // A later URL replaces an earlier one that has not been sent yet.
        m_deeplink = url;
        m_sourceApplication = sourceApplication;
    }
    debugLog(__func__, "HandleOpenUrl: " + url);
}

void WayfinderTracker::continueUserActivity(const std::string& activityType, const std::string& webpageURL)
{
    debugLog(__func__, "User Activity: " + activityType + ", restoration Handler: (null)");
    // Only an exact match of this activity type sets the deep link; others are only logged.
    if (activityType != "NSUserActivityTypeBrowsingWeb")
        return;
    std::lock_guard lock(m_mutex);
    m_deeplink = webpageURL;
}

void WayfinderTracker::didUpdateUserActivity(const std::string& activityType)
{
    platform::foundation::Log().write("didUpdateUserActivity = " + activityType);
}

void WayfinderTracker::checkCache()
{
}

void WayfinderTracker::handleEnteredBackground()
{
    // The counter is raised before the statistic is built, so getRealLaunchCounter() already
    // includes this move.
    incrementRealLaunchCounter();
    using platform::ui::Application;
    // The task ends once the statistic is on its way, or when the background time runs out first.
    auto task = std::make_shared<std::atomic<Application::BackgroundTaskIdentifier>>(
        Application::kInvalidBackgroundTask);
    auto endTask = [task] {
        // The exchange lets only the first caller end the task, whether the worker finishes first
        // or the system's expiry handler runs first.
        auto identifier = task->exchange(Application::kInvalidBackgroundTask);
        if (identifier != Application::kInvalidBackgroundTask)
            Application::shared().endBackgroundTask(identifier);
    };
    *task = Application::shared().beginBackgroundTask("callStats", endTask);
    // Runs off the main thread; endTask is called once the request has been handed to the session,
    // not when it is answered.
    platform::foundation::DispatchQueue::global().async([this, endTask] {
        backgroundstatCall();
        endTask();
    });
}

void WayfinderTracker::backgroundstatCall()
{
    try {
        double elapsed = 0;
        {
            std::lock_guard lock(m_mutex);
            // Only the read of the launch time needs the lock; the rest works on copies.
            elapsed = platform::foundation::now().secondsSince1970 - m_lastLaunchTime;
        }
        char text[64];
        std::snprintf(text, sizeof text, "entered background %f", elapsed);
        debugLog(__func__, text);
        auto uid = wayfinderUIDFor("the time spent in the app");
        // Without the install's identifier nothing is sent; wayfinderUIDFor() has already logged
        // why.
        if (!uid)
            return;
        auto settings = configuration();
        platform::http::UrlRequest request;
        request.url = serviceURL() + "/stats";
        request.method = "POST";
        debugLog(__func__, "calling URL (move to background): " + request.url);
        char timeInApp[64];
        std::snprintf(timeInApp, sizeof timeInApp, "%.0f", elapsed / 1000);
        // getCounter(false) reads the launch counter without raising it.
        request.setHTTPBody("app_id=" + settings.appleAppID + "&devkey=" + settings.devKey + "&uid=" + *uid
            + "&time_in_app=" + timeInApp + "&statType=user_closed_app&launch_counter="
            + std::to_string(getCounter(false)) + "&platform=iOS");
        request.setValue("application/text", "Content-Type");
        debugLog(__func__, "sending stat to server " + request.url + ":\n" + request.body);
        // The answer is only logged, in debug mode; success and failure change no state.
        platform::http::DataTaskSession::shared().dataTask(std::move(request),
            [this](const std::string&, const std::optional<platform::http::HttpResponse>&,
                const std::optional<platform::foundation::Error>& error) {
                if (error)
                    debugLog("backgroundstatCall",
                        "Error when sending stats to server :" + error->localizedDescription());
                else
                    debugLog("backgroundstatCall", "Success sending stats to server");
            });
    } catch (const std::exception& exception) {
        // An exception here is logged only in debug mode and is never passed to the caller.
        debugLog(__func__, std::string("could not track move to background: ") + exception.what());
    }
}

bool WayfinderTracker::respondsTo(Callback callback) const
{
    // Only these two callbacks are claimed, and both are implemented below as debug log lines.
    return callback == Callback::ConversionDataReceived || callback == Callback::ConversionDataRequestFailure;
}

void WayfinderTracker::onConversionDataReceived(const DictionaryRef& data)
{
    debugLog(
        __func__, "Caching attribution. " + platform::foundation::toJson(platform::foundation::Value(data)));
}

void WayfinderTracker::onConversionDataRequestFailure(const platform::foundation::Error& error)
{
    debugLog(__func__, "did not load install data: " + error.localizedDescription());
}

void WayfinderTracker::waitUntilIdle()
{
    m_dispatchQueue.waitUntilIdle();
    platform::foundation::DispatchQueue::global().waitUntilIdle();
    platform::http::DataTaskSession::shared().waitUntilIdle();
    // The tracker's queue is waited for again, since the global queue and finished requests may
    // have queued more work onto it.
    m_dispatchQueue.waitUntilIdle();
}

void WayfinderTracker::reset()
{
    // Waits first, so no queued work writes state after it has been cleared.
    waitUntilIdle();
    std::lock_guard lock(m_mutex);
    // Clearing this lets the same kept requests be sent again in the same process.
    m_heldSent.clear();
    m_configuration = {};
    m_delegate.reset();
    m_lastLaunchTime = 0;
    m_deeplink.reset();
    m_sourceApplication.reset();
}

}
