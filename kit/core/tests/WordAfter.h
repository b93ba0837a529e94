#pragma once

#include <string>

namespace kit::test {

/// The word that follows `marker` at or after `from` in a tool's output `text`, up to the next blank or line
/// end ("" when the marker is not there).
inline std::string wordAfter(const std::string& text, const std::string& marker, std::size_t from = 0)
{
    auto at = text.find(marker, from);
    if (at == std::string::npos)
        return {};
    at += marker.size();
    return text.substr(at, text.find_first_of(" \n", at) - at);
}

}
