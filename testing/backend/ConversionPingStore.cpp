/*
 * Records the pings of the conversion-tracking and activity services. `parse` splits a request
 * target at its first "?" and picks the service by path prefix. It then takes the decoded
 * conversion ID, or the ";"-separated pairs after the activity prefix, and appends the query
 * pairs. `addRoutes` sends a GET wildcard under each root to `storePing`, which parses outside the
 * lock and appends under `m_mutex`; `pings` and `count` read under the same mutex.
 */
#include "testing/backend/ConversionPingStore.h"

#include "platform/foundation/PercentDecoding.h"

#include <cctype>
#include <string>

namespace testing {

namespace {

constexpr std::string_view kActivityPrefix { "/activity;" };
// A ping's "+" is its own character, in the path and in the query alike.
constexpr auto kPlusKept = platform::foundation::PlusSign::Kept;

}

std::optional<std::string> ConversionPing::parameter(std::string_view name) const
{
    // A linear scan, so with a repeated name the earliest pair wins; for an activity ping that is
    // a path pair before any query pair.
    for (const auto& [key, value] : parameters) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

std::vector<std::string> ConversionPing::names() const
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : parameters)
        keys.push_back(key);
    return keys;
}

std::optional<ConversionPing> ConversionPing::parse(const ServerRequest& request)
{
    std::string_view target = request.target;
    auto question = target.find('?');
    std::string_view path = target.substr(0, question);
    std::string_view query
        = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);

    ConversionPing ping;
    ping.target = request.target;
    std::string conversionRoot = std::string(ConversionPingStore::kConversionPath) + "/";
    std::string activityRoot = std::string(ConversionPingStore::kActivityRoot) + std::string(kActivityPrefix);
    // With rest "abc/" the ID is "abc"; "abc" (no closing "/") and "a/b/" (a second "/") are
    // refused.
    if (path.starts_with(conversionRoot)) {
        auto rest = path.substr(conversionRoot.size());
        // Either nothing (a purchase) or one escaped conversion ID and a closing "/".
        if (!rest.empty()
            && (rest.size() < 2 || !rest.ends_with("/")
                || rest.substr(0, rest.size() - 1).find('/') != std::string_view::npos))
            return std::nullopt;
        // An empty rest is a purchase ping: the ID stays empty and the service keeps its default,
        // Conversion.
        ping.conversionID = rest.empty()
            ? std::string()
            : platform::foundation::percentDecodedLeniently(rest.substr(0, rest.size() - 1));
    } else if (path.starts_with(activityRoot)) {
        ping.service = Service::Activity;
        // For "/adactivity/activity;k=v;x=y" the pairs are k=v then x=y.
        ping.parameters = ServerRequest::pairsOf(path.substr(activityRoot.size()), ';', kPlusKept);
    } else {
        return std::nullopt;
    }
    // Query pairs always come after the path's pairs, which keeps the order sent.
    for (auto& pair : ServerRequest::pairsOf(query, '&', kPlusKept))
        ping.parameters.push_back(std::move(pair));
    return ping;
}

void ConversionPingStore::addRoutes(const AddRoute& addRoute)
{
    // Each handler captures `this`, so the store must outlive every route added here.
    for (const auto* root : { kConversionPath, kActivityRoot })
        addRoute("GET", std::string(root) + "/*", [this](const ServerRequest& r) { return storePing(r); });
}

BackendReply ConversionPingStore::storePing(const ServerRequest& request)
{
    auto ping = ConversionPing::parse(request);
    if (!ping)
        return BackendReply::error(400, "BadRequestError", "No ping of the conversion or activity service");
    // Parsing already happened without the lock; only the append is serialised.
    std::lock_guard lock(m_mutex);
    m_pings.push_back(std::move(*ping));
    return BackendReply::bytes("", "text/plain");
}

std::vector<ConversionPing> ConversionPingStore::pings() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock, so the caller can read it while pings keep arriving.
    return m_pings;
}

std::size_t ConversionPingStore::count() const
{
    std::lock_guard lock(m_mutex);
    return m_pings.size();
}

}
