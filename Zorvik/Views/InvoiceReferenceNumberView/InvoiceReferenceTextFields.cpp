/*
 * Text fields capped in length, measured in UTF-16 units. Any edit that would leave the text
 * longer than the limit is refused. The prefix and number fields each pass their own
 * maximumLength. The number field also shows a number pad and refuses any edit that inserts a
 * character other than an ASCII digit. Each fromNib builds its field from the coder's frame.
 */
#include "Zorvik/Views/InvoiceReferenceNumberView/InvoiceReferenceTextFields.h"

#include "platform/foundation/AsciiDigit.h"
#include "platform/foundation/Text.h"

#include <algorithm>

namespace zorvik {

LengthLimitedTextField::LengthLimitedTextField(std::size_t limit, platform::ui::Rect frame)
    : TextField(frame)
    , m_limit(limit)
{
    // The field is its own delegate, so shouldChangeCharacters is asked before every edit.
    setDelegateToSelf();
}

bool LengthLimitedTextField::shouldChangeCharacters(
    platform::ui::TextField&, platform::foundation::Utf16Range range, const std::string& replacement)
{
    std::size_t length = platform::foundation::utf16Length(text());
    // The removed length is clamped to the text, so the subtraction cannot wrap. E.g. text of 5
    // units, limit 6, replacing 2 units with 4 gives 5 - 2 + 4 = 7, which is refused.
    std::size_t removed = std::min(range.length, length);
    return length - removed + platform::foundation::utf16Length(replacement) <= m_limit;
}

InvoiceReferencePrefixTextField::InvoiceReferencePrefixTextField(platform::ui::Rect frame)
    : LengthLimitedTextField(maximumLength, frame)
{
}

std::shared_ptr<platform::ui::View> InvoiceReferencePrefixTextField::fromNib(
    const platform::ui::NibCoder& coder)
{
    return std::make_shared<InvoiceReferencePrefixTextField>(coder.frame);
}

InvoiceReferenceNumberTextField::InvoiceReferenceNumberTextField(platform::ui::Rect frame)
    : LengthLimitedTextField(maximumLength, frame)
{
    setKeyboardType(platform::ui::KeyboardType::NumberPad);
}

std::shared_ptr<platform::ui::View> InvoiceReferenceNumberTextField::fromNib(
    const platform::ui::NibCoder& coder)
{
    return std::make_shared<InvoiceReferenceNumberTextField>(coder.frame);
}

bool InvoiceReferenceNumberTextField::shouldChangeCharacters(
    platform::ui::TextField& field, platform::foundation::Utf16Range range, const std::string& replacement)
{
    // An empty replacement (a deletion) passes this check, so deleting is limited only by length.
    bool digits = std::all_of(replacement.begin(), replacement.end(), platform::foundation::isAsciiDigit);
    return digits && LengthLimitedTextField::shouldChangeCharacters(field, range, replacement);
}

}
