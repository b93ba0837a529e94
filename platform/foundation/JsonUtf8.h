#pragma once

#include <cstddef>

namespace platform::foundation {

/// The length of the well-formed UTF-8 sequence that starts at `position` (a byte of 0x80 or more), or 0 when
/// the bytes there, up to `end`, are not one: a stray continuation byte, an overlong form, an encoded
/// surrogate, a code point beyond U+10FFFF or a sequence cut short.
inline std::size_t jsonUtf8SequenceLength(const char* position, const char* end)
{
    auto byte = [&](std::ptrdiff_t offset) -> unsigned {
        return offset < end - position ? static_cast<unsigned char>(position[offset]) : 0;
    };
    auto continuation = [&](std::ptrdiff_t offset, unsigned low, unsigned high) {
        unsigned value = byte(offset);
        return value >= low && value <= high;
    };
    unsigned lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(1, low, high) && continuation(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2, 0x80, 0xBF) && continuation(3, 0x80, 0xBF) ? 4
                                                                                                        : 0;
    }
    return 0;
}

}
