/*
 * A Value holds one kind of datum in a variant. The exact accessors answer only for their own
 * kind, except number(), which also widens integers. The *Value() conversions instead coerce every
 * kind: they scan a leading number out of a string and truncate and clamp reals, and the remaining
 * kinds give zero, false or an empty string. Arrays and dictionaries are held by reference:
 * equality compares their contents and deepCopy() copies them.
 */
#include "platform/foundation/Value.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/AsciiDigit.h"
#include "platform/foundation/Dictionary.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace platform::foundation {

namespace {

constexpr std::int64_t kIntegerMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kIntegerMin = std::numeric_limits<std::int64_t>::min();

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
std::size_t skipSpace(std::string_view text)
{
    std::size_t position = 0;
    while (position < text.size() && isSpace(text[position]))
        ++position;
    return position;
}

// Leading whitespace, an optional sign, then as many digits as there are;
// anything after them is ignored. Out-of-range values clamp.
std::int64_t scanInteger(std::string_view text)
{
    std::size_t position = skipSpace(text);
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
        negative = text[position++] == '-';
    std::uint64_t magnitude = 0;
    // limit is 2^63, the magnitude of kIntegerMin: "-9223372036854775808" reaches it exactly and
    // gives kIntegerMin, while the same digits without the sign give kIntegerMax.
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(kIntegerMax) + 1;
    for (; position < text.size() && isAsciiDigit(text[position]); ++position) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[position] - '0');
        if (magnitude > limit)
            return negative ? kIntegerMin : kIntegerMax;
    }
    if (negative)
        return magnitude == limit ? kIntegerMin : -static_cast<std::int64_t>(magnitude);
    return magnitude == limit ? kIntegerMax : static_cast<std::int64_t>(magnitude);
}

// Leading whitespace, then the longest prefix that reads as a decimal
// number (sign, digits, fraction, exponent); anything after it is ignored.
double scanDouble(std::string_view text)
{
    std::size_t position = skipSpace(text);
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
        negative = text[position++] == '-';
    // The digits go to from_chars without the sign, which is put back at the end.
    std::size_t start = position;
    bool integerPartNonZero = false;
    std::size_t digits = 0;
    // Notes whether the integer part has a non-zero digit, which later tells overflow from
    // underflow when there is no exponent.
    for (; position < text.size() && isAsciiDigit(text[position]); ++position, ++digits)
        integerPartNonZero = integerPartNonZero || text[position] != '0';
    if (position < text.size() && text[position] == '.') {
        ++position;
        for (; position < text.size() && isAsciiDigit(text[position]); ++position)
            ++digits;
    }
    // With no digits, as in ".", "e5" or "abc", the answer is 0 without parsing.
    if (!digits)
        return 0;
    bool exponentNegative = false;
    bool hasExponent = false;
    // An "e" counts only when digits follow its optional sign: "1e" and "1e+" read as 1.
    if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
        std::size_t exponent = position + 1;
        bool sign = exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-');
        if (sign)
            ++exponent;
        if (exponent < text.size() && isAsciiDigit(text[exponent])) {
            hasExponent = true;
            exponentNegative = sign && text[exponent - 1] == '-';
            position = exponent;
            while (position < text.size() && isAsciiDigit(text[position]))
                ++position;
        }
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data() + start, text.data() + position, value);
    // On a range error from_chars leaves value unset, so the exponent's sign, or without an
    // exponent the integer part, decides: "1e400" gives infinity, "1e-400" gives 0, and 400 nines
    // give infinity.
    if (error == std::errc::result_out_of_range) {
        bool overflow = hasExponent ? !exponentNegative : integerPartNonZero;
        value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

// Leading whitespace, an optional sign and leading zeros, then true when
// the next character is y, t or a non-zero digit.
bool scanBool(std::string_view text)
{
    std::size_t position = skipSpace(text);
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
        ++position;
    // Leading zeros are passed over, so "007" is true, "0" and "000" false, "-1" true, and "yes"
    // or "True" true.
    while (position < text.size() && text[position] == '0')
        ++position;
    if (position == text.size())
        return false;
    char c = text[position];
    return c == 'y' || c == 'Y' || c == 't' || c == 'T' || (c >= '1' && c <= '9');
}

std::int64_t truncateReal(double value)
{
    if (std::isnan(value))
        return 0;
    // 9223372036854775808.0 is 2^63, the smallest double above kIntegerMax, which no double holds
    // exactly; -2^63 itself converts exactly.
    if (value >= 9223372036854775808.0)
        return kIntegerMax;
    if (value < -9223372036854775808.0)
        return kIntegerMin;
    // In range, the cast truncates toward zero: -2.7 gives -2.
    return static_cast<std::int64_t>(value);
}

}

