#pragma once

#include "attribution/WayfinderRequestCacheData.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace attribution {

/// Sends the tracker's requests to the attribution service.
class WayfinderServerHandler {
public:
    /// Told, once a live request has ended, whether it is accounted for: answered (delivered, or refused
    /// for good) or written to the retry cache (true), or neither, the cache having refused it (false).
    using Settled = std::function<void(bool accountedFor)>;
    using ValidationCompletion = std::function<void(
        const std::optional<platform::foundation::Error>& error, const std::string& response)>;

    /// The body of an event request: "data=" and `postData`.
    static std::string getDataString(const std::string& postData);

    /// POSTs `request` (to its URL, with "&isCachedRequest=true" when `fromCache`). Only a 2xx answer
    /// delivers it: a cached request then leaves the cache and the replay goes on, a live one starts a
    /// replay of the cache, and `onSuccess` runs. A 4xx other than 408 and 429 refuses it for good: it is
    /// not cached, or leaves the cache, and the replay goes on. Anything else (a 5xx, 408, 429, no answer) is
    /// a failure: a live request goes to the retry cache, a cached one counts a try and ends the replay (see
    /// WayfinderRequestCache). A failure or refusal is logged once, in debug mode or not. `logId`, when not
    /// 0, names the diagnostic log's entry to update. `settled`, for a live request, is told what became of
    /// it as soon as that is known. Completions run on the URL session's threads.
    static void sendRequestEventToServer(const std::shared_ptr<WayfinderRequestCacheData>& request,
        bool fromCache, bool isDebug, std::int32_t logId, std::function<void()> onSuccess,
        Settled settled = nullptr);

    /// POSTs the receipt validation `parameters` (a receipt dictionary with "wayfinderId", "appDevKey",
    /// "appId", "sandbox" and "url") as JSON to their "url"; `completion` gets the transport error, if any,
    /// and the answer's body, on the URL session's thread.
    static void sendPOSTRequest(
        const platform::foundation::DictionaryRef& parameters, ValidationCompletion completion);
};

}
