/*
 * Registers, once per process, the classes and code-built layouts for two VAT views. SmallVATView
 * is a single 44-point row: a switch, a "20% VAT" title and a currency label. The InlineVATView
 * nib holds two 50-point top-level rows. The first has the switch with either an "add VAT" prompt
 * or a read-only line, between hairlines. The second shows the VAT and the total in display-only
 * currency fields. Views are created without frames and sized by visual-format constraints, and
 * controls reach the owner by action name: "switchToggled" for both switches and "toggleSwitch"
 * for the prompt.
 */
#include "Zorvik/Views/InlineVATView/VATNibs.h"

#include "Zorvik/Views/CurrencyControls/CurrencyLabel/CurrencyLabel.h"
#include "Zorvik/Views/CurrencyControls/CurrencyTextField/CurrencyTextField.h"
#include "Zorvik/Views/InlineVATView/InlineVATView.h"
#include "Zorvik/Views/InlineVATView/SmallVATView.h"
#include "Zorvik/Views/LineView/LineView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibBuilder.h"
#include "platform/ui/Switch.h"

#include <mutex>

namespace zorvik {

using platform::ui::Button;
using platform::ui::ButtonType;
using platform::ui::Color;
using platform::ui::ControlEvent;
using platform::ui::ControlState;
using platform::ui::Label;
using platform::ui::NibBuilder;
using platform::ui::Rect;
using platform::ui::Switch;
using platform::ui::TextAlignment;
using platform::ui::View;

namespace {

// The height of one row of a VAT view.
constexpr double kVATRowHeight = 50;

// The label has no frame, and its size comes only from the constraints added later.
std::shared_ptr<Label> rowLabel(const std::string& text, TextAlignment alignment = TextAlignment::Left)
{
    auto made = std::make_shared<Label>();
    made->setText(text);
    made->setTextAlignment(alignment);
    return made;
}

// A money field that only shows its amount.
std::shared_ptr<CurrencyTextField> amountDisplay(NibBuilder& nib)
{
    // Built by the registered "CurrencyTextField" class. Interaction is off, so the field takes no
    // focus or keys. It only shows amounts set in code, which appear in the grouped format.
    auto field = nib.custom<CurrencyTextField>("CurrencyTextField", Rect::zero());
    field->setUserInteractionEnabled(false);
    field->setTextAlignment(TextAlignment::Right);
    return field;
}

void buildSmallVATView(NibBuilder& nib)
{
    auto root = nib.topLevel(std::make_shared<View>(Rect { 0, 0, 320, 44 }));
    // The switch has no frame; it gets a width of 51 and a height of 31 from the constraints
    // below.
    auto vatSwitch = std::make_shared<Switch>();
    root->addSubview(vatSwitch);
    nib.outlet("vatSwitch", vatSwitch);
    // Each change of the switch's value sends "switchToggled" to the owner.
    nib.connectAction(*vatSwitch, ControlEvent::ValueChanged, "switchToggled");
    auto title = rowLabel("20% VAT");
    root->addSubview(title);
    auto amount = nib.custom<CurrencyLabel>("CurrencyLabel", Rect::zero());
    amount->setTextAlignment(TextAlignment::Right);
    root->addSubview(amount);
    nib.outlet("currencyLabel", amount);

    platform::ui::VisualFormat::Views views { { "switch", vatSwitch }, { "title", title },
        { "amount", amount } };
    // The fixed parts are 15 + 51 + 10 + 10 + 110 + 15 = 211, so on a 320 row the title gets 109
    // points.
    nib.constrain(root, "H:|-15-[switch(==51)]-10-[title]-10-[amount(==110)]-15-|", views);
    // A 31-point switch at 6 from the top sits near the middle of the 44-point row, since (44 −
    // 31) / 2 = 6.5.
    nib.constrain(root, "V:|-6-[switch(==31)]", views);
    nib.constrain(root, "V:|[title]|", views);
    nib.constrain(root, "V:|[amount]|", views);
}

// The first row: the switch with the prompt or the read-only line, between two lines.
std::shared_ptr<View> buildSwitchRow(NibBuilder& nib)
{
    // First top-level row of the nib; buildAmountsRow adds a second top-level row to the same nib
    // after it.
    auto row = nib.topLevel(std::make_shared<View>(Rect { 0, 0, 320, kVATRowHeight }));
    auto topLine = std::make_shared<View>();
    topLine->setBackgroundColor(Color::fromWhite(0.85));
    row->addSubview(topLine);
    nib.outlet("topLine", topLine);
    auto bottomLine = std::make_shared<View>();
    bottomLine->setBackgroundColor(Color::fromWhite(0.85));
    row->addSubview(bottomLine);
    nib.outlet("bottomLine", bottomLine);

    // The prompt and the read-only view share the row's left part. Both are outlets, and only
    // their constraints differ.
    auto prompt = std::make_shared<View>();
    row->addSubview(prompt);
    nib.outlet("vatPromptView", prompt);
    auto addVAT = std::make_shared<Button>(ButtonType::Custom);
    addVAT->setTitle(std::string("add VAT"), ControlState::Normal);
    addVAT->setContentHorizontalAlignment(platform::ui::ContentHorizontalAlignment::Left);
    prompt->addSubview(addVAT);
    // Tapping the prompt text sends "toggleSwitch", an action separate from the switch's own
    // "switchToggled".
    nib.connectAction(*addVAT, ControlEvent::TouchUpInside, "toggleSwitch");

    auto readOnly = std::make_shared<View>();
    row->addSubview(readOnly);
    nib.outlet("vatMarginViewReadOnly", readOnly);
    // The read-only line starts empty.
    auto readOnlyLine = rowLabel("");
    readOnly->addSubview(readOnlyLine);
    nib.outlet("marginLReadOnlyLabel", readOnlyLine);

    // Added after the prompt and the read-only view, so the switch lies above the read-only view
    // where their areas overlap.
    auto vatSwitch = std::make_shared<Switch>();
    vatSwitch->setAccessibilityLabel("VAT");
    row->addSubview(vatSwitch);
    nib.outlet("vatSwitch", vatSwitch);
    nib.connectAction(*vatSwitch, ControlEvent::ValueChanged, "switchToggled");

    platform::ui::VisualFormat::Views views { { "top", topLine }, { "bottom", bottomLine },
        { "prompt", prompt }, { "addVAT", addVAT }, { "readOnly", readOnly }, { "line", readOnlyLine },
        { "switch", vatSwitch } };
    nib.constrain(row, "H:|[top]|", views);
    nib.constrain(row, "V:|[top(==1)]", views);
    nib.constrain(row, "H:|[bottom]|", views);
    nib.constrain(row, "V:[bottom(==1)]|", views);
    // With 15 + 10 + 51 + 15 = 91 points fixed, the prompt gets 229 points on a 320 row and ends
    // before the switch.
    nib.constrain(row, "H:|-15-[prompt]-10-[switch(==51)]-15-|", views);
    nib.constrain(row, "V:|[prompt]|", views);
    // 10 from the top with a height of 31 leaves 9 below in the 50-point row, so the switch is
    // near the middle.
    nib.constrain(row, "V:|-10-[switch(==31)]", views);
    nib.constrain(prompt, "H:|[addVAT]|", views);
    nib.constrain(prompt, "V:|[addVAT]|", views);
    // The read-only view spans from 15 to 305, under the switch.
    nib.constrain(row, "H:|-15-[readOnly]-15-|", views);
    nib.constrain(row, "V:|[readOnly]|", views);
    nib.constrain(readOnly, "H:|[line]|", views);
    nib.constrain(readOnly, "V:|[line]|", views);
    return row;
}

// The second row: the VAT and the total.
void buildAmountsRow(NibBuilder& nib)
{
    auto row = nib.topLevel(std::make_shared<View>(Rect { 0, 0, 320, kVATRowHeight }));
    auto amounts = std::make_shared<View>();
    row->addSubview(amounts);
    nib.outlet("vatMarginView", amounts);
    auto vatTitle = rowLabel("VAT 20%");
    // Both amount fields come from amountDisplay, so they show amounts but take no touches.
    auto margin = amountDisplay(nib);
    nib.outlet("marginTextField", margin);
    auto totalTitle = rowLabel("Total", TextAlignment::Right);
    auto total = amountDisplay(nib);
    nib.outlet("totalTextField", total);
    // The row gives its titles little room on a 320-point phone: they shrink rather than lose letters.
    for (const auto& title : { vatTitle, totalTitle }) {
        title->setAdjustsFontSizeToFitWidth(true);
        title->setMinimumScaleFactor(0.5);
    }
    for (const auto& view :
        std::initializer_list<std::shared_ptr<View>> { vatTitle, margin, totalTitle, total })
        amounts->addSubview(view);
    // The middle line is made by nib.custom under the name "LineView", and it is added after the
    // amounts so it draws above them.
    auto middleLine = nib.custom<LineView>("LineView", Rect::zero());
    middleLine->setBackgroundColor(Color::fromWhite(0.85));
    row->addSubview(middleLine);
    nib.outlet("middleLineView", middleLine);

    platform::ui::VisualFormat::Views views { { "amounts", amounts }, { "vatTitle", vatTitle },
        { "margin", margin }, { "totalTitle", totalTitle }, { "total", total }, { "middle", middleLine } };
    nib.constrain(row, "H:|[amounts]|", views);
    nib.constrain(row, "V:|[amounts]|", views);
    nib.constrain(row, "H:|[middle]|", views);
    // The middle line is a 1-point hairline pinned to the row's top.
    nib.constrain(row, "V:|[middle(==1)]", views);
    // The fixed widths add up to 15 + 70 + 80 + 5 + 50 + 5 + 15 = 240, which leaves the total
    // field 80 points on a 320 row.
    nib.constrain(
        amounts, "H:|-15-[vatTitle(==70)][margin(==80)]-5-[totalTitle(==50)]-5-[total]-15-|", views);
    // Every view in the amounts row fills the row's full height.
    for (const char* name : { "vatTitle", "margin", "totalTitle", "total" })
        nib.constrain(amounts, std::string("V:|[") + name + "]|", views);
}

}

void registerVATNibs()
{
    // The once_flag is function-local, so these registrations run only on the first call.
    static std::once_flag registered;
    std::call_once(registered, [] {
        platform::ui::NibRegistry::registerClass("SmallVATView", XibViewObjcmb::fromNib<SmallVATView>);
        // InlineVATView's class gets its fromNib factory plus a default that loads it at 320 by
        // one row's height of 50, even though its layout holds two rows.
        platform::ui::NibRegistry::registerClass(
            "InlineVATView", ExpandingXibView::fromNib<InlineVATView>, [] {
                return ExpandingXibView::fromNib<InlineVATView>({ Rect { 0, 0, 320, kVATRowHeight } });
            });
        platform::ui::NibRegistry::registerNib("SmallVATView", buildSmallVATView);
        // Both rows are built into the one "InlineVATView" nib, switch row first.
        platform::ui::NibRegistry::registerNib("InlineVATView", [](NibBuilder& nib) {
            buildSwitchRow(nib);
            buildAmountsRow(nib);
        });
    });
}

}
