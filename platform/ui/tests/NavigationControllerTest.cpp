/*
 * Tests NavigationController's pushes, pops and stack replacement, with a delegate that records
 * what it is asked and can hand back a TimedAnimator. Time is driven on the main queue's clock
 * through the fixture's advance. The fixture roots the navigation controller in the window with A
 * as its only screen and then empties the journal, so each test starts from a shown one-screen
 * stack. The tests fix when a transition ends, the order of appearance and delegate callbacks, how
 * changes asked for during a transition wait and then replay through a subclass's override, how a
 * cancelled transition restores the stack, and what misuse throws.
 */
#include "platform/ui/NavigationController.h"

#include "platform/foundation/MainQueue.h"
#include "platform/ui/TransitionAnimator.h"
#include "platform/ui/TransitionContext.h"
#include "platform/ui/View.h"
#include "platform/ui/tests/ControllerFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace platform::ui::test {
namespace {

using ::testing::ElementsAre;

/// Adds the incoming view and completes after its duration on the main queue's clock, with `completes`.
class TimedAnimator : public TransitionAnimator {
public:
    TimedAnimator(double duration, bool completes)
        : m_duration(duration)
        , m_completes(completes)
    {
    }

    double transitionDuration(const TransitionContext*) const override { return m_duration; }

    void animateTransition(const std::shared_ptr<TransitionContext>& context) override
    {
        // The animator itself puts the incoming view in the container; nothing moves over time,
        // and only the completion is delayed by the duration.
        context->containerView()->addSubview(context->view(TransitionContext::Key::To));
        bool completes = m_completes;
        // The lambda captures the context and a copy of the flag, not `this`, so the scheduled
        // completion does not depend on the animator still existing.
        foundation::mainQueue().after(
            context->duration(), [context, completes] { context->completeTransition(completes); });
    }

private:
    double m_duration;
    bool m_completes;
};

/// Records what it is asked and told, and answers with a timed animator when given one.
class RecordingNavigationDelegate : public NavigationControllerDelegate {
public:
    explicit RecordingNavigationDelegate(Journal journal)
        : m_journal(std::move(journal))
    {
    }

    std::shared_ptr<TransitionAnimator> animationController(NavigationController&,
        NavigationOperation operation, const std::shared_ptr<ViewController>& from,
        const std::shared_ptr<ViewController>& to) override
    {
        // Recorded as "<operation> <from>><to>"; the tests show a push as 1 and a pop as 2, so a
        // push from A to B reads "1 A>B".
        asked.push_back(std::to_string(int(operation)) + " " + from->title() + ">" + to->title());
        // When this is null, the controller runs its standard slide instead (see
        // StandardSlideRunsWhenTheDelegateAnswersNone).
        return animator;
    }

    void willShow(NavigationController&, ViewController& controller, bool) override
    {
        m_journal->push_back("willShow " + controller.title());
    }

    void didShow(NavigationController&, ViewController& controller, bool) override
    {
        m_journal->push_back("didShow " + controller.title());
    }

    std::shared_ptr<TransitionAnimator> animator;
    std::vector<std::string> asked;

private:
    Journal m_journal;
};

class NavigationControllerTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        navigation->setDelegate(delegate);
        // The initial set and the rooting both produce callbacks, which takeJournal then discards.
        navigation->setViewControllers({ a }, false);
        ViewController::setRootViewController(*window, navigation);
        takeJournal();
    }

    std::shared_ptr<NavigationController> navigation { std::make_shared<NavigationController>() };
    // The delegate shares the fixture's journal, so its willShow and didShow lines interleave with
    // the screens' own appearance callbacks.
    std::shared_ptr<RecordingNavigationDelegate> delegate { std::make_shared<RecordingNavigationDelegate>(
        journal) };
    std::shared_ptr<RecordingController> a { controller("A") };
    std::shared_ptr<RecordingController> b { controller("B") };
    std::shared_ptr<RecordingController> c { controller("C") };
};

TEST_F(NavigationControllerTest, DelegateAnimatorFinishesPushAndPopOnlyAfterItsDuration)
{
    delegate->animator = std::make_shared<TimedAnimator>(0.4, true);

    navigation->pushViewController(b, true);
    // The stack and the top change at once, before the transition ends.
    EXPECT_EQ(navigation->topViewController(), b);
    ASSERT_TRUE(navigation->isInTransition());
    EXPECT_DOUBLE_EQ(navigation->transitionContext()->duration(), 0.4);
    // At 0.39 of 0.4, A's view is still in place and B is still appearing; the further 0.01
    // reaches the scheduled completion.
    advance(0.39);
    EXPECT_TRUE(navigation->isInTransition());
    EXPECT_EQ(a->view()->superview(), navigation->view());
    EXPECT_EQ(b->appearanceState(), AppearanceState::Appearing);
    advance(0.01);
    EXPECT_FALSE(navigation->isInTransition());
    EXPECT_EQ(a->view()->superview(), nullptr);
    EXPECT_EQ(b->appearanceState(), AppearanceState::Appeared);
    EXPECT_EQ(b->navigationController(), navigation);

    std::weak_ptr<ViewController> popped = b;
    EXPECT_EQ(navigation->popViewController(true), b);
    // Once the test's own reference is dropped, B stays alive exactly until the 0.4 transition
    // ends.
    b.reset();
    EXPECT_EQ(navigation->topViewController(), a);
    advance(0.3);
    EXPECT_FALSE(popped.expired()) << "the popped screen lives until its transition finishes";
    advance(0.1);
    EXPECT_TRUE(popped.expired());
    EXPECT_EQ(a->view()->superview(), navigation->view());
    EXPECT_THAT(delegate->asked, ElementsAre("1 A>B", "2 B>A"));
}

