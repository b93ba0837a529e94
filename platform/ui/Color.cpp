/*
 * Converts colours between their 0–1 components and text: hex strings in, hex or "clear"
 * descriptions out. toByte() turns a component into a 0–255 byte, and equality and descriptions
 * both compare those bytes, so two colours closer than half a byte step are equal.
 */
#include "platform/ui/Color.h"

#include "platform/ui/Geometry.h"

#include "platform/foundation/AsciiDigit.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace platform::ui {

namespace {

int toByte(double component)
{
    // Example: 0.5 × 255 = 127.5 rounds to 128.
    return int(std::lround(component * 255));
}


}

std::optional<Color> Color::fromHexString(const std::string& text)
{
    std::string digits = text;
    if (!digits.empty() && digits.front() == '#')
        digits.erase(0, 1);
    if (digits.size() == 3)
        digits = { digits[0], digits[0], digits[1], digits[1], digits[2], digits[2] };
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    // Alpha stays 255 (opaque) when only six digits are given.
    int bytes[4] = { 0, 0, 0, 255 };
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        int high = foundation::asciiHexValue(digits[i]);
        int low = foundation::asciiHexValue(digits[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Digit pairs at 0, 2, 4 and 6 fill slots 0 to 3.
        bytes[i / 2] = high * 16 + low;
    }
    return fromBytes(bytes[0], bytes[1], bytes[2], bytes[3] / 255.0);
}

std::uint32_t Color::rgbHex() const
{
    return std::uint32_t(toByte(m_red) << 16 | toByte(m_green) << 8 | toByte(m_blue));
}

std::string Color::description() const
{
    if (toByte(m_alpha) == 0)
        return "clear";
    // Eight bytes hold "#", six digits and the terminator.
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%06X", rgbHex());
    std::string text = hex;
    if (toByte(m_alpha) != 255)
        text += " alpha " + formatNumber(std::round(m_alpha * 1000) / 1000);
    return text;
}

bool operator==(const Color& a, const Color& b)
{
    return toByte(a.m_red) == toByte(b.m_red) && toByte(a.m_green) == toByte(b.m_green)
        && toByte(a.m_blue) == toByte(b.m_blue) && toByte(a.m_alpha) == toByte(b.m_alpha);
}

std::ostream& operator<<(std::ostream& stream, const Color& color)
{
    return stream << color.description();
}

}
