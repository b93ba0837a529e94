/*
 * Turns a string of decimal digits of any script into ASCII digits, decoding UTF-8 with ICU; any
 * non-digit or ill-formed byte gives nullopt.
 */
#include "platform/foundation/Digits.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace platform::foundation {

std::optional<std::string> asciiDigits(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::string digits;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t offset = 0; offset < length;) {
        UChar32 character;
        U8_NEXT(bytes, offset, length, character);
        // U8_NEXT yields a negative character for ill-formed bytes, so those fail here too.
        if (character < 0 || u_charType(character) != U_DECIMAL_DIGIT_NUMBER)
            return std::nullopt;
        // Each digit's value, 0 to 9, becomes one ASCII character.
        digits += static_cast<char>('0' + u_charDigitValue(character));
    }
    return digits;
}

}
