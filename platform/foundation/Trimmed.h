#pragma once

#include <string_view>

namespace platform::foundation {

/// `text` without the white space (space, tab, line feed, carriage return, vertical tab, form feed) at its
/// start and end; a view into `text`.
std::string_view trimmed(std::string_view text);

}
