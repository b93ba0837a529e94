/*
 * Helpers for the attribution tracker. They strip nulls from nested arrays in place, turn a
 * dictionary value into JSON with logging, and split a URL into its query parameters plus path and
 * scheme. They also hash and Base64-encode text and package the bundle's store receipt. The two
 * digest functions share one hex formatter, and the two null-stripping functions call each other,
 * each handling the container type the other finds.
 */
#include "attribution/WayfinderUtils.h"

#include "attribution/WayfinderTracker.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/http/Url.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdio>

namespace attribution {

using platform::foundation::Array;
using platform::foundation::ArrayRef;
using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;
using platform::foundation::Value;

namespace {

// Each byte becomes two lower-case hex digits, so a 20-byte SHA-1 digest yields 40 characters;
// `pair` holds the two digits plus snprintf's terminating zero.
std::string hex(const unsigned char* bytes, std::size_t length)
{
    std::string text;
    char pair[3];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// `text` with its "%XX" escapes replaced by their bytes; text with a malformed escape stays as it is.
std::string unescaped(std::string_view text)
{
    return platform::http::percentDecode(text).value_or(std::string(text));
}

}

void WayfinderUtils::recursivelyRemoveNulls(const DictionaryRef& dictionary)
{
    if (!dictionary)
        return;
    // Arrays are cleaned in a first pass and nested dictionaries in a second; the dictionary's own
    // values are only inspected here, never removed.
    for (const auto& [key, value] : dictionary->entries()) {
        if (auto array = value.array())
            recursivelyRemoveNullsFromArray(array);
    }
    for (const auto& [key, value] : dictionary->entries()) {
        if (auto inner = value.dictionary())
            recursivelyRemoveNulls(inner);
    }
}

void WayfinderUtils::recursivelyRemoveNullsFromArray(const ArrayRef& array)
{
    if (!array)
        return;
    // Walks from the back so that removing index i-1 only shifts elements already visited; e.g.
    // [null, 1, null] loses index 2, then index 0, leaving [1].
    for (std::size_t i = array->size(); i > 0; --i) {
        if (array->at(i - 1).isNull())
            array->removeAt(i - 1);
    }
    for (const auto& value : *array) {
        if (auto inner = value.array())
            recursivelyRemoveNullsFromArray(inner);
        else if (auto dictionary = value.dictionary())
            recursivelyRemoveNulls(dictionary);
    }
}

std::optional<std::string> WayfinderUtils::getJsonStringFromDictionary(const Value& value)
{
    platform::foundation::Log log;
    // Only a dictionary is turned into JSON; any other value, an array included, yields nullopt
    // after one log line.
    if (!value.dictionary()) {
        log.write("JSON error: the object is no dictionary");
        return std::nullopt;
    }
    auto text = platform::foundation::toJson(value);
    // Debug mode is read from the shared tracker, so whether the output is logged depends on that
    // singleton's state at call time.
    if (WayfinderTracker::sharedTracker().isDebug())
        log.write("JSON OUTPUT: " + text);
    return text;
}

DictionaryRef WayfinderUtils::URLQueryParameters(std::string_view url)
{
    auto parameters = Dictionary::make();
    std::string_view rest = url.substr(0, url.find('#'));
    std::optional<std::string> scheme;
    // A colon ends a scheme only if it is not the first character and no '/' or '?' comes before
    // it, so "/a:b" and "?t=1:2" keep their colon.
    if (auto colon = rest.find(':'); colon != std::string_view::npos && colon > 0
        && rest.substr(0, colon).find_first_of("/?") == std::string_view::npos) {
        scheme = std::string(rest.substr(0, colon));
        rest.remove_prefix(colon + 1);
    }
    std::string_view query;
    if (auto mark = rest.find('?'); mark != std::string_view::npos) {
        query = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }
    if (rest.starts_with("//")) {
        auto slash = rest.find('/', 2);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    while (!query.empty()) {
        auto end = query.find('&');
        auto part = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        auto equals = part.find('=');
        // A part with no '=', such as "flag", is skipped rather than stored with an empty value.
        if (equals == std::string_view::npos)
            continue;
        auto value = part.substr(equals + 1);
        // Only the text up to a second '=' is kept: "k=v=w" stores k as "v".
        value = value.substr(0, value.find('='));
        parameters->set(unescaped(part.substr(0, equals)), unescaped(value));
    }
    if (!rest.empty())
        parameters->set("path", unescaped(rest));
    if (scheme)
        parameters->set("scheme", *scheme);
    return parameters;
}

std::string WayfinderUtils::sha1(std::string_view text)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return hex(digest, sizeof digest);
}

std::string WayfinderUtils::md5(std::string_view text)
{
    // EVP_Digest reports the digest size in `length` (16 for MD5), so only those bytes of the
    // EVP_MAX_MD_SIZE buffer are formatted.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    return hex(digest, length);
}

std::string WayfinderUtils::base64forData(std::string_view data)
{
    return platform::foundation::Base64::encode(data);
}

DictionaryRef WayfinderUtils::getStoreReceipt()
{
    auto path = platform::foundation::Bundle::main()->appStoreReceiptPath();
    auto bytes = platform::foundation::Files::readBytes(path);
    // A missing or unreadable receipt gives a "status" entry instead of "data", so callers can
    // tell the two shapes apart by key.
    if (!bytes)
        return Dictionary::make({ { "status", "-1" } });
    // The raw bytes are copied from the byte range into a string for encoding, so zero bytes
    // inside the receipt are kept.
    std::string data(bytes->begin(), bytes->end());
    return Dictionary::make({ { "data", Dictionary::make({ { "receipt-data", base64forData(data) } }) } });
}

std::string WayfinderUtils::develomentPlatformName()
{
    return "iOS_Native";
}

bool WayfinderUtils::isICloudServiceEnabled()
{
    return false;
}

}
