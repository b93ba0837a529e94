/*
 * Holds plain text, and optionally attributed text whose string it mirrors, and works out what is
 * drawn from them. measure() sizes the text on one line or wrapped; drawnScale() uses the one-line
 * width to shrink the font of a single adjusting line, and drawnText() cuts that line with "…"
 * when even the scaled width does not fit. Setters that change the size invalidate the intrinsic
 * size, and those that change the look ask for a redraw.
 */
#include "platform/ui/Label.h"

#include "platform/ui/FittedLine.h"

#include <algorithm>

namespace platform::ui {

Label::Label(Rect frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

void Label::setText(const std::optional<std::string>& text)
{
    m_text = text;
    m_attributedText.reset();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

std::optional<AttributedString> Label::attributedText() const
{
    if (m_attributedText)
        return m_attributedText;
    if (!m_text)
        return std::nullopt;
    TextAttributes attributes;
    attributes.font = m_font;
    attributes.foregroundColor = m_textColor;
    // Built afresh on each call from the plain text, font and colour.
    return AttributedString(*m_text, attributes);
}

void Label::setAttributedText(const std::optional<AttributedString>& text)
{
    m_attributedText = text;
    // Keeping m_text in step lets measure() and drawnText(), which read m_text, treat both kinds
    // of text alike.
    m_text = text ? std::optional(text->string()) : std::nullopt;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void Label::setFont(const Font& font)
{
    m_font = font;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void Label::setTextColor(const Color& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines)
{
    // Negative counts become 0, the no-limit value.
    m_numberOfLines = std::max(lines, 0);
    invalidateIntrinsicContentSize();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    m_adjustsFontSizeToFitWidth = adjusts;
    setNeedsDisplay();
}

void Label::setMinimumScaleFactor(double factor)
{
    m_minimumScaleFactor = std::clamp(factor, 0.0, 1.0);
    setNeedsDisplay();
}

double Label::drawnScale() const
{
    double width = bounds().width();
    // Scaling applies only to a single line that has a width and a positive minimum; a minimum of
    // 0 keeps the font's own size.
    if (!m_adjustsFontSizeToFitWidth || m_numberOfLines != 1 || width <= 0 || m_minimumScaleFactor <= 0)
        return 1;
    return fitted_line::scale(measure(0).width, width, m_minimumScaleFactor);
}

Font Label::drawnFont() const
{
    return m_font.withSize(m_font.pointSize() * drawnScale());
}

std::string Label::drawnText() const
{
    if (!m_text)
        return {};
    double width = bounds().width();
    // Example: text 240 wide, width 200, scale 0.8: 240 × 0.8 = 192 fits, so nothing is cut; the
    // 1e-9 allows for rounding in that product.
    if (m_numberOfLines != 1 || width <= 0 || measure(0).width * drawnScale() <= width + 1e-9)
        return *m_text;
    return fitted_line::cut(*m_text, drawnFont(), width);
}

Size Label::measure(double maxWidth) const
{
    if (!m_text || m_text->empty())
        return {};
    if (m_numberOfLines == 1 || maxWidth <= 0) {
        // Attributed text is measured run by run, each in its own font or the label's; widths add
        // up and the tallest height is kept.
        if (!m_attributedText)
            return m_font.sizeOfText(*m_text);
        Size size;
        for (const auto& run : m_attributedText->runs()) {
            Font font = run.attributes.font.value_or(m_font);
            Size part = font.sizeOfText(m_attributedText->substring(run.range).string());
            size.width += part.width;
            size.height = std::max(size.height, part.height);
        }
        return size;
    }
    // Wraps to maxWidth within m_numberOfLines lines, measuring in the label's font only, even for
    // attributed text.
    return m_font.sizeOfText(*m_text, maxWidth, m_numberOfLines);
}

Size Label::intrinsicContentSize() const
{
    // A multi-line label measures against its current width, so its intrinsic size follows its
    // bounds.
    return measure(m_numberOfLines == 1 ? 0 : bounds().width());
}

Size Label::sizeThatFits(Size size) const
{
    return measure(m_numberOfLines == 1 ? 0 : size.width);
}

bool Label::isTextCut() const
{
    // A label without text is never cut.
    return m_text && drawnText() != *m_text;
}

std::string Label::describe() const
{
    std::string text = View::describe();
    if (!m_text)
        return text;
    text += " \"" + *m_text + "\"";
    if (auto drawn = drawnText(); drawn != *m_text)
        text += " cut to \"" + drawn + "\"";
    return text;
}

}
