/*
 * Checks the vertical transition animator in each of its three actions, using TransitionFixture's
 * `from` and `to` controllers, container, `run`, `advance` and `completed`. Each test compares the
 * model frame, which holds where a view ends, with its presentation frame, which holds where it is
 * drawn now, and then advances time to the 0.4 s completion.
 */
#include "Zorvik/ViewControllers/Transitions/Animations/VerticalViewControllerTransition.h"
#include "Zorvik/tests/TransitionFixture.h"
#include "platform/ui/Animation.h"

#include <gtest/gtest.h>

namespace zorvik::test {
namespace {

using platform::ui::Animation;
using platform::ui::Rect;
using VerticalAction = VerticalViewControllerTransitionAction;

using VerticalViewControllerTransitionTest = TransitionFixture;

TEST_F(VerticalViewControllerTransitionTest, RiseOverBringsTheIncomingViewUpOverTheStillOne)
{
    // This 100 by 100 frame is replaced: the incoming view ends at the full 320 by 568 screen.
    to->view()->setFrame({ 0, 0, 100, 100 });
    VerticalViewControllerTransition animator(VerticalAction::RiseOver);
    EXPECT_EQ(animator.transitionDuration(nullptr), 0.4);
    run(animator);

    auto toView = to->view();
    EXPECT_EQ(container->subviews().back(), toView);
    // It starts drawn one screen height below, at y 568, while its model frame is already its end
    // at the origin.
    EXPECT_EQ(Animation::presentationFrame(*toView), (Rect { 0, 568, 320, 568 }));
    EXPECT_EQ(toView->frame(), (Rect { 0, 0, 320, 568 }));
    EXPECT_EQ(from->view()->frame(), (Rect { 0, 0, 320, 568 }));
    EXPECT_FALSE(Animation::isAnimating(*from->view())) << "the covered screen does not move";

    // Not done 1 ms before 0.4 s; done at 0.4 s.
    advance(0.399);
    EXPECT_FALSE(completed);
    advance(0.001);
    EXPECT_EQ(completed, true);
}

TEST_F(VerticalViewControllerTransitionTest, DropAndRiseAwayMoveTheOutgoingViewOffAndUncoverTheIncomingOne)
{
    struct Case {
        VerticalAction action;
        double fromEndY;
    } cases[] = { { VerticalAction::DropAway, 568 }, { VerticalAction::RiseAway, -568 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.action));
        // SetUp runs again for each case so each action starts from fresh controllers, and
        // `completed` is cleared so the previous case's result cannot pass.
        SetUp();
        completed.reset();
        // Moved to the origin at once, keeping its 200 by 300 size, without animating.
        to->view()->setFrame({ -320, 40, 200, 300 });
        VerticalViewControllerTransition animator(c.action);
        run(animator);

        auto toView = to->view();
        auto fromView = from->view();
        EXPECT_EQ(container->subviews().front(), toView) << "the incoming view waits behind";
        EXPECT_EQ(toView->frame(), (Rect { 0, 0, 200, 300 })) << "at the origin, its size unchanged";
        EXPECT_FALSE(Animation::isAnimating(*toView));
        EXPECT_EQ(Animation::presentationFrame(*fromView), (Rect { 0, 0, 320, 568 }));
        // The outgoing view is still drawn at y 0 but ends at y 568 when dropping and at y -568
        // when rising.
        EXPECT_EQ(fromView->frame(), (Rect { 0, c.fromEndY, 320, 568 }));

        advance(0.4);
        EXPECT_EQ(completed, true);
        toView->removeFromSuperview();
    }
}

}
}
