/*
 * Works out how one line fits a width: the shrink factor for a line too wide, and cut versions
 * ending or starting with "…". Both cutting functions grow the kept text one UTF-8 character at a
 * time, measure it together with the ellipsis, and stop at the first candidate too wide.
 */
#include "platform/ui/FittedLine.h"

#include <algorithm>

namespace platform::ui::fitted_line {

double scale(double neededWidth, double width, double minimumScale)
{
    if (neededWidth <= width)
        return 1;
    // Example: 300 points needed in 200 with a minimum of 0.8: 200 / 300 ≈ 0.667 is raised to 0.8.
    return std::max(width / neededWidth, minimumScale);
}

std::string cut(const std::string& text, const Font& font, double width)
{
    const std::string ellipsis = "\u2026";
    std::string shown;
    for (std::size_t end = 1; end <= text.size(); ++end) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character; skipping them keeps every cut on
        // a character boundary.
        if (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            continue;
        std::string candidate = text.substr(0, end) + ellipsis;
        if (font.widthOfText(candidate) > width)
            break;
        shown = text.substr(0, end);
    }
    // When not even one character fits, shown stays empty and only "…" is returned.
    return shown + ellipsis;
}

std::string cutStart(const std::string& text, const Font& font, double width)
{
    const std::string ellipsis = "\u2026";
    std::string shown;
    // Walks start down from the last byte, so the kept end grows leftwards; the test before the
    // decrement lets index 0 be tried.
    for (std::size_t start = text.size(); start-- > 0;) {
        if ((static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            continue;
        std::string candidate = ellipsis + text.substr(start);
        if (font.widthOfText(candidate) > width)
            break;
        shown = text.substr(start);
    }
    return ellipsis + shown;
}

}
