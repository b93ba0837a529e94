/*
 * Builds the views of the app's shared nibs in code and registers them by name with NibRegistry,
 * along with the custom classes those nibs instantiate. Each builder makes a top-level view and
 * adds its subviews. It then names them as outlets and actions for the nib's owner and lays them
 * out with visual-format and anchor constraints. buildFrame makes the bar, scroll view and content
 * holder that TemplateView and ContentView share, and buildDialogPanel makes the dimmed cover that
 * both dialogs share. registerFrameNibs() must run before any of these names is loaded, and it
 * does its work once however often it is called.
 */
#include "Zorvik/Views/ContentView/FrameNibs.h"

#include "Zorvik/Views/DirectionalScrollView/DirectionalScrollView.h"
#include "Zorvik/Views/KeyboardScrollView/KeyboardScrollView.h"
#include "Zorvik/Views/LoadingView/LoadingView.h"
#include "Zorvik/Views/NavigationBar/NavigationBar.h"
#include "Zorvik/Views/Nibs/NibLayout.h"
#include "Zorvik/Views/OneButtonDialogView/OneButtonDialogView.h"
#include "Zorvik/Views/TwoButtonDialogView/TwoButtonDialogView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutAnchor.h"
#include "platform/ui/NibBuilder.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"

#include <memory>
#include <mutex>
#include <string>

