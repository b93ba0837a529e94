#pragma once

#include "platform/foundation/Value.h"
#include "platform/http/Task.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::http {

/// A request as the kits build it before handing it to a session: URL, method, headers in the order they
/// are to be sent, body, time-out, cache policy and the properties that travel with it unsent.
struct UrlRequest {
    /// Whether a cached answer may serve the request.
    enum class CachePolicy { UseProtocolCachePolicy, ReloadIgnoringLocalCacheData };

    std::string url;
    std::string method { "GET" };
    Task::Headers headers;
    /// Set it through setHTTPBody(), so that the process's body setter sees it.
    std::string body;
    /// Seconds the whole request may take.
    double timeoutInterval { 60 };
    CachePolicy cachePolicy { CachePolicy::UseProtocolCachePolicy };
    /// Marks that code along the way keeps on the request, by key; they are never sent.
    Task::Properties properties;

    /// How setHTTPBody() sets a body (nullopt: none) on a request.
    using BodySetter = void (*)(UrlRequest& request, const std::optional<std::string>& body);
    /// Makes every later setHTTPBody() in the process go through `setter` (null: the plain way, which only
    /// stores the bytes). A library that must see each body puts its own in place as it loads.
    static void setBodySetter(BodySetter setter);
    /// Puts the plain way back if `setter` is the one in place: what a library that put its own in place
    /// calls as it unloads, so that no body is set through code that is gone.
    static void removeBodySetter(BodySetter setter);
    /// Sets the body, nullopt meaning none, through the process's body setter.
    void setHTTPBody(const std::optional<std::string>& body);

    /// The header `name` (compared case-insensitively), or nullopt.
    std::optional<std::string> header(std::string_view name) const;
    /// Sets the header `name`, replacing an earlier value in its place, else appending it.
    void setValue(std::string value, std::string_view name);
    /// The property `key`, or null.
    foundation::Value property(std::string_view key) const;
    /// Sets the property `key` (null removes it).
    void setProperty(foundation::Value value, std::string_view key);
};

}
