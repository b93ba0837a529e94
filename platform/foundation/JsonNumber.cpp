/*
 * Reads one JSON number in its strict grammar and decides its type. readJsonNumber walks the sign,
 * integer digits, fraction and exponent, checking each part has the digit it requires, and
 * accumulates the integer digits as it goes. A number with no fraction or exponent that fits int64
 * becomes an integer; anything else is handed to std::from_chars as a double. When from_chars
 * reports out of range, overflows() weighs the digits and exponent to tell overflow, an error,
 * from underflow, which becomes a signed zero.
 */
#include "platform/foundation/JsonNumber.h"

#include "platform/foundation/AsciiDigit.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

namespace platform::foundation {

namespace {

// Whether a number the real parser found out of range is too large (rather than too small) for a real: its
// decimal magnitude, from the digits before the point (or the zeros after it) and the exponent, is positive.
// Out of range means beyond 10^308 or below 10^-324, so the magnitude is far from zero either way.
bool overflows(std::string_view number)
{
    std::size_t position = number.starts_with('-') ? 1 : 0;
    long magnitude = 0;
    // With a leading nonzero digit the magnitude is the count of integer digits: 123e306 gives 3 +
    // 306 = 309, too large.
    if (number[position] != '0') {
        for (; position < number.size() && isAsciiDigit(number[position]); ++position)
            ++magnitude;
    } else {
        ++position;
        if (position < number.size() && number[position] == '.')
            for (++position; position < number.size() && number[position] == '0'; ++position)
                --magnitude;
        --magnitude;
    }
    std::size_t mark = number.find_first_of("eE");
    if (mark != std::string_view::npos) {
        // The sign, if any, is the byte right after the mark; the loop below skips it as a
        // non-digit.
        bool negative = number[mark + 1] == '-';
        long exponent = 0;
        // The exponent stops growing once it reaches 100,000,000, so a huge run of digits cannot
        // overflow long, and the result stays far from zero either way.
        for (std::size_t digit = mark + 1; digit < number.size(); ++digit)
            if (isAsciiDigit(number[digit]) && exponent < 100'000'000)
                exponent = exponent * 10 + (number[digit] - '0');
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

}

JsonNumber readJsonNumber(const char* position, const char* end)
{
    const char* start = position;
    auto digitsFrom = [&](const char* at) {
        while (at < end && isAsciiDigit(*at))
            ++at;
        return at;
    };
    auto malformed = [](const char* at, const char* what) { return JsonNumber { Value(), at, what }; };
    bool negative = *position == '-';
    if (negative)
        ++position;
    // A lone minus, or one before a non-digit, fails at the byte after the sign.
    if (position == end || !isAsciiDigit(*position))
        return malformed(position, "a minus sign must be followed by a digit");
    const char* integerStart = position;
    std::uint64_t magnitude = 0;
    // JSON allows no leading zeros: only the single 0 is taken, so "01" reads as 0 ending before
    // the 1, and the caller then fails on the 1.
    if (*position == '0') {
        ++position;
    } else {
        // Past 19 digits the magnitude can wrap; it is used only when the digit-count check below
        // passes.
        for (; position < end && isAsciiDigit(*position); ++position)
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(*position - '0');
    }
    bool integral = true;
    if (position < end && *position == '.') {
        ++position;
        if (position == end || !isAsciiDigit(*position))
            return malformed(position, "a decimal point must be followed by a digit");
        position = digitsFrom(position);
        integral = false;
    }
    // OR-ing 0x20 folds 'E' to 'e'.
    if (position < end && (*position | 0x20) == 'e') {
        ++position;
        if (position < end && (*position == '+' || *position == '-'))
            ++position;
        if (position == end || !isAsciiDigit(*position))
            return malformed(position, "an exponent must have a digit");
        position = digitsFrom(position);
        integral = false;
    }
    // Nineteen digits always fit 64 bits unsigned.
    constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    // With no fraction or exponent, position - integerStart is the number of integer digits.
    if (integral && position - integerStart <= 19) {
        if (!negative && magnitude <= largest)
            return JsonNumber { Value(static_cast<std::int64_t>(magnitude)), position, {} };
        // Negatives reach one further: -9223372036854775808 has magnitude 2^63, which is largest +
        // 1, and ~magnitude + 1 converts to INT64_MIN.
        if (negative && magnitude <= largest + 1)
            return JsonNumber { Value(static_cast<std::int64_t>(~magnitude + 1)), position, {} };
    }
    double real = 0;
    // from_chars reads from start, sign included, since JSON's number grammar lies within what it
    // accepts; integers too long for int64 land here as well and become reals.
    if (std::from_chars(start, position, real).ec == std::errc::result_out_of_range) {
        std::string_view number(start, static_cast<std::size_t>(position - start));
        if (overflows(number))
            return JsonNumber { Value(), start,
                "the number " + std::string(number) + " is too large for a real" };
        // Underflow keeps the sign: -1e-400 reads as -0.0.
        real = negative ? -0.0 : 0.0;
    }
    return JsonNumber { Value(real), position, {} };
}

}
