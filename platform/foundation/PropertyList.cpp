/*
 * Converts between Value trees and the plist library's node trees. read() parses bytes into a node
 * tree held by a Node, and valueOf copies it recursively into Values before the tree is freed.
 * xml() and binary() go the other way: nodeOf builds the whole node tree, and any part without a
 * property-list form makes the conversion answer nullopt. The library's serialized buffer is then
 * copied out and freed with its matching free call.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace platform::foundation {

namespace {

// Property-list dates count from 2001-01-01 00:00:00 UTC.
constexpr double kReferenceDate = 978307200;

// Deleter through which a Node frees its node, and every child attached to it, with plist_free.
struct NodeFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeFree>;

// Reads a node without owning it; a failing child fails its whole container, and PLIST_NONE or a
// type with no case answers nullopt.
std::optional<Value> valueOf(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return Value(flag != 0);
    }
    case PLIST_UINT: {
        std::uint64_t number = 0;
        plist_get_uint_val(node, &number);
        // The library keeps negative integers as their two's complement.
        return Value(static_cast<std::int64_t>(number));
    }
    case PLIST_REAL: {
        double number = 0;
        plist_get_real_val(node, &number);
        return Value(number);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        std::uint64_t length = 0;
        // The pointer points into the node; the copy takes the given length, and a null pointer
        // gives an empty string.
        const char* text = plist_get_string_ptr(node, &length);
        return Value(std::string(text ? text : "", text ? length : 0));
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // Seconds and microseconds count from the reference date: seconds 0 and microseconds
        // 500000 give 978307200.5 seconds since 1970.
        return Value(Date { kReferenceDate + seconds + microseconds / 1e6 });
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(plist_get_data_ptr(node, &length));
        return Value(bytes ? Bytes(bytes, bytes + length) : Bytes {});
    }
    // A UID comes back as a plain integer, so writing the value again gives an integer node, not a
    // UID.
    case PLIST_UID: {
        std::uint64_t number = 0;
        plist_get_uid_val(node, &number);
        return Value(static_cast<std::int64_t>(number));
    }
    case PLIST_ARRAY: {
        auto array = Array::make();
        for (std::uint32_t index = 0; index < plist_array_get_size(node); ++index) {
            auto element = valueOf(plist_array_get_item(node, index));
            if (!element)
                return std::nullopt;
            array->append(std::move(*element));
        }
        return Value(array);
    }
    case PLIST_DICT: {
        auto dictionary = Dictionary::make();
        // The library allocates the iterator and each key; both are released with std::free on
        // every way out of the loop.
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &key, &item);
            if (!key || !item) {
                std::free(key);
                break;
            }
            auto element = valueOf(item);
            if (!element) {
                std::free(key);
                std::free(iterator);
                return std::nullopt;
            }
            dictionary->set(key, std::move(*element));
            std::free(key);
        }
        std::free(iterator);
        return Value(dictionary);
    }
    case PLIST_NONE:
        break;
    }
    return std::nullopt;
}

// Builds a node tree owned by the returned Node; null when the value, or anything inside it, has
// no property-list form: Null, or a date whose whole seconds from the reference date fall outside
// int32.
Node nodeOf(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null:
        return nullptr;
    case Value::Type::Bool:
        return Node(plist_new_bool(*value.boolean() ? 1 : 0));
    case Value::Type::Integer:
        // A negative integer goes in as its two's complement, -1 as 2^64 - 1, which valueOf turns
        // back into -1.
        return Node(plist_new_uint(static_cast<std::uint64_t>(*value.integer())));
    case Value::Type::Real:
        return Node(plist_new_real(*value.number()));
    case Value::Type::String:
        return Node(plist_new_string(value.string()->c_str()));
    case Value::Type::Date: {
        double sinceReference = value.date()->secondsSince1970 - kReferenceDate;
        // Floor rather than truncation keeps the microseconds non-negative: 978307199.25 since
        // 1970 is -0.75 from the reference date, giving seconds -1 and microseconds 250000.
        double seconds = std::floor(sinceReference);
        if (seconds < std::numeric_limits<std::int32_t>::min()
            || seconds > std::numeric_limits<std::int32_t>::max())
            return nullptr;
        auto microseconds = static_cast<std::int32_t>(std::lround((sinceReference - seconds) * 1e6));
        return Node(plist_new_date(static_cast<std::int32_t>(seconds), microseconds));
    }
    case Value::Type::Bytes: {
        const Bytes& bytes = *value.bytes();
        return Node(plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    case Value::Type::Array: {
        Node array(plist_new_array());
        for (const auto& element : *value.array()) {
            Node item = nodeOf(element);
            if (!item)
                return nullptr;
            // release() hands the child to the array node; an early return drops array and with it
            // every child appended so far.
            plist_array_append_item(array.get(), item.release());
        }
        return array;
    }
    case Value::Type::Dictionary: {
        Node dictionary(plist_new_dict());
        for (const auto& [key, element] : value.dictionary()->entries()) {
            Node item = nodeOf(element);
            if (!item)
                return nullptr;
            plist_dict_set_item(dictionary.get(), key.str().c_str(), item.release());
        }
        return dictionary;
    }
    }
    return nullptr;
}

}

// The library takes a 32-bit length, so larger input, like empty input, is refused before parsing.
// The tree stays owned by owner until valueOf has copied out the strings and data that point into
// it.
std::optional<Value> PropertyList::read(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    Node owner(root);
    return valueOf(root);
}

std::optional<Value> PropertyList::read(const Bytes& bytes)
{
    return read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::string> PropertyList::xml(const Value& value)
{
    Node root = nodeOf(value);
    if (!root)
        return std::nullopt;
    char* text = nullptr;
    std::uint32_t length = 0;
    // The text comes from the library and goes back through plist_to_xml_free once copied with its
    // length.
    plist_to_xml(root.get(), &text, &length);
    if (!text)
        return std::nullopt;
    std::string result(text, length);
    plist_to_xml_free(text);
    return result;
}

std::optional<Bytes> PropertyList::binary(const Value& value)
{
    Node root = nodeOf(value);
    if (!root)
        return std::nullopt;
    char* data = nullptr;
    std::uint32_t length = 0;
    // Same path as xml(), with the library's binary writer and its own free call.
    plist_to_bin(root.get(), &data, &length);
    if (!data)
        return std::nullopt;
    Bytes result(
        reinterpret_cast<const std::uint8_t*>(data), reinterpret_cast<const std::uint8_t*>(data) + length);
    plist_to_bin_free(data);
    return result;
}

}
