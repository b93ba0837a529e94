// The install's conversion data: fetched from the service, kept in the defaults and delivered.
#include "attribution/WayfinderTracker.h"

#include "attribution/WayfinderDebugQueue.h"
#include "attribution/WayfinderUtils.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/http/DataTaskSession.h"
#include "platform/http/Url.h"

#include <exception>

namespace attribution {

using platform::foundation::Defaults;
using platform::foundation::DictionaryRef;
using platform::foundation::Error;
using platform::foundation::Value;

namespace {

// Holds the time, in seconds since 1970, at which the service last sent data it marked as not from
// its cache. Zero means no lifetime is being counted, and the kept copy is then served without an
// expiry check.
constexpr const char* kExpirationKey { "WayfinderConversionDataCacheExpiration" };
// Counts refused conversion answers. countRefusal raises it, a good answer removes it, and so does
// a new app version in getVersionUpdateDate, whose key holds the same text.
constexpr const char* kRetriesKey { "WayfinderConversionDataRequestRetries" };
// Fetching stops once the count is above this. For example, after five refusals the count is 5,
// which is more than 4, so no request is made until the count is removed.
constexpr std::int64_t kMaximumRetries { 4 };
// The largest conversion data answer taken, in bytes: the data travels inside every later request.
constexpr std::size_t kMaximumConversionDataSize { 64 * 1024 };
// Delivery waits a thousandth of a second on the main queue, so the delegate hears only after the
// calling method has returned.
constexpr double kDeliveryDelay { 0.001 };

Error trackerError(std::int64_t code, const std::string& description)
{
    return Error::withDescription(WayfinderTracker::kErrorDomain, code, description);
}

// Returns false for a null delegate, so callers need no separate null check before asking
// respondsTo.
bool answers(
    const std::shared_ptr<WayfinderTrackerDelegate>& delegate, WayfinderTrackerDelegate::Callback callback)
{
    return delegate && delegate->respondsTo(callback);
}

void warn(const std::string& text)
{
    platform::foundation::Log().write("Wayfinder WARNING: " + text);
}

}

// Returns the stored conversion data only if it is a dictionary whose JSON text is at most 64 KiB.
// Any other stored value is removed from the defaults and null is returned, so later requests
// never embed it.
DictionaryRef WayfinderTracker::keptConversionData() const
{
    auto defaults = Defaults::standard();
    auto kept = defaults->value(kConversionDataKey);
    if (kept.isNull())
        return nullptr;
    auto data = kept.dictionary();
    // The limit is measured on the JSON text, the same form in which postData sends the data as
    // installAttribution.
    if (data && platform::foundation::toJson(kept).size() <= kMaximumConversionDataSize)
        return data;
    warn("the kept conversion data is no JSON object of at most " + std::to_string(kMaximumConversionDataSize)
        + " bytes; it is dropped");
    defaults->remove(kConversionDataKey);
    return nullptr;
}

// Does nothing unless the delegate implements ConversionDataReceived. An unexpired kept copy is
// delivered, and otherwise the service is asked, unless too many refusals have been counted.
void WayfinderTracker::handleConversionDataWithDelegate(
    const std::shared_ptr<WayfinderTrackerDelegate>& delegate)
{
    if (!answers(delegate, Callback::ConversionDataReceived))
        return;
    auto settings = configuration();
    try {
        auto defaults = Defaults::standard();
        auto stored = keptConversionData();
        double expiration = defaults->real(kExpirationKey);
        // Expired means a nonzero stamp that is older than the lifetime. For example, with a stamp
        // of 1000 and now at 1000 plus the lifetime plus 1, the data has expired.
        bool expired = expiration != 0
            && platform::foundation::now().secondsSince1970 - expiration > kConversionDataLifetime;
        if (expired)
            defaults->setValue(kExpirationKey, 0.0);
        if (!expired && stored) {
            logCoversionData(stored, delegate, true);
            // The shared pointers captured in the closure keep the delegate and the data alive
            // until the delayed delivery runs.
            platform::foundation::mainQueue().after(
                kDeliveryDelay, [delegate, stored] { delegate->onConversionDataReceived(stored); });
            return;
        }
        if (defaults->integer(kRetriesKey) > kMaximumRetries)
            return;
        fetchConversionData(delegate, settings);
    } catch (const std::exception&) {
        if (answers(delegate, Callback::ConversionDataRequestFailure))
            delegate->onConversionDataRequestFailure(trackerError(0, "Wayfinder server data error."));
    }
}

// Needs the install identifier. wayfinderUIDFor also starts sending the held requests, or logs
// that this request is not sent.
void WayfinderTracker::fetchConversionData(
    const std::shared_ptr<WayfinderTrackerDelegate>& delegate, const Configuration& settings)
{
    auto uid = wayfinderUIDFor("the conversion data request");
    if (!uid) {
        if (answers(delegate, Callback::ConversionDataRequestFailure))
            platform::foundation::mainQueue().after(kDeliveryDelay, [delegate] {
                delegate->onConversionDataRequestFailure(
                    trackerError(0, "The install's identifier cannot be read in this launch."));
            });
        return;
    }
    platform::http::UrlRequest request;
    // The path joins "id" and the Apple app ID with no separator. The URL is logged before
    // percent-encoding, so the debug line shows the raw query.
    request.url = serviceURL() + "/install_data/v3/id" + settings.appleAppID + "?devkey=" + settings.devKey
        + "&device_id=" + *uid;
    debugLog(__func__, "calling URL (conversion data): " + request.url);
    request.url = platform::http::percentEncodeQuery(request.url);
    // The flag is copied so that the callback does not read the configuration again when the
    // answer arrives.
    bool nightVision = settings.nightVision;
    // The callback uses this, so the tracker must still exist when the answer arrives.
    platform::http::DataTaskSession::shared().dataTask(std::move(request),
        [this, delegate, nightVision](const std::string& body,
            const std::optional<platform::http::HttpResponse>& response, const std::optional<Error>& error) {
            // A transport error is reported on the main queue and does not change the refusal
            // count.
            if (error) {
                warn("the conversion data request failed: " + error->localizedDescription());
                if (nightVision)
                    WayfinderDebugQueue::sharedManager().logWithName(
                        "Conversion Data Error", Value(error->userInfo()));
                if (answers(delegate, Callback::ConversionDataRequestFailure))
                    platform::foundation::mainQueue().after(kDeliveryDelay,
                        [delegate, error] { delegate->onConversionDataRequestFailure(*error); });
                return;
            }
            // With no response object, or a delegate that no longer implements
            // ConversionDataReceived, nothing is delivered.
            if (response && answers(delegate, Callback::ConversionDataReceived))
                conversionAnswer(delegate, body, response->statusCode);
        });
}

// Runs in the data task's callback and calls the delegate directly, unlike the cached path, which
// goes through the main queue.
void WayfinderTracker::conversionAnswer(
    const std::shared_ptr<WayfinderTrackerDelegate>& delegate, const std::string& body, int status)
{
    debugLog(__func__, "conversion response from server:" + body + " \n " + std::to_string(status));
    auto defaults = Defaults::standard();
    bool reportsFailures = answers(delegate, Callback::ConversionDataRequestFailure);
    // Without a failure listener the method returns before counting. Only 4xx statuses count: a
    // 404 raises the count, while a 503 is reported but not counted.
    if (status != 200) {
        warn("the conversion data request was answered " + std::to_string(status));
        if (!reportsFailures)
            return;
        if (status >= 400 && status <= 499)
            countRefusal();
        delegate->onConversionDataRequestFailure(trackerError(
            status, "Wayfinder error response from server. Check your Wayfinder key and Apple app ID."));
        return;
    }
    // An answer that is too large or no JSON object is refused, and counts as a refusal.
    DictionaryRef data;
    std::optional<Error> failure;
    // An empty body gets code 1. An oversize body gets code 0 and is never parsed. A parse error
    // or a JSON value that is not an object falls through to the bad-JSON error below.
    if (body.empty()) {
        failure = trackerError(1, "Wayfinder Empty response from server.");
    } else if (body.size() > kMaximumConversionDataSize) {
        failure = trackerError(0, "Wayfinder conversion data too large.");
    } else if (auto parsed = platform::foundation::parseJson(body); parsed.ok()) {
        data = parsed.value.dictionary();
    }
    if (!data) {
        if (!failure)
            failure = trackerError(0, "Wayfinder bad JSON response.");
        warn("conversion data refused (" + failure->localizedDescription() + ", "
            + std::to_string(body.size()) + " bytes); it is not kept");
        if (!reportsFailures)
            return;
        countRefusal();
        debugLog(__func__, std::to_string(body.size()));
        delegate->onConversionDataRequestFailure(*failure);
        return;
    }
    {
        // The same mutex guards countRefusal's read-increment-write, so this removal cannot
        // interleave with an increment.
        std::lock_guard lock(m_refusalsMutex);
        defaults->remove(kRetriesKey);
    }
    WayfinderUtils::recursivelyRemoveNulls(data);
    // The service's "iscache" flag is consumed here. When it is false, the expiry clock starts
    // now. The key is removed either way, so it is neither kept nor delivered.
    if (auto fresh = data->find("iscache")) {
        if (fresh->boolean() == false)
            defaults->setValue(kExpirationKey, platform::foundation::now().secondsSince1970);
        data->remove("iscache");
    }
    // This stored copy is what keptConversionData returns and what postData sends as
    // installAttribution.
    defaults->setValue(kConversionDataKey, Value(data));
    debugLog(__func__, "Caching conversion data.");
    logCoversionData(data, delegate, false);
    delegate->onConversionDataReceived(data);
}

// Reads, adds one and writes while holding the lock, so concurrent refusals are not lost.
void WayfinderTracker::countRefusal()
{
    auto defaults = Defaults::standard();
    std::lock_guard lock(m_refusalsMutex);
    defaults->setValue(kRetriesKey, defaults->integer(kRetriesKey) + 1);
}

void WayfinderTracker::logCoversionData(const DictionaryRef& data,
    const std::shared_ptr<WayfinderTrackerDelegate>& delegate, bool isFromCache) const
{
    // Logs only with nightVision on, and skips the call when the delegate is the tracker itself,
    // which is what sendEvent passes through shared_from_this.
    if (!configuration().nightVision || delegate.get() == static_cast<const WayfinderTrackerDelegate*>(this))
        return;
    WayfinderDebugQueue::sharedManager().logWithName(
        isFromCache ? "onConversionDataReceived (cached)" : "onConversionDataReceived (from server)",
        Value(data));
}

}
