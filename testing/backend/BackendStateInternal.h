#pragma once

#include "platform/foundation/Dictionary.h"
#include "testing/backend/BackendReply.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The answers and record edits that the back-end state's routes share (BackendState.cpp and
/// BackendStateInvoices.cpp): private to testing/backend.
namespace testing::routes {

inline BackendReply unauthorized()
{
    return BackendReply::error(401, "Unauthorized", "Authorization Required");
}

inline BackendReply notFound(std::string_view what)
{
    return BackendReply::error(404, "NotFoundError", std::string("Unknown ") + std::string(what));
}

// What the client reads as "already exists": 422 is kept for that alone.
inline BackendReply alreadyExists(std::string_view message)
{
    return BackendReply::error(422, "ValidationError", message);
}

inline BackendReply badRequest(std::string_view message)
{
    return BackendReply::error(400, "BadRequestError", message);
}

inline BackendReply notAnObject()
{
    return badRequest("A JSON object is required");
}

// The string under `key`, or nullopt when it is absent, empty or not a string.
inline std::optional<std::string> nonEmptyString(
    const platform::foundation::Dictionary& record, std::string_view key)
{
    auto value = record.get(key);
    auto text = value.string();
    return text && !text->empty() ? std::optional(*text) : std::nullopt;
}

// A deep copy of `body` without `dropped` keys, or null when the body is not a JSON object.
inline platform::foundation::DictionaryRef recordFrom(
    const platform::foundation::Value& body, const std::vector<std::string_view>& dropped)
{
    auto source = body.dictionary();
    if (!source)
        return nullptr;
    auto record = source->deepCopy();
    for (auto key : dropped)
        record->remove(key);
    return record;
}

// Deep copies of the entries of `changes` into `target`, except the `kept` keys.
inline void merge(platform::foundation::Dictionary& target, const platform::foundation::Dictionary& changes,
    const std::vector<std::string_view>& kept)
{
    for (const auto& [key, value] : changes.entries()) {
        if (std::find(kept.begin(), kept.end(), key) == kept.end())
            target.set(key, value.deepCopy());
    }
}

}
