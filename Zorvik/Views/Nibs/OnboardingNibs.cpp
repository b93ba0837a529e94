/*
 * Builds the onboarding screens in code and registers them as nibs: the email entry screen in a
 * tall and a short variant, the start screen with its four-page carousel and buttons, one nib per
 * carousel page, the welcome screen and a web view with a hidden spinner. Each builder sizes
 * itself from the main screen's bounds and wires its outlets and actions by name. The registry
 * entries are made once, and each carousel page name serves as both a class name and a nib name.
 */
#include "Zorvik/Views/Nibs/OnboardingNibs.h"

#include "Zorvik/Controls/EmailTextField.h"
#include "Zorvik/Views/EnterEmailView/EnterEmailView.h"
#include "Zorvik/Views/LoadingView/LoadingView.h"
#include "Zorvik/Views/Nibs/NibLayout.h"
#include "Zorvik/Views/Nibs/NibText.h"
#include "Zorvik/Views/StartSignupView/CarouselPageControl.h"
#include "Zorvik/Views/StartSignupView/CarouselViews.h"
#include "Zorvik/Views/StartSignupView/StartSignupView.h"
#include "Zorvik/Views/WelcomeView/WelcomeView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibBuilder.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>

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
using platform::ui::Screen;
using platform::ui::TextAlignment;
using platform::ui::View;

