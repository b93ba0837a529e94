#pragma once

namespace platform::foundation {

/// Whether `c` is one of the digits 0 to 9, whatever the locale.
inline bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

}