TEST_F(NavigationControllerTest, StandardSlideRunsWhenTheDelegateAnswersNone)
{
    navigation->pushViewController(b, true);
    // With no animator from the delegate, the slide lasts defaultTransitionDuration, and at its
    // end B's view fills the navigation view's bounds.
    advance(NavigationController::defaultTransitionDuration - 0.01);
    EXPECT_TRUE(navigation->isInTransition());
    advance(0.01);
    EXPECT_FALSE(navigation->isInTransition());
    EXPECT_EQ(b->view()->frame(), navigation->view()->bounds());
    EXPECT_THAT(delegate->asked, ElementsAre("1 A>B"));
}

TEST_F(NavigationControllerTest, ReplacingTheStackCountsAsPushWhenTheNewTopIsNewElsePop)
{
    struct Case {
        std::vector<std::shared_ptr<ViewController>> before;
        std::vector<std::shared_ptr<ViewController>> after;
        std::string asked;
    };
    // The operation follows the new top: it is a push when that screen was not in the old stack,
    // and a pop otherwise. So {a, b} to {b, a, c} is "1 B>C", since C is new. {a, b, c} to {b} is
    // "2 C>B", since B was already there even though its position changed.
    std::vector<Case> cases = {
        { { a }, { a, b }, "1 A>B" },
        { { a, b }, { a }, "2 B>A" },
        { { a, b }, { c }, "1 B>C" },
        { { a, b }, { b, a, c }, "1 B>C" },
        { { a, b, c }, { b }, "2 C>B" },
    };
    for (auto& test : cases) {
        // Each case starts from an unanimated set; clearing the record then leaves only the
        // animated replacement's question.
        navigation->setViewControllers(test.before, false);
        delegate->asked.clear();
        navigation->setViewControllers(test.after, true);
        EXPECT_EQ(navigation->viewControllers(), test.after);
        // One second outlasts the standard slide, so each case has finished before the next one
        // begins.
        advance(1);
        EXPECT_THAT(delegate->asked, ElementsAre(test.asked));
        EXPECT_EQ(test.after.back()->view()->superview(), navigation->view());
    }
}

TEST_F(NavigationControllerTest, AppearanceCallbacksComeInThePlatformsOrder)
{
    navigation->pushViewController(b, true);
    advance(1);
    // "moving" marks a screen being added to the navigation controller. The delegate's willShow
    // and didShow each follow the incoming screen's own matching callback.
    EXPECT_THAT(takeJournal(),
        ElementsAre("B didLoad", "A willDisappear", "B willAppear moving", "willShow B", "A didDisappear",
            "B didAppear moving", "didShow B"));

    // An unanimated pop completes with no time advanced, in the same order, with "leaving" marking
    // the screen removed.
    navigation->popViewController(false);
    EXPECT_THAT(takeJournal(),
        ElementsAre("B willDisappear leaving", "A willAppear", "willShow A", "B didDisappear leaving",
            "A didAppear", "didShow A"));
}

TEST_F(NavigationControllerTest, ChangesAskedForDuringATransitionWaitForIt)
{
    delegate->animator = std::make_shared<TimedAnimator>(0.5, true);
    navigation->pushViewController(b, true);
    // This push waits behind the one still running; the stack does not change yet.
    navigation->pushViewController(c, true);
    // The pop waits as well. What it will take depends on the waiting push, so it returns null.
    EXPECT_EQ(navigation->popViewController(true), nullptr) << "a waiting pop cannot know what it pops";
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<ViewController>> { a, b }));

    // At 0.5 the first push ends and the waiting push of C starts; at 1.0 C's push ends and the
    // waiting pop starts; at 1.5 everything is done.
    advance(0.5);
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<ViewController>> { a, b, c }));
    EXPECT_TRUE(navigation->isInTransition());
    advance(0.5);
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<ViewController>> { a, b }));
    advance(0.5);
    EXPECT_FALSE(navigation->isInTransition());
    EXPECT_THAT(delegate->asked, ElementsAre("1 A>B", "1 B>C", "2 C>B"));
    EXPECT_EQ(b->appearanceState(), AppearanceState::Appeared);
    EXPECT_EQ(c->appearanceState(), AppearanceState::Disappeared);
}

