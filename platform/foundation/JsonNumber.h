#pragma once

#include "platform/foundation/Value.h"

#include <string>

namespace platform::foundation {

/// A JSON number read from a text.
struct JsonNumber {
    /// The number: an integer when it has neither fraction nor exponent and fits int64, else the nearest
    /// real (zero, keeping its sign, for one too small for a real).
    Value value;
    /// The first byte after the number; when the text holds no number there, the byte where it goes wrong.
    const char* end { nullptr };
    /// Empty, or what is wrong with the number.
    std::string error;
};

/// Reads the number, in JSON's strict form, that starts at `position` (a minus sign or a digit) and ends
/// before `end` at the latest. A number too large for a real is an error.
JsonNumber readJsonNumber(const char* position, const char* end);

}
