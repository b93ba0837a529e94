/*
 * Registers, once per process, the class factories and code-built layouts for the folders screen
 * and its tutorial overlay. buildFoldersView lays out a teal bar with settings, summary and two
 * tab buttons, a holder for the folder views, and a new-invoice button, with the tutorial view
 * laid over all of them. Buttons are wired to the owner by action name through nib.connectAction,
 * and views are published as named outlets. The tutorial, create-invoice hint and swipe hint are
 * placed by class name through nib.custom, and those names are registered in the same call. The
 * FoldersView factory assembles a to-do folder and a done folder, each with its own empty view,
 * cell provider and filter.
 */
#include "Zorvik/Views/FoldersView/FoldersViewNibs.h"

#include "Zorvik/Views/Colours/ColoursObjc.h"
#include "Zorvik/Views/FolderView/EmptyFolderViewObjc.h"
#include "Zorvik/Views/FolderView/FolderViewObjc.h"
#include "Zorvik/Views/FolderView/InvoiceTableCellDelegate.h"
#include "Zorvik/Views/FolderView/InvoiceTableCellViewProviders.h"
#include "Zorvik/Views/FoldersView/FoldersView.h"
#include "Zorvik/Views/Nibs/NibText.h"
#include "Zorvik/Views/UserHintsView/CreateInvoiceHint.h"
#include "Zorvik/Views/UserHintsView/FoldersTutorialView.h"
#include "Zorvik/Views/UserHintsView/UserSwipeHintsView.h"
#include "ZorvikAPI/filters/DoneFilter.h"
#include "ZorvikAPI/filters/TodoFilter.h"
#include "platform/foundation/Dictionary.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibBuilder.h"
#include "platform/ui/NibRegistry.h"

#include <mutex>

