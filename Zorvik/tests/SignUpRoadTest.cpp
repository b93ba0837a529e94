/*
 * Tests the sign-up road from the start screen through making and confirming a PIN to the company
 * search, and the PIN log-in screen's header, through the OnboardingTest fixture's driver,
 * navigation stack and device checks. walkToCreatePin brings each test to the create-PIN screen,
 * pad reads the top screen's view as a PinView, and shownMessage reports what the pad's
 * information area shows at that moment. Tests check the stack after each step and that, once the
 * road is done or left, the typed digits are found neither on screen nor on the device.
 */
#include "Zorvik/Controllers/PinController/PinControllerProtocol.h"
#include "Zorvik/ViewControllers/CompanySummaryViewControllers/SignupWithCompanyViewController.h"
#include "Zorvik/ViewControllers/PinViewController/ConfirmPinViewController.h"
#include "Zorvik/ViewControllers/PinViewController/CreatePinViewController.h"
#include "Zorvik/ViewControllers/PinViewController/LoginWithPinViewController.h"
#include "Zorvik/ViewControllers/SearchCompaniesViewControllers/RegisterCompanyViewController.h"
#include "Zorvik/ViewControllers/StartSignupViewController.h"
#include "Zorvik/Views/NavigationBar/NavigationBar.h"
#include "Zorvik/Views/PinView/FailedPinAttemptView.h"
#include "Zorvik/Views/PinView/LogoAndPromptView.h"
#include "Zorvik/Views/PinView/PinDotView.h"
#include "Zorvik/Views/PinView/PinView.h"
#include "Zorvik/tests/OnboardingFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace zorvik::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Stack = std::vector<std::string>;

/// The sign-up road walked from the start screen to the PIN screens.
class SignUpRoadTest : public OnboardingTest {
protected:
    /// Start → "Sign up" → the address → Next: the create-PIN screen.
    void walkToCreatePin()
    {
        show(std::make_shared<StartSignupViewController>());
        driver.tap("Sign up");
        settle();
        driver.type("new@zorvik.test");
        driver.tap("Next");
        settle();
    }

    // Null when the top screen's view is no PinView; callers dereference it at once, so it is only
    // used while a PIN screen is on top.
    std::shared_ptr<PinView> pad() const { return std::dynamic_pointer_cast<PinView>(top()->view()); }

    /// The picture and text of what the pad's information area shows on top.
    std::string shownMessage() const
    {
        // The error view wins only while it is attached to a superview, so a detached one left
        // from an earlier mismatch is ignored; "(none)" comes back when the information view is no
        // FailedPinAttemptView. A mismatch, for example, reads "IconWarning Make sure both pins
        // match".
        auto error = pad()->errorView();
        if (error && error->superview())
            return error->image()->name() + " " + error->text();
        auto information = std::dynamic_pointer_cast<FailedPinAttemptView>(pad()->informationView());
        return information ? information->image()->name() + " " + information->text() : "(none)";
    }
};

TEST_F(SignUpRoadTest, AMatchedPinOpensTheCompanySearchAndBackLandsOnAnEmptyCreateScreen)
{
    walkToCreatePin();
    EXPECT_EQ(stack(),
        (Stack { "StartSignupViewController", "SignUpWithEmailViewController", "CreatePinViewController" }));
    EXPECT_EQ(shownMessage(), "IconLock Create a pincode to secure your data.");
    EXPECT_FALSE(pad()->navigationBar()->negativeButton()->isHidden());

    // No settle() here: the confirm screen must already be on top and the navigation idle right
    // after the fourth digit.
    typePin("2468");
    EXPECT_EQ(top()->className(), "ConfirmPinViewController") << "pushed without animation";
    EXPECT_FALSE(navigation->isInTransition());
    // Index 2 is the create-PIN screen, still below the confirm screen, whose pad must have been
    // cleared of the first PIN.
    auto created = navigation->viewControllers()[2];
    EXPECT_EQ(std::dynamic_pointer_cast<PinView>(created->view())->pin().digits(), "") << "emptied first";
    EXPECT_EQ(shownMessage(), "IconLock Confirm your secure pincode.");

    typePin("2468");
    settle();
    EXPECT_EQ(stack(),
        (Stack { "StartSignupViewController", "SignUpWithEmailViewController", "CreatePinViewController",
            "RegisterCompanyViewController" }))
        << "the confirm screen left the stack";
    auto search = top<RegisterCompanyViewController>();
    EXPECT_EQ(search->username(), "new@zorvik.test");
    EXPECT_EQ(search->pin(), "2468");
    // The search screen holds the PIN, yet its digits must appear nowhere in the driver's screen
    // text.
    EXPECT_THAT(driver.screen(), Not(HasSubstr("2468"))) << "the PIN never shows";

    driver.tap("BtnLessThanWhite");
    settle();
    EXPECT_EQ(top()->className(), "CreatePinViewController");
    EXPECT_EQ(std::dynamic_pointer_cast<PinView>(top()->view())->pinDots()->dotCount(), 0);
    // Two backs from create-PIN: first to the email screen, then to the start screen, which is
    // left alone on the stack.
    driver.tap("BtnTealLessThan");
    settle();
    driver.tap("BtnTealLessThan");
    settle();
    EXPECT_EQ(stack(), Stack { "StartSignupViewController" });
    EXPECT_THAT(everythingOnTheDevice(), Not(HasSubstr("2468")));
}

