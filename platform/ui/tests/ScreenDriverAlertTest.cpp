/*
 * Tests ScreenDriver's script commands against the fixture's sign-up screen: how a presented alert
 * is described, and how its actions are picked with "tap" or "alert". The tests also cover the
 * error a tap gets when its target can't be reached, and that alerts and image pickers take no
 * press while sliding on or off. Each refusal throws ScreenDriverError, with text saying what
 * stopped the press. "wait" lines advance time so that presentations and dismissals finish.
 */
#include "platform/ui/ScreenDriver.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Label.h"
#include "platform/ui/tests/ScreenDriverFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace platform::ui::test {
namespace {

using ::testing::HasSubstr;

// A screen presented over the whole phone (the one beneath stays on screen), named as the app names its
// screens.
class CoveringRegistrationScreen : public ViewController {
public:
    // The expected message for a tap behind this screen names it "the vat registration screen".
    std::string className() const override { return "VATRegistrationViewController"; }
};

// A dialog the app draws as a view over the screen.
class PaidDialogView : public View {
public:
    PaidDialogView()
        : View(Rect(0, 0, 320, 568))
    {
    }
    // A covering view is named by this class name in the driver's error, followed by the text of a
    // label it shows.
    std::string className() const override { return "PaidDialogView"; }
};

TEST_F(ScreenDriverTest, AlertCoversTheScreenAndItsActionsArePicked)
{
    // Tapping Delete presents the alert; waiting 0.3 lets it finish coming on.
    run("tap Delete\nwait 0.3\n");
    EXPECT_THAT(driver.screen(),
        HasSubstr(
            "presented (over full screen): AlertController \"Delete everything?\" [alert] actions: \"Go\" "
            "(cancel) \"Yes\" (destructive)\ntop: AlertController \"Delete everything?\"\n"));
    run("tap Go\nwait 0.3\n");
    // The screen has Go buttons of its own (see "several covered"). With the alert up, the tap
    // reaches only the alert's cancel action, which dismisses it without deleting.
    EXPECT_EQ(navigation->presentedViewController(), nullptr) << "only the alert's Go can be reached";
    EXPECT_FALSE(signUp->deleted);

    run("tap Delete\nwait 0.3\nalert Yes\nwait 0.3\n");
    EXPECT_TRUE(signUp->deleted);
    // With no alert on screen, "alert Yes" throws.
    EXPECT_THROW(driver.execute("alert Yes"), ScreenDriverError);
}

TEST_F(ScreenDriverTest, ATapThatCannotLandSaysWhatStopsIt)
{
    auto signUpButton
        = [this] { return std::dynamic_pointer_cast<Button>(signUp->view()->subviews().at(1)); };
    // Covers y from 90 to 250, over the Sign up button at y 100 and both Go buttons at y 200.
    auto cover = std::make_shared<View>(Rect(0, 90, 320, 160));
    // A dialog drawn over the screen as a view of its own, not a presented alert: over everything a dimmed
    // backdrop, which takes the touch, and a box in the middle with its title and its button.
    auto dialog = std::make_shared<PaidDialogView>();
    // The backdrop spans the whole dialog, so a touch anywhere lands on it first.
    auto backdrop = std::make_shared<View>(Rect(0, 0, 320, 568));
    dialog->addSubview(backdrop);
    auto box = std::make_shared<View>(Rect(30, 160, 260, 200));
    auto title = std::make_shared<Label>(Rect(15, 20, 230, 26));
    title->setText("Let's get paid!");
    auto answer = std::make_shared<Button>(ButtonType::System, Rect(15, 140, 230, 40));
    answer->setTitle("Yes, add info");
    box->addSubview(title);
    box->addSubview(answer);
    backdrop->addSubview(box);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
        std::string line;
        std::string message;
    };
    // Each case puts a blocker in place, expects its message as a substring, then removes the
    // blocker so the next case starts from a reachable screen.
    const Case cases[] = {
        { "disabled", [&] { signUpButton()->setEnabled(false); }, [&] { signUpButton()->setEnabled(true); },
            "tap Sign up",
            "\"Sign up\" cannot be tapped, disabled:\n  Button (20, 100, 280, 44) \"Sign up\"" },
        { "covered", [&] { signUp->view()->addSubview(cover); }, [&] { cover->removeFromSuperview(); },
            "tap Sign up", "\"Sign up\" cannot be tapped, covered by View (0, 90, 320, 160):" },
        { "several covered", [&] { signUp->view()->addSubview(cover); },
            [&] { cover->removeFromSuperview(); }, "tap Go",
            "\"Go\" cannot be tapped:\n  Button (20, 200, 130, 44) \"Go\": covered by View (0, 90, 320, "
            "160)\n"
            "  Button (170, 200, 130, 44) \"Go\": covered by View (0, 90, 320, 160)" },
        { "behind a dialog drawn over it", [&] { signUp->view()->addSubview(dialog); },
            [&] { dialog->removeFromSuperview(); }, "tap Sign up",
            "\"Sign up\" cannot be tapped, covered by PaidDialogView (0, 0, 320, 568) showing \"Let's get "
            "paid!\":" },
        { "a screen that takes no touches", [&] { signUp->view()->setUserInteractionEnabled(false); },
            [&] { signUp->view()->setUserInteractionEnabled(true); }, "tap Sign up",
            "\"Sign up\" cannot be tapped, taking no touches now: View (0, 0, 320, 568) has them turned "
            "off:" },
        { "behind a presented screen",
            [&] {
                auto covering = std::make_shared<CoveringRegistrationScreen>();
                covering->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
                signUp->presentViewController(covering, false);
                run("wait 0.3\n");
            },
            [&] {
                signUp->dismissViewController(false);
                run("wait 0.3\n");
            },
            "tap Sign up", "\"Sign up\" cannot be tapped, behind the vat registration screen:" },
        { "behind an alert", [&] { run("tap Delete\nwait 0.3\n"); }, [&] { run("alert Go\nwait 0.3\n"); },
            "tap Sign up",
            "\"Sign up\" cannot be tapped, behind the alert \"Delete everything?\": press one of its buttons "
            "first (alert <button>):" },
    };
    for (const auto& test : cases) {
        test.arrange();
        try {
            driver.execute(test.line);
            // Reaching this line means execute returned, so the tap was not refused.
            ADD_FAILURE() << test.name << ": the tap landed";
        } catch (const ScreenDriverError& error) {
            EXPECT_THAT(error.what(), HasSubstr(test.message)) << test.name;
        }
        test.undo();
    }
    // No case's tap reached Delete, and the alert case was dismissed with Go.
    EXPECT_FALSE(signUp->deleted);
}

