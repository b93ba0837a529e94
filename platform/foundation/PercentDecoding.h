#pragma once

#include <string>
#include <string_view>

namespace platform::foundation {

/// What a "+" in a percent-encoded text stands for: itself (a URL's path) or a space (a form's query).
enum class PlusSign { Kept, Space };

/// `text` with each "%XX" escape turned into its byte. A "%" not followed by two hexadecimal digits stays as
/// it is, so that no text is refused (platform::http::percentDecode is the strict reading).
std::string percentDecodedLeniently(std::string_view text, PlusSign plus = PlusSign::Kept);

}
