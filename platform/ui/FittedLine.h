#pragma once

#include "platform/ui/Font.h"

#include <string>

namespace platform::ui {

/// One line of text drawn into a width, as labels and text fields draw it: in a smaller font when the view
/// shrinks its text to fit, never below a smallest fraction of the font's size, and cut with "…" when it is
/// still too wide (at the end, or at the start where the end is being typed).
namespace fitted_line {

/// The fraction of the font's size a line `neededWidth` points wide is drawn at in `width` points: 1 when it
/// fits, else the fraction that fits, but no less than `minimumScale`.
double scale(double neededWidth, double width, double minimumScale);
/// The longest start of `text` (whole characters) that fits `width` in `font` with "…" after it, followed
/// by "…".
std::string cut(const std::string& text, const Font& font, double width);
/// "…" followed by the longest end of `text` (whole characters) that fits `width` in `font` after it.
std::string cutStart(const std::string& text, const Font& font, double width);

}

}