namespace {

// A white-titled button, its title greyed while disabled.
std::shared_ptr<Button> whiteTextButton(Rect frame, const std::string& title, double size = 18)
{
    // The button is titled white, and its disabled title is a light grey, so a disabled button is
    // visibly dimmed.
    auto button = std::make_shared<Button>(ButtonType::Custom, frame);
    button->setTitle(title);
    button->setTitleColor(Color::white());
    button->setTitleColor(Color::fromBytes(199, 199, 205), ControlState::Disabled);
    button->setFont(Font::named("OpenSans-SemiBold", size).value());
    return button;
}

void buildEnterEmailView(NibBuilder& nib, bool small)
{
    auto bounds = Screen::main().bounds();
    double width = bounds.width();
    auto root = nib.topLevel(std::make_shared<View>(bounds));

    auto bar = nib.custom("NavigationBar", { 0, 0, width, kBarHeight });
    root->addSubview(bar);
    nib.outlet("navigationBar", bar);

    // The small variant uses a shorter prompt view and a tighter gap. In the tall layout the field
    // starts at 64 + 130 + 20 = 214 and the button ends at 312; in the small one, at 158 and 256.
    double promptHeight = small ? 90 : 130;
    auto prompt = nib.custom(
        small ? "LogoAndPromptView4" : "LogoAndPromptView", { 0, kBarHeight, width, promptHeight });
    root->addSubview(prompt);
    nib.outlet("prompt", prompt);

    // Everything stays above the keyboard, which covers the bottom 216 points.
    double fieldTop = kBarHeight + promptHeight + (small ? 4 : 20);
    auto field = nib.custom<EmailTextField>("EmailTextField", { 20, fieldTop, width - 40, 44 });
    field->setPlaceholder(std::string(EnterEmailView::kPlaceholder));
    field->setTextColor(Color::white());
    field->setFont(Font::named("OpenSans-Regular", 18).value());
    root->addSubview(field);
    nib.outlet("emailTextField", field);

    auto next = whiteTextButton({ width / 2 - 60, fieldTop + 54, 120, 44 }, EnterEmailView::kNextTitle);
    // The next button starts disabled and is wired to emailEntered.
    next->setEnabled(false);
    root->addSubview(next);
    nib.outlet("nextButton", next);
    nib.connectAction(*next, ControlEvent::TouchUpInside, "emailEntered");
}

// The carousel's pages: the class (and nib) of each, its title and its text.
struct CarouselPage {
    // This name is registered both as the page's view class and as the nib that lays it out.
    const char* name;
    const char* title;
    const char* text;
};
constexpr std::array<CarouselPage, 4> kCarouselPages { {
    { "CarouselViewOne", "Invoices in pounds, in a minute",
        "Write an invoice on your phone and send it straight away." },
    { "CarouselViewTwo", "Know what is paid",
        "Your invoices wait in To-Do until they are paid, then move to Done." },
    { "CarouselViewThree", "Never miss a late payer",
        "A reminder comes before an invoice falls due, and late ones show in red." },
    { "CarouselViewFour", "Made for sole traders",
        "Your business details, VAT and bank account on every invoice." },
} };

constexpr double kCarouselTitleSize = 20;
constexpr double kCarouselTextSize = 15;

// One page of the carousel, as wide as the screen and as high as the carousel.
void buildCarouselPage(NibBuilder& nib, const CarouselPage& page)
{
    auto bounds = Screen::main().bounds();
    double width = bounds.width();
    // The height of 220 less than the screen matches the carousel in buildStartSignupView, so each
    // page fills exactly one page of the scroll view.
    double height = bounds.height() - 220;
    auto root = nib.topLevel(std::make_shared<View>(Rect { 0, 0, width, height }));
    auto title = whiteLabel({ 20, height / 2 - 40, width - 40, 30 }, kCarouselTitleSize, "OpenSans-SemiBold");
    title->setText(std::string(page.title));
    // A title too wide for a 320-point phone is drawn smaller rather than cut, never smaller than the text.
    title->setAdjustsFontSizeToFitWidth(true);
    // The ratio 15 / 20 = 0.75 lets the title shrink until it is no smaller than the 15-point
    // text.
    title->setMinimumScaleFactor(kCarouselTextSize / kCarouselTitleSize);
    root->addSubview(title);
    auto text = whiteLabel({ 20, height / 2, width - 40, 50 }, kCarouselTextSize);
    // Two lines allow the longer sentences to wrap within the 50-point label.
    text->setNumberOfLines(2);
    text->setText(std::string(page.text));
    root->addSubview(text);
}

void buildStartSignupView(NibBuilder& nib)
{
    auto bounds = Screen::main().bounds();
    double width = bounds.width();
    double height = bounds.height();
    auto root = nib.topLevel(std::make_shared<View>(bounds));

    auto background = std::make_shared<ImageView>(bounds);
    root->addSubview(background);
    nib.outlet("bgImageView", background);

    double carouselHeight = height - 220;
    auto carousel = std::make_shared<platform::ui::ScrollView>(Rect { 0, 40, width, carouselHeight });
    carousel->setPagingEnabled(true);
    // The content is four screens wide, and with paging on, each swipe lands on one page.
    carousel->setContentSize({ width * double(kCarouselPages.size()), carouselHeight });
    for (std::size_t index = 0; index < kCarouselPages.size(); ++index)
        carousel->addSubview(
            nib.custom(kCarouselPages[index].name, { width * double(index), 0, width, carouselHeight }));
    root->addSubview(carousel);
    nib.outlet("scrollView", carousel);

    // The dots sit directly under the carousel, at the screen height minus 180, and end 13 points
    // above the buttons.
    auto dots = nib.custom<CarouselPageControl>("CarouselPageControl", { 0, 40 + carouselHeight, width, 37 });
    dots->setNumberOfPages(int(kCarouselPages.size()));
    root->addSubview(dots);
    nib.outlet("pageControl", dots);

    // The two buttons split the width with 20-point side margins and a 20-point gap. On a
    // 320-point screen each is 130 wide, starting at x 20 and x 170.
    auto signUp = whiteTextButton({ 20, height - 130, width / 2 - 30, 44 }, StartSignupView::kSignUpTitle);
    signUp->setBackgroundColor(Color::fromBytes(0, 188, 203));
    root->addSubview(signUp);
    nib.connectAction(*signUp, ControlEvent::TouchUpInside, "userWantsToSignUp");

    auto logIn
        = whiteTextButton({ width / 2 + 10, height - 130, width / 2 - 30, 44 }, StartSignupView::kLogInTitle);
    root->addSubview(logIn);
    nib.connectAction(*logIn, ControlEvent::TouchUpInside, "userWantsToLogin");

    // The terms link uses a 13-point title on a full-width row near the bottom.
    auto terms = whiteTextButton({ 20, height - 60, width - 40, 30 }, StartSignupView::kTermsTitle, 13);
    root->addSubview(terms);
    nib.connectAction(*terms, ControlEvent::TouchUpInside, "userWantsToSeeTerms");
}

void buildWelcomeView(NibBuilder& nib)
{
    auto bounds = Screen::main().bounds();
    double width = bounds.width();
    auto root = nib.topLevel(std::make_shared<View>(bounds));
    // The title and text are placed around the vertical middle, and the button sits 120 points
    // above the bottom.
    auto title = whiteLabel({ 20, bounds.height() / 2 - 80, width - 40, 40 }, 26, "OpenSans-SemiBold");
    title->setText(std::string("Welcome to Zorvik!"));
    root->addSubview(title);
    auto text = whiteLabel({ 20, bounds.height() / 2 - 30, width - 40, 50 }, 15);
    text->setNumberOfLines(2);
    text->setText(std::string("Your account is ready. Write your first invoice."));
    root->addSubview(text);
    auto start
        = whiteTextButton({ width / 2 - 80, bounds.height() - 120, 160, 44 }, WelcomeView::kGetStartedTitle);
    start->setBackgroundColor(Color::fromBytes(0, 188, 203));
    root->addSubview(start);
    nib.connectAction(*start, ControlEvent::TouchUpInside, "getStarted");
}

void buildWebView(NibBuilder& nib)
{
    auto bounds = Screen::main().bounds();
    auto root = nib.topLevel(std::make_shared<View>(bounds));
    root->setBackgroundColor(Color::white());

    // The web view starts 20 points down, leaving the status bar area on white.
    auto web = std::make_shared<platform::ui::WebView>(Rect { 0, 20, bounds.width(), bounds.height() - 20 });
    root->addSubview(web);
    nib.outlet("webView", web);

    // The container covers the whole screen with translucent white and starts hidden. It holds a
    // 30-point spinner centred on the screen.
    auto container = std::make_shared<View>(bounds);
    container->setBackgroundColor(Color::white().withAlpha(0.6));
    container->setHidden(true);
    root->addSubview(container);
    nib.outlet("spinnerContainer", container);

    auto spinner
        = std::make_shared<LoadingView>(Rect { bounds.width() / 2 - 15, bounds.height() / 2 - 15, 30, 30 });
    spinner->setHidden(true);
    container->addSubview(spinner);
    nib.outlet("loadingView", spinner);
}

}

