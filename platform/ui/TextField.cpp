/*
 * Implements the one-line editable field. Setters store a property and mark the view for redraw;
 * those that change the measured size also invalidate the intrinsic size. drawnScale, drawnFont
 * and drawnText work out what is drawn from the text, the secure flag and the bounds width. Key
 * input runs typeText → insertText or deleteBackward → pressKey → replace, which asks the
 * delegate, rewrites m_text by UTF-16 range, then sends editing-changed and posts a notification.
 * m_editing is set only by the first-responder callbacks, and replace, deleteBackward and
 * pressReturn do nothing while it is false.
 */
#include "platform/ui/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/FittedLine.h"

#include <algorithm>

namespace platform::ui {

TextField::TextField(Rect frame)
    : Control(frame)
{
}

void TextField::setText(const std::string& text)
{
    // Unlike replace and tapClearButton, this sends no editing-changed action and posts no
    // notification.
    m_text = text;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void TextField::setPlaceholder(const std::optional<std::string>& placeholder)
{
    m_placeholder = placeholder;
    // A plain placeholder replaces any attributed one, so the two never disagree.
    m_attributedPlaceholder.reset();
    setNeedsDisplay();
}

void TextField::setAttributedPlaceholder(const std::optional<AttributedString>& placeholder)
{
    m_attributedPlaceholder = placeholder;
    // The plain placeholder mirrors the attributed string, because intrinsicContentSize and
    // describe read only m_placeholder.
    m_placeholder = placeholder ? std::optional(placeholder->string()) : std::nullopt;
    setNeedsDisplay();
}

void TextField::setFont(const Font& font)
{
    m_font = font;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void TextField::setTextColor(const Color& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void TextField::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    m_adjustsFontSizeToFitWidth = adjusts;
    setNeedsDisplay();
}

void TextField::setMinimumScaleFactor(double factor)
{
    // The factor is kept within 0…1: for example, 1.5 becomes 1 and -0.2 becomes 0. A factor of 0
    // turns shrinking off in drawnScale.
    m_minimumScaleFactor = std::clamp(factor, 0.0, 1.0);
    setNeedsDisplay();
}

std::string TextField::shownText() const
{
    if (!m_secure)
        return m_text;
    std::string dots;
    // Steps by utf8CharacterLength, so a character of several bytes still gets a single dot.
    for (std::size_t i = 0; i < m_text.size(); i += foundation::utf8CharacterLength(m_text, i))
        dots += "\u2022";
    return dots;
}

double TextField::drawnScale() const
{
    double width = bounds().width();
    // A field that does not adjust, has no width yet, or keeps the default factor of 0 is drawn at
    // full size, even with adjusting switched on.
    if (!m_adjustsFontSizeToFitWidth || width <= 0 || m_minimumScaleFactor <= 0)
        return 1;
    return fitted_line::scale(m_font.sizeOfText(shownText()).width, width, m_minimumScaleFactor);
}

Font TextField::drawnFont() const
{
    // For example, a 17-point font at a scale of 0.5 is drawn at 8.5 points.
    return m_font.withSize(m_font.pointSize() * drawnScale());
}

std::string TextField::drawnText() const
{
    std::string shown = shownText();
    double width = bounds().width();
    // The text is left whole when its scaled width fits; the 1e-9 tolerance stops a width that
    // equals the bounds only through rounding from being cut. For example, text 200 wide at a
    // scale of 0.5 is 100 wide and fits a 100-wide field.
    if (shown.empty() || width <= 0 || m_font.sizeOfText(shown).width * drawnScale() <= width + 1e-9)
        return shown;
    // While it is typed in, a field keeps its end, where the next key goes, in sight.
    return m_editing ? fitted_line::cutStart(shown, drawnFont(), width)
                     : fitted_line::cut(shown, drawnFont(), width);
}

bool TextField::isTextCut() const
{
    // Both strings are built and measured again on each call.
    return drawnText() != shownText();
}

bool TextField::isClearButtonVisible() const
{
    // An empty field hides the button in every mode, Always included.
    if (m_text.empty())
        return false;
    switch (m_clearButtonMode) {
    case TextFieldViewMode::Never:
        return false;
    case TextFieldViewMode::WhileEditing:
        return m_editing;
    case TextFieldViewMode::UnlessEditing:
        return !m_editing;
    case TextFieldViewMode::Always:
        return true;
    }
    return false;
}

std::shared_ptr<TextFieldDelegate> TextField::delegate() const
{
    if (m_delegateIsSelf) {
        // An aliasing shared_ptr shares ownership of the field while pointing at its
        // TextFieldDelegate base. The result is null when no shared_ptr owns the field, or when
        // the subclass is not a delegate.
        auto self = weak_from_this().lock();
        auto* own = dynamic_cast<TextFieldDelegate*>(const_cast<TextField*>(this));
        return self && own ? std::shared_ptr<TextFieldDelegate>(self, own) : nullptr;
    }
    return m_delegate.lock();
}

void TextField::setDelegate(const std::weak_ptr<TextFieldDelegate>& delegate)
{
    m_delegate = delegate;
    m_delegateIsSelf = false;
}

void TextField::setDelegateToSelf()
{
    m_delegate.reset();
    m_delegateIsSelf = true;
}

std::size_t TextField::typeText(const std::string& text)
{
    // Holds the field alive while delegate and action callbacks run; shared_from_this also
    // requires that a shared_ptr owns the field.
    auto self = shared_from_this();
    std::size_t accepted = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = foundation::utf8CharacterLength(text, i);
        // Each character is a separate key press, so the count can fall short. For example, typing
        // "ab" when the delegate refuses "b" returns 1.
        if (insertText(text.substr(i, length)))
            ++accepted;
        i += length;
    }
    return accepted;
}

bool TextField::replace(foundation::Utf16Range range, const std::string& replacement)
{
    if (!m_editing)
        return false;
    auto self = shared_from_this();
    if (auto listener = delegate(); listener && !listener->shouldChangeCharacters(*this, range, replacement))
        return false;
    // When the range cannot be applied, changed is empty; the fallback below still counts as an
    // accepted edit and sends the events.
    auto changed = foundation::replacingUtf16Range(m_text, range, replacement);
    if (!changed) {
        // The delegate shortened the text itself while agreeing: a typed key lands at the end.
        changed = range.length == 0 ? m_text + replacement : m_text;
    }
    m_text = *changed;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
    // The target-action event goes out before the notification.
    sendActions(ControlEvent::EditingChanged);
    foundation::NotificationCenter::defaultCenter().post(textDidChangeNotification, this);
    return true;
}

// A field that makes its own edits (a formatting field) refuses the key and changes its text: the key took.
bool TextField::pressKey(foundation::Utf16Range range, const std::string& replacement)
{
    auto self = shared_from_this();
    // The text is saved first so that a refusal can be told apart from a delegate that rewrote the
    // text itself.
    std::string before = m_text;
    if (replace(range, replacement))
        return true;
    if (m_text == before)
        return false;
    didChangeTextItself();
    return true;
}

bool TextField::insertText(const std::string& text)
{
    return pressKey({ foundation::utf16Length(m_text), 0 }, text);
}

bool TextField::deleteBackward()
{
    if (!m_editing || m_text.empty())
        return false;
    // The range covers the last character's UTF-16 units. For example, "a😀" is 3 units long and
    // the emoji takes 2, giving the range {1, 2}.
    std::size_t units = foundation::lastCharacterUtf16Length(m_text);
    std::size_t length = foundation::utf16Length(m_text);
    return pressKey({ length - units, units }, "");
}

void TextField::pressReturn()
{
    if (!m_editing)
        return;
    auto self = shared_from_this();
    if (auto listener = delegate(); listener && !listener->shouldReturn(*this))
        return;
    // Counted before sending, and editing ends only when the field is still first responder,
    // because an action may already have moved focus.
    bool hasExitActions = actionCount(ControlEvent::EditingDidEndOnExit) > 0;
    sendActions(ControlEvent::EditingDidEndOnExit);
    if (hasExitActions && isFirstResponder())
        resignFirstResponder();
}

bool TextField::tapClearButton()
{
    // There is no editing check: in the Always and UnlessEditing modes this clears a field that is
    // not being edited.
    if (!isClearButtonVisible() || !isVisible() || !isEnabled())
        return false;
    auto self = shared_from_this();
    if (auto listener = delegate(); listener && !listener->shouldClear(*this))
        return false;
    m_text.clear();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
    sendActions(ControlEvent::EditingChanged);
    foundation::NotificationCenter::defaultCenter().post(textDidChangeNotification, this);
    return true;
}

bool TextField::becomeFirstResponder()
{
    // A field that is already first responder returns true without asking the delegate again.
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder() || !canHoldFirstResponder())
        return false;
    auto self = shared_from_this();
    if (auto listener = delegate(); listener && !listener->shouldBeginEditing(*this))
        return false;
    return Control::becomeFirstResponder();
}

bool TextField::canResignFirstResponder()
{
    auto listener = delegate();
    // With no delegate, resigning is always allowed.
    return !listener || listener->shouldEndEditing(*this);
}

void TextField::didTap()
{
    becomeFirstResponder();
}

void TextField::didBecomeFirstResponder()
{
    // Set before the callbacks so that they see isEditing true; drawnText also switches to keeping
    // the end in sight.
    m_editing = true;
    setNeedsDisplay();
    if (auto listener = delegate())
        listener->didBeginEditing(*this);
    sendActions(ControlEvent::EditingDidBegin);
    foundation::NotificationCenter::defaultCenter().post(textDidBeginEditingNotification, this);
}

void TextField::didResignFirstResponder()
{
    m_editing = false;
    setNeedsDisplay();
    if (auto listener = delegate())
        listener->didEndEditing(*this);
    sendActions(ControlEvent::EditingDidEnd);
    foundation::NotificationCenter::defaultCenter().post(textDidEndEditingNotification, this);
}

Size TextField::intrinsicContentSize() const
{
    // Measures m_text in the full-size font rather than the secure dots or the scaled font. With
    // neither text nor placeholder, it measures an empty string.
    return m_font.sizeOfText(m_text.empty() ? m_placeholder.value_or("") : m_text);
}

Size TextField::sizeThatFits(Size) const
{
    return intrinsicContentSize();
}

std::string TextField::describe() const
{
    std::string text = View::describe();
    if (!m_text.empty()) {
        std::string shown = shownText();
        text += " \"" + shown + "\"";
        // Only a cut text adds the drawn form, so an uncut field shows its text once.
        if (auto drawn = drawnText(); drawn != shown)
            text += " cut to \"" + drawn + "\"";
    } else if (m_placeholder) {
        text += " placeholder \"" + *m_placeholder + "\"";
    }
    if (m_editing)
        text += " [editing]";
    return text + stateDescription();
}

}
