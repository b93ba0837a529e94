/*
 * Supplies the app's fixed colours and parses six-digit hex colour strings, returning gray for any
 * text it cannot read.
 */
#include "Zorvik/Views/Colours/ColoursObjc.h"

#include "platform/foundation/AsciiDigit.h"

#include <cctype>
#include <string>

namespace zorvik {

using platform::ui::Color;

namespace {

bool isWhiteSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}

Color ColoursObjc::teal()
{
    return Color::fromBytes(0, 188, 203);
}

Color ColoursObjc::dueYellow()
{
    return colorWithHexString("FFB640");
}

Color ColoursObjc::lateRed()
{
    return Color::fromBytes(206, 50, 65);
}

Color ColoursObjc::colorWithHexString(std::string_view text)
{
    // Leading and trailing whitespace is trimmed first, so " 00ff80 " reads the same as "00FF80".
    while (!text.empty() && isWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isWhiteSpace(text.back()))
        text.remove_suffix(1);
    std::string digits;
    for (char c : text)
        digits += char(std::toupper(static_cast<unsigned char>(c)));
    // Text under six characters cannot hold a colour. An optional "0X" prefix is then dropped, so
    // "0x1234" passes this check but fails the exact-length check below.
    if (digits.size() < 6)
        return Color::gray();
    if (digits.starts_with("0X"))
        digits.erase(0, 2);
    if (digits.size() != 6)
        return Color::gray();
    float components[3];
    for (int i = 0; i < 3; ++i) {
        int high = platform::foundation::asciiHexValue(digits[2 * i]);
        int low = platform::foundation::asciiHexValue(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            return Color::gray();
        // Each pair becomes one channel in 0 to 1: for "00FF80", 0x00 gives 0, 0xFF gives 1, and
        // 0x80 gives 128/255, about 0.502.
        components[i] = float(high * 16 + low) / 255.0f;
    }
    return Color(components[0], components[1], components[2], 1);
}

}
