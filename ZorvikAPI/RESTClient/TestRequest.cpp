#include "ZorvikAPI/RESTClient/TestRequest.h"

#include "platform/http/Task.h"
#include "platform/http/UrlRequest.h"

namespace zorvik::api {

using platform::foundation::Bytes;
using platform::foundation::Value;

namespace {

// While the library is loaded, every body set through UrlRequest::setHTTPBody() in the process is kept as
// "__body__" too: the session manager's JSON bodies among them. A program that unloads the library sets its
// later bodies the plain way, not through this file's code, which is gone.
struct TestRequestBodyKeeping {
    TestRequestBodyKeeping() { platform::http::UrlRequest::setBodySetter(&setHTTPBody); }
    ~TestRequestBodyKeeping() { platform::http::UrlRequest::removeBodySetter(&setHTTPBody); }
    TestRequestBodyKeeping(const TestRequestBodyKeeping&) = delete;
    TestRequestBodyKeeping& operator=(const TestRequestBodyKeeping&) = delete;
};

const TestRequestBodyKeeping testRequestBodyKeeping;

std::optional<std::string> keptBodyText(const Value& kept)
{
    if (auto bytes = kept.bytes())
        return std::string(bytes->begin(), bytes->end());
    return std::nullopt;
}

}

void setHTTPBody(platform::http::UrlRequest& request, const std::optional<std::string>& body)
{
    request.body = body.value_or(std::string());
    request.setProperty(body ? Value(Bytes(body->begin(), body->end())) : Value(), kRequestBodyProperty);
}

std::optional<std::string> body(const platform::http::UrlRequest& request)
{
    return keptBodyText(request.property(kRequestBodyProperty));
}

std::optional<std::string> body(const platform::http::Task& task)
{
    return keptBodyText(task.requestProperty(kRequestBodyProperty));
}

}
