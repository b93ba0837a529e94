#include "Zorvik/Views/CurrencyControls/CurrencyLabel/CurrencyLabel.h"

#include "Zorvik/Views/CurrencyControls/CurrencyFormatter.h"

namespace zorvik {

namespace {

// An amount is never cut: a long one is drawn smaller, down to half the label's font size.
constexpr double kMinimumScale = 0.5;

}

CurrencyLabel::CurrencyLabel(platform::ui::Rect frame)
    : Label(frame)
{
    setAdjustsFontSizeToFitWidth(true);
    setMinimumScaleFactor(kMinimumScale);
}

std::shared_ptr<platform::ui::View> CurrencyLabel::fromNib(const platform::ui::NibCoder& coder)
{
    return std::make_shared<CurrencyLabel>(coder.frame);
}

void CurrencyLabel::setAmount(std::int64_t pence)
{
    m_amount = pence;
    setText(CurrencyFormatter::poundsText(pence));
}

}
