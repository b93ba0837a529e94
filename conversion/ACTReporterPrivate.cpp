/*
 * Builds and starts one ping. report() asks the reporting-info delegate whether to report and
 * checks for an advertising identifier. It then merges the common parameters with the delegate's
 * own and turns them into a URL through reportingURLWithQueryParameters(). Finally it hands an
 * ACTPinger the request, the pinger delegate and the success flag key.
 */
#include "conversion/ACTReporterPrivate.h"

#include "conversion/ACTDevice.h"
#include "conversion/ACTLog.h"
#include "conversion/ACTPinger.h"
#include "conversion/ACTQueryParameters.h"
#include "conversion/ACTSDKVersion.h"

#include "platform/foundation/Dictionary.h"
#include "platform/http/Url.h"

namespace conversion {

using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;
using platform::http::UrlRequest;

namespace {

// The request timeout in seconds.
constexpr double kPingTimeout { 60 };

}

bool ACTReporterPrivate::report()
{
    // The delegate is held weakly, so once it is gone every ping is refused.
    auto info = m_reportingInfoDelegate.lock();
    if (!info || !info->shouldReport())
        return false;
    auto common = commonQueryParameters();
    // Because commonQueryParameters() is virtual, an override may lack "rdid". Such reporters
    // override requiresDeviceIdentifier() so the device is asked directly instead.
    if (requiresDeviceIdentifier()) {
        auto identifier = ACTDevice::currentDevice().resettableDeviceID();
        if (!identifier || identifier->empty())
            return false;
    } else {
        const auto* stored = common ? common->find("rdid") : nullptr;
        const auto* identifier = stored ? stored->string() : nullptr;
        if (!identifier || identifier->empty())
            return false;
    }
    // A shallow copy, so the delegate's entries are added without changing the dictionary that
    // commonQueryParameters() returned.
    auto parameters = common ? common->shallowCopy() : Dictionary::make();
    if (auto own = info->queryParameters())
        parameters->addEntries(*own);
    auto url = reportingURLWithQueryParameters(parameters);
    if (!url) {
        log("not sending ping. Invalid URL.");
        return false;
    }
    log("sending ping: " + *url + ".");
    UrlRequest request;
    request.url = *url;
    // Ignoring the local cache makes every ping go out to the server.
    request.cachePolicy = UrlRequest::CachePolicy::ReloadIgnoringLocalCacheData;
    request.timeoutInterval = kPingTimeout;
    auto pinger = ACTPinger::make(std::move(request));
    // This may pass null if the pinger delegate no longer exists.
    pinger->setDelegate(m_pingerDelegate.lock());
    pinger->setSuccessFlagKey(successFlagKey());
    pinger->ping();
    return true;
}

std::optional<std::string> ACTReporterPrivate::reportingURLWithQueryParameters(
    const DictionaryRef& parameters) const
{
    auto info = m_reportingInfoDelegate.lock();
    if (!info)
        return std::nullopt;
    // The prefix is joined directly to the parameters with no separator between them, so it must
    // already end with whatever comes before the first parameter.
    auto url = info->reportingURLPrefix()
        + act_queryParametersJoinedByString(parameters, info->queryParameterSeparator());
    if (!platform::http::isValidUrl(url))
        return std::nullopt;
    return url;
}

DictionaryRef ACTReporterPrivate::commonQueryParameters() const
{
    auto& device = ACTDevice::currentDevice();
    auto identifier = device.resettableDeviceID();
    // Without an identifier there are no common parameters at all, so report() refuses in either
    // branch.
    if (!identifier)
        return nullptr;
    auto app = device.appBundle();
    return Dictionary::make({
        { "rdid", *identifier },
        { "timestamp", act_secondsSince1970() },
        { "bundleid", std::move(app.bundleID) },
        { "appversion", std::move(app.appVersion) },
        { "osversion", device.OSVersion() },
        { "sdkversion", kSDKVersion },
    });
}

void ACTReporterPrivate::log(const std::string& message) const
{
    // Passing className() is what makes each log line begin with the reporter's class name.
    ACTLog::logPublicMessage(message, className());
}

}
