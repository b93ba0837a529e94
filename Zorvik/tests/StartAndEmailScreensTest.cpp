/*
 * Checks the start screen's carousel of four pages and the two email screens that its "Sign up"
 * and "Log in" buttons lead to. Each test shows a StartSignupViewController through the
 * OnboardingTest fixture, then drives it with taps, typing and waits, and reads the views back.
 * The fixture's two accessors reach into the navigation stack for these views, and `dotPictures`
 * reads the image name of each carousel dot. The carousel's current page is only checked after the
 * view is told that scrolling came to rest, or after a drag.
 */
#include "Zorvik/Controls/EmailTextField.h"
#include "Zorvik/ViewControllers/EnterEmailViewController.h"
#include "Zorvik/ViewControllers/PinViewController/LoginWithPinViewController.h"
#include "Zorvik/ViewControllers/StartSignupViewController.h"
#include "Zorvik/Views/EnterEmailView/EnterEmailView.h"
#include "Zorvik/Views/NavigationBar/NavigationBar.h"
#include "Zorvik/Views/PinView/PinView.h"
#include "Zorvik/Views/StartSignupView/CarouselPageControl.h"
#include "Zorvik/Views/StartSignupView/StartSignupView.h"
#include "Zorvik/tests/AnimatorDescription.h"
#include "Zorvik/tests/OnboardingFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zorvik::test {
namespace {

using ScreenNames = std::vector<std::string>;

class StartAndEmailScreensTest : public OnboardingTest {
protected:
    std::shared_ptr<StartSignupView> startView() const
    {
        // The start screen is the first controller of the navigation stack, so this still finds it
        // once other screens are pushed on top; the cast gives null if that view is of another
        // class.
        return std::dynamic_pointer_cast<StartSignupView>(navigation->viewControllers().front()->view());
    }

    std::shared_ptr<EnterEmailView> emailView() const
    {
        // Null whenever the top screen's view is not an EnterEmailView, for example once the PIN
        // screen is pushed.
        return std::dynamic_pointer_cast<EnterEmailView>(top()->view());
    }

    /// The picture names of the carousel's dots, in order.
    std::vector<std::string> dotPictures() const
    {
        std::vector<std::string> names;
        // One name per subview of the page control, in subview order; `imageViewForSubview` hands
        // back the dot's single image view, as the test at 191 shows.
        for (const auto& dot : startView()->pageControl()->subviews())
            names.push_back(CarouselPageControl::imageViewForSubview(*dot)->image()->name());
        return names;
    }
};

TEST_F(StartAndEmailScreensTest, TheCarouselMarksThePageWhoseLeftEdgeIsNearestWhenItComesToRest)
{
    show(std::make_shared<StartSignupViewController>());
    auto view = startView();
    EXPECT_EQ(view->bgImageView()->image()->name(), "BackgroundOffCentreBubble");
    EXPECT_EQ(dotPictures(),
        (std::vector<std::string> {
            "CarouselIconActive", "CarouselIconInactive", "CarouselIconInactive", "CarouselIconInactive" }));
    std::vector<std::string> pages;
    for (const auto& page : view->scrollView()->subviews()) {
        // Pages sit side by side, so page i starts at i times the carousel's width: 0, w, 2w, 3w.
        EXPECT_EQ(page->frame().origin.x, double(pages.size()) * view->scrollView()->frame().width());
        EXPECT_EQ(page->frame().size, view->scrollView()->frame().size) << "each page fills the carousel";
        pages.push_back(page->className());
    }
    const std::vector<std::string> pageClasses { "CarouselViewOne", "CarouselViewTwo", "CarouselViewThree",
        "CarouselViewFour" };
    EXPECT_EQ(pages, pageClasses);
    EXPECT_EQ(view->pageControl()->pageIndicatorTintColor(), platform::ui::Color::clear());
    for (const auto& dot : view->pageControl()->subviews())
        EXPECT_EQ(CarouselPageControl::imageViewForSubview(*dot)->frame(), (platform::ui::Rect { 0, 0, 7, 7 }))
            << "each picture fills its dot";

    // Each case pairs a resting offset with the page expected to be marked. 0.5 w goes to page 1,
    // 1.49 w stays on page 1 and 1.5 w reaches page 2, so an offset exactly half-way goes to the
    // later page.
    double w = view->scrollView()->frame().width();
    struct Case {
        double offset;
        int page;
    };
    for (auto [offset, page] :
        { Case { 0, 0 }, Case { 0.5 * w, 1 }, Case { 1.49 * w, 1 }, Case { 1.5 * w, 2 } }) {
        view->scrollView()->setContentOffset({ offset, 0 });
        // The page is only worked out here; setting the offset alone leaves it as it was, as 137
        // and 138 check.
        view->didEndDecelerating(*view->scrollView());
        EXPECT_EQ(view->pageControl()->currentPage(), page) << offset / w;
    }
    // The last case left page 2 current, so the third dot shows the active picture.
    EXPECT_EQ(dotPictures(),
        (std::vector<std::string> {
            "CarouselIconInactive", "CarouselIconInactive", "CarouselIconActive", "CarouselIconInactive" }));

    view->scrollView()->setContentOffset({ 0, 0 });
    EXPECT_EQ(view->pageControl()->currentPage(), 2) << "scrolling alone changes nothing";
    // From offset 0 and page 2, a drag of one width leftwards ends on page 1, so a drag also
    // updates the page without a separate call.
    EXPECT_TRUE(view->scrollView()->drag({ -w, 0 }));
    EXPECT_EQ(view->pageControl()->currentPage(), 1) << "a drag to the next page comes to rest there";
}

// The labels below `view`, depth first, back to front.
void collectLabels(const platform::ui::View& view, std::vector<std::shared_ptr<platform::ui::Label>>& labels)
{
    // Walks the whole tree of subviews; a label is added before any labels inside it, so the first
    // label found is the first page's title.
    for (const auto& subview : view.subviews()) {
        if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(subview))
            labels.push_back(label);
        collectLabels(*subview, labels);
    }
}

