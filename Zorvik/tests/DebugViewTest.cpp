/*
 * Checks that a DebugView hands every hit test to the view given to setNext, whether or not the
 * point lies inside its own frame, holds that view weakly, and logs the points of a touch as a
 * single line.
 */
#include "Zorvik/Views/UIView/DebugView.h"

#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zorvik::test {
namespace {

TEST(DebugViewTest, HandsEveryHitToTheNextViewAndLogsTouches)
{
    auto debug = std::make_shared<DebugView>(platform::ui::Rect { 0, 0, 100, 100 });
    auto next = std::make_shared<platform::ui::View>(platform::ui::Rect { 500, 500, 10, 10 });
    debug->setNext(next);
    // The second point lies outside both frames, yet the next view is still returned.
    for (auto point : { platform::ui::Point { 5, 5 }, platform::ui::Point { -40, 900 } })
        EXPECT_EQ(debug->hitTest(point), next) << "inside or not";
    // The test held the only other reference, so the weak reference expires here.
    next.reset();
    EXPECT_EQ(debug->hitTest({ 5, 5 }), nullptr) << "the next view is held weakly";

    std::vector<std::string> lines;
    // The capture lambda holds `lines` by reference, so capture is cleared again before the vector
    // leaves scope.
    platform::foundation::Log::setCapture([&](const std::string& line) { lines.push_back(line); });
    debug->touchesBegan({ { 1, 2 }, { 3.5, 4 } });
    platform::foundation::Log::setCapture({});
    EXPECT_EQ(lines, std::vector<std::string> { "{((1, 2), (3.5, 4))}" });
}

}
}