TEST_F(ScreenDriverTest, AnAlertOrPickerStillSlidingOnOrOffTakesNoPress)
{
    // Returns the driver's error text, or an empty string when the line ran.
    auto errorOf = [this](const std::string& line) -> std::string {
        try {
            driver.execute(line);
        } catch (const ScreenDriverError& error) {
            return error.what();
        }
        return "";
    };
    // With no wait, the alert is still sliding on.
    driver.execute("tap Delete");
    EXPECT_EQ(errorOf("alert Yes"), "the alert is still coming on screen (wait for it first)");
    // Its buttons take no tap either (one taken would act, and leave the alert on screen).
    EXPECT_EQ(
        errorOf("tap Yes"), "the alert \"Delete everything?\" is still coming on screen (wait for it first)");
    EXPECT_FALSE(signUp->deleted);
    run("wait 0.3\nalert Yes\n");
    // After "alert Yes", the alert is leaving, so a second press is refused and only the first one
    // acts.
    EXPECT_EQ(errorOf("alert Go"), "the alert is going off screen");
    run("wait 0.3\n");
    EXPECT_EQ(navigation->presentedViewController(), nullptr) << "the alert that took the press went";
    EXPECT_TRUE(signUp->deleted);

    // Presented with animation, so the picker is still coming on until time is advanced.
    signUp->presentViewController(std::make_shared<ImagePickerController>(), true);
    for (const char* line : { "picker pick", "picker cancel" })
        EXPECT_EQ(errorOf(line), "the image picker is still coming on screen (wait for it first)") << line;
    run("wait 0.3\npicker cancel\nwait 0.3\n");
    EXPECT_EQ(navigation->presentedViewController(), nullptr) << "the picker went once it had come";
}

}
}
