/*
 * Lookups over a recorded request: headers by name without regard to case, and query values and
 * route parameters by exact name. The file also parses the body as JSON and splits query text into
 * decoded pairs, which the loopback server uses when it records a request.
 */
#include "testing/server/ServerRequest.h"

#include "platform/foundation/Json.h"

#include <algorithm>
#include <cctype>

namespace testing {

std::optional<std::string> ServerRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        // The four-iterator std::equal also compares lengths, so "Content" does not match
        // "Content-Type".
        bool same = std::equal(key.begin(), key.end(), name.begin(), name.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
        if (same)
            return value;
    }
    return std::nullopt;
}

std::optional<std::string> ServerRequest::queryValue(std::string_view name) const
{
    for (const auto& [key, value] : query) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

std::string ServerRequest::parameter(std::string_view name) const
{
    auto found = parameters.find(name);
    return found == parameters.end() ? std::string() : found->second;
}

platform::foundation::Value ServerRequest::json() const
{
    auto parsed = platform::foundation::parseJson(body);
    // A parse error gives a null Value rather than a partial result.
    return parsed.ok() ? parsed.value : platform::foundation::Value();
}

ServerRequest::Pairs ServerRequest::pairsOf(
    std::string_view text, char separator, platform::foundation::PlusSign plus)
{
    using platform::foundation::percentDecodedLeniently;
    Pairs pairs;
    while (!text.empty()) {
        auto end = text.find(separator);
        auto piece = text.substr(0, end);
        // Keeps what follows the separator; when no separator remains, the loop ends after this
        // piece.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Empty pieces from doubled or trailing separators, as in "a=1&&b=2&", are skipped.
        if (piece.empty())
            continue;
        // Splits at the first '=', so "k=a=b" gives key "k" and value "a=b", and a bare "k" gives
        // an empty value.
        auto equals = piece.find('=');
        if (equals == std::string_view::npos)
            pairs.emplace_back(percentDecodedLeniently(piece, plus), "");
        else
            pairs.emplace_back(percentDecodedLeniently(piece.substr(0, equals), plus),
                percentDecodedLeniently(piece.substr(equals + 1), plus));
    }
    return pairs;
}

}
