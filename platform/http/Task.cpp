/*
 * Holds the data of one request and its answer, looks up request marks and response headers, and
 * stops a request at most once. Header names are compared with sameHeaderName, which ignores case.
 * cancel() sets an atomic flag and reaches the engine only through a weak pointer, so a task can
 * outlive its engine.
 */
#include "platform/http/Task.h"

#include "platform/http/SessionEngine.h"

#include <algorithm>
#include <cctype>

namespace platform::http {

Task::Task(std::string method, std::string url, Headers requestHeaders, std::string requestBody,
    Properties requestProperties)
    : m_method(std::move(method))
    , m_url(std::move(url))
    , m_requestHeaders(std::move(requestHeaders))
    , m_requestBody(std::move(requestBody))
    , m_requestProperties(std::move(requestProperties))
{
}

foundation::Value Task::requestProperty(std::string_view key) const
{
    // std::less<> lets find take the string_view without building a std::string; an absent key
    // gives an empty Value.
    auto found = m_requestProperties.find(key);
    return found == m_requestProperties.end() ? foundation::Value() : found->second;
}

std::optional<std::string> Task::responseHeader(std::string_view name) const
{
    auto found = std::find_if(m_responseHeaders.begin(), m_responseHeaders.end(),
        [name](const auto& header) { return sameHeaderName(header.first, name); });
    if (found == m_responseHeaders.end())
        return std::nullopt;
    return found->second;
}

bool sameHeaderName(std::string_view a, std::string_view b)
{
    // The four-iterator std::equal requires equal lengths, so "Accept" and "Accepts" differ while
    // "Content-Type" and "content-type" match.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

void Task::cancel()
{
    // exchange returns the earlier value, so only the first call goes on to the engine; once the
    // engine is gone, only the flag is set.
    if (m_cancelled.exchange(true))
        return;
    if (auto engine = m_engine.lock())
        engine->cancel(*this);
}

}