namespace zorvik {

using platform::ui::Button;
using platform::ui::ButtonType;
using platform::ui::Color;
using platform::ui::ControlEvent;
using platform::ui::Font;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::NibBuilder;
using platform::ui::NibCoder;
using platform::ui::NibRegistry;
using platform::ui::Rect;
using platform::ui::Screen;
using platform::ui::TextAlignment;
using platform::ui::View;

namespace {

// The heights of the business header: without and with the logo area.
constexpr double kReadOnlyHeaderHeight = 50;
constexpr double kLogoAreaHeight = 110;

// Makes a label in a named font. The font must be found, because .value() on an empty optional
// throws std::bad_optional_access.
std::shared_ptr<Label> fontLabel(const std::string& fontName, double size, TextAlignment alignment)
{
    auto text = std::make_shared<Label>();
    text->setFont(Font::named(fontName, size).value());
    text->setTextAlignment(alignment);
    return text;
}

// The nib's connection of an outlet or action that only some owners of the nib declare: the business
// frame's logo area, which the code-made ContentView does without.
void outletIfDeclared(NibBuilder& nib, const std::string& name, const std::shared_ptr<View>& view)
{
    // Without an owner, or when the owner has no outlet of that name, the view is still built and
    // placed but left unconnected.
    if (nib.owner() && nib.owner()->hasOutlet(name))
        nib.outlet(name, view);
}

void buildNavigationBar(NibBuilder& nib)
{
    // The root spans the screen width and kBarHeight; the constraints at the end place every
    // child.
    auto root
        = nib.topLevel(std::make_shared<View>(Rect { 0, 0, Screen::main().bounds().width(), kBarHeight }));

    auto divider = std::make_shared<View>();
    root->addSubview(divider);
    nib.outlet("divider", divider);

    auto title = fontLabel("OpenSans-SemiBold", 17, TextAlignment::Center);
    title->setText(std::string());
    // A title too wide for the room between the buttons (the line-items editor's count and total on a small
    // phone) is drawn smaller rather than cut.
    title->setAdjustsFontSizeToFitWidth(true);
    title->setMinimumScaleFactor(0.5);
    root->addSubview(title);
    nib.outlet("title", title);

    // The back arrow replaces the template's look only when the image exists, and the button's
    // accessibility label becomes the image's name.
    auto negative = NavigationBar::standardNegativeButtonTemplate();
    if (auto back = platform::ui::Image::named("BtnTealLessThan")) {
        negative->setImage(back);
        negative->setAccessibilityLabel(back->name());
    }
    root->addSubview(negative);
    nib.outlet("negativeButton", negative);
    // The action names must match handlers on the nib's owner; a touch-up inside the button calls
    // negativePressed.
    nib.connectAction(*negative, ControlEvent::TouchUpInside, "negativePressed");

    auto positive = NavigationBar::standardPositiveButtonTemplate();
    root->addSubview(positive);
    nib.outlet("positiveButton", positive);
    nib.connectAction(*positive, ControlEvent::TouchUpInside, "positivePressed");

    auto spinner = std::make_shared<LoadingView>();
    spinner->setHidden(true);
    root->addSubview(spinner);
    nib.outlet("loadingView", spinner);

    platform::ui::VisualFormat::Views views { { "divider", divider }, { "title", title },
        { "negative", negative }, { "positive", positive }, { "spinner", spinner } };
    // The divider is a 1-point line along the bottom. The title is 40 tall and sits 5 points above
    // the divider, with 84 points left free on each side for the buttons. The 24-point spinner
    // sits 30 points from the right edge and 13 points above the divider.
    nib.constrain(root, "H:|[divider]|", views);
    nib.constrain(root, "V:[divider(==1)]|", views);
    nib.constrain(root, "H:|-84-[title]-84-|", views);
    nib.constrain(root, "V:[title(==40)]-5-[divider]", views);
    nib.constrain(root, NavigationBar::horizontalNegativeConstraint, { { "subview", negative } });
    nib.constrain(
        root, NavigationBar::verticalButtonConstraint, { { "subview", negative }, { "divider", divider } });
    nib.constrain(root, NavigationBar::horizontalPositiveConstraint, { { "subview", positive } });
    nib.constrain(
        root, NavigationBar::verticalButtonConstraint, { { "subview", positive }, { "divider", divider } });
    nib.constrain(root, "H:[spinner(==24)]-30-|", views);
    nib.constrain(root, "V:[spinner(==24)]-13-[divider]", views);
}

// The bar, the scroll view with its content holder, and the room of `headerHeight` points between them;
// returns the root and the bar.
std::pair<std::shared_ptr<View>, std::shared_ptr<View>> buildFrame(NibBuilder& nib, double headerHeight)
{
    // The root is full-screen and white. The scroll view is made through the registered
    // KeyboardScrollView class and the bar through NavigationBar, so both are those classes rather
    // than plain views.
    auto root = nib.topLevel(std::make_shared<View>(Screen::main().bounds()));
    root->setBackgroundColor(Color::white());

    auto scroll = nib.custom("KeyboardScrollView", Rect::zero());
    root->addSubview(scroll);
    nib.outlet("contentScrollView", scroll);

    auto holder = std::make_shared<View>();
    scroll->addSubview(holder);
    nib.outlet("contentHolder", holder);

    auto bar = nib.custom("NavigationBar", { 0, 0, Screen::main().bounds().width(), kBarHeight });
    root->addSubview(bar);
    nib.outlet("navigationBar", bar);

    platform::ui::VisualFormat::Views views { { "bar", bar }, { "scroll", scroll }, { "holder", holder } };
    platform::ui::VisualFormat::Metrics metrics { { "barHeight", kBarHeight }, { "header", headerHeight } };
    nib.constrain(root, "H:|[bar]|", views);
    nib.constrain(root, "H:|[scroll]|", views);
    // From top to bottom: the bar at its fixed height, a gap of headerHeight, then the scroll view
    // down to the bottom edge. A TemplateView passes 0, so its scroll view starts right under the
    // bar.
    nib.constrain(root, "V:|[bar(==barHeight)]-header-[scroll]|", views, metrics);
    nib.constrain(scroll, "H:|[holder]|", views);
    // The holder is pinned to all four edges of the scroll view, so it stands for the scrolled
    // content.
    nib.constrain(scroll, "V:|[holder]|", views);
    return { root, bar };
}

void buildTemplateView(NibBuilder& nib)
{
    buildFrame(nib, 0);
}

void buildContentView(NibBuilder& nib)
{
    bool small = Screen::main().isShort();
    // Short screens leave 50 points for the business-name strip and other screens leave 110 for
    // the logo area. For example, with 110 the scroll view starts 110 points below the bar.
    auto [root, bar] = buildFrame(nib, small ? kReadOnlyHeaderHeight : kLogoAreaHeight);
    double width = Screen::main().bounds().width();

    // The 50-point business-name strip and the 110-point logo area both sit right under the bar.
    // The logo area is added later, so it is drawn above the strip, and the outlets let the owner
    // choose what to show.
    auto readOnly = std::make_shared<View>(Rect { 0, kBarHeight, width, kReadOnlyHeaderHeight });
    readOnly->setBackgroundColor(Color::fromBytes(0, 188, 203));
    root->addSubview(readOnly);
    outletIfDeclared(nib, "readOnlyView", readOnly);
    auto name = fontLabel("OpenSans-SemiBold", 18, TextAlignment::Center);
    name->setTextColor(Color::white());
    readOnly->addSubview(name);
    // Unlike the logo-area views, businessNameLabel is connected with nib.outlet rather than
    // outletIfDeclared.
    nib.outlet("businessNameLabel", name);

    auto logoArea = std::make_shared<View>(Rect { 0, kBarHeight, width, kLogoAreaHeight });
    logoArea->setBackgroundColor(Color::fromBytes(0, 188, 203));
    root->addSubview(logoArea);
    outletIfDeclared(nib, "addLogoView", logoArea);

    auto grey = std::make_shared<View>();
    grey->setBackgroundColor(Color::fromBytes(240, 240, 240));
    logoArea->addSubview(grey);
    outletIfDeclared(nib, "greyBackground", grey);

    // The 90-point frame at (10, 10) leaves a 5-point border around the 80-point logo at (15, 15).
    // The add-logo prompt has the same frame as the logo and is added after it, so it is drawn
    // over it.
    auto logoFrame = std::make_shared<ImageView>(Rect { 10, 10, 90, 90 });
    logoFrame->setImage(platform::ui::Image::named("CompanyLogoFrame"));
    logoArea->addSubview(logoFrame);
    outletIfDeclared(nib, "companyLogoFrame", logoFrame);

    auto logo = std::make_shared<ImageView>(Rect { 15, 15, 80, 80 });
    logoArea->addSubview(logo);
    outletIfDeclared(nib, "imageView", logo);

    auto prompt = std::make_shared<ImageView>(Rect { 15, 15, 80, 80 });
    prompt->setImage(platform::ui::Image::named("AddLogo"));
    logoArea->addSubview(prompt);
    outletIfDeclared(nib, "addLogoImage", prompt);

    auto nameInLogoArea = fontLabel("OpenSans-SemiBold", 18, TextAlignment::Left);
    nameInLogoArea->setTextColor(Color::white());
    logoArea->addSubview(nameInLogoArea);
    outletIfDeclared(nib, "businessNameLabelForAddLogoView", nameInLogoArea);

    // This 40% black cover lies over the logo spot. Its 30-point spinner at (25, 25) is centred,
    // since (80 − 30) / 2 = 25, and both start hidden.
    auto spinnerArea = std::make_shared<View>(Rect { 15, 15, 80, 80 });
    spinnerArea->setBackgroundColor(Color::black().withAlpha(0.4));
    spinnerArea->setHidden(true);
    logoArea->addSubview(spinnerArea);
    outletIfDeclared(nib, "spinnerContainer", spinnerArea);
    auto spinner = std::make_shared<LoadingView>(Rect { 25, 25, 30, 30 });
    spinner->setHidden(true);
    spinnerArea->addSubview(spinner);
    outletIfDeclared(nib, "logoLoadingView", spinner);

    // The button fills the whole logo area, so a tap anywhere in it reaches
    // showPhotoPickerOptions. That action is connected only when the owner has it.
    auto addLogo = std::make_shared<Button>(ButtonType::Custom);
    addLogo->setAccessibilityLabel("Add logo");
    logoArea->addSubview(addLogo);
    outletIfDeclared(nib, "addLogoButton", addLogo);
    if (nib.owner() && nib.owner()->hasAction("showPhotoPickerOptions"))
        nib.connectAction(*addLogo, ControlEvent::TouchUpInside, "showPhotoPickerOptions");

    platform::ui::VisualFormat::Views views { { "bar", bar }, { "readOnly", readOnly },
        { "logoArea", logoArea }, { "name", name }, { "grey", grey }, { "nameInLogoArea", nameInLogoArea },
        { "addLogo", addLogo } };
    platform::ui::VisualFormat::Metrics metrics { { "readOnlyHeight", kReadOnlyHeaderHeight },
        { "logoHeight", kLogoAreaHeight } };
    nib.constrain(root, "H:|[readOnly]|", views);
    nib.constrain(root, "V:[bar][readOnly(==readOnlyHeight)]", views, metrics);
    nib.constrain(root, "H:|-15-[name]-15-|", views);
    nib.constrain(root, "V:|-10-[name]-10-|", views);
    nib.constrain(root, "H:|[logoArea]|", views);
    nib.constrain(root, "V:[bar][logoArea(==logoHeight)]", views, metrics);
    nib.constrain(logoArea, "H:|[grey]|", views);
    nib.constrain(logoArea, "V:|[grey]|", views);
    // The logo-area name starts 110 points in, 10 points past the logo frame's right edge at 100.
    // It sits 40 points down and is 30 points tall.
    nib.constrain(logoArea, "H:|-110-[nameInLogoArea]-15-|", views);
    nib.constrain(logoArea, "V:|-40-[nameInLogoArea(==30)]", views);
    nib.constrain(logoArea, "H:|[addLogo]|", views);
    nib.constrain(logoArea, "V:|[addLogo]|", views);
}

// A dimmed cover of the whole screen with a white panel across its middle; returns the root and the panel.
std::pair<std::shared_ptr<View>, std::shared_ptr<View>> buildDialogPanel(NibBuilder& nib, double panelHeight)
{
    auto root = nib.topLevel(std::make_shared<View>(Screen::main().bounds()));
    root->setBackgroundColor(Color::black().withAlpha(0.5));
    auto panel = std::make_shared<View>();
    panel->setBackgroundColor(Color::white());
    panel->setCornerRadius(6);
    root->addSubview(panel);
    // The panel keeps 30 points from each screen edge, is centred vertically and has the fixed
    // height passed in.
    nib.constrain(root, "H:|-30-[panel]-30-|", { { "panel", panel } });
    nib.constrain(root,
        { platform::ui::centerYAnchor(panel).constraintEqualTo(platform::ui::centerYAnchor(root)),
            platform::ui::heightAnchor(panel).constraintEqualToConstant(panelHeight) });
    return { root, panel };
}

void buildOneButtonDialogView(NibBuilder& nib)
{
    auto [root, panel] = buildDialogPanel(nib, 190);
    auto title = fontLabel("OpenSans-SemiBold", 18, TextAlignment::Center);
    panel->addSubview(title);
    nib.outlet("titleLabel", title);
    auto message = fontLabel("OpenSans-Light", 15, TextAlignment::Center);
    message->setNumberOfLines(0);
    panel->addSubview(message);
    nib.outlet("messageLabel", message);
    auto button = std::make_shared<Button>(ButtonType::System);
    panel->addSubview(button);
    nib.outlet("button", button);
    nib.connectAction(*button, ControlEvent::TouchUpInside, "buttonPressed");

    platform::ui::VisualFormat::Views views { { "title", title }, { "message", message },
        { "button", button } };
    nib.constrain(panel, "H:|-15-[title]-15-|", views);
    nib.constrain(panel, "H:|-15-[message]-15-|", views);
    nib.constrain(panel, "H:|-15-[button]-15-|", views);
    // The stack takes 15 + 26 + 8 + 80 + 8 + 40 = 177 points of the 190-point panel, leaving 13
    // points below the button.
    nib.constrain(panel, "V:|-15-[title(==26)]-8-[message(==80)]-8-[button(==40)]", views);
}

void buildTwoButtonDialogView(NibBuilder& nib)
{
    auto [root, panel] = buildDialogPanel(nib, 250);
    auto icon = std::make_shared<ImageView>();
    panel->addSubview(icon);
    nib.outlet("iconImageView", icon);
    auto title = fontLabel("OpenSans-SemiBold", 18, TextAlignment::Center);
    panel->addSubview(title);
    nib.outlet("alertTitleLabel", title);
    auto message = fontLabel("OpenSans-Light", 15, TextAlignment::Center);
    message->setNumberOfLines(0);
    panel->addSubview(message);
    nib.outlet("alertMessageLabel", message);
    auto negative = std::make_shared<Button>(ButtonType::System);
    panel->addSubview(negative);
    nib.outlet("alertNegativeButton", negative);
    nib.connectAction(*negative, ControlEvent::TouchUpInside, "negativeButtonPressed");
    auto positive = std::make_shared<Button>(ButtonType::System);
    panel->addSubview(positive);
    nib.outlet("alertPositiveButton", positive);
    nib.connectAction(*positive, ControlEvent::TouchUpInside, "positiveButtonPressed");

    platform::ui::VisualFormat::Views views { { "icon", icon }, { "title", title }, { "message", message },
        { "negative", negative }, { "positive", positive } };
    nib.constrain(panel,
        { platform::ui::centerXAnchor(icon).constraintEqualTo(platform::ui::centerXAnchor(panel)),
            platform::ui::widthAnchor(icon).constraintEqualToConstant(50) });
    nib.constrain(panel, "H:|-15-[title]-15-|", views);
    nib.constrain(panel, "H:|-15-[message]-15-|", views);
    // The two buttons split the width left after 15 + 10 + 15 points of margins and gap, half
    // each.
    nib.constrain(panel, "H:|-15-[negative]-10-[positive(==negative)]-15-|", views);
    // The left column runs 15 + 50 + 8 + 26 + 8 + 80 + 8 + 40 = 235. The positive button ends 15
    // points above the bottom of the 250-point panel, also at 235, so both buttons line up.
    nib.constrain(panel, "V:|-15-[icon(==50)]-8-[title(==26)]-8-[message(==80)]-8-[negative(==40)]", views);
    nib.constrain(panel, "V:[positive(==40)]-15-|", views);
}

}

void registerFrameNibs()
{
    // std::call_once registers everything a single time, even when called again or from several
    // threads at once.
    static std::once_flag registered;
    std::call_once(registered, [] {
        // NavigationBar is registered with NavigationBar::fromNib and with a lambda that makes one
        // in code titled "Title".
        NibRegistry::registerClass(
            "NavigationBar", NavigationBar::fromNib, [] { return NavigationBar::make("Title"); });
        NibRegistry::registerClass("KeyboardScrollView", framed<KeyboardScrollView>);
        NibRegistry::registerClass("DirectionalScrollView", framed<DirectionalScrollView>);
        NibRegistry::registerClass("OneButtonDialogView", XibViewObjcmb::fromNib<OneButtonDialogView>);
        NibRegistry::registerClass("TwoButtonDialogView", XibViewObjcmb::fromNib<TwoButtonDialogView>);

        NibRegistry::registerNib("NavigationBar", buildNavigationBar);
        // The only top-level view of PartialNavigationBar is an instance of the registered
        // NavigationBar class. Loading it therefore yields a NavigationBar, as the cast in
        // PartialFormView expects.
        NibRegistry::registerNib("PartialNavigationBar", [](NibBuilder& nib) {
            nib.topLevel(nib.custom<NavigationBar>(
                "NavigationBar", { 0, 0, Screen::main().bounds().width(), kBarHeight }));
        });
        NibRegistry::registerNib("TemplateView", buildTemplateView);
        NibRegistry::registerNib("ContentView", buildContentView);
        NibRegistry::registerNib("OneButtonDialogView", buildOneButtonDialogView);
        NibRegistry::registerNib("TwoButtonDialogView", buildTwoButtonDialogView);
    });
}

}
