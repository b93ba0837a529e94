/*
 * Sends attribution requests over the shared HTTP session and decides what becomes of each one.
 * sendRequestEventToServer() posts a request's data, and its completion classifies the answer with
 * outcomeOf(). That outcome decides whether WayfinderRequestCache deletes, re-counts or stores the
 * request, and whether a replay moves on or a new one starts. failureOf() and logFailure() turn an
 * answer that did not deliver into an Error for the diagnostic log and one log line.
 * sendPOSTRequest() posts a receipt validation as JSON and passes back the raw body.
 */
#include "attribution/WayfinderServerHandler.h"

#include "attribution/WayfinderDebugQueue.h"
#include "attribution/WayfinderRequestCache.h"
#include "attribution/WayfinderTracker.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/http/DataTaskSession.h"
#include "platform/http/Url.h"

namespace attribution {

using platform::foundation::Error;
using platform::foundation::Log;
using platform::http::HttpResponse;

namespace {

// What became of a request: delivered, refused for good, or failed for now (to be sent again).
enum class Outcome { Delivered, Refused, Failed };

Outcome outcomeOf(const std::optional<HttpResponse>& response, const std::optional<Error>& error)
{
    // A transport error fails the request even when a response came with it.
    if (error || !response)
        return Outcome::Failed;
    int status = response->statusCode;
    // For example, 204 is delivered and 404 is refused, while 408, 429, 503 and a 302 all count as
    // failed and are sent again.
    if (status >= 200 && status <= 299)
        return Outcome::Delivered;
    bool refused = status >= 400 && status <= 499 && status != 408 && status != 429;
    return refused ? Outcome::Refused : Outcome::Failed;
}

Error failureOf(const std::optional<HttpResponse>& response, const std::optional<Error>& error)
{
    if (error)
        return *error;
    // With no error and no response the status is 0, which gives "The service answered 0.".
    int status = response ? response->statusCode : 0;
    return Error::withDescription(
        WayfinderTracker::kErrorDomain, status, "The service answered " + std::to_string(status) + ".");
}

// One warning line for a request that was not delivered, whatever the debug mode.
void logFailure(const WayfinderRequestCacheData& request, bool fromCache, Outcome outcome,
    const std::optional<Error>& error, const std::optional<HttpResponse>& response)
{
    // A transport failure gets one generic line; an answered request is logged with its status and
    // whether it is dropped or kept.
    if (error || !response) {
        Log().write("Wayfinder Connection failed! Error - "
            + failureOf(response, error).localizedDescription() + " ");
        return;
    }
    auto which = fromCache ? "the cached request " + request.cacheKey : std::string("the request");
    auto status = std::to_string(response->statusCode);
    if (outcome == Outcome::Refused)
        Log().write(
            "Wayfinder WARNING: the service refused " + which + " with " + status + "; it is dropped");
    else
        Log().write("Wayfinder WARNING: the service answered " + which + " with " + status
            + "; it is kept to be sent again");
}

}

std::string WayfinderServerHandler::getDataString(const std::string& postData)
{
    return "data=" + postData;
}

void WayfinderServerHandler::sendRequestEventToServer(
    const std::shared_ptr<WayfinderRequestCacheData>& request, bool fromCache, bool isDebug,
    std::int32_t logId, std::function<void()> onSuccess, Settled settled)
{
    auto body = getDataString(request->postData);
    // The flag is added only to the URL being sent, so the request keeps its URL as loaded, which
    // replayFailed() relies on when it strips the time in cache.
    auto url = fromCache ? request->requestURL + "&isCachedRequest=true" : request->requestURL;
    if (isDebug)
        Log().write("wayfinder URL: " + url + "\ndata: " + body);
    platform::http::UrlRequest post;
    post.url = platform::http::percentEncodeQuery(url);
    post.method = "POST";
    post.setHTTPBody(body);
    if (isDebug)
        Log().write("Wayfinder: sending request to server ");
    platform::http::DataTaskSession::shared().dataTask(std::move(post),
        [request, fromCache, isDebug, logId, onSuccess = std::move(onSuccess), settled = std::move(settled)](
            const std::string&, const std::optional<HttpResponse>& response,
            const std::optional<Error>& error) {
            auto& cache = WayfinderRequestCache::instance();
            auto outcome = outcomeOf(response, error);
            if (outcome != Outcome::Delivered) {
                if (logId != 0)
                    WayfinderDebugQueue::sharedManager().updateAction(logId, failureOf(response, error));
                logFailure(*request, fromCache, outcome, error, response);
                // A refused cached request is deleted and the replay continues; any other failure
                // goes to replayFailed(), which stops the replay.
                if (fromCache && outcome == Outcome::Refused) {
                    cache.deleteRequest(*request);
                    cache.sendNextCachedEvents();
                } else if (fromCache) {
                    cache.replayFailed(*request);
                } else {
                    // A refusal counts as accounted for without caching. Otherwise the result is
                    // whether the cache wrote the request, which is false when the folder is full.
                    bool accountedFor = outcome == Outcome::Refused || cache.cacheRequest(request);
                    if (settled)
                        settled(accountedFor);
                }
                return;
            }
            // settled runs before the cache work and onSuccess, so the caller learns the outcome
            // first.
            if (settled)
                settled(true);
            if (isDebug)
                Log().write("Wayfinder: sent information to server");
            if (logId != 0)
                WayfinderDebugQueue::sharedManager().updateActionSuccess(logId);
            // A delivered cached request leaves the folder and the replay goes on. A delivered
            // live request starts a replay, which returns early if one is already running.
            if (fromCache) {
                cache.deleteRequest(*request);
                cache.sendNextCachedEvents();
            } else {
                cache.processCache();
            }
            if (onSuccess) {
                if (isDebug)
                    Log().write("Wayfinder: loading attribution data");
                onSuccess();
            }
        });
}

void WayfinderServerHandler::sendPOSTRequest(
    const platform::foundation::DictionaryRef& parameters, ValidationCompletion completion)
{
    auto text = [&](const char* key) { return parameters->get(key).stringValue(); };
    platform::http::UrlRequest post;
    // The query is built from the parameters' strings without encoding, logged that way in debug
    // mode, and encoded a few lines below.
    post.url = text("url") + "?app_id=" + text("appId") + "&wayfinder_id=" + text("wayfinderId")
        + "&dev_key=" + text("appDevKey") + "&sandbox=" + text("sandbox");
    bool isDebug = WayfinderTracker::sharedTracker().isDebug();
    if (isDebug)
        Log().write("url = " + post.url);
    post.url = platform::http::percentEncodeQuery(post.url);
    post.method = "POST";
    post.setHTTPBody(platform::foundation::toJson(parameters->get("data")));
    post.setValue("application/json", "Accept");
    post.setValue("application/json", "Content-Type");
    if (isDebug)
        Log().write("Wayfinder: sending request to server ");
    platform::http::DataTaskSession::shared().dataTask(std::move(post),
        [completion = std::move(completion)](
            const std::string& body, const std::optional<HttpResponse>&, const std::optional<Error>& error) {
            if (error)
                Log().write("Wayfinder Connection failed! Error - " + error->localizedDescription());
            // The completion gets the body whatever the status code, because the response is not
            // inspected; only a transport error is passed on as an error.
            completion(error, body);
        });
}

}
