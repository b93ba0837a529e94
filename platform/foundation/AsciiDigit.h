#pragma once

namespace platform::foundation {

/// Whether `c` is one of the digits 0 to 9, whatever the locale.
constexpr bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// The value of the hexadecimal digit `c` (0-9, a-f or A-F), or -1 where `c` is none.
constexpr int asciiHexValue(char c)
{
    if (isAsciiDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}