void registerOnboardingNibs()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        NibRegistry::registerClass("CarouselPageControl", CarouselPageControl::fromNib);
        NibRegistry::registerClass("CarouselViewOne", XibViewObjcmb::fromNib<CarouselViewOne>);
        NibRegistry::registerClass("CarouselViewTwo", XibViewObjcmb::fromNib<CarouselViewTwo>);
        NibRegistry::registerClass("CarouselViewThree", XibViewObjcmb::fromNib<CarouselViewThree>);
        NibRegistry::registerClass("CarouselViewFour", XibViewObjcmb::fromNib<CarouselViewFour>);
        // These two classes are registered with no nib decoder, only a factory.
        NibRegistry::registerClass("EnterEmailView", {}, [] { return EnterEmailView::make(); });
        NibRegistry::registerClass("StartSignupView", {}, [] { return StartSignupView::make(); });
        NibRegistry::registerClass("WelcomeView", XibViewObjcmb::fromNib<WelcomeView>);

        NibRegistry::registerNib("EnterEmailView", [](NibBuilder& nib) { buildEnterEmailView(nib, false); });
        // The "4" name selects the short layout.
        NibRegistry::registerNib("EnterEmailView4", [](NibBuilder& nib) { buildEnterEmailView(nib, true); });
        NibRegistry::registerNib("StartSignupView", buildStartSignupView);
        // Each lambda holds a reference to its array element. That reference stays valid because
        // kCarouselPages has static storage.
        for (const auto& page : kCarouselPages)
            NibRegistry::registerNib(page.name, [&page](NibBuilder& nib) { buildCarouselPage(nib, page); });
        NibRegistry::registerNib("WelcomeView", buildWelcomeView);
        NibRegistry::registerNib("WebView", buildWebView);
    });
}

}