TEST_F(SignUpRoadTest, OnceSignedUpNoScreenHoldsThePin)
{
    walkToCreatePin();
    typePin("2468");
    typePin("2468");
    settle();
    auto search = top<RegisterCompanyViewController>();
    ASSERT_TRUE(search);
    // Typing a name and tapping "done" must put a SignupWithCompanyViewController on top; the
    // ASSERT stops the test before a null screen is used.
    driver.type("Acme Widgets");
    driver.tap("done");
    settle();
    auto confirm = top<SignupWithCompanyViewController>();
    ASSERT_TRUE(confirm) << driver.screen();
    EXPECT_EQ(confirm->credentials()->get("password"), "2468") << "until the account is made";

    driver.tap("Confirm");
    ASSERT_TRUE(waitUntil([&] { return top()->className() == "WelcomeViewController"; })) << driver.screen();

    // After the welcome screen both copies of the PIN are gone while the email stays in the
    // credentials.
    EXPECT_EQ(search->pin(), "");
    EXPECT_FALSE(confirm->credentials()->contains("password"));
    EXPECT_EQ(confirm->credentials()->get("email"), "new@zorvik.test");
    EXPECT_EQ(stack(),
        (Stack { "StartSignupViewController", "SignUpWithEmailViewController", "CreatePinViewController",
            "RegisterCompanyViewController", "ConfirmBusinessViewController", "WelcomeViewController" }));
    EXPECT_THAT(everythingOnTheDevice(), Not(HasSubstr("2468")));
}

TEST_F(SignUpRoadTest, AMismatchSaysSoAndTheNextMatchingPinGoesOn)
{
    walkToCreatePin();
    typePin("1111");
    // 1111 then 2222 stays on the confirm screen with the warning and no dots; a third entry of
    // 1111, matching the first, then goes on to the search.
    typePin("2222");
    EXPECT_EQ(top()->className(), "ConfirmPinViewController");
    EXPECT_EQ(shownMessage(), "IconWarning Make sure both pins match");
    EXPECT_EQ(pad()->pinDots()->dotCount(), 0);

    typePin("1111");
    settle();
    EXPECT_EQ(top()->className(), "RegisterCompanyViewController");
}

TEST_F(SignUpRoadTest, BackFromTheConfirmScreenForgetsTheFirstPin)
{
    walkToCreatePin();
    typePin("1111");
    driver.tap("BtnTealLessThan");
    settle();
    EXPECT_EQ(top()->className(), "CreatePinViewController");
    // The first PIN 1111 is dropped by going back, so the search screen gets the 3333 typed
    // afterwards.
    typePin("3333");
    typePin("3333");
    settle();
    EXPECT_EQ(top<RegisterCompanyViewController>()->pin(), "3333");
}

TEST_F(SignUpRoadTest, ThePinLogInScreenShowsTheShortHeaderOnlyOnAShortScreen)
{
    // Two screen sizes times two back flags give four screens; only the 480-point-high one uses
    // LogoAndPromptView4, and the negative button is hidden exactly when back is false.
    for (auto size : { platform::ui::Screen::size320x480, platform::ui::Screen::size320x568 }) {
        useScreen(size);
        for (bool back : { false, true }) {
            show(std::make_shared<LoginWithPinViewController>("ann@zorvik.test", back));
            auto header = pad()->informationView();
            EXPECT_EQ(header->className(), size.height == 480 ? "LogoAndPromptView4" : "LogoAndPromptView");
            EXPECT_EQ(
                std::dynamic_pointer_cast<LogoAndPromptView>(header)->prompt()->text(), "Enter your pin.");
            EXPECT_EQ(pad()->navigationBar()->negativeButton()->isHidden(), !back);
            EXPECT_EQ(top()->preferredStatusBarStyle(), platform::ui::StatusBarStyle::LightContent);
        }
    }
}

TEST_F(SignUpRoadTest, APinScreenOffTheAppStackIsAProgrammingError)
{
    // A plain NavigationController in place of the fixture's navigation: loading the create-PIN
    // screen's view there must throw std::logic_error.
    auto plain = std::make_shared<platform::ui::NavigationController>();
    plain->setViewControllers({ std::make_shared<CreatePinViewController>("a@b.com") }, false);
    EXPECT_THROW(plain->topViewController()->view(), std::logic_error);
}

}
}
