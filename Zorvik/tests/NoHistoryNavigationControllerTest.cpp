/*
 * Tests NoHistoryNavigationController. A screen pushed with pushNoHistoryViewController sits on
 * top like any screen until the next push, and that push removes it so the new screen takes its
 * place. Going back therefore skips it. RecordingDelegate wraps the app's animation delegate and
 * logs every change it is asked about, so tests can check that the screen beneath a dropped one
 * becomes the covered screen. SetUp installs the delegate and makes the navigation controller the
 * window's root before any push. settle() runs the main queue forward one second so transitions
 * can finish.
 */
#include "Zorvik/ViewControllers/NoHistoryNavigationController.h"
#include "Zorvik/ViewControllers/CreateInvoiceViewController.h"
#include "Zorvik/ViewControllers/FoldersViewController/FoldersViewControllerObjc.h"
#include "Zorvik/ViewControllers/PinViewController/ConfirmPinViewController.h"
#include "Zorvik/ViewControllers/PinViewController/CreatePinViewController.h"
#include "Zorvik/ViewControllers/Transitions/NavigationControllerAnimationDelegate.h"
#include "Zorvik/Views/Nibs/Nibs.h"
#include "Zorvik/tests/AnimatorDescription.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/Window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zorvik::test {
namespace {

using platform::ui::NavigationController;
using platform::ui::NavigationOperation;
using platform::ui::ViewController;
using ScreenRef = std::shared_ptr<ViewController>;

/// A plain screen with a name, which records its appearances.
class Named : public ViewController {
public:
    explicit Named(std::string name)
        : m_name(std::move(name))
    {
    }
    // Reports the given name as its class name, so stack() and the delegate's log read "Root", "A"
    // and so on.
    std::string className() const override { return m_name; }
    void viewDidAppear(bool) override { ++appearances; }

    std::string m_name;
    int appearances { 0 };
};

/// The app's animation delegate, recording each change it is asked about and what the screens chose.
class RecordingDelegate : public NavigationControllerAnimationDelegate {
public:
    std::shared_ptr<platform::ui::TransitionAnimator> animationController(NavigationController& navigation,
        NavigationOperation operation, const ScreenRef& from, const ScreenRef& to) override
    {
        // The app's delegate chooses the animator, which is returned unchanged, so transitions run
        // as in the app. Each entry reads like "push Root -> B: platform".
        auto animator
            = NavigationControllerAnimationDelegate::animationController(navigation, operation, from, to);
        asked.push_back((operation == NavigationOperation::Push ? "push " : "pop ") + from->className()
            + " -> " + to->className() + ": " + describeAnimator(animator));
        return animator;
    }

    std::vector<std::string> asked;
};

class NoHistoryNavigationControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        registerNibs();
        navigation->setDelegate(delegate);
        // Making the navigation controller the window's root gives the screens' views a place in a
        // window, which the superview checks rely on.
        ViewController::setRootViewController(*window, navigation);
    }

    static ScreenRef named(const std::string& name) { return std::make_shared<Named>(name); }

    std::vector<std::string> stack() const
    {
        std::vector<std::string> names;
        for (const auto& controller : navigation->viewControllers())
            names.push_back(controller->className());
        return names;
    }

    /// Lets any running transition finish.
    static void settle() { platform::foundation::mainQueue().advance(1); }

    std::shared_ptr<platform::ui::Window> window = std::make_shared<platform::ui::Window>();
    std::shared_ptr<NoHistoryNavigationController> navigation
        = std::make_shared<NoHistoryNavigationController>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(NoHistoryNavigationControllerTest, APushOntoAnEmptyStackIsAPlainPush)
{
    auto root = named("Root");
    // On an empty stack there is nothing beneath to drop, so Root's view goes straight into the
    // navigation view.
    navigation->pushViewController(root, true);
    settle();
    EXPECT_THAT(stack(), testing::ElementsAre("Root"));
    EXPECT_EQ(root->view()->superview(), navigation->view());
}

