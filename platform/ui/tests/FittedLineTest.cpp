/*
 * Runs one set of cases on both Label and TextField to show they draw a single line the same way:
 * a text too wide first shrinks towards the minimum scale factor, if shrinking is allowed, then is
 * cut with "…". The font used for drawing changes, while the view's own font stays at its set
 * size. A second test shows a text field being edited cuts the start of its text instead, so the
 * end where typing happens stays visible.
 */
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace platform::ui {
namespace {

// Labels and text fields draw one line of text alike: shrunk where they may, then cut with "…".
template<class Line> class FittedLineTest : public ::testing::Test {
};
using FittedLines = ::testing::Types<Label, TextField>;
TYPED_TEST_SUITE(FittedLineTest, FittedLines);

// Width 0 means not laid out and draws the text unchanged. Shrinking to fit gives 17 × 94 / 102 ≈
// 15.67 points. At width 40 fitting would need about 6.67 points, below 0.5 × 17 = 8.5, so the
// font stops at 8.5 and the text is cut. With a minimum scale of 0 the text is cut at full size.
TYPED_TEST(FittedLineTest, TextTooWideShrinksNoFurtherThanTheMinimumScaleThenIsMarkedCut)
{
    // "£119,999.98" is 102 points wide in OpenSans-SemiBold 17.
    constexpr const char* kAmount { "£119,999.98" };
    struct Case {
        const char* name;
        double width;
        bool adjusts;
        double minimumScale;
        double pointSize;
        const char* drawn;
    };
    const Case cases[] {
        { "fits", 120, false, 0, 17, kAmount },
        { "not laid out yet", 0, false, 0, 17, kAmount },
        { "too wide, fixed font", 94, false, 0, 17, "£119,999.…" },
        { "too wide, no minimum scale", 94, true, 0, 17, "£119,999.…" },
        { "shrinks to fit", 94, true, 0.5, 17 * 94.0 / 102, kAmount },
        { "shrinks to its minimum, then cut", 40, true, 0.5, 8.5, "£119,99…" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TypeParam line({ 0, 0, c.width, 26 });
        line.setFont(*Font::named("OpenSans-SemiBold", 17));
        line.setAdjustsFontSizeToFitWidth(c.adjusts);
        line.setMinimumScaleFactor(c.minimumScale);
        line.setText(kAmount);
        // Every case's numbers rest on this 102-point width.
        ASSERT_EQ(line.font().sizeOfText(kAmount).width, 102);

        EXPECT_NEAR(line.drawnFont().pointSize(), c.pointSize, 1e-9);
        EXPECT_EQ(line.drawnText(), c.drawn);
        // describe mentions " cut to" followed by the drawn text only when truncation happened.
        bool cut = std::string(c.drawn) != kAmount;
        EXPECT_EQ(line.describe().find(" cut to \"" + std::string(c.drawn) + "\"") != std::string::npos, cut)
            << line.describe();
        EXPECT_EQ(line.font().pointSize(), 17) << "its own font stays";
    }
}

// Fields not being edited keep the start of the text, and edited ones keep the end; each cut falls
// between whole characters, as the "£" case shows. The shared keyboard is reset before and after
// so state does not carry between tests.
TEST(FittedFieldTest, AFieldBeingTypedInShowsTheEndOfItsText)
{
    // "£119,999.98" is 102 points wide in OpenSans-SemiBold 17.
    struct Case {
        const char* name;
        const char* text;
        double width;
        bool editing;
        const char* drawn;
    };
    const Case cases[] {
        { "fits, not edited", "£119,999.98", 120, false, "£119,999.98" },
        { "fits, edited", "£119,999.98", 120, true, "£119,999.98" },
        { "too wide, not edited: its start", "£119,999.98", 94, false, "£119,999.…" },
        { "too wide, edited: its end, where the keys go", "£119,999.98", 94, true, "…19,999.98" },
        { "cut between whole characters", "££££££££££££", 60, true, "…££££" },
    };
    Keyboard::shared().reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<Window>(Rect(0, 0, 320, 568));
        auto field = std::make_shared<TextField>(Rect(0, 0, c.width, 26));
        window->addSubview(field);
        field->setFont(*Font::named("OpenSans-SemiBold", 17));
        field->setText(c.text);
        if (c.editing) {
            ASSERT_TRUE(field->becomeFirstResponder());
        }

        EXPECT_EQ(field->drawnText(), c.drawn);
        EXPECT_EQ(field->isTextCut(), std::string(c.drawn) != c.text);
        field->resignFirstResponder();
    }
    Keyboard::shared().reset();
}

}
}
