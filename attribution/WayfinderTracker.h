#pragma once

#include "attribution/WayfinderTrackerDelegate.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace platform::foundation {
class DateFormatter;
}

namespace attribution {

/// The process's install-attribution tracker. It reports launches, in-app events and moves to the background
/// to the attribution service, fetches and keeps the install's conversion data, validates in-app purchase
/// receipts and tells its delegate of the results. The app sets the developer key and App Store id once and
/// calls trackAppLaunch() on every activation; failures stay inside the tracker.
///
/// The service's address is the build setting ZORVIK_WAYFINDER_URL (an environment variable of that name
/// overrides it); its launch, event, statistics, conversion-data and receipt routes all live there. What the
/// tracker keeps lives in the standard defaults ("Wayfinder..." keys), in the request cache's folder and,
/// for the events and purchases of launches that could not read the install's identifier, in the folder of
/// WayfinderHeldRequests, until the next launch that can sends them.
/// Thread-safe: it is used from the main queue, its own serial queue and the URL session's threads.
class WayfinderTracker : public WayfinderTrackerDelegate,
                         public std::enable_shared_from_this<WayfinderTracker> {
public:
    /// The version requests are made by, sent as their "buildnumber" and kept with cached requests.
    static constexpr const char* kSDKVersion { "3.0" };
    /// Seconds from trackAppLaunch() to its request.
    static constexpr double kLaunchDelay { 0.1 };
    /// A launch less than this many seconds after the previous launch request sends nothing.
    static constexpr double kMinimumLaunchInterval { 1.5 };
    /// The name of the launch event.
    static constexpr const char* kLaunchedEvent { "Launched" };
    /// Conversion data kept longer than this many seconds after a fresh answer is fetched again (60 days).
    static constexpr double kConversionDataLifetime { 5184000 };
    /// The error domain of the conversion data failures the tracker makes itself.
    static constexpr const char* kErrorDomain { "com.wayfinder.ErrorDomain" };

    /// The process's tracker, made on first use and never destroyed.
    static WayfinderTracker& sharedTracker();
    /// The attribution service's root URL: $ZORVIK_WAYFINDER_URL, else the build's.
    static std::string serviceURL();

    std::string wayfinderDevKey() const;
    void setWayfinderDevKey(std::string devKey);
    std::string appleAppID() const;
    void setAppleAppID(std::string appleAppID);
    std::string customerUserID() const;
    void setCustomerUserID(std::string customerUserID);
    std::string currencyCode() const;
    void setCurrencyCode(std::string currencyCode);
    bool isDebug() const;
    /// Turns the progress and trace lines on or off (failures and warnings are logged either way); turning
    /// them on logs a warning that debug mode is for development.
    void setIsDebug(bool isDebug);
    bool shouldCollectDeviceName() const;
    void setShouldCollectDeviceName(bool collect);
    bool deviceTrackingDisabled() const;
    void setDeviceTrackingDisabled(bool disabled);
    bool disableAppleAdSupportTracking() const;
    void setDisableAppleAdSupportTracking(bool disabled);
    bool useReceiptValidationSandbox() const;
    /// Validates purchases against the store's sandbox (or not); logs a warning either way.
    void setUseReceiptValidationSandbox(bool sandbox);
    /// Diagnostic mode: requests and conversion answers are written to the WayfinderDebugQueue. Off unless
    /// a developer turns it on.
    bool isAFNightVisionMode() const;
    void setIsAFNightVisionMode(bool on);
    /// The user's e-mail addresses (an array; only its strings are sent) and how they are sent: 0 as they
    /// are, 2 as MD5 digests, anything else as SHA-1 digests.
    void setUserEmails(platform::foundation::ArrayRef emails, std::int32_t cryptType);

    /// The delegate (held weakly).
    std::shared_ptr<WayfinderTrackerDelegate> delegate() const;
    /// Stores the delegate and at once delivers it the conversion data (handleConversionDataWithDelegate()).
    void setDelegate(const std::shared_ptr<WayfinderTrackerDelegate>& delegate);
    /// Delivers the conversion data to `delegate` without storing it.
    void loadConversionDataWithDelegate(const std::shared_ptr<WayfinderTrackerDelegate>& delegate);

    /// Reports a launch: asks no ad-attribution client (this platform has none), then after kLaunchDelay on
    /// the main queue sends the "Launched" request, unless the previous one went less than
    /// kMinimumLaunchInterval before (logged in debug mode).
    void trackAppLaunch();
    /// Sends the event `name` with `value`, after 1 ms on the main queue; in debug mode a numeric value is
    /// logged as a revenue event.
    void trackEvent(const std::string& name, const std::string& value);
    /// Sends the event `name` with `values` (or "null" without) as escaped JSON, on the tracker's queue.
    void trackEvent(const std::string& name, const platform::foundation::DictionaryRef& values);
    /// Sends the event "wf_location_coordinates" with the two coordinates.
    void trackLocation(double longitude, double latitude);

    /// Keeps `url` as the deep link the app was opened by, sent with the next launch request; the
    /// annotation the opening app passed along is not used.
    void handleOpenURL(const std::string& url, const std::string& sourceApplication,
        const platform::foundation::DictionaryRef& annotation);
    /// handleOpenURL() without an annotation.
    void handleOpenURL(const std::string& url, const std::string& sourceApplication);
    /// Keeps a web-browsing activity's page URL as the deep link; other activities are only logged.
    void continueUserActivity(const std::string& activityType, const std::string& webpageURL);
    /// Logs the activity the app updated; nothing else.
    void didUpdateUserActivity(const std::string& activityType);
    /// Nothing: the cache is replayed behind each request that gets through (WayfinderRequestCache).
    void checkCache();

    /// Has the store receipt checked by the service and sends the event "wf_purchase", validated or not.
    /// `success` gets the service's answer when it names the transaction; `failure` the error (if any) and
    /// the answer. Without a product or transaction id nothing happens but a log line. In a launch that
    /// cannot read the install's identifier the purchase is kept, and validated and tracked (without these
    /// blocks) by the next launch that can; `failure` is told so, or that it could not be kept.
    void validateAndTrackInAppPurchase(const std::string& productIdentifier, const std::string& price,
        const std::string& currency, const std::string& transactionId,
        const platform::foundation::Value& additionalParameters,
        std::function<void(const platform::foundation::DictionaryRef& response)> success,
        std::function<void(const std::optional<platform::foundation::Error>& error,
            const platform::foundation::Value& response)>
            failure);

    /// Builds and sends one launch or event request (no event name counts as a launch); `purchase` adds its
    /// "productId", "price" and "validated"; `newAPI` sends to the event route. In a launch that cannot read
    /// the install's identifier nothing is sent or counted: an event is kept for the next launch that can.
    void callServerWithEventName(const std::optional<std::string>& eventName,
        const std::optional<std::string>& value = std::nullopt,
        const platform::foundation::DictionaryRef& purchase = nullptr, bool newAPI = false);
    /// The request URL of `kind` for `appID`: the service, "/api/v3/ios<kind>", and the app and build (launch
    /// and event requests share the service's one host).
    static std::string createURLFor(const std::string& kind, const std::string& appID);

    /// Delivers the conversion data to `delegate`: the kept copy (unless 60 days old), else the service's
    /// answer, after at most five refusals per app version (4xx answers, and answers over 64 KiB or holding
    /// no JSON object, which are never kept). A failed fetch is logged, in debug mode or not.
    void handleConversionDataWithDelegate(const std::shared_ptr<WayfinderTrackerDelegate>& delegate);

    /// Counts a move to the background and sends the statistic of the time spent in the app.
    void handleEnteredBackground();

    /// The per-install identifier: the install date in milliseconds (local time), "-", a random number.
    /// Made once and kept in the standard defaults; nullopt when none is kept and a new one cannot be (their
    /// file is there but unreadable, or cannot be written): one sent then would make every such launch a new
    /// install, so nothing that carries it is sent.
    std::optional<std::string> getWayfinderUID();
    /// The install date: when the app's Library folder was made.
    platform::foundation::Date installDate() const;
    /// The hardware's machine name with "," replaced by ";".
    static std::string getDevicePaltform();
    /// Logs an App Store id that is missing or not all digits.
    void validateAppID() const;
    /// The launch counter, raised by one first when `increase`.
    std::int32_t getCounter(bool increase);
    /// The number of moves to the background plus one.
    std::int32_t getRealLaunchCounter();
    void incrementRealLaunchCounter();
    /// The in-app event counter, raised by one first when `increase`.
    std::int32_t getInAppCounter(bool increase);
    /// Seconds since the previous request (−1 for the first), and marks now.
    double getTimePassedSinceLastLaunch();
    /// The install date, the first launch date ("" when the install launched before these were kept) and
    /// the date the app's version was first seen, as `formatter` writes them, each kept once made.
    std::string getInstallDate(const platform::foundation::DateFormatter& formatter);
    std::string getFirstLanuchDate(const platform::foundation::DateFormatter& formatter);
    std::string getVersionUpdateDate(const std::string& version, const std::string& currentUpdateDate);

    /// The delegate methods of the tracker itself: they only log.
    bool respondsTo(Callback callback) const override;
    void onConversionDataReceived(const platform::foundation::DictionaryRef& data) override;
    void onConversionDataRequestFailure(const platform::foundation::Error& error) override;

    /// Waits until the tracker's queue and the requests it started are done: for tests.
    void waitUntilIdle();
    /// Forgets the settings, the delegate and the launch time, after waitUntilIdle(): for tests.
    void reset();

    /// Made by sharedTracker() (public for std::make_shared); logs the tracker's version.
    WayfinderTracker();

private:
    /// Told, once a request has ended, whether it is accounted for (answered, or in the retry cache); false
    /// also when it was not sent at all.
    using Settled = std::function<void(bool accountedFor)>;

    // The defaults key of the conversion data kept from the service's last answer.
    static constexpr const char* kConversionDataKey { "WayfinderConversiondataKey" };

    struct Configuration {
        std::string devKey;
        std::string appleAppID;
        std::string customerUserID;
        std::string currencyCode;
        bool isDebug { false };
        bool shouldCollectDeviceName { true };
        bool deviceTrackingDisabled { false };
        bool disableAppleAdSupportTracking { false };
        bool useReceiptValidationSandbox { false };
        bool nightVision { false };
        platform::foundation::ArrayRef userEmails;
        std::int32_t emailCryptType { 0 };
    };

    Configuration configuration() const;
    void debugLog(const char* function, const std::string& text) const;
    /// getWayfinderUID(), logging that `what` is not sent when there is none; when there is one, sends what
    /// earlier launches kept (sendHeldRequests()).
    std::optional<std::string> wayfinderUIDFor(const std::string& what);
    /// Keeps `record` (an event or a purchase validation, WayfinderHeldRequests) for the next launch that can
    /// read the install's identifier; logs, always, that `what` is kept, or why it is not sent after all.
    bool hold(const platform::foundation::DictionaryRef& record, const std::string& what);
    /// On the tracker's queue, sends the events and validates the purchases that launches without the
    /// install's identifier kept, oldest first, each once per process; nothing while such a pass is under
    /// way. A kept request's file goes once its request is accounted for: until then a process that ends
    /// leaves it for the next launch.
    void sendHeldRequests();
    /// callServerWithEventName(), telling `settled` what became of the request; a request that cannot be
    /// sent for want of the install's identifier is then not kept again but only told.
    void sendEvent(const std::optional<std::string>& eventName, const std::optional<std::string>& value,
        const platform::foundation::DictionaryRef& purchase, bool newAPI, Settled settled);
    /// trackEvent() with values, telling `settled` what became of the request.
    void sendValuesEvent(
        const std::string& name, const platform::foundation::DictionaryRef& values, Settled settled);
    /// validateAndTrackInAppPurchase(), telling `settled` what became of the purchase event, or (false) that
    /// no validation was made for want of the install's identifier, which is then not kept again; a
    /// purchase refused for a missing product or transaction is told true.
    void validateAndTrack(const std::string& productIdentifier, const std::string& price,
        const std::string& currency, const std::string& transactionId,
        const platform::foundation::Value& additionalParameters,
        std::function<void(const platform::foundation::DictionaryRef& response)> success,
        std::function<void(const std::optional<platform::foundation::Error>& error,
            const platform::foundation::Value& response)>
            failure,
        Settled settled);
    void sendLaunchToServer();
    void backgroundstatCall();
    // The request's fields as one text, in the service's order; advances the counters and takes the deep
    // link.
    std::string postData(const Configuration& settings, const std::string& uid,
        const std::optional<std::string>& eventName, const std::optional<std::string>& value,
        const platform::foundation::DictionaryRef& purchase, bool newAPI,
        const platform::foundation::DictionaryRef& receipt, bool hasConversionData);
    std::string deviceFields(const Configuration& settings);
    std::string dateFields();
    std::string emailField(const Configuration& settings) const;
    void takeDeepLink(std::string& fields);
    void fetchConversionData(
        const std::shared_ptr<WayfinderTrackerDelegate>& delegate, const Configuration& settings);
    // The conversion data kept from the service's last answer; null when none, or when what is kept is no
    // dictionary or too large to send (then it is dropped, logged).
    platform::foundation::DictionaryRef keptConversionData() const;
    // Counts a conversion data fetch that was refused, or answered with no usable data.
    void countRefusal();
    void conversionAnswer(
        const std::shared_ptr<WayfinderTrackerDelegate>& delegate, const std::string& body, int status);
    void logCoversionData(const platform::foundation::DictionaryRef& data,
        const std::shared_ptr<WayfinderTrackerDelegate>& delegate, bool isFromCache) const;

    mutable std::mutex m_mutex;
    // Held while a request's counters, identifier and dates are read and moved on, so that requests built on
    // different threads at once neither share a count nor make two identifiers.
    std::recursive_mutex m_identityMutex;
    // Held while the count of refused conversion data fetches is read and written: their answers arrive on
    // the URL session's threads at once.
    std::mutex m_refusalsMutex;
    Configuration m_configuration;
    std::weak_ptr<WayfinderTrackerDelegate> m_delegate;
    double m_lastLaunchTime { 0 };
    std::optional<std::string> m_deeplink;
    std::optional<std::string> m_sourceApplication;
    std::string m_platfromDevName;
    platform::foundation::ObserverToken m_backgroundObserver;
    platform::foundation::DispatchQueue m_dispatchQueue { "com.wayfinder.WayfinderQueue" };
    // From the start of a pass of sendHeldRequests() until its end.
    std::atomic<bool> m_sendingHeld { false };
    // The names of the kept requests this process has sent (under m_mutex).
    std::set<std::string> m_heldSent;
};

}
