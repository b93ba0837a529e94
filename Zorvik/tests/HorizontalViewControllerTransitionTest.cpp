/*
 * Checks the horizontal slide transition on the fixture's virtual clock. For each direction, the
 * incoming view is placed on top and starts one container width to one side, and the outgoing view
 * ends one width to the other side, over 0.4 seconds. A slide whose incoming view is animated
 * again part-way still reports success.
 */
#include "Zorvik/ViewControllers/Transitions/Animations/HorizontalViewControllerTransition.h"
#include "Zorvik/tests/TransitionFixture.h"
#include "platform/ui/Animation.h"

#include <gtest/gtest.h>

namespace zorvik::test {
namespace {

using platform::ui::Animation;
using platform::ui::Rect;
using HorizontalAction = HorizontalViewControllerTransitionAction;

using HorizontalViewControllerTransitionTest = TransitionFixture;

TEST_F(
    HorizontalViewControllerTransitionTest, BothViewsSlideOneScreenWidthAndTheChangeCompletesAfter04Seconds)
{
    struct Case {
        HorizontalAction action;
        double toStartX;
        double fromEndX;
    } cases[] = { { HorizontalAction::SlideInFromRight, 320, -320 },
        { HorizontalAction::SlideInFromLeft, -320, 320 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.action));
        SetUp();
        completed.reset();
        to->view()->setFrame({ 0, 30, 100, 100 });
        HorizontalViewControllerTransition animator(c.action);
        EXPECT_EQ(animator.transitionDuration(nullptr), 0.4);
        run(animator);

        auto toView = to->view();
        auto fromView = from->view();
        EXPECT_EQ(container->subviews().back(), toView) << "the incoming view is on top";
        // Presentation frames show where the slide starts, while frame() already holds the end.
        // For SlideInFromRight the incoming view keeps its y of 30, takes the 320 by 568 size, and
        // goes from x 320 to 0.
        EXPECT_EQ(Animation::presentationFrame(*toView), (Rect { c.toStartX, 30, 320, 568 }));
        EXPECT_EQ(Animation::presentationFrame(*fromView), (Rect { 0, 0, 320, 568 }));
        EXPECT_EQ(toView->frame(), (Rect { 0, 30, 320, 568 }));
        EXPECT_EQ(fromView->frame(), (Rect { c.fromEndX, 0, 320, 568 }));

        advance(0.2);
        // At 0.2 of 0.4 seconds the x must be exactly half the start, e.g. 160 for a start of 320.
        EXPECT_DOUBLE_EQ(Animation::presentationFrame(*toView).x(), c.toStartX / 2) << "half way";
        EXPECT_FALSE(completed);
        advance(0.199);
        EXPECT_FALSE(completed);
        // Completion comes only when the whole 0.4 seconds have passed, not at 0.399.
        advance(0.001);
        EXPECT_EQ(completed, true);
        toView->removeFromSuperview();
    }
}

TEST_F(HorizontalViewControllerTransitionTest, AnInterruptedSlideStillCompletesWithSuccess)
{
    HorizontalViewControllerTransition animator(HorizontalAction::SlideInFromRight);
    auto context = run(animator);
    auto toView = to->view();
    // Animating the incoming view's frame again starts a new animation on it, and draining the
    // main queue lets the transition's completion run.
    Animation::animate(0.1, [toView] { toView->setFrame({ 0, 0, 10, 10 }); });
    platform::foundation::mainQueue().runUntilIdle();

    EXPECT_EQ(completed, true);
    EXPECT_FALSE(context->transitionWasCancelled());
}

}
}