Value::Value(ArrayRef value)
{
    // A null reference is not stored, so these constructors never put a null reference in
    // m_storage, and operator== and deepCopy dereference a stored one unchecked.
    if (value)
        m_storage = std::move(value);
}

Value::Value(DictionaryRef value)
{
    if (value)
        m_storage = std::move(value);
}

std::optional<bool> Value::boolean() const
{
    if (auto* value = std::get_if<bool>(&m_storage))
        return *value;
    return std::nullopt;
}

std::optional<std::int64_t> Value::integer() const
{
    if (auto* value = std::get_if<std::int64_t>(&m_storage))
        return *value;
    return std::nullopt;
}

// Integers widen to double: beyond 2^53 some lose precision, 9007199254740993 becoming
// 9007199254740992.
std::optional<double> Value::number() const
{
    if (auto* value = std::get_if<double>(&m_storage))
        return *value;
    if (auto* value = std::get_if<std::int64_t>(&m_storage))
        return static_cast<double>(*value);
    return std::nullopt;
}

const std::string* Value::string() const
{
    // Points into m_storage; it stays valid while this Value is alive and unchanged.
    return std::get_if<std::string>(&m_storage);
}

std::optional<Date> Value::date() const
{
    if (auto* value = std::get_if<Date>(&m_storage))
        return *value;
    return std::nullopt;
}

const Bytes* Value::bytes() const
{
    return std::get_if<Bytes>(&m_storage);
}

ArrayRef Value::array() const
{
    if (auto* value = std::get_if<ArrayRef>(&m_storage))
        return *value;
    return nullptr;
}

DictionaryRef Value::dictionary() const
{
    if (auto* value = std::get_if<DictionaryRef>(&m_storage))
        return *value;
    return nullptr;
}

// Coerces leniently: true gives 1, 3.9 gives 3, " 42abc" gives 42, and a date, bytes, array,
// dictionary or null gives 0.
std::int64_t Value::integerValue() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_storage) ? 1 : 0;
    case Type::Integer:
        return std::get<std::int64_t>(m_storage);
    case Type::Real:
        return truncateReal(std::get<double>(m_storage));
    case Type::String:
        return scanInteger(std::get<std::string>(m_storage));
    default:
        return 0;
    }
}

// Same coercion as integerValue() but without truncation: " 1e3x" gives 1000.
double Value::doubleValue() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_storage) ? 1.0 : 0.0;
    case Type::Integer:
        return static_cast<double>(std::get<std::int64_t>(m_storage));
    case Type::Real:
        return std::get<double>(m_storage);
    case Type::String:
        return scanDouble(std::get<std::string>(m_storage));
    default:
        return 0;
    }
}

bool Value::boolValue() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_storage);
    case Type::Integer:
        return std::get<std::int64_t>(m_storage) != 0;
    case Type::Real:
        // A NaN real compares unequal to 0.0, so it reads as true.
        return std::get<double>(m_storage) != 0.0;
    case Type::String:
        return scanBool(std::get<std::string>(m_storage));
    default:
        return false;
    }
}

std::string Value::stringValue() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_storage) ? "1" : "0";
    case Type::Integer:
        return std::to_string(std::get<std::int64_t>(m_storage));
    case Type::Real: {
        std::array<char, 32> buffer {};
        // to_chars without a format gives the shortest text that reads back as the same double:
        // 0.1 gives "0.1", 1e300 gives "1e+300".
        auto result
            = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::get<double>(m_storage));
        return std::string(buffer.data(), result.ptr);
    }
    case Type::String:
        return std::get<std::string>(m_storage);
    default:
        return {};
    }
}

bool Value::operator==(const Value& other) const
{
    // Different kinds are never equal, so the integer 1, the real 1.0 and true all differ.
    if (m_storage.index() != other.m_storage.index())
        return false;
    switch (type()) {
    case Type::Array: {
        auto& left = std::get<ArrayRef>(m_storage);
        auto& right = std::get<ArrayRef>(other.m_storage);
        return left == right || left->equals(*right);
    }
    case Type::Dictionary: {
        auto& left = std::get<DictionaryRef>(m_storage);
        auto& right = std::get<DictionaryRef>(other.m_storage);
        return left == right || left->equals(*right);
    }
    default:
        // Other kinds compare through the variant's ==, so a NaN real is unequal even to itself.
        return m_storage == other.m_storage;
    }
}

Value Value::deepCopy() const
{
    switch (type()) {
    case Type::Array:
        return std::get<ArrayRef>(m_storage)->deepCopy();
    case Type::Dictionary:
        return std::get<DictionaryRef>(m_storage)->deepCopy();
    default:
        // Other kinds hold no shared reference, so a plain copy is already independent.
        return *this;
    }
}

}
