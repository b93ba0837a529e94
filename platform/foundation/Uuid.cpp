/*
 * Makes random version-4 UUIDs from the kernel's random source, and reads and writes them as
 * hexadecimal text with a dash before bytes 4, 6, 8 and 10, the 8-4-4-4-12 grouping.
 */
#include "platform/foundation/Uuid.h"

#include "platform/foundation/Assertion.h"
#include "platform/foundation/AsciiDigit.h"

#include <sys/random.h>

#include <cerrno>

namespace platform::foundation {

Uuid Uuid::random()
{
    Uuid uuid;
    std::size_t filled = 0;
    while (filled < uuid.m_bytes.size()) {
        // getrandom may fill fewer bytes than asked or be interrupted by a signal; the loop asks
        // again for the rest until m_bytes is full.
        ssize_t count = ::getrandom(uuid.m_bytes.data() + filled, uuid.m_bytes.size() - filled, 0);
        if (count < 0 && errno == EINTR)
            continue;
        precondition(count > 0, "the system's random source failed");
        filled += static_cast<std::size_t>(count);
    }
    // Version 4 (random) in the high nibble of byte 6, the RFC 4122 variant in
    // the two high bits of byte 8.
    uuid.m_bytes[6] = static_cast<std::uint8_t>((uuid.m_bytes[6] & 0x0F) | 0x40);
    // Keeps the low six bits and sets the high two to 10: a byte 0xFF becomes 0xBF.
    uuid.m_bytes[8] = static_cast<std::uint8_t>((uuid.m_bytes[8] & 0x3F) | 0x80);
    return uuid;
}

std::optional<Uuid> Uuid::fromString(std::string_view text)
{
    // The only accepted length, two digits per byte plus four dashes, so the reads below never
    // pass the end of the text.
    if (text.size() != 36)
        return std::nullopt;
    Uuid uuid;
    std::size_t position = 0;
    for (std::size_t index = 0; index < uuid.m_bytes.size(); ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            if (text[position++] != '-')
                return std::nullopt;
        }
        int high = asciiHexValue(text[position++]);
        int low = asciiHexValue(text[position++]);
        if (high < 0 || low < 0)
            return std::nullopt;
        uuid.m_bytes[index] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return uuid;
}

std::string Uuid::string() const
{
    // Output always uses capital hexadecimal digits.
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t index = 0; index < m_bytes.size(); ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10)
            text += '-';
        text += digits[m_bytes[index] >> 4];
        text += digits[m_bytes[index] & 0x0F];
    }
    return text;
}

}
