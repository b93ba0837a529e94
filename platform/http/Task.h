#pragma once

#include "platform/foundation/Value.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::http {

class SessionEngine;

/// One request sent through a SessionManager. The manager hands it to the
/// caller when the request starts and to the outcome callback when it ends.
/// Request data are fixed at creation; response data are filled in before the
/// outcome callback runs and are read on the main queue.
class Task {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;
    /// Marks that code along the way keeps on a request, by key; they are never sent.
    using Properties = std::map<std::string, foundation::Value, std::less<>>;

    /// Made by SessionManager only (public for std::make_shared).
    Task(std::string method, std::string url, Headers requestHeaders, std::string requestBody,
        Properties requestProperties = {});

    /// "GET", "POST", "PUT" or "DELETE".
    const std::string& method() const { return m_method; }
    /// The full URL sent, query included.
    const std::string& url() const { return m_url; }
    /// The headers sent with the request, default headers included.
    const Headers& requestHeaders() const { return m_requestHeaders; }
    /// The body sent with the request (empty for GET and DELETE).
    const std::string& requestBody() const { return m_requestBody; }
    /// The mark `key` that the request carried unsent (see UrlRequest::properties), or null.
    foundation::Value requestProperty(std::string_view key) const;

    /// The HTTP status of the answer, or 0 when no answer arrived.
    int statusCode() const { return m_statusCode; }
    /// The answer's headers in the order received.
    const Headers& responseHeaders() const { return m_responseHeaders; }
    /// The answer's header `name` (case-insensitive), or nullopt.
    std::optional<std::string> responseHeader(std::string_view name) const;

    /// Stops the request. No outcome callback runs after cancel() returns
    /// (call it on the main queue). Cancelling a finished task does nothing.
    void cancel();
    /// True once cancel() was called.
    bool isCancelled() const { return m_cancelled.load(); }

private:
    friend class SessionEngine;

    std::string m_method;
    std::string m_url;
    Headers m_requestHeaders;
    std::string m_requestBody;
    Properties m_requestProperties;
    int m_statusCode { 0 };
    Headers m_responseHeaders;
    std::atomic<bool> m_cancelled { false };
    std::weak_ptr<SessionEngine> m_engine;
};

/// Whether two header field names are the same name: they ignore case.
bool sameHeaderName(std::string_view a, std::string_view b);

}
