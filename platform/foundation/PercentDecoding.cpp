/*
 * Walks the text once, turning each complete "%XX" escape into its byte and copying the rest, with
 * "+" becoming a space when asked.
 */
#include "platform/foundation/PercentDecoding.h"

#include "platform/foundation/AsciiDigit.h"

namespace platform::foundation {

std::string percentDecodedLeniently(std::string_view text, PlusSign plus)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist: for a trailing "%4", i + 2 reaches the size, high stays -1 and
        // the "%" is copied.
        int high = text[i] == '%' && i + 2 < text.size() ? asciiHexValue(text[i + 1]) : -1;
        int low = high >= 0 ? asciiHexValue(text[i + 2]) : -1;
        if (low >= 0) {
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += plus == PlusSign::Space && text[i] == '+' ? ' ' : text[i];
        }
    }
    return decoded;
}

}
