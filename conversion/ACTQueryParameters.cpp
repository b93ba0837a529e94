/*
 * Helpers for the query strings of ping URLs. They percent-escape text and join a dictionary into
 * key=value pairs sorted by key, expanding arrays into repeated keys and skipping values that
 * cannot be sent. They also prefix keys with "data.", give the current time in seconds, and read
 * the key=value pairs that a click URL carries in its percent-encoded "referrer" parameter.
 */
#include "conversion/ACTQueryParameters.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/StringComparison.h"
#include "platform/http/Url.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace conversion {

using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;
using platform::foundation::Value;

namespace {

// Always returns at least one piece, keeping empty ones. For example, "a=1&&b" gives "a=1", "" and
// "b", and an empty text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        auto end = text.find(separator, start);
        pieces.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return pieces;
        start = end + 1;
    }
}

// An element's text in the URL, or nullopt for an element of a kind that is not sent.
std::optional<std::string> elementText(const Value& element)
{
    // Strings are escaped, booleans become 1 or 0, and integers become decimals. Reals use
    // to_chars' shortest round-trip form, so 2.0 gives "2" and 1.5 gives "1.5". Any other kind,
    // including a nested array or dictionary, is skipped.
    switch (element.type()) {
    case Value::Type::String:
        return act_percentEscape(*element.string());
    case Value::Type::Bool:
        return std::string(*element.boolean() ? "1" : "0");
    case Value::Type::Integer:
        return std::to_string(*element.integer());
    case Value::Type::Real: {
        char buffer[32];
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *element.number());
        return error == std::errc() ? std::optional<std::string>(std::string(buffer, end)) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

}

std::string act_percentEscape(std::string_view text)
{
    return platform::http::percentEncode(text);
}

std::string ACTEscapedOrEmptyString(const Value& object)
{
    // Any value that is not a string, null included, gives an empty string.
    return object.string() ? act_percentEscape(*object.string()) : std::string();
}

std::string act_queryParametersJoinedByString(const DictionaryRef& parameters, std::string_view separator)
{
    if (!parameters)
        return {};
    std::vector<const Dictionary::Entry*> entries;
    for (const auto& entry : parameters->entries())
        entries.push_back(&entry);
    // The sort orders pointers, so entries are not copied. A stable sort keeps keys that compare
    // equal when case is ignored in the order the dictionary gave them.
    std::stable_sort(entries.begin(), entries.end(), [](const auto* left, const auto* right) {
        return platform::foundation::localizedCaseInsensitiveCompare(left->first, right->first) < 0;
    });
    std::string joined;
    auto append = [&](const std::string& key, const Value& element) {
        auto text = elementText(element);
        if (!text)
            return;
        // The separator is added only before a pair that is actually appended, so a skipped
        // element never leaves a doubled or trailing separator.
        if (!joined.empty())
            joined += separator;
        joined += act_percentEscape(key) + "=" + *text;
    };
    for (const auto* entry : entries) {
        // An array sends its key once per sendable element. For example, {"k": [1, "a b"]} joined
        // by "&" gives k=1 followed by k= and the escaped "a b".
        if (auto array = entry->second.array()) {
            for (const auto& element : *array)
                append(entry->first, element);
        } else {
            append(entry->first, entry->second);
        }
    }
    return joined;
}

DictionaryRef act_formattedSmartPixelDataDictionary(const DictionaryRef& parameters)
{
    auto formatted = Dictionary::make();
    if (parameters) {
        for (const auto& [key, value] : parameters->entries())
            formatted->set("data." + key.str(), value);
    }
    return formatted;
}

Value act_secondsSince1970()
{
    return Value(platform::foundation::now().secondsSince1970);
}

DictionaryRef act_clickURLReferrerComponents(std::string_view url)
{
    auto question = url.find('?');
    if (question == std::string_view::npos)
        return nullptr;
    auto query = url.substr(question + 1);
    // The fragment is cut off, so "?referrer=x#top" yields "x".
    query = query.substr(0, query.find('#'));
    std::optional<std::string> referrer;
    for (auto piece : split(query, '&')) {
        auto parts = split(piece, '=');
        // A piece counts only if it splits into exactly two parts, so "referrer=a=b" is skipped.
        // The first match wins.
        if (parts.size() == 2 && parts[0] == "referrer") {
            referrer = platform::http::percentDecode(parts[1]);
            break;
        }
    }
    // A missing or empty referrer gives null. A referrer with no two-part pair, such as "abc",
    // gives an empty dictionary instead. For example, "x%3D1%26y%3D2" decodes to "x=1&y=2", which
    // gives x="1" and y="2".
    if (!referrer || referrer->empty())
        return nullptr;
    auto components = Dictionary::make();
    for (auto piece : split(*referrer, '&')) {
        auto parts = split(piece, '=');
        if (parts.size() == 2)
            components->set(parts[0], std::string(parts[1]));
    }
    return components;
}

}