TEST_F(NoHistoryNavigationControllerTest, TheScreenPushedOverANoHistoryScreenTakesItsPlace)
{
    auto root = named("Root");
    navigation->pushViewController(root, false);
    auto a = named("A");
    navigation->pushNoHistoryViewController(a, true);
    settle();
    EXPECT_THAT(stack(), testing::ElementsAre("Root", "A")) << "on top it is an ordinary screen";
    EXPECT_TRUE(navigation->isNoHistory(a));

    // Pushing B removes A and puts B in its place, and A's view leaves the hierarchy.
    navigation->pushViewController(named("B"), true);
    settle();
    EXPECT_THAT(stack(), testing::ElementsAre("Root", "B"));
    EXPECT_EQ(a->view()->superview(), nullptr);
    // Only the two animated pushes are logged, and the unanimated push of Root asked nothing.
    EXPECT_THAT(delegate->asked, testing::ElementsAre("push Root -> A: platform", "push Root -> B: platform"))
        << "the screen under the dropped one is the covered screen of the push";

    // Because A is already gone, the pop lands on Root.
    navigation->popViewController(true);
    settle();
    EXPECT_THAT(stack(), testing::ElementsAre("Root")) << "going back skips the no-history screen";
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(NoHistoryNavigationControllerTest, EachNoHistoryScreenLeavesWhenTheNextIsPushed)
{
    navigation->pushViewController(named("Root"), false);
    navigation->pushNoHistoryViewController(named("A1"), false);
    // Each no-history screen pushed over another replaces it, so the stack stays two deep.
    navigation->pushNoHistoryViewController(named("A2"), false);
    EXPECT_THAT(stack(), testing::ElementsAre("Root", "A2"));
    navigation->pushNoHistoryViewController(named("A3"), false);
    EXPECT_THAT(stack(), testing::ElementsAre("Root", "A3"));
    navigation->pushViewController(named("C"), false);
    EXPECT_THAT(stack(), testing::ElementsAre("Root", "C"));
    navigation->pushViewController(named("D"), false);
    EXPECT_THAT(stack(), testing::ElementsAre("Root", "C", "D")) << "an ordinary screen stays";
}

TEST_F(NoHistoryNavigationControllerTest, PushesAskedForDuringATransitionFollowTheRuleWhenApplied)
{
    navigation->pushViewController(named("Root"), false);
    navigation->pushViewController(named("X"), true);
    // These three pushes are asked for while earlier animated pushes are still running. The four
    // settles, one for each animated push, let them all finish before the stack is read.
    navigation->pushNoHistoryViewController(named("A"), true);
    navigation->pushViewController(named("B"), true);
    navigation->pushViewController(named("C"), true);
    settle();
    settle();
    settle();
    settle();
    EXPECT_THAT(stack(), testing::ElementsAre("Root", "X", "B", "C"))
        << "only the no-history screen leaves, once the screen after it is pushed";
}

TEST_F(NoHistoryNavigationControllerTest, PopsAndReplacementsNeverLookAtNoHistoryScreens)
{
    auto root = named("Root");
    auto a = named("A");
    navigation->pushViewController(root, false);
    navigation->pushNoHistoryViewController(a, false);
    // A no-history screen on top is popped like any other screen.
    navigation->popViewController(false);
    EXPECT_THAT(stack(), testing::ElementsAre("Root")) << "popped like any screen";

    navigation->setViewControllers({ root, a }, false);
    EXPECT_THAT(stack(), testing::ElementsAre("Root", "A"));
    navigation->pushViewController(named("B"), false);
    navigation->pushViewController(named("C"), false);
    // Popping to the root leaves only Root, wherever the no-history screen had been.
    navigation->popToRootViewController(false);
    EXPECT_THAT(stack(), testing::ElementsAre("Root"));

    navigation->setViewControllers({ a, named("E") }, false);
    // A is at the bottom and E on top, so pushing F over E leaves A in place.
    navigation->pushViewController(named("F"), false);
    EXPECT_THAT(stack(), testing::ElementsAre("A", "E", "F")) << "only a no-history top screen leaves";
}

TEST_F(NoHistoryNavigationControllerTest, ThePinFlowChoosesItsAnimationsFromTheScreenUnderTheConfirmScreen)
{
    auto folders = std::make_shared<FoldersViewControllerObjc>();
    navigation->pushViewController(folders, false);
    // Pushing and popping the create-invoice screen logs its RiseOver and DropAway animations.
    navigation->pushViewController(std::make_shared<CreateInvoiceViewController>(
                                       api::Freelancer(platform::foundation::Dictionary::make())),
        true);
    settle();
    navigation->popViewController(true);
    settle();

    auto create = std::make_shared<CreatePinViewController>("a@b.com");
    navigation->pushViewController(create, true);
    settle();
    // The confirm screen is pushed without animation, so the delegate is not asked. The animated
    // Register push then removes it, and the delegate sees the PIN creation screen as the covered
    // screen, which yields Instant.
    navigation->pushNoHistoryViewController(
        std::make_shared<ConfirmPinViewController>("a@b.com", "1234"), false);
    navigation->pushViewController(named("Register"), true);
    settle();

    EXPECT_THAT(
        stack(), testing::ElementsAre("FoldersViewControllerObjc", "CreatePinViewController", "Register"));
    EXPECT_THAT(delegate->asked,
        testing::ElementsAre("push FoldersViewControllerObjc -> CreateInvoiceViewController: RiseOver",
            "pop CreateInvoiceViewController -> FoldersViewControllerObjc: DropAway",
            "push FoldersViewControllerObjc -> CreatePinViewController: SlideInFromRight",
            "push CreatePinViewController -> Register: Instant"));
    // After the confirm screen is removed, Register's view sits directly in the navigation view.
    EXPECT_EQ(navigation->topViewController()->view()->superview(), navigation->view());
}

}
}
