#pragma once

#include <optional>
#include <string>

namespace platform::http {
class Task;
struct UrlRequest;
}

namespace zorvik::api {

/// The request property under which a request keeps the body it was given.
inline constexpr const char* kRequestBodyProperty { "__body__" };

/// Sets the HTTP body of `request` and keeps the same bytes as its property "__body__", so that code that
/// looks at a request after the loading system has taken its body over (a test's stand-in protocol, say)
/// still reads what was sent. A null body leaves the request with no body and no such property. The
/// library puts it in place of UrlRequest::setHTTPBody() as it loads and takes it away as it unloads, so
/// while it is loaded every body set through UrlRequest::setHTTPBody() in the process is kept this way: the
/// session manager's and attribution's among them. A body assigned to UrlRequest::body directly is not.
void setHTTPBody(platform::http::UrlRequest& request, const std::optional<std::string>& body);

/// The body kept under "__body__", or nullopt when the request has none.
std::optional<std::string> body(const platform::http::UrlRequest& request);
/// The body that the request of `task` kept under "__body__", or nullopt when it kept none.
std::optional<std::string> body(const platform::http::Task& task);

}