TEST_F(StartAndEmailScreensTest, EveryTitleAndTextOfTheCarouselReadsWholeOnEveryPhone)
{
    struct Case {
        platform::ui::Size screen;
        bool firstTitleShrinks;
    };
    // The first title is drawn smaller on the narrow phones, no smaller than the text below it, and keeps
    // its size where it fits.
    for (auto [screen, firstTitleShrinks] :
        { Case { platform::ui::Screen::size320x480, true }, Case { platform::ui::Screen::size320x568, true },
            Case { platform::ui::Screen::size375x667, false },
            Case { platform::ui::Screen::size414x736, false } }) {
        SCOPED_TRACE(platform::ui::toString(screen));
        useScreen(screen);
        show(std::make_shared<StartSignupViewController>());
        std::vector<std::shared_ptr<platform::ui::Label>> labels;
        collectLabels(*startView()->scrollView(), labels);
        // Relies on collectLabels' order, which puts the first title at `labels.front()` for the
        // size check at 181.
        ASSERT_EQ(labels.size(), 8u) << "a title and a text on each of the four pages";

        std::vector<std::string> texts;
        std::vector<std::string> cut;
        for (const auto& label : labels) {
            // A label with no text counts as an empty string, so it can never match the expected
            // text.
            texts.push_back(label->text().value_or(""));
            // Only cut labels are kept, with the text actually drawn, so a failure prints what was
            // shown instead of the full text.
            if (label->isTextCut())
                cut.push_back(label->drawnText());
        }
        EXPECT_THAT(texts, testing::Contains("Invoices in pounds, in a minute"));
        EXPECT_THAT(cut, testing::IsEmpty());
        // On the two 320-point-wide screens the title is drawn below 20 points but at no less than
        // 15. On the 375 and 414 widths it stays at exactly 20.
        double firstTitleSize = labels.front()->drawnFont().pointSize();
        if (firstTitleShrinks) {
            EXPECT_LT(firstTitleSize, 20);
            EXPECT_GE(firstTitleSize, 15);
        } else {
            EXPECT_EQ(firstTitleSize, 20);
        }
    }
}

TEST_F(StartAndEmailScreensTest, ATallScreenHasItsOwnBackgroundAndADotGetsOneImageViewOnce)
{
    // A 667-point-tall screen picks the background whose name ends in "-667" over the default
    // "BackgroundOffCentreBubble".
    useScreen({ 375, 667 });
    show(std::make_shared<StartSignupViewController>());
    EXPECT_EQ(startView()->bgImageView()->image()->name(), "BackgroundOffCentreBubble-667");

    // The dot's frame starts at (3, 4), but the image view made for it starts at (0, 0) with the
    // dot's size of 7 by 8, so it covers the dot in the dot's own coordinates.
    auto dot = std::make_shared<platform::ui::View>(platform::ui::Rect { 3, 4, 7, 8 });
    auto made = CarouselPageControl::imageViewForSubview(*dot);
    EXPECT_EQ(made->frame(), (platform::ui::Rect { 0, 0, 7, 8 }));
    // A second call gives back the same image view and adds no second subview.
    EXPECT_EQ(CarouselPageControl::imageViewForSubview(*dot), made);
    EXPECT_EQ(dot->subviews().size(), 1u);
}

