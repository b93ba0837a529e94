// libFuzzer target for the JSON reader. On any input the reader must not crash, and:
// - text it refuses gives a "malformed JSON" error and a null value;
// - text it reads writes back as text that reads again as an equal value and writes again as the same text;
// - it reads exactly what nlohmann-json reads (the same texts, to the same values, nulls left out of
//   objects and integers beyond int64 made reals), short of text nested deeper than its limit or holding a
//   NUL byte, both of which it refuses.
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace {

using platform::foundation::parseJson;
using platform::foundation::toJson;
using platform::foundation::Value;

[[noreturn]] void fault(const char* what, std::string_view text)
{
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

bool sameReal(double left, double right)
{
    return left == right && std::signbit(left) == std::signbit(right);
}

// Whether `value` holds what nlohmann-json read as `tree`.
bool holds(const Value& value, const nlohmann::json& tree)
{
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    switch (tree.type()) {
    case nlohmann::json::value_t::null:
        return value.isNull();
    case nlohmann::json::value_t::boolean:
        return value.boolean() == tree.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return value.integer() == tree.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
        auto number = tree.get<std::uint64_t>();
        if (number <= largest)
            return value.integer() == static_cast<std::int64_t>(number);
        return value.type() == Value::Type::Real && sameReal(*value.number(), static_cast<double>(number));
    }
    case nlohmann::json::value_t::number_float:
        return value.type() == Value::Type::Real && sameReal(*value.number(), tree.get<double>());
    case nlohmann::json::value_t::string:
        return value.string() && *value.string() == tree.get_ref<const std::string&>();
    case nlohmann::json::value_t::array: {
        auto* array = value.arrayPointer();
        if (!array || array->size() != tree.size())
            return false;
        for (std::size_t index = 0; index < tree.size(); ++index)
            if (!holds(array->values()[index], tree[index]))
                return false;
        return true;
    }
    case nlohmann::json::value_t::object: {
        auto* dictionary = value.dictionaryPointer();
        if (!dictionary)
            return false;
        std::size_t present = 0;
        for (auto& [key, member] : tree.items()) {
            if (member.is_null()) {
                if (dictionary->contains(key))
                    return false;
                continue;
            }
            ++present;
            auto* held = dictionary->find(key);
            if (!held || !holds(*held, member))
                return false;
        }
        return dictionary->size() == present;
    }
    default:
        return false;
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto read = parseJson(text);
    bool beyondReach = text.find('\0') != std::string_view::npos
        || read.error == "malformed JSON: nested deeper than 512 levels";
    if (!beyondReach) {
        auto tree = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        if (tree.is_discarded() != !read.ok())
            fault(read.ok() ? "read what nlohmann-json refuses" : "refused what nlohmann-json reads", text);
        if (read.ok() && !holds(read.value, tree))
            fault("read otherwise than nlohmann-json", text);
    }
    if (!read.ok()) {
        if (!read.value.isNull() || !read.error.starts_with("malformed JSON"))
            fault("a refusal without its error", text);
        return 0;
    }
    std::string written = toJson(read.value);
    auto again = parseJson(written);
    if (!again.ok())
        fault("wrote what it cannot read", written);
    if (!(again.value == read.value))
        fault("read back otherwise than written", written);
    if (toJson(again.value) != written)
        fault("wrote back otherwise", written);
    return 0;
}
