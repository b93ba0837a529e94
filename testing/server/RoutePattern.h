#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testing {

/// The method and path pattern of one LoopbackServer route or scripted answer: path segments that may be
/// ":name" (one segment, kept as a parameter) and an optional final "*" (the rest of the path, possibly
/// nothing). The method "*" matches every method, and "GET" matches HEAD too.
struct RoutePattern {
    std::string method;
    /// The segments before a final "*".
    std::vector<std::string> segments;
    bool trailingWildcard { false };

    /// The pattern `text` ("/api/freelancers/:id/*") for `method`.
    static RoutePattern parse(std::string_view method, std::string_view text);
    /// The segments of `path`, split at "/" after a leading one ("/a//b/" gives "a", "", "b", "").
    static std::vector<std::string> segmentsOf(std::string_view path);

    /// Whether a `method` request whose path has `segments` matches; when it does, `parameters` becomes
    /// the values of the ":name" segments (and is left alone when it does not).
    bool matches(const std::string& method, const std::vector<std::string>& segments,
        std::map<std::string, std::string, std::less<>>& parameters) const;
    /// Whether this pattern beats `other` where both match: a literal segment beats ":name" position by
    /// position, then a pattern without a final "*" beats one with it, then the longer pattern wins.
    bool isMoreSpecificThan(const RoutePattern& other) const;
};

}
