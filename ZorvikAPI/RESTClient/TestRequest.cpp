#include "ZorvikAPI/RESTClient/TestRequest.h"

#include "platform/http/UrlRequest.h"

namespace zorvik::api {

using platform::foundation::Bytes;
using platform::foundation::Value;

void setHTTPBody(platform::http::UrlRequest& request, const std::optional<std::string>& body)
{
    request.body = body.value_or(std::string());
    request.setProperty(body ? Value(Bytes(body->begin(), body->end())) : Value(), kRequestBodyProperty);
}

std::optional<std::string> body(const platform::http::UrlRequest& request)
{
    Value kept = request.property(kRequestBodyProperty);
    if (auto bytes = kept.bytes())
        return std::string(bytes->begin(), bytes->end());
    return std::nullopt;
}

}
