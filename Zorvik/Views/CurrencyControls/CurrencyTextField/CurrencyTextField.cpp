/*
 * Builds the number-pad currency field and applies each key press to the amount in pence by hand.
 * shouldChangeCharacters() hands each key to shouldUpdateValueWithString(), which rebuilds the
 * amount, rewrites the text and refuses the platform's own edit. Amounts set in code show in the
 * grouped format, and amounts typed show as plain pence text.
 */
#include "Zorvik/Views/CurrencyControls/CurrencyTextField/CurrencyTextField.h"

#include "Zorvik/Views/CurrencyControls/CurrencyFormatter.h"
#include "platform/foundation/Digits.h"
#include "platform/foundation/Text.h"

namespace zorvik {

using platform::ui::ControlEvent;

CurrencyTextField::CurrencyTextField(platform::ui::Rect frame)
    : TextField(frame)
{
    setDelegateToSelf();
    setKeyboardType(platform::ui::KeyboardType::NumberPad);
    setAdjustsFontSizeToFitWidth(true);
    setMinimumScaleFactor(minimumFontScale);
}

std::shared_ptr<platform::ui::View> CurrencyTextField::fromNib(const platform::ui::NibCoder& coder)
{
    return std::make_shared<CurrencyTextField>(coder.frame);
}

void CurrencyTextField::setAmount(std::int64_t pence)
{
    m_amount = pence;
    setText(currencyValue());
}

std::string CurrencyTextField::currencyValue() const
{
    return CurrencyFormatter::poundsText(m_amount);
}

std::string CurrencyTextField::stringifyPence(std::int64_t pence)
{
    return CurrencyFormatter::penceToPounds(pence);
}

bool CurrencyTextField::shouldUpdateValueWithString(const std::string& replacement)
{
    // This is the delete key's result. Integer division drops the last pence digit, so 123 becomes
    // 12. A digit press replaces this value below.
    std::int64_t amount = m_amount / 10;
    if (!replacement.empty()) {
        // The limit is checked against the text on display, not the amount, so it depends on which
        // format was last written.
        if (platform::foundation::utf16Length(text()) >= maximumTextLength)
            return false;
        auto typed = platform::foundation::asciiDigits(replacement);
        if (!typed)
            return false;
        // A zero amount adds no digits, so the first press starts fresh. For example, 12 followed
        // by "3" gives "123".
        std::string digits = (m_amount > 0 ? std::to_string(m_amount) : std::string()) + *typed;
        // When every character is '0', find_first_not_of returns npos, and min clamps it to the
        // size so all of them are erased. "00" becomes empty and is read as 0.
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
        // The length is checked before std::stoll, so a long pasted run of digits is refused
        // before it could overflow the parse.
        if (digits.size() > std::to_string(maximumAmount).size())
            return false;
        amount = digits.empty() ? 0 : std::stoll(digits);
        if (amount > maximumAmount)
            return false;
    }
    // The field applies the value itself, shows it as plain pence, notifies its targets, and then
    // returns false so the platform does not also insert the replacement.
    m_amount = amount;
    setText(stringifyPence(m_amount));
    sendActions(ControlEvent::EditingChanged);
    return false;
}

std::optional<platform::ui::AttributedString> CurrencyTextField::attributedPlaceHolder() const
{
    return attributedPlaceholder();
}

void CurrencyTextField::setAttributedPlaceHolder(
    const std::optional<platform::ui::AttributedString>& placeholder)
{
    setAttributedPlaceholder(placeholder);
}

std::shared_ptr<platform::ui::View> CurrencyTextField::inputAccessoryView() const
{
    return TextField::inputAccessoryView();
}

void CurrencyTextField::setInputAccessoryView(const std::shared_ptr<platform::ui::View>& view)
{
    TextField::setInputAccessoryView(view);
}

platform::ui::ReturnKeyType CurrencyTextField::returnKeyType() const
{
    return TextField::returnKeyType();
}

void CurrencyTextField::setReturnKeyType(platform::ui::ReturnKeyType type)
{
    TextField::setReturnKeyType(type);
}

bool CurrencyTextField::shouldChangeCharacters(
    platform::ui::TextField&, platform::foundation::Utf16Range, const std::string& replacement)
{
    return shouldUpdateValueWithString(replacement);
}

void CurrencyTextField::didBeginEditing(platform::ui::TextField&)
{
    if (text().empty())
        setAmount(0);
}

}