namespace zorvik {

using platform::ui::Button;
using platform::ui::ButtonType;
using platform::ui::Color;
using platform::ui::ControlEvent;
using platform::ui::ControlState;
using platform::ui::Font;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::NibBuilder;
using platform::ui::NibRegistry;
using platform::ui::Rect;
using platform::ui::View;

namespace {

// Makes a custom button with one title, the given colour for the normal state and white when
// disabled. A tab therefore reads fully white when disabled, against its normal 60% white.
std::shared_ptr<Button> titledButton(Rect frame, const char* title, Color colour, double size)
{
    auto made = std::make_shared<Button>(ButtonType::Custom, frame);
    made->setTitle(std::string(title));
    made->setTitleColor(colour);
    made->setTitleColor(Color::white(), ControlState::Disabled);
    made->setFont(appFont("OpenSans-SemiBold", size));
    return made;
}

void buildFoldersView(NibBuilder& nib)
{
    // The screen is 320 by 568: a teal bar 108 high, a folder holder 400 high and a new-invoice
    // button 60 high add up to 568.
    auto root = nib.topLevel(std::make_shared<View>(Rect { 0, 0, 320, 568 }));
    root->setBackgroundColor(Color::white());
    auto bar = std::make_shared<View>(Rect { 0, 0, 320, 108 });
    bar->setBackgroundColor(ColoursObjc::teal());
    root->addSubview(bar);
    auto settings = titledButton({ 8, 20, 80, 44 }, "Settings", Color::white(), 14);
    root->addSubview(settings);
    // Connected by action name, so the loading owner receives "showSettings" and
    // "showInvoiceSummary" on touch-up.
    nib.connectAction(*settings, ControlEvent::TouchUpInside, "showSettings");
    auto summary = titledButton({ 232, 20, 80, 44 }, "Summary", Color::white(), 14);
    root->addSubview(summary);
    nib.connectAction(*summary, ControlEvent::TouchUpInside, "showInvoiceSummary");

    // The "To-Do" tab is published as "sentButton" and sends "showSentView". Its outlet and action
    // names differ from its title.
    auto sent = titledButton({ 0, 64, 160, 44 }, "To-Do", Color::white().withAlpha(0.6), 16);
    root->addSubview(sent);
    nib.outlet("sentButton", sent);
    nib.connectAction(*sent, ControlEvent::TouchUpInside, "showSentView");
    auto done = titledButton({ 160, 64, 160, 44 }, "Done", Color::white().withAlpha(0.6), 16);
    root->addSubview(done);
    nib.outlet("doneButton", done);
    nib.connectAction(*done, ControlEvent::TouchUpInside, "showDoneView");
    // One flash image sits over the right part of each 160-wide tab, at x 120 and 280. Alpha 0
    // keeps it invisible at first, and turning interaction off lets taps pass through to the tab
    // it covers.
    for (auto [name, x] : { std::pair { "sentImageFlash", 120.0 }, std::pair { "doneImageFlash", 280.0 } }) {
        auto flash = std::make_shared<ImageView>(Rect { x, 80, 12, 12 });
        flash->setImage(platform::ui::Image::named("FolderTabFlash"));
        flash->setAlpha(0);
        flash->setUserInteractionEnabled(false);
        root->addSubview(flash);
        nib.outlet(name, flash);
    }

    auto holder = std::make_shared<View>(Rect { 0, 108, 320, 400 });
    root->addSubview(holder);
    nib.outlet("viewHolder", holder);
    // The new-invoice button fills the bottom 60 points across the full width.
    auto create = titledButton({ 0, 508, 320, 60 }, "New invoice", Color::white(), 17);
    create->setBackgroundColor(ColoursObjc::teal());
    root->addSubview(create);
    nib.connectAction(*create, ControlEvent::TouchUpInside, "createInvoicePressed");
    // Added last, so it lies above every other view. It is made by nib.custom under the
    // "FoldersTutorialView" name registered below.
    auto tutorial = nib.custom("FoldersTutorialView", { 0, 0, 320, 568 });
    root->addSubview(tutorial);
    nib.outlet("tutorialView", tutorial);

    std::map<std::string, std::shared_ptr<View>> views { { "holder", holder }, { "create", create },
        { "tutorial", tutorial } };
    nib.constrain(root, "H:|[holder]|", views);
    nib.constrain(root, "H:|[create]|", views);
    // The holder fills the space between the 108-point bar and the 60-point button, so on a taller
    // screen only the holder grows. The bar, the top buttons and the flashes have no constraints
    // and keep their fixed frames.
    nib.constrain(root, "V:|-108-[holder][create(==60)]|", views);
    nib.constrain(root, "H:|[tutorial]|", views);
    nib.constrain(root, "V:|[tutorial]|", views);
}

void buildFoldersTutorialView(NibBuilder& nib)
{
    auto root = nib.topLevel(std::make_shared<View>(Rect { 0, 0, 320, 568 }));
    // The create hint is pinned to the bottom and is 180 high.
    auto create = nib.custom("CreateInvoiceHint", { 0, 388, 320, 180 });
    root->addSubview(create);
    nib.outlet("createInvoiceHint", create);
    auto swipe = nib.custom("UserSwipeHintsView", { 0, 200, 320, 120 });
    root->addSubview(swipe);
    nib.outlet("swipeHint", swipe);
    std::map<std::string, std::shared_ptr<View>> views { { "create", create }, { "swipe", swipe } };
    nib.constrain(root, "H:|[create]|", views);
    // Height 180 pinned to the bottom keeps the hint over the screen's lowest 180 points whatever
    // the screen height.
    nib.constrain(root, "V:[create(==180)]|", views);
    nib.constrain(root, "H:|[swipe]|", views);
    // The swipe hint sits 200 from the top and is 120 high, with no bottom constraint.
    nib.constrain(root, "V:|-200-[swipe(==120)]", views);
}

void buildCreateInvoiceHint(NibBuilder& nib)
{
    auto root = nib.topLevel(std::make_shared<View>(Rect { 0, 0, 320, 180 }));
    auto description = std::make_shared<Label>(Rect { 30, 30, 260, 50 });
    description->setText(std::string("Tap here to write your first invoice."));
    description->setTextAlignment(platform::ui::TextAlignment::Center);
    description->setNumberOfLines(2);
    description->setFont(appFont("OpenSans-SemiBold", 16));
    description->setTextColor(ColoursObjc::teal());
    root->addSubview(description);
    nib.outlet("tutorialDescription", description);
    // The ring's frame of y 120 to 180 inside the hint, which starts at 388, lands at 508 to 568.
    // That is exactly the new-invoice button's strip.
    auto ring = std::make_shared<ImageView>(Rect { 130, 120, 60, 60 });
    ring->setImage(platform::ui::Image::named("CreateInvoiceHintRing"));
    root->addSubview(ring);
    nib.outlet("buttonHint", ring);
}

void buildUserSwipeHintsView(NibBuilder& nib)
{
    auto root = nib.topLevel(std::make_shared<View>(Rect { 0, 0, 320, 120 }));
    auto hint = std::make_shared<View>(Rect { 0, 0, 320, 120 });
    root->addSubview(hint);
    nib.outlet("hintView", hint);
    // Left and right swipe icons sit 40 points from each side of the 320-wide hint (40 and 240 +
    // 40 = 280).
    auto left = std::make_shared<ImageView>(Rect { 40, 30, 40, 40 });
    left->setImage(platform::ui::Image::named("SwipeHintIconLeft"));
    hint->addSubview(left);
    nib.outlet("swipeIconLeft", left);
    auto right = std::make_shared<ImageView>(Rect { 240, 30, 40, 40 });
    right->setImage(platform::ui::Image::named("SwipeHintIconRight"));
    hint->addSubview(right);
    nib.outlet("swipeIconRight", right);
    // The indication label starts without text.
    auto text = std::make_shared<Label>(Rect { 20, 80, 280, 30 });
    text->setTextAlignment(platform::ui::TextAlignment::Center);
    text->setFont(appFont("OpenSans-SemiBold", 16));
    text->setTextColor(ColoursObjc::teal());
    hint->addSubview(text);
    nib.outlet("swipeIndicationText", text);
}

}

void registerFoldersViewNibs()
{
    // The once_flag is function-local, so registration happens only on the first call.
    static std::once_flag registered;
    std::call_once(registered, [] {
        // These three take only the fromNib factory of their class. FoldersView below instead
        // passes an empty first argument followed by a builder.
        NibRegistry::registerClass("FoldersTutorialView", XibViewObjcmb::fromNib<FoldersTutorialView>);
        NibRegistry::registerClass("CreateInvoiceHint", XibViewObjcmb::fromNib<CreateInvoiceHint>);
        NibRegistry::registerClass("UserSwipeHintsView", XibViewObjcmb::fromNib<UserSwipeHintsView>);
        NibRegistry::registerClass("FoldersView", {}, [] {
            // One empty weak delegate is shared by both cell providers, so cells made this way
            // have no delegate.
            std::weak_ptr<InvoiceTableCellDelegate> nobody;
            auto todo = FolderViewObjc::make(EmptyFolderSentViewObjc::make(),
                std::make_shared<SentInvoiceTableCellViewProviderObjc>(nobody),
                std::make_shared<api::TodoFilter>());
            auto done = FolderViewObjc::make(EmptyFolderDoneViewObjc::make(),
                std::make_shared<PaidInvoiceTableCellViewProviderObjc>(nobody),
                std::make_shared<api::DoneFilter>());
            // The freelancer wraps a freshly made, empty dictionary.
            return std::static_pointer_cast<View>(
                FoldersView::make(api::Freelancer(platform::foundation::Dictionary::make()), todo, done));
        });
        // The FoldersView and FoldersTutorialView layouts place views by class names that are
        // registered above in this same call.
        NibRegistry::registerNib("FoldersView", buildFoldersView);
        NibRegistry::registerNib("FoldersTutorialView", buildFoldersTutorialView);
        NibRegistry::registerNib("CreateInvoiceHint", buildCreateInvoiceHint);
        NibRegistry::registerNib("UserSwipeHintsView", buildUserSwipeHintsView);
    });
}

}
