/*
 * Builds the "CreateInvoiceView" layout in code, one screen wide and 420 high. The amount field
 * and add-items button sit on top, the VAT view lies under them, and then come the description,
 * company and e-mail rows with their icons, the date and reference row, and the More and Delete
 * controls. A result overlay sits above everything. Outlets and actions are bound by name strings,
 * so they must match the view's members and methods. Every root-level view from the field rows
 * down is finally re-anchored to the VAT view's bottom, so that those views follow the VAT view's
 * height.
 */
#include "Zorvik/Views/CreateInvoiceView/CreateInvoiceView.h"
#include "Zorvik/Views/Nibs/NibLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutAnchor.h"
#include "platform/ui/NibBuilder.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"

#include <mutex>

namespace zorvik {

using platform::ui::Button;
using platform::ui::ButtonType;
using platform::ui::ControlEvent;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::NibBuilder;
using platform::ui::Rect;
using platform::ui::View;

namespace {

constexpr double kItemRowHeight = 44;
constexpr double kIcon = 20;
// Where the VAT view sits: one row of the VAT nib high, collapsed; it doubles while VAT is being added.
constexpr double kVATTop = 60;
constexpr double kVATRow = 50;
// At 110 the first field row starts. hangBelow() subtracts this value, so a view at y 110 lies
// exactly on the VAT view's bottom.
constexpr double kBelowVAT = kVATTop + kVATRow;

std::shared_ptr<Button> formButton(NibBuilder& nib, const std::shared_ptr<platform::ui::View>& root,
    Rect frame, const char* title, const char* outlet, const char* action)
{
    auto control = std::make_shared<Button>(ButtonType::Custom, frame);
    if (title)
        control->setTitle(std::string(title));
    root->addSubview(control);
    if (outlet)
        nib.outlet(outlet, control);
    // The action is connected even when there is no outlet or title. A null title leaves the
    // button blank.
    nib.connectAction(*control, ControlEvent::TouchUpInside, action);
    return control;
}

// A text field of the form with its state icon on the left, which shows `emptyIcon` until the form first
// checks its fields.
std::shared_ptr<platform::ui::TextField> field(NibBuilder& nib,
    const std::shared_ptr<platform::ui::View>& root, std::shared_ptr<platform::ui::TextField> text, double y,
    const char* placeholder, const char* outlet, const char* icon, const char* emptyIcon)
{
    double width = root->frame().width();
    // The text starts after the margin, the 20-wide icon and a 10-point gap, and it stops one
    // margin short of the right edge.
    text->setFrame({ kMargin + kIcon + 10, y, width - 2 * kMargin - kIcon - 10, kItemRowHeight });
    text->setPlaceholder(std::string(placeholder));
    root->addSubview(text);
    nib.outlet(outlet, text);
    auto image
        = std::make_shared<ImageView>(Rect { kMargin, y + (kItemRowHeight - kIcon) / 2, kIcon, kIcon });
    image->setImage(platform::ui::Image::named(emptyIcon));
    root->addSubview(image);
    nib.outlet(icon, image);
    return text;
}

// Keeps `view` at its frame's place in `root`, measured from the bottom of the VAT view rather than the top,
// so that it moves down while the VAT view is expanded instead of lying under its second row.
void hangBelow(
    NibBuilder& nib, const std::shared_ptr<View>& root, const std::shared_ptr<View>& vat, const std::shared_ptr<View>& view)
{
    Rect frame = view->frame();
    nib.constrain(view,
        { platform::ui::widthAnchor(view).constraintEqualToConstant(frame.width()),
            platform::ui::heightAnchor(view).constraintEqualToConstant(frame.height()) });
    // The date row sits at y 252 (110 + 44 + 44 + 54), so it is held 142 points below the VAT
    // view's bottom. Its left edge keeps frame.x from the root, and its size stays fixed.
    nib.constrain(root,
        { platform::ui::leftAnchor(view).constraintEqualTo(platform::ui::leftAnchor(root), frame.x()),
            platform::ui::topAnchor(view).constraintEqualTo(
                platform::ui::bottomAnchor(vat), frame.y() - kBelowVAT) });
}

void buildCreateInvoiceView(NibBuilder& nib)
{
    double width = platform::ui::Screen::main().bounds().width();
    auto root = nib.topLevel(std::make_shared<platform::ui::View>(Rect { 0, 0, width, 420 }));
    root->setBackgroundColor(platform::ui::Color::white());

    auto amount = nib.custom("CurrencyTextField", { kMargin, 10, width - 2 * kMargin, 50 });
    std::static_pointer_cast<platform::ui::TextField>(amount)->setPlaceholder(std::string("£0.00"));
    root->addSubview(amount);
    nib.outlet("amountTextField", amount);

    auto vat = nib.custom("InlineVATView", { 0, kVATTop, width, kVATRow });
    root->addSubview(vat);
    nib.outlet("vatView", vat);
    nib.constrain(vat, { platform::ui::heightAnchor(vat).constraintEqualToConstant(kVATRow) });
    // The VAT view is pinned 60 from the top at full width, so views hung from its bottom start at
    // 110.
    nib.constrain(root,
        { platform::ui::leftAnchor(vat).constraintEqualTo(platform::ui::leftAnchor(root)),
            platform::ui::widthAnchor(vat).constraintEqualToConstant(width),
            platform::ui::topAnchor(vat).constraintEqualTo(platform::ui::topAnchor(root), kVATTop) });

    auto items = formButton(nib, root, { width - kMargin - 100, 10, 100, 24 }, "+ add items",
        "addLineItemsButton", "addLineItems");
    // The add-items button stays hidden until the form shows amount options or has line items.
    items->setHidden(true);

    double y = kBelowVAT;
    field(nib, root, std::make_shared<platform::ui::TextField>(), y, "Description of work",
        "descriptionTextField", "descriptionImage", "IconDescriptionEmpty");
    y += kItemRowHeight;
    field(nib, root, std::make_shared<platform::ui::TextField>(), y, "Company name", "companyNameTextField",
        "companyNameImage", "IconCompanyNameEmpty");
    y += kItemRowHeight;
    // The e-mail field gets a zero frame because field() gives it its real frame.
    auto email
        = std::static_pointer_cast<platform::ui::TextField>(nib.custom("EmailTextField", Rect::zero()));
    field(nib, root, email, y, "Email address", "recipientEmailTextField", "emailImage", "IconEmailEmpty");
    // The 30-point contacts button lies over the right end of the e-mail field, 7 points down to
    // centre it in the 44 row. It starts hidden, together with its image.
    auto contacts = formButton(nib, root, { width - kMargin - 30, y + 7, 30, 30 }, nullptr,
        "addContactFromAddressBookButton", "showAddContactFromAddressBookView");
    contacts->setAccessibilityLabel("Contacts");
    contacts->setHidden(true);
    auto contactsImage = std::make_shared<ImageView>(Rect { width - kMargin - 30, y + 7, 30, 30 });
    contactsImage->setHidden(true);
    root->addSubview(contactsImage);
    nib.outlet("addContactFromAddressBookImage", contactsImage);
    // A 10-point gap separates the field rows from the date and reference row.
    y += kItemRowHeight + 10;

    auto date = std::make_shared<Label>();
    date->setFrame({ kMargin, y, 140, 24 });
    root->addSubview(date);
    nib.outlet("dateLabel", date);
    // The reference label is added to the button, so a tap on the label fires the action. The
    // button itself has no outlet.
    auto referenceButton = formButton(
        nib, root, { width - kMargin - 140, y, 140, 24 }, nullptr, nullptr, "showInvoiceReferenceNumberView");
    auto reference = std::make_shared<Label>();
    reference->setFrame({ 0, 0, 140, 24 });
    reference->setTextAlignment(platform::ui::TextAlignment::Right);
    referenceButton->addSubview(reference);
    nib.outlet("referenceLabel", reference);
    y += 34;

    formButton(nib, root, { kMargin, y, 80, 30 }, "More", "moreButton", "showMoreMenu");
    auto deleteIcon = std::make_shared<ImageView>(Rect { width - kMargin - 110, y + 5, kIcon, kIcon });
    root->addSubview(deleteIcon);
    nib.outlet("deleteIcon", deleteIcon);
    auto deleteLabel = std::make_shared<Label>();
    deleteLabel->setText(std::string("Delete"));
    deleteLabel->setFrame({ width - kMargin - 85, y, 85, 30 });
    root->addSubview(deleteLabel);
    nib.outlet("deleteLabel", deleteLabel);
    auto deleteButton
        = std::make_shared<Button>(ButtonType::Custom, Rect { width - kMargin - 110, y, 110, 30 });
    root->addSubview(deleteButton);
    nib.outlet("deleteButton", deleteButton);

    // The result overlay is a centred 160-point square at y 100, and it starts hidden.
    auto result = nib.custom("SendInvoiceResultView", { (width - 160) / 2, 100, 160, 160 });
    result->setHidden(true);
    root->addSubview(result);
    nib.outlet("resultView", result);

    // Views above 110 keep their frames or their own constraints. The result overlay is skipped so
    // it does not move with the VAT view. The reference label is not a root subview, so it moves
    // with its button.
    for (const auto& view : root->subviews()) {
        if (view != result && view->frame().y() >= kBelowVAT)
            hangBelow(nib, root, vat, view);
    }
}

}

void registerCreateInvoiceViewNib()
{
    // call_once registers the builder a single time, however often or from however many threads
    // this is called.
    static std::once_flag registered;
    std::call_once(registered,
        [] { platform::ui::NibRegistry::registerNib("CreateInvoiceView", buildCreateInvoiceView); });
}

}