TEST_F(StartAndEmailScreensTest, TheStartScreenFadesToEachRoadsEmailScreenAndOpensTheTerms)
{
    setenv("ZORVIK_SITE_URL", "http://127.0.0.1:9/site/", 1);
    show(std::make_shared<StartSignupViewController>());
    EXPECT_EQ(top()->preferredStatusBarStyle(), platform::ui::StatusBarStyle::LightContent);
    driver.tap("Terms and conditions");
    unsetenv("ZORVIK_SITE_URL");
    EXPECT_EQ(platform::ui::Application::shared().openedURLs(),
        std::vector<std::string> { "http://127.0.0.1:9/site/terms" });

    struct Road {
        const char* button;
        const char* screen;
        const char* greeting;
    };
    for (auto road : { Road { "Sign up", "SignUpWithEmailViewController", "Nice to meet you!" },
             Road { "Log in", "LoginWithEmailViewController", "Welcome back!" } }) {
        driver.tap(road.button);
        EXPECT_TRUE(navigation->isInTransition());
        // Still fading at 0.39 s and finished at 0.41 s, which brackets a 0.4 s fade.
        driver.wait(0.39);
        EXPECT_TRUE(navigation->isInTransition()) << "a fade of 0.4 s";
        driver.wait(0.02);
        EXPECT_EQ(stack(), (ScreenNames { "StartSignupViewController", road.screen }));
        EXPECT_EQ(emailView()->message(), road.greeting);
        // Tapping "BtnTealLessThan" takes the email screen off the stack; after 0.41 s only the
        // start screen is left, ready for the next road.
        driver.tap("BtnTealLessThan");
        driver.wait(0.41);
        EXPECT_EQ(stack(), ScreenNames { "StartSignupViewController" });
    }
}

TEST_F(StartAndEmailScreensTest, NextFollowsEveryEditAndSendsTheTrimmedAddress)
{
    show(std::make_shared<StartSignupViewController>());
    driver.tap("Log in");
    settle();
    auto view = emailView();
    EXPECT_EQ(platform::ui::Keyboard::shared().isVisible(), true) << "the keyboard is up at once";
    EXPECT_FALSE(view->nextButton()->isEnabled());

    std::vector<bool> enabled;
    // Sixteen characters typed one by one: index 0 is the space, 4 the "@", 11 the dot, and 12 to
    // 15 "test".
    for (char key : std::string(" ann@zorvik.test")) {
        driver.type(std::string(1, key));
        enabled.push_back(view->nextButton()->isEnabled());
    }
    std::vector<bool> expected(16, false);
    // Next turns on at index 13, when two letters follow the dot ("te"), and stays on for "s" and
    // "t".
    expected[13] = expected[14] = expected[15] = true;
    EXPECT_EQ(enabled, expected) << "enabled from the second letter after the dot";
    // A second "@" turns Next off again; deleting it turns Next back on.
    driver.type("@");
    EXPECT_FALSE(view->nextButton()->isEnabled());
    driver.deleteBackward();
    EXPECT_TRUE(view->nextButton()->isEnabled());

    driver.tap("Next");
    settle();
    auto pin = top<LoginWithPinViewController>();
    ASSERT_TRUE(pin);
    // The address is sent without the leading space, while the field keeps it, as 267 checks after
    // going back.
    EXPECT_EQ(pin->username(), "ann@zorvik.test") << "without the space typed first";
    // The PIN screen's navigation bar shows its negative button here; contrast 560, where the PIN
    // log-in at launch has no way back.
    EXPECT_FALSE(
        std::dynamic_pointer_cast<PinView>(pin->view())->navigationBar()->negativeButton()->isHidden());

    // Going back returns to the same email view, with its text, the keyboard focus and the enabled
    // Next button kept.
    driver.tap("BtnTealLessThan");
    settle();
    EXPECT_EQ(top()->className(), "LoginWithEmailViewController");
    EXPECT_EQ(view->emailTextField()->text(), " ann@zorvik.test");
    EXPECT_TRUE(view->emailTextField()->isFirstResponder()) << "the keyboard is up again on return";
    EXPECT_TRUE(view->nextButton()->isEnabled());
}

}
}