/// Takes a screen pushed as passing off the stack when the next screen is pushed over it, deciding in its own
/// override of the push, as the app's stack with screens that leave no history does.
class PassingNavigationController : public NavigationController {
public:
    void pushPassing(const std::shared_ptr<ViewController>& controller, bool animated)
    {
        m_passing.push_back(controller);
        pushViewController(controller, animated);
    }

    void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) override
    {
        auto top = topViewController();
        // A push that waited for a transition is replayed through this override once that
        // transition ends, so the check runs when no transition is in progress. At that point the
        // passing screen can be the top.
        if (!isInTransition() && top
            && std::find(m_passing.begin(), m_passing.end(), top) != m_passing.end()) {
            auto controllers = viewControllers();
            controllers.pop_back();
            // The passing top is removed without animation, so the push that follows goes from the
            // screen beneath it.
            setViewControllers(std::move(controllers), false);
        }
        NavigationController::pushViewController(controller, animated);
    }

private:
    std::vector<std::shared_ptr<ViewController>> m_passing;
};

TEST_F(NavigationControllerTest, ChangesThatWaitForATransitionGoThroughTheSubclasssOverride)
{
    auto passing = std::make_shared<PassingNavigationController>();
    auto root = controller("Root");
    auto form = controller("Form");
    auto pin = controller("Pin");
    auto next = controller("Next");
    passing->setDelegate(delegate);
    passing->setViewControllers({ root }, false);
    ViewController::setRootViewController(*window, passing);
    delegate->animator = std::make_shared<TimedAnimator>(0.5, true);

    // Form's push is running, so Pin's push and Next's push both wait. At 0.5, Pin is pushed
    // without animation, so the delegate is not asked. Next's replayed push then finds Pin on top
    // and removes it before pushing. Pin ends with no parent.
    passing->pushViewController(form, true);
    passing->pushPassing(pin, false);
    passing->pushViewController(next, true);
    advance(0.5);
    EXPECT_EQ(passing->viewControllers(), (std::vector<std::shared_ptr<ViewController>> { root, form, next }))
        << "the waiting push of Next took the passing Pin off first";
    advance(0.5);
    EXPECT_FALSE(passing->isInTransition());
    EXPECT_THAT(delegate->asked, ElementsAre("1 Root>Form", "1 Form>Next"));
    EXPECT_EQ(pin->parent(), nullptr);
    EXPECT_EQ(next->view()->superview(), passing->view());
}

TEST_F(NavigationControllerTest, CancelledTransitionPutsTheStackBack)
{
    // The animator completes with false after 0.2, cancelling the push.
    delegate->animator = std::make_shared<TimedAnimator>(0.2, false);
    navigation->pushViewController(b, true);
    advance(0.2);
    // The cancelled push leaves A on screen and B fully detached, from the view hierarchy and from
    // its parent.
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<ViewController>> { a }));
    EXPECT_EQ(a->appearanceState(), AppearanceState::Appeared);
    EXPECT_EQ(b->appearanceState(), AppearanceState::Disappeared);
    EXPECT_EQ(b->view()->superview(), nullptr);
    EXPECT_EQ(b->parent(), nullptr);
}

TEST_F(NavigationControllerTest, PopsReturnWhatTheyTookAndRejectMisuse)
{
    navigation->setViewControllers({ a, b, c }, false);
    EXPECT_EQ(
        navigation->popToViewController(*b, false), (std::vector<std::shared_ptr<ViewController>> { c }));
    navigation->pushViewController(c, false);
    EXPECT_EQ(
        navigation->popToRootViewController(false), (std::vector<std::shared_ptr<ViewController>> { b, c }));
    // Popping the only screen returns null and leaves it in place.
    EXPECT_EQ(navigation->popViewController(false), nullptr) << "the root stays";

    auto stranger = controller("S");
    // Popping to a screen not on the stack throws std::logic_error. Pushing a screen already on
    // the stack, or setting a stack with duplicates, throws std::invalid_argument. Either way the
    // stack is left as it was.
    EXPECT_THROW(navigation->popToViewController(*stranger, false), std::logic_error);
    EXPECT_THROW(navigation->pushViewController(a, false), std::invalid_argument);
    EXPECT_THROW(navigation->setViewControllers({ b, b }, false), std::invalid_argument);
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<ViewController>> { a }));
}

TEST_F(NavigationControllerTest, OffScreenChangesSwapViewsWithoutCallbacksUntilShown)
{
    // Once the navigation controller is off the window, a push swaps views at once with no
    // transition, and only B's load is journalled. Its appearance callbacks come when the
    // controller is rooted again.
    ViewController::setRootViewController(*window, nullptr);
    takeJournal();
    navigation->pushViewController(b, true);
    EXPECT_FALSE(navigation->isInTransition());
    EXPECT_THAT(takeJournal(), ElementsAre("B didLoad"));
    ViewController::setRootViewController(*window, navigation);
    EXPECT_THAT(takeJournal(), ElementsAre("B willAppear", "B didAppear"));
}

}
}
