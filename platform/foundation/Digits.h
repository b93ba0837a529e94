#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::foundation {

/// `text` written with ASCII digits when it is made of decimal digits alone, of any script, as a phone's
/// keypad types them in its locale ("٤٥" from an Arabic-Indic keypad gives "45", "४" gives "4"); nullopt
/// when it is empty or holds anything else (a sign, a separator, a letter, ill-formed UTF-8).
std::optional<std::string> asciiDigits(std::string_view text);

}
