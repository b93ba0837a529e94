/*
 * Parses route patterns into path segments, splits request paths the same way, and tests a request
 * against a pattern, capturing ':name' segments. matches and isMoreSpecificThan together let the
 * loopback server choose one route when several fit the same path.
 */
#include "testing/server/RoutePattern.h"

#include <algorithm>

namespace testing {

RoutePattern RoutePattern::parse(std::string_view method, std::string_view text)
{
    RoutePattern pattern { std::string(method), segmentsOf(text) };
    if (!pattern.segments.empty() && pattern.segments.back() == "*") {
        pattern.segments.pop_back();
        pattern.trailingWildcard = true;
    }
    return pattern;
}

std::vector<std::string> RoutePattern::segmentsOf(std::string_view path)
{
    std::vector<std::string> segments;
    std::size_t start = path.starts_with("/") ? 1 : 0;
    // The loop runs while start is within size, so a trailing slash yields a final empty segment,
    // and both "/" and "" give a single empty segment.
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        auto end = slash == std::string_view::npos ? path.size() : slash;
        segments.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

bool RoutePattern::matches(const std::string& requestMethod, const std::vector<std::string>& requestSegments,
    std::map<std::string, std::string, std::less<>>& parameters) const
{
    if (method != "*" && method != requestMethod && !(method == "GET" && requestMethod == "HEAD"))
        return false;
    // With a trailing '*' the request may have more segments than the pattern; only the pattern's
    // own segments are compared.
    if (trailingWildcard ? requestSegments.size() < segments.size()
                         : requestSegments.size() != segments.size())
        return false;
    std::map<std::string, std::string, std::less<>> found;
    for (std::size_t index = 0; index < segments.size(); ++index) {
        const auto& expected = segments[index];
        if (expected.starts_with(":"))
            found[expected.substr(1)] = requestSegments[index];
        else if (expected != requestSegments[index])
            return false;
    }
    // parameters is assigned only on success, so a failed match leaves the caller's map untouched.
    parameters = std::move(found);
    return true;
}

bool RoutePattern::isMoreSpecificThan(const RoutePattern& other) const
{
    // A literal segment ranks 2 and a ':name' segment ranks 1, and the first position that differs
    // decides: '/a/:id' beats '/:x/b' at position 0.
    auto rank = [](const std::string& segment) { return segment.starts_with(":") ? 1 : 2; };
    auto shared = std::min(segments.size(), other.segments.size());
    for (std::size_t index = 0; index < shared; ++index) {
        if (rank(segments[index]) != rank(other.segments[index]))
            return rank(segments[index]) > rank(other.segments[index]);
    }
    if (trailingWildcard != other.trailingWildcard)
        return !trailingWildcard;
    // When nothing earlier decides, the longer pattern wins; equal length and equal flags give
    // false both ways.
    return segments.size() > other.segments.size();
}

}
