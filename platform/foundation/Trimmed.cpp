/*
 * Returns the span from the first to the last non-white-space byte; an empty or all-white-space
 * text gives an empty view.
 */
#include "platform/foundation/Trimmed.h"

namespace platform::foundation {

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view kWhiteSpace { " \t\n\r\v\f" };
    auto first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

}
