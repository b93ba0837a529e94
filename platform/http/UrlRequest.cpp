/*
 * Sets a request's body through one process-wide setter that a library may swap in, and reads and
 * writes its headers by case-insensitive name and its properties by key.
 */
#include "platform/http/UrlRequest.h"

#include <atomic>

namespace platform::http {

namespace {

// constinit makes the pointer null before any dynamic initializer runs, so a setter installed by
// another static initializer is never overwritten.
constinit std::atomic<UrlRequest::BodySetter> installedBodySetter { nullptr };

}

void UrlRequest::setBodySetter(BodySetter setter)
{
    installedBodySetter.store(setter);
}

void UrlRequest::removeBodySetter(BodySetter setter)
{
    // Clears only if `setter` is still the one in place; a setter someone else installed since
    // stays.
    installedBodySetter.compare_exchange_strong(setter, nullptr);
}

void UrlRequest::setHTTPBody(const std::optional<std::string>& newBody)
{
    if (auto setter = installedBodySetter.load())
        setter(*this, newBody);
    else
        body = newBody.value_or(std::string());
}

std::optional<std::string> UrlRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        // The first header that matches, in order, wins; a later duplicate is never returned, and
        // setValue replaces only that first one.
        if (sameHeaderName(key, name))
            return value;
    }
    return std::nullopt;
}

void UrlRequest::setValue(std::string value, std::string_view name)
{
    for (auto& [key, existing] : headers) {
        if (sameHeaderName(key, name)) {
            existing = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::string(name), std::move(value));
}

foundation::Value UrlRequest::property(std::string_view key) const
{
    auto found = properties.find(key);
    return found == properties.end() ? foundation::Value() : found->second;
}

void UrlRequest::setProperty(foundation::Value value, std::string_view key)
{
    if (value.isNull())
        properties.erase(std::string(key));
    else
        properties.insert_or_assign(std::string(key), std::move(value));
}

}
