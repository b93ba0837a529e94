/*
 * UTF-8 text helpers that do their work through ICU's UTF-16 strings, so lengths and ranges come
 * out in UTF-16 code units. The range functions first check the range with isWholeCharacterRange,
 * then slice or replace, and convert back to UTF-8.
 */
#include "platform/foundation/Text.h"

#include "platform/foundation/IcuText.h"

#include <unicode/brkiter.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>

namespace platform::foundation {

namespace {

// True when a range is inside `text` and its ends fall between characters.
bool isWholeCharacterRange(const icu::UnicodeString& text, Utf16Range range)
{
    auto length = static_cast<std::size_t>(text.length());
    // Compared as length minus location, so a huge range.length cannot wrap around past the check.
    if (range.location > length || range.length > length - range.location)
        return false;
    // An index splits a character only when it falls between a lead and a trail surrogate: in "a😀"
    // (units a, lead, trail) index 2 does, so {1, 1} is refused.
    auto boundary = [&](std::size_t index) {
        return index == 0 || index == length
            || !(U16_IS_LEAD(text.charAt(static_cast<int32_t>(index - 1)))
                && U16_IS_TRAIL(text.charAt(static_cast<int32_t>(index))));
    };
    return boundary(range.location) && boundary(range.location + range.length);
}

}

std::size_t utf8CharacterLength(std::string_view text, std::size_t offset)
{
    auto lead = static_cast<unsigned char>(text[offset]);
    // Uses the lead byte only: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4, and a continuation byte
    // such as 0x80 counts as 1. offset must be below text.size().
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::min(length, text.size() - offset);
}

bool isValidUtf8(std::string_view text)
{
    auto bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto length = static_cast<int32_t>(text.size());
    for (int32_t index = 0; index < length;) {
        UChar32 character;
        // U8_NEXT advances index past the sequence and sets character negative when it is
        // ill-formed.
        U8_NEXT(bytes, index, length, character);
        if (character < 0)
            return false;
    }
    return true;
}

std::size_t utf16Length(std::string_view text)
{
    return static_cast<std::size_t>(icutext::fromUtf8(text).length());
}

std::size_t lastCharacterUtf16Length(std::string_view text)
{
    icu::UnicodeString unicodeText = icutext::fromUtf8(text);
    int32_t end = unicodeText.length();
    if (end == 0)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator the answer falls back to the last code point, 1 or 2 units.
    if (U_FAILURE(status))
        return static_cast<std::size_t>(end - unicodeText.moveIndex32(end, -1));
    characters->setText(unicodeText);
    // preceding(end) is where the last grapheme cluster starts: for "e" plus a combining accent it
    // is 0, giving 2.
    return static_cast<std::size_t>(end - characters->preceding(end));
}

std::optional<std::string> utf16Substring(std::string_view text, Utf16Range range)
{
    icu::UnicodeString unicodeText = icutext::fromUtf8(text);
    if (!isWholeCharacterRange(unicodeText, range))
        return std::nullopt;
    icu::UnicodeString part(
        unicodeText, static_cast<int32_t>(range.location), static_cast<int32_t>(range.length));
    return icutext::toUtf8(part);
}

std::optional<std::string> replacingUtf16Range(
    std::string_view text, Utf16Range range, std::string_view replacement)
{
    icu::UnicodeString unicodeText = icutext::fromUtf8(text);
    if (!isWholeCharacterRange(unicodeText, range))
        return std::nullopt;
    unicodeText.replace(static_cast<int32_t>(range.location), static_cast<int32_t>(range.length),
        icutext::fromUtf8(replacement));
    return icutext::toUtf8(unicodeText);
}

std::string uppercased(std::string_view text, std::string_view localeIdentifier)
{
    icu::UnicodeString unicodeText = icutext::fromUtf8(text);
    unicodeText.toUpper(
        localeIdentifier.empty() ? icu::Locale::getRoot() : icutext::locale(localeIdentifier));
    return icutext::toUtf8(unicodeText);
}

std::string stringWithFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    // Measures with a copy of the list, since one call uses a va_list up; a negative length, a
    // formatting error, leaves the result empty.
    int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string result;
    if (length > 0) {
        result.resize(static_cast<std::size_t>(length));
        // The size passed counts the terminating NUL, which lands in the string's own slot past
        // its last character: "%03ld" with 7 gives length 3 and four bytes written.
        std::vsnprintf(result.data(), result.size() + 1, format, arguments);
    }
    va_end(arguments);
    return result;
}

}
